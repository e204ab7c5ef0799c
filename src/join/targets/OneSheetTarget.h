#pragma once

#include "targets/JoinTarget.h"
#include "targets/SheetDestination.h"

#include <memory>

class SheetWriter;

// One sheet: every sheet taken of every file, each file's rows below the previous
// file's, written as soon as the file is read. A writer of the destination's kind of
// cells (texts, or typed values with their formats) writes into the destination (an
// office document's sheet, a sheet file, rows kept for a CSV file); the header row,
// with One header, goes above the rows once every file is read.
class OneSheetTarget : public DestinationTarget<SheetDestination> {
public:
    OneSheetTarget(const TargetContext& run, std::unique_ptr<SheetDestination> destination);
    ~OneSheetTarget() override;

    InputReading reading() const override { return {m_destination->typed(), m_run.sheets}; }
    bool begin() override;
    TypedBlockSink blockSink(int index, const QString& input) override;
    bool write(int index, const QString& input, const QString& sheetSource,
               InputRead& read) override;
    void abandon(int index) override;
    void finish() override;
    QList<PlacedSheet> placedSheets() const override;

private:
    std::unique_ptr<SheetWriter> m_writer; // none: the sheet could not be had
    int m_current = 1;                     // the file being read and written
};
