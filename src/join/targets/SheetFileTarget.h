#pragma once

#include "targets/JoinTarget.h"
#include "writing/CsvResult.h"

#include <memory>
#include <optional>

class IntermediateFiles;
class ResultFile;
enum class ResultFileFormat;

// One sheet in a file the join writes itself, without a result document: a CSV file,
// or a spreadsheet file of one sheet named as the office names a new document's first.
// A failed write ends the join, since nothing can be stored then; characters the
// format cannot hold, left out, are told once the file is written.
class SheetFileTarget : public JoinTarget {
public:
    // files: the run's, where the rows wait and the file is made. format: the file's at
    // path; none for a CSV file.
    SheetFileTarget(const TargetContext& run, const IntermediateFiles& files, const QString& path,
                    std::optional<ResultFileFormat> format);
    ~SheetFileTarget() override;

    QList<PlacedSheet> placedSheets() const override {
        return m_writer ? m_writer->placedSheets() : QList<PlacedSheet>();
    }
    InputReading reading() const override { return {false, m_run.sheets}; }
    bool begin() override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    bool failed() const override;
    void finish() override;
    bool fileWritten() const override { return m_written; }

private:
    TargetContext m_run;
    const IntermediateFiles& m_files;
    const QString m_path;
    const std::optional<ResultFileFormat> m_format; // none: CSV
    int m_current = 1;
    CsvResult m_csv; // the rows waiting on disk, for a CSV file or a header above them
    std::unique_ptr<ResultFile> m_file;      // made at the start, or for the rows kept
    std::optional<FileSheetRows> m_fileRows; // the rows going straight into m_file
    std::optional<TextWriter> m_writer;      // once a file gave rows
    bool m_written = false;
};
