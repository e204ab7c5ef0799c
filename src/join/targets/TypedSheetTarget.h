#pragma once

#include "targets/JoinTarget.h"
#include "targets/ResultDocument.h"

#include <memory>

class TypedWriter;

// One sheet of a new document, keeping the cells' types: each file is read as the
// office holds it and written at once below the rows before it, with its number
// formats.
class TypedSheetTarget : public JoinTarget {
public:
    explicit TypedSheetTarget(const TargetContext& run);
    ~TypedSheetTarget() override;

    InputReading reading() const override { return {true, SheetChoice::Every}; }
    bool begin() override;
    TypedBlockSink blockSink(int index, const QString& input) override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    void finish() override;
    ResultDocument* document() override { return &m_document; }

private:
    TargetContext m_run;
    ResultDocument m_document;
    std::unique_ptr<TypedWriter> m_writer;
    bool m_blocksGaveCells = false; // of the file being read
};
