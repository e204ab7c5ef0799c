#include "targets/WorkbookSheets.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"

using namespace JoinSteps;

QString WorkbookSheets::nameFor(const QString& sheetSource, const QString& input,
                                const TakenRule& taken) {
    QString sheetName = KeepAlphanumeric(FileNameOf(sheetSource));
    if (sheetName.isEmpty())
        sheetName = QStringLiteral("csv"); // the office refuses an empty name
    const bool tooLong = m_nameLimit > 0 && sheetName.size() > m_nameLimit;
    m_steps.step(WorkbookFreeSheetName, [&] { sheetName = freeName(sheetName, taken); });
    if (tooLong)
        m_shortened.append(ShortenedSheet{input, sheetName});
    return sheetName;
}

QString WorkbookSheets::SheetSourceOf(const QString& fileSource, const QString& sheetName) {
    const QString csv = QStringLiteral(".csv");
    if (fileSource.endsWith(csv))
        return fileSource.chopped(csv.size()) + QLatin1Char(' ') + sheetName + csv;
    return fileSource + QLatin1Char(' ') + sheetName;
}

QString WorkbookSheets::freeName(const QString& wanted, const TakenRule& takenInOffice) {
    QString name = m_nameLimit > 0 ? wanted.left(m_nameLimit) : wanted;
    const auto taken = [&](const QString& candidate) {
        return takenInOffice ? takenInOffice(candidate)
                             : m_given.contains(candidate.toCaseFolded());
    };
    // The suffixed name is tried again too, and a name differing only in letter case
    // counts as taken (the office refuses it): a sheet of another file is never reused.
    // Within a limit, the suffix takes the place of the name's last letters.
    while (taken(name)) {
        const QString suffix = QString::number(RandomUpTo(8000));
        name = (m_nameLimit > 0 ? wanted.left(m_nameLimit - suffix.size()) : wanted) + suffix;
    }
    if (!takenInOffice)
        m_given.insert(name.toCaseFolded());
    return name;
}

bool WorkbookSheets::roomFor(int made, const QString& input) {
    if (made < m_limit)
        return true;
    m_pastLastSheet.append(input);
    return false;
}

void WorkbookSheets::reportPastLastSheet() {
    if (m_pastLastSheet.isEmpty())
        return;
    m_steps.setSubject(QString());
    m_steps.step(WorkbookInsertSheet, [&] {
        throw OrrindaleError(
            QStringLiteral("A workbook holds at most %1 sheets: the %2 files from %3 on did "
                           "not fit and were left out.")
                .arg(m_limit)
                .arg(m_pastLastSheet.size())
                .arg(m_pastLastSheet.first()));
    });
}
