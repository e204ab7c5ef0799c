#pragma once

#include "targets/DocumentTarget.h"
#include "targets/WorkbookSheets.h"
#include "writing/JoinExtent.h"

#include <optional>

namespace Calc {
class Sheet;
}

// The sheets a workbook makes for a file, by the names of the sheets taken of it, in
// order. A file that could not be read gets one, empty, as every file gets its sheet:
// it is added to read.
QStringList SheetsToMake(ReadAhead::Outcome& read);

// A new workbook document, a sheet per sheet taken of each file (by default the file's
// last) after the sheets of the files before it, named after the file (and the sheet,
// when a file gives more than one) and holding the sheet's rows as text.
class WorkbookTarget : public DocumentTarget {
public:
    WorkbookTarget(const TargetContext& run, Calc::Office& office, int sheetNameLimit)
        : WorkbookTarget(run, office, sheetNameLimit, false) {}

    InputReading reading() const override { return {false, m_run.sheets}; }
    bool begin() override;
    Written write(int index, const QString& input, const QString& sheetSource,
                  ReadAhead::Outcome read) override;
    void abandon(int index) override;
    void finish() override;
    const char* heldInDocument() const override { return "sheets"; }
    QList<ShortenedSheet> shortenedSheets() const override { return m_sheets.shortened(); }
    QList<PlacedSheet> placedSheets() const override { return m_placed; }

protected:
    // withoutUndo: see ResultDocument.
    WorkbookTarget(const TargetContext& run, Calc::Office& office, int sheetNameLimit,
                   bool withoutUndo);
    // Fills the sheet made for file `index` with what was read of its sheet `taken` (of
    // those taken, 0-based).
    virtual void fill(int index, const QString& input, const std::shared_ptr<Calc::Sheet>& sheet,
                      const QString& sheetName, ReadAhead::Outcome& read, int taken);
    // Notes where the rows of an input sheet went: into the result's sheet resultSheet.
    void notePlaced(const QList<PlacedSheet>& placed, const QString& resultSheet);

private:
    std::shared_ptr<Calc::Sheet> newFileSheet(const QString& input, const QString& sheetName);

    WorkbookSheets m_sheets;
    int m_fileSheets = 0; // the sheets made for files in the document
    // The sheets made for the file being written, and the extent before them.
    struct FileSheets {
        int index = 0;
        QStringList names;
        JoinExtent extentBefore;
        qsizetype placedBefore = 0;
    };
    std::optional<FileSheets> m_fileSheet;
    QList<PlacedSheet> m_placed;
};
