#pragma once

#include "targets/DocumentTarget.h"

#include <memory>

// One sheet of a new document: every sheet of every file, each file's rows below the
// previous file's, written by the office as soon as the file is read.
class OfficeSheetTarget : public DocumentTarget {
public:
    OfficeSheetTarget(const TargetContext& run, Calc::Office& office);
    ~OfficeSheetTarget() override;

    QList<PlacedSheet> placedSheets() const override;
    InputReading reading() const override { return {false, m_run.sheets}; }
    bool begin() override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    void abandon(int index) override;
    void finish() override;

private:
    struct SheetWriter;
    int m_current = 1; // the file whose rows are being written
    std::unique_ptr<SheetWriter> m_writer;
};
