#pragma once

#include "targets/JoinTarget.h"
#include "targets/WorkbookDestination.h"
#include "targets/WorkbookSheets.h"
#include "writing/JoinExtent.h"

#include <memory>
#include <optional>

// A new workbook, a sheet per sheet taken of each file (by default the file's last)
// after the sheets of the files before it, named after the file (and the sheet, when a
// file gives more than one) and holding the sheet's rows as text; or, keeping types,
// the sheet copied whole by the office. The destination (a document in the office, a
// file the join writes itself) makes the sheets.
class WorkbookTarget : public DestinationTarget<WorkbookDestination> {
public:
    // sheetNameLimit: the longest name the result's format keeps; 0: any.
    WorkbookTarget(const TargetContext& run, std::unique_ptr<WorkbookDestination> destination,
                   int sheetNameLimit);
    ~WorkbookTarget() override;

    InputReading reading() const override {
        return {m_destination->typed(), m_run.sheets, m_destination->typed()};
    }
    bool begin() override;
    bool write(int index, const QString& input, const QString& sheetSource,
               InputRead& read) override;
    void abandon(int index) override;
    void finish() override;

    const char* heldInDocument() const override { return "sheets"; }
    QList<ShortenedSheet> shortenedSheets() const override { return m_sheets.shortened(); }
    QList<PlacedSheet> placedSheets() const override { return m_placed; }

private:
    void fillWithText(int index, const QString& input, const QString& sheetName, InputRead& read,
                      int taken);
    void copyTyped(const QString& input, const QString& sheetName, InputRead& read, int taken);
    void notePlaced(const QList<PlacedSheet>& placed, const QString& resultSheet);

    WorkbookSheets m_sheets;
    int m_fileSheets = 0; // the sheets made for files in the workbook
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
