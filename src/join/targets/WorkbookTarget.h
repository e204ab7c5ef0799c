#pragma once

#include "targets/DocumentTarget.h"
#include "targets/WorkbookSheets.h"

namespace Calc {
class Sheet;
}

// A new workbook document, a sheet per file after the sheets of the files before it,
// named after the file and holding its last sheet: its rows as text, or, keeping the
// cells' types, the sheet copied whole by the office.
class WorkbookTarget : public DocumentTarget {
public:
    WorkbookTarget(const TargetContext& run, bool keepTypes, int sheetNameLimit);

    InputReading reading() const override { return {m_keepTypes, SheetChoice::LastCounted}; }
    bool begin() override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    void finish() override;
    const char* heldInDocument() const override { return "sheets"; }
    QList<ShortenedSheet> shortenedSheets() const override { return m_sheets.shortened(); }

private:
    std::shared_ptr<Calc::Sheet> newFileSheet(const QString& input, const QString& sheetName);
    void writeRows(int index, const QString& input, const std::shared_ptr<Calc::Sheet>& sheet,
                   const QString& sheetName, ExportOutcome& outcome);
    void copyLastSheet(const QString& input, const std::shared_ptr<Calc::Sheet>& sheet,
                       const TypedReadOutcome& read);

    const bool m_keepTypes;
    WorkbookSheets m_sheets;
    int m_fileSheets = 0; // the sheets made for files in the document
};
