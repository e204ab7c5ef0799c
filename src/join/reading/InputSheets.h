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

    // "last", "first", "every" or "NAME[,NAME…]"; nothing for a list without a name.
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
