#pragma once

#include "targets/ResultDocument.h"
#include "targets/SheetDestination.h"

#include <memory>

// The first sheet of a new document in the office, written by the office as the rows
// come; the document is left open for the user, and goes with the office when the
// office goes away. Typed cells are written without undo (see ResultDocument).
class OfficeSheetDestination : public SheetDestination {
public:
    OfficeSheetDestination(StepRunner& steps, Calc::Office& office, bool typed);
    ~OfficeSheetDestination() override;

    bool begin() override;
    RowSink* textRows() override { return m_textRows.get(); }
    TypedSink* typedRows() override { return m_typedRows.get(); }
    Calc::Sheet::Limits limits() const override { return m_limits; }
    bool keepsStoppedRows() const override { return true; }
    void finish() override;
    ResultDocument* document() override { return &m_document; }

private:
    ResultDocument m_document;
    Calc::Sheet::Limits m_limits{};
    std::unique_ptr<RowSink> m_textRows;
    std::unique_ptr<TypedSink> m_typedRows;
};
