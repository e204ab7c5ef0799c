#pragma once

#include "targets/JoinTarget.h"
#include "targets/WorkbookSheets.h"

#include <memory>

class IntermediateFiles;
class ResultFile;
enum class ResultFileFormat;

// A workbook in a file the join writes itself, without a result document: a sheet per
// file, each holding the file's last sheet as it was exported. A failed write ends the
// join, since nothing can be stored then; characters the format cannot hold, left out,
// are told once the file is written, for the whole workbook.
class WorkbookFileTarget : public JoinTarget {
public:
    // files: the run's, where the file is made.
    WorkbookFileTarget(const TargetContext& run, const IntermediateFiles& files,
                       const QString& path, ResultFileFormat format, int sheetNameLimit);
    ~WorkbookFileTarget() override;

    InputReading reading() const override { return {false, m_run.sheets}; }
    bool begin() override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    bool failed() const override { return m_failed; }
    void finish() override;
    bool fileWritten() const override { return m_written; }
    QList<ShortenedSheet> shortenedSheets() const override { return m_sheets.shortened(); }
    QList<PlacedSheet> placedSheets() const override { return m_placed; }

private:
    TargetContext m_run;
    const IntermediateFiles& m_files;
    const QString m_path;
    const ResultFileFormat m_format;
    std::unique_ptr<ResultFile> m_file;
    WorkbookSheets m_sheets;
    int m_fileSheets = 0;
    QList<PlacedSheet> m_placed;
    bool m_failed = false;
    bool m_written = false;
};
