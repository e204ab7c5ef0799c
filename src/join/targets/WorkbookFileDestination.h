#pragma once

#include "targets/WorkbookDestination.h"
#include "writing/TextWriter.h"

#include <memory>
#include <optional>

class IntermediateFiles;
class ResultFile;
enum class ResultFileFormat;

// A workbook in a file the join writes itself (.ods, .xlsx), without a result document:
// the sheets one after another, each written as it comes. A failed write ends the join,
// since nothing can be stored then; characters the format cannot hold, left out, are
// told once the file is written, for the whole workbook.
class WorkbookFileDestination : public WorkbookDestination {
public:
    // files: the run's, where the file is made.
    WorkbookFileDestination(StepRunner& steps, const IntermediateFiles& files, const QString& path,
                            ResultFileFormat format);
    ~WorkbookFileDestination() override;

    bool begin() override;
    int sheetLimit() override { return KnownLimits.sheets; }
    bool addSheet(const QString& name) override;
    RowSink& rows() override { return *m_rows; }
    Calc::Sheet::Limits limits() const override { return KnownLimits; }
    bool failed() const override { return m_failed || (m_rows && m_rows->failed()); }
    void finish() override;
    bool fileWritten() const override { return m_written; }

private:
    StepRunner& m_steps;
    const IntermediateFiles& m_files;
    const QString m_path;
    const ResultFileFormat m_format;
    std::unique_ptr<ResultFile> m_file;
    std::optional<FileSheetRows> m_rows; // of the sheet added last
    bool m_failed = false;
    bool m_written = false;
};
