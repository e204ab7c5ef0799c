#pragma once

#include "targets/JoinTarget.h"

#include <memory>
#include <optional>

namespace Calc {
class Office;
}
class FileTypedRows;
class IntermediateFiles;
class FormatSamples;
class ResultFile;
class TypedWriter;

// One sheet keeping the cells' types in a file the join writes itself (.ods, .xlsx),
// without a result document: each file is read as the office holds it and its rows are
// written at once below the rows before, numbers, dates, times and booleans with their
// values and number formats (which the office gives in the file's own terms, see
// FormatSamples), each column as wide as the widest any file gives it. A failed write
// ends the join, since nothing can be stored then; characters the format cannot hold,
// left out, are told once the file is written.
class TypedSheetFileTarget : public JoinTarget {
public:
    // path: where the file is made (see OutputFile::privatePath); files: the run's
    // folder, where rows wait for their header and the office shows its formats.
    TypedSheetFileTarget(const TargetContext& run, Calc::Office& office,
                         const IntermediateFiles& files, const QString& path);
    ~TypedSheetFileTarget() override;

    InputReading reading() const override { return {true, m_run.sheets}; }
    QList<PlacedSheet> placedSheets() const override;
    bool begin() override;
    TypedBlockSink blockSink(int index, const QString& input) override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    bool failed() const override;
    void finish() override;
    bool fileWritten() const override { return m_written; }

private:
    TargetContext m_run;
    Calc::Office& m_office;
    const IntermediateFiles& m_files;
    const QString m_path;
    std::unique_ptr<ResultFile> m_file;
    std::unique_ptr<FormatSamples> m_samples;
    std::unique_ptr<FileTypedRows> m_rows;
    std::unique_ptr<TypedWriter> m_writer;
    qint64 m_contributionsBefore = 0; // the extent's, before the file being read
    bool m_written = false;
};
