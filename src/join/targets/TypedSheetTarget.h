#pragma once

#include "targets/DocumentTarget.h"

#include <memory>

class TypedWriter;

// One sheet of a new document, keeping the cells' types: each file is read as the
// office holds it and written at once below the rows before it, with its number
// formats.
class TypedSheetTarget : public DocumentTarget {
public:
    TypedSheetTarget(const TargetContext& run, Calc::Office& office);
    ~TypedSheetTarget() override;

    QList<PlacedSheet> placedSheets() const override;
    InputReading reading() const override { return {true, m_run.sheets}; }
    bool begin() override;
    TypedBlockSink blockSink(int index, const QString& input) override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    void abandon(int index) override;
    void finish() override;

private:
    std::unique_ptr<TypedWriter> m_writer;
    qint64 m_contributionsBefore = 0; // the extent's, before the file being read
};
