#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Which sheets of each input file a join takes. A text input is one sheet, named after
// its file.
struct InputSheets {
    enum class Kind {
        ModeDefault, // the mode's own: a workbook takes each file's last, one sheet every
        Last,
        First,
        Every,
        Named, // the sheets named so, letter case and the spaces around them aside
    };
    Kind kind = Kind::ModeDefault;
    QStringList names; // Named: as asked, trimmed

    // "last", "first", "every" or "NAME[,NAME…]", the names as CSV writes them (see
    // ParseSheetNames); nothing for a list that leaves a name out.
    static std::optional<InputSheets> parse(const QString& text);
    // As parse() reads it back.
    QString toText() const;

    // The mode's default made explicit: a workbook's is each file's last sheet, one
    // sheet's every sheet.
    InputSheets resolved(bool workbook) const;
    // The places (0-based) of the sheets taken of a file holding these sheets, in the
    // file's order.
    QList<int> chosen(const QStringList& sheetNames) const;
    // More than one sheet of a file may be taken.
    bool manyPerFile() const { return kind == Kind::Every || names.size() > 1; }

    // Why the sheets not chosen were left out, in plain words: "a workbook join takes
    // each file's last sheet" (the workbook's default), "only sheets named Data were
    // asked for", ...
    QString leftOutReason(bool workbookDefault) const;
    // Why a file holding none of the named sheets is not joined: "no sheet named Data
    // (its sheets: Summary, Notes)".
    QString missingReason(const QStringList& sheetNames) const;

    bool operator==(const InputSheets&) const = default;
};

// The sheet names of a comma-separated list, as CSV writes a row: a name holding a comma
// or a quote stands in double quotes, a quote in it doubled ("Data, 2024"); the spaces
// around a name are not its own. A name left out ("Data,,Notes") is an empty one;
// nothing for a quote never closed.
std::optional<QStringList> ParseSheetNames(const QString& text);
// The names as ParseSheetNames reads them back, between them `separator` (", " for a
// person, "," to be read back): only a name it could misread is quoted, so plain names
// read as they are ("Summary, Notes", "Summary, \"Data, 2024\"").
QString SheetNamesText(const QStringList& names, const QString& separator);
