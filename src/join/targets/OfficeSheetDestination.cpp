/*
 * Makes a one-sheet result in a new office document. begin() creates the document and wraps its
 * first sheet in a text or typed row sink, noting that sheet's limits. finish() removes the other
 * default sheets.
 */
#include "targets/OfficeSheetDestination.h"

#include "writing/TextWriter.h"
#include "writing/TypedWriter.h"

using namespace JoinSteps;

OfficeSheetDestination::OfficeSheetDestination(StepRunner& steps, Calc::Office& office, bool typed)
    : SheetDestination(typed), m_document(office, steps, typed) {}

OfficeSheetDestination::~OfficeSheetDestination() = default;

bool OfficeSheetDestination::begin() {
    m_document.create(OneSheetResult);
    m_textRows.reset();
    m_typedRows.reset();
    const std::shared_ptr<Calc::Sheet> sheet = m_document.firstSheet();
    // Without a sheet, both sinks stay null, so nothing is written.
    if (!sheet)
        return true; // reported; the files are read all the same, and said
    m_limits = LimitsOf(*sheet);
    if (typed())
        m_typedRows = std::make_unique<SheetTypedRows>(sheet);
    else
        m_textRows = std::make_unique<SheetRows>(sheet);
    return true;
}

void OfficeSheetDestination::finish() {
    if (m_document.get())
        m_document.removeOtherDefaultSheets();
}
