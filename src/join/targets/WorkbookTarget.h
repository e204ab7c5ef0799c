#pragma once

#include "targets/DocumentTarget.h"
#include "targets/WorkbookSheets.h"
#include "writing/JoinExtent.h"

#include <optional>

namespace Calc {
class Sheet;
}

// A new workbook document, a sheet per file after the sheets of the files before it,
// named after the file and holding its last sheet's rows as text.
class WorkbookTarget : public DocumentTarget {
public:
    WorkbookTarget(const TargetContext& run, Calc::Office& office, int sheetNameLimit)
        : WorkbookTarget(run, office, sheetNameLimit, false) {}

    InputReading reading() const override { return {false, SheetChoice::LastCounted}; }
    bool begin() override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    void abandon(int index) override;
    void finish() override;
    const char* heldInDocument() const override { return "sheets"; }
    QList<ShortenedSheet> shortenedSheets() const override { return m_sheets.shortened(); }

protected:
    // withoutUndo: see ResultDocument.
    WorkbookTarget(const TargetContext& run, Calc::Office& office, int sheetNameLimit,
                   bool withoutUndo);
    // Fills the sheet made for file `index` with what was read of it.
    virtual void fill(int index, const QString& input, const std::shared_ptr<Calc::Sheet>& sheet,
                      const QString& sheetName, ReadAhead::Outcome& read);

private:
    std::shared_ptr<Calc::Sheet> newFileSheet(const QString& input, const QString& sheetName);

    WorkbookSheets m_sheets;
    int m_fileSheets = 0; // the sheets made for files in the document
    // The sheet made for the file being written, and the extent before it.
    struct FileSheet {
        int index = 0;
        QString name;
        JoinExtent extentBefore;
    };
    std::optional<FileSheet> m_fileSheet;
};
