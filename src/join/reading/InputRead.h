#pragma once

#include "reading/SheetExport.h"
#include "reading/TypedRead.h"

#include <QStringList>
#include <variant>

// What reading one input gave: the office's export of its sheets as text, or their
// cells as the office holds them; and what both tell alike (its sheets, those taken,
// how the reading ended), so that the run and the targets ask it rather than unpack it.
class InputRead {
public:
    InputRead() = default;
    InputRead(ExportOutcome exported) : m_read(std::move(exported)) {}
    InputRead(TypedReadOutcome typed) : m_read(std::move(typed)) {}

    bool typed() const { return std::holds_alternative<TypedReadOutcome>(m_read); }
    int failedSteps() const;
    bool officeAway() const; // the office went away; later steps were not tried
    bool stopped() const;    // asked to stop: the sheets after it were not read

    // Every sheet of the file, in order.
    const QStringList& sheetNames() const;
    // The sheets asked for, in order: the file's taken sheets, the one list of them.
    QStringList takenSheets() const;
    // The sheets a workbook makes of the file, one per sheet taken: a file that could
    // not be read gets one, empty, as every file gets its sheet (it is added here).
    QStringList sheetsToMake();

    // The reading's own terms, for the writer of its kind.
    ExportOutcome& exported() { return std::get<ExportOutcome>(m_read); }
    TypedReadOutcome& typedCells() { return std::get<TypedReadOutcome>(m_read); }
    const TypedReadOutcome& typedCells() const { return std::get<TypedReadOutcome>(m_read); }

private:
    std::variant<ExportOutcome, TypedReadOutcome> m_read;
};
