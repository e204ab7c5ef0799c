#include "targets/OfficeWorkbookDestination.h"

#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "writing/TextWriter.h"

using namespace Calc;
using namespace JoinSteps;

OfficeWorkbookDestination::OfficeWorkbookDestination(StepRunner& steps, Office& office, bool typed)
    : WorkbookDestination(typed), m_steps(steps), m_document(office, steps, typed) {}

OfficeWorkbookDestination::~OfficeWorkbookDestination() = default;

bool OfficeWorkbookDestination::begin() {
    m_document.create(WorkbookResult);
    m_sheets = 0;
    return true;
}

// As many as the office's sheets hold, or, when it does not say, its well-known number.
int OfficeWorkbookDestination::sheetLimit() {
    try {
        if (const int sheets = LimitsOf(*m_document.need().getByIndex(0)).sheets; sheets > 0)
            return sheets;
    } catch (const OrrindaleError&) {
        // the office's well-known limit stands
    }
    return KnownLimits.sheets;
}

WorkbookSheets::TakenRule OfficeWorkbookDestination::nameTaken() {
    return [this](const QString& name) { return SheetNameTaken(m_document.need(), name); };
}

// Rows only ever go into the sheet made for the file, found by its name.
bool OfficeWorkbookDestination::addSheet(const QString& name) {
    m_sheet.reset();
    m_rows.reset();
    if (m_steps.step(WorkbookInsertSheet,
                     [&] { m_document.need().insertNewByName(name, m_sheets); }))
        m_steps.step(WorkbookFindSheet, [&] { m_sheet = m_document.need().getByName(name); });
    if (!m_sheet)
        return false;
    m_rows = std::make_unique<SheetRows>(m_sheet);
    if (++m_sheets == 1)
        m_document.removeDefaultSheets();
    return true;
}

Sheet::Limits OfficeWorkbookDestination::limits() const {
    return LimitsOf(*m_sheet);
}

void OfficeWorkbookDestination::takeBack(const QStringList& names) {
    for (qsizetype place = names.size() - 1; place >= 0; --place) {
        // A document keeps one sheet at least: the first file's first is emptied instead.
        if (m_sheets == 1)
            m_steps.step(WorkbookInsertSheet,
                         [&] { m_document.need().getByName(names[place])->removeRowsFrom(0); });
        else if (m_steps.step(WorkbookInsertSheet,
                              [&] { m_document.need().removeByName(names[place]); }))
            --m_sheets;
    }
}

void OfficeWorkbookDestination::finish() {
    m_document.removeDefaultSheets(); // when no file's sheet was made
}
