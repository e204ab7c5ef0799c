/*
 * Each question about one input's reading is answered by visiting whichever outcome the variant
 * holds, an export or typed cells, whose fields share their names so one generic lambda serves
 * both. sheetsToMake changes the outcome it holds, so it is the one non-const query.
 */
#include "reading/InputRead.h"

int InputRead::failedSteps() const {
    return std::visit([](const auto& read) { return read.failedSteps; }, m_read);
}

bool InputRead::officeAway() const {
    return std::visit([](const auto& read) { return read.officeAway; }, m_read);
}

bool InputRead::stopped() const {
    return std::visit([](const auto& read) { return read.stopped; }, m_read);
}

const QStringList& InputRead::sheetNames() const {
    return std::visit([](const auto& read) -> const QStringList& { return read.sheetNames; },
                      m_read);
}

QStringList InputRead::takenSheets() const {
    if (typed())
        return typedCells().chosen;
    QStringList names;
    // typed() was false, so the variant holds an export, whose chosen sheets carry their own
    // names.
    for (const SheetText& sheet : std::get<ExportOutcome>(m_read).chosen)
        names.append(sheet.name);
    return names;
}

namespace {
// The sheets a workbook makes a sheet for: every one taken, empty or not.
QList<SheetText>& SheetsMadeOf(ExportOutcome& read) {
    return read.chosen;
}
QList<TypedSheet>& SheetsMadeOf(TypedReadOutcome& read) {
    return read.sheets;
}
} // namespace

QStringList InputRead::sheetsToMake() {
    return std::visit(
        [](auto& read) {
            auto& sheets = SheetsMadeOf(read);
            // No sheet names and no sheets taken: one default sheet, with an empty name, is added
            // to the outcome itself, so its writer finds it too.
            if (read.sheetNames.isEmpty() && sheets.isEmpty())
                sheets.emplace_back();
            QStringList names;
            for (const auto& sheet : std::as_const(sheets))
                names.append(sheet.name);
            return names;
        },
        m_read);
}
