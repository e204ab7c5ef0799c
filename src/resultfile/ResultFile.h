#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A spreadsheet file written by the join itself, row after row, sheet after sheet: no
// office document is made for it and no office stores it. Every cell is a text cell
// holding exactly its text; an empty text is an empty cell. Memory stays bounded by a
// row: what is written goes to files in the work folder at once.
class ResultFile {
public:
    virtual ~ResultFile() = default;

    // Starts the next sheet; rows go into it until the next one starts.
    virtual void addSheet(const QString& name) = 0;
    // The current sheet's next row.
    virtual void addRow(const QStringList& cells) = 0;
    // Rows without cells below the last one written.
    virtual void addEmptyRows(qint64 count) = 0;
    // Writes the file at the path it was made for. Every failure throws OrrindaleError
    // with the system's reason.
    virtual void commit() = 0;
};

enum class ResultFileFormat { Ods, Xlsx };

// The format of a file the join writes itself, by its name's extension (.ods, .xlsx in
// any letter case); nothing for one the office stores.
std::optional<ResultFileFormat> ResultFileFormatFor(const QString& path);

// A result file that is written to path on commit(); its parts wait in workFolder,
// a private folder, until then.
std::unique_ptr<ResultFile> MakeResultFile(ResultFileFormat format, const QString& path,
                                           const QString& workFolder);
