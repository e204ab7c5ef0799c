// The result document of a join: its making, its default sheets, the names of the
// sheets made in it, and a new one when the office that held it went away.

#include "join/JoinRun.h"

#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "calc/Calc.h"

#include <algorithm>

using namespace Calc;
using namespace JoinSteps;

namespace {
constexpr const char* NoResult = "The new document could not be created.";
} // namespace

void JoinRun::createResultDocument(const ResultDocumentSteps& lines) {
    std::shared_ptr<ServiceManager> manager;
    std::shared_ptr<Desktop> desktop;
    m_steps.step(lines.reachOffice, [&] { manager = m_office.serviceManager(); });
    m_steps.step(lines.createDesktop, [&] { desktop = Need(manager, NoOffice).createDesktop(); });
    m_steps.step(lines.createDocument, [&] {
        // Made hidden, so the office's window does not cover ours while the join runs;
        // shown when the join ends (see presentResult).
        const PropertyList arguments{NewPropertyValue(QStringLiteral("Hidden"), true)};
        m_result.document = Need(desktop, NoOffice)
                                .loadComponentFromURL(QStringLiteral("private:factory/scalc"),
                                                      QStringLiteral("_blank"), 0, arguments);
        // Read now, so they are removed by their real names whatever the office calls them.
        m_defaultSheets = Need(m_result.document, NoResult).getElementNames();
        m_fileSheets = 0;
        if (m_options.keepTypes)
            m_result.document->setUndoEnabled(false);
    });
}

// A typed join writes without undo (see Calc::Document::setUndoEnabled); the
// document the user gets, complete or stopped, has it again.
void JoinRun::undoAgain() {
    if (m_options.keepTypes && m_result.document && !officeGone() && !officeLostForGood()) {
        try {
            m_result.document->setUndoEnabled(true);
        } catch (const OrrindaleError& e) {
            qCInfo(lcJoin) << "undo stays off in the result:" << e.description();
        }
    }
}

void JoinRun::removeDefaultSheet(int line, int index) {
    if (index >= m_defaultSheets.size())
        return;
    m_steps.step(line,
                 [&] { Need(m_result.document, NoResult).removeByName(m_defaultSheets[index]); });
}

void JoinRun::removeOtherDefaultSheets() {
    removeDefaultSheet(OneSheetRemoveSecondDefault, 1);
    for (int index = 2; index < m_defaultSheets.size(); ++index)
        removeDefaultSheet(OneSheetRemoveOtherDefaults, index);
}

// After the office went away during file `index`, the rows or sheets written so
// far went with it: once the office is back the join goes on in a new document.
bool JoinRun::startNewDocument(int index, int line, const ResultDocumentSteps& lines,
                               const char* written) {
    m_result.document.reset(); // it went with the office
    documentLost();
    // Said at once, before LibreOffice is reached again (which may take a while).
    m_steps.officeReached();
    m_steps.step(line, [&] {
        throw OrrindaleError(
            QStringLiteral("LibreOffice ended during the join: the %1 of %2 went with it. The "
                           "join goes on in a new document as soon as LibreOffice answers "
                           "again.")
                .arg(QLatin1String(written), index == 1
                                                 ? QStringLiteral("file 1")
                                                 : QStringLiteral("files 1 to %1").arg(index)));
    });
    if (!officeBack(line))
        return false;
    createResultDocument(lines);
    return true;
}

// The first sheet of the result, which a one-sheet join writes into.
std::shared_ptr<Sheet> JoinRun::firstSheet() {
    std::shared_ptr<Sheet> sheet;
    m_steps.step(OneSheetFirstSheet,
                 [&] { sheet = Need(m_result.document, NoResult).getByIndex(0); });
    return sheet;
}

QString JoinRun::freeSheetName(const QString& wanted) {
    const int limit = m_options.sheetNameLimit;
    QString name = limit > 0 ? wanted.left(limit) : wanted;
    // The sheets of a file the join writes are known here; a document's, to its office.
    const auto taken = [&](const QString& candidate) {
        if (!m_result.document)
            return m_fileSheetNames.contains(candidate.toCaseFolded());
        return SheetNameTaken(*m_result.document, candidate);
    };
    if (!m_result.document && m_resultFile.isEmpty())
        throw OrrindaleError(QString::fromUtf8(NoResult));
    // The suffixed name is tried again too, and a name differing only in letter case
    // counts as taken (the office refuses it): a sheet of another file is never reused.
    // Within a limit, the suffix takes the place of the name's last letters.
    while (taken(name)) {
        const QString suffix = QString::number(RandomUpTo(8000));
        name = (limit > 0 ? wanted.left(limit - suffix.size()) : wanted) + suffix;
    }
    if (!m_result.document)
        m_fileSheetNames.insert(name.toCaseFolded());
    return name;
}

// The free name of the sheet made for the file at input; a name shortened to fit the
// result's format is noted, to be told with its file.
QString JoinRun::sheetNameFor(const QString& sheetSource, const QString& input) {
    QString sheetName = KeepAlphanumeric(FileNameOf(sheetSource));
    if (sheetName.isEmpty())
        sheetName = QStringLiteral("csv"); // the office refuses an empty name
    const bool tooLong =
        m_options.sheetNameLimit > 0 && sheetName.size() > m_options.sheetNameLimit;
    m_steps.step(WorkbookFreeSheetName, [&] { sheetName = freeSheetName(sheetName); });
    if (tooLong)
        m_result.shortenedSheets.append(ShortenedSheet{input, sheetName});
    return sheetName;
}

// The result, complete or as far as the join came, opens on its first sheet; in an
// office with windows it is shown now, filled, unless it is only made to be stored.
void JoinRun::presentResult() {
    if (!m_result.document || officeGone() || officeLostForGood())
        return;
    try {
        m_result.document->activateFirstSheet();
        if (!m_office.isHeadless() && !m_keepHidden)
            m_result.document->show();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the result could not be shown:" << e.description();
    }
}
