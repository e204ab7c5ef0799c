#pragma once

#include "targets/ResultDocument.h"
#include "targets/WorkbookDestination.h"

#include <memory>

// A new workbook document in the office, left open for the user: a sheet per sheet
// taken, inserted after the sheets of the files before it; the office's default sheets
// go once the first file's stands. It goes with the office when the office goes away.
// Keeping types, it is written without undo (see ResultDocument).
class OfficeWorkbookDestination : public WorkbookDestination {
public:
    OfficeWorkbookDestination(StepRunner& steps, Calc::Office& office, bool typed);
    ~OfficeWorkbookDestination() override;

    bool begin() override;
    int sheetLimit() override;
    WorkbookSheets::TakenRule nameTaken() override;
    bool addSheet(const QString& name) override;
    RowSink& rows() override { return *m_rows; }
    Calc::Sheet::Limits limits() const override;
    std::shared_ptr<Calc::Sheet> officeSheet() override { return m_sheet; }
    void takeBack(const QStringList& names) override;
    void finish() override;
    ResultDocument* document() override { return &m_document; }

private:
    StepRunner& m_steps;
    ResultDocument m_document;
    int m_sheets = 0; // the sheets made for files in the document
    std::shared_ptr<Calc::Sheet> m_sheet;
    std::unique_ptr<RowSink> m_rows;
};
