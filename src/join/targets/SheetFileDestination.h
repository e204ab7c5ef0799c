#pragma once

#include "targets/SheetDestination.h"
#include "writing/CsvResult.h"

#include <memory>
#include <optional>

class FileTypedRows;
class FormatSamples;
class IntermediateFiles;
class ResultFile;
enum class ResultFileFormat;
class StepRunner;

// The one sheet of a spreadsheet file the join writes itself (.ods, .xlsx), without a
// result document, named as the office names a new document's first. The rows go into
// the file as they come; a header that goes above them once every file is read is given
// last where the format can take it so, else the rows wait on disk below it. Typed
// cells take their number formats from the office (see FormatSamples), and each column
// is as wide as the widest any file gives it. A failed write ends the join, since
// nothing can be stored then; characters the format cannot hold, left out, are told
// once the file is written.
class SheetFileDestination : public SheetDestination {
public:
    // path: where the file is made (see OutputFile::privatePath); files: the run's
    // folder, where rows wait and the office shows its formats; headerOnce: a header
    // goes above the rows last; office: the one that shows the number formats, for
    // typed cells (none: the cells are texts).
    SheetFileDestination(StepRunner& steps, const IntermediateFiles& files, const QString& path,
                         ResultFileFormat format, bool headerOnce, Calc::Office* office);
    ~SheetFileDestination() override;

    bool begin() override;
    RowSink* textRows() override;
    TypedSink* typedRows() override;
    Calc::Sheet::Limits limits() const override;
    bool failed() const override;
    void finish() override;
    bool fileWritten() const override { return m_written; }

private:
    bool beginTyped();

    StepRunner& m_steps;
    const bool m_headerOnce;
    Calc::Office* m_office;
    const IntermediateFiles& m_files;
    const QString m_path;
    const ResultFileFormat m_format;
    std::unique_ptr<ResultFile> m_file; // made at the start, or for the rows kept
    // Text: the rows going straight into m_file, or waiting on disk for their header.
    std::optional<FileSheetRows> m_fileRows;
    CsvResult m_rowsKept;
    // Typed: the rows, and the formats as the file writes them.
    std::unique_ptr<FormatSamples> m_samples;
    std::unique_ptr<FileTypedRows> m_typedRows;
    bool m_written = false;
};
