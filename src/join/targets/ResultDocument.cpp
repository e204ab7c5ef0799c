#include "targets/ResultDocument.h"

#include "calc/Calc.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"

#include <algorithm>

using namespace Calc;
using namespace JoinSteps;

namespace {
constexpr const char* NoResult = "The new document could not be created.";
} // namespace

void ResultDocument::create(const ResultDocumentSteps& at) {
    m_unhanded.reset();
    m_document.reset();
    std::shared_ptr<ServiceManager> manager;
    std::shared_ptr<Desktop> desktop;
    m_steps.step(at.reachOffice, [&] { manager = m_office.serviceManager(); });
    m_steps.step(at.createDesktop, [&] { desktop = Need(manager, NoOffice).createDesktop(); });
    m_steps.step(at.createDocument, [&] {
        // Made hidden, so the office's window does not cover ours while the join runs;
        // shown when the join ends (see handOver).
        const PropertyList arguments{NewPropertyValue(QStringLiteral("Hidden"), true)};
        m_document = Need(desktop, NoOffice)
                         .loadComponentFromURL(QStringLiteral("private:factory/scalc"),
                                               QStringLiteral("_blank"), 0, arguments);
        holdUntilHandedOver();
        // Read now, so they are removed by their real names whatever the office calls them.
        m_defaultSheets = Need(m_document, NoResult).getElementNames();
        if (m_withoutUndo)
            m_document->setUndoEnabled(false);
    });
}

// A hidden document in the user's office that the program's end would leave there,
// invisible but alive, is closed by a signal until it is handed over. Closed on the
// signals' own thread, it may be closed under a call of the join's: that call then
// fails quietly (see UndoingForSignal).
void ResultDocument::holdUntilHandedOver() {
    if (!m_document || m_office.isHeadless())
        return;
    m_unhanded.emplace([document = m_document] {
        try {
            document->close();
        } catch (const OrrindaleError& e) {
            qCInfo(lcJoin) << "the result a signal ended could not be closed:" << e.description();
        }
    });
    if (m_unhanded->undone()) {
        // A signal came while the office made it: closed already, the join goes no further.
        m_unhanded.reset();
        m_document.reset();
        throw StopRequestedError();
    }
}

Document& ResultDocument::need() const {
    return Need(m_document, NoResult);
}

std::shared_ptr<Sheet> ResultDocument::firstSheet() {
    std::shared_ptr<Sheet> sheet;
    m_steps.step(OneSheetFirstSheet, [&] { sheet = need().getByIndex(0); });
    return sheet;
}

void ResultDocument::removeDefaultSheet(ReportStep step, int index) {
    if (index >= m_defaultSheets.size())
        return;
    m_steps.step(step, [&] { need().removeByName(m_defaultSheets[index]); });
}

void ResultDocument::removeOtherDefaultSheets() {
    removeDefaultSheet(OneSheetRemoveSecondDefault, 1);
    for (int index = 2; index < m_defaultSheets.size(); ++index)
        removeDefaultSheet(OneSheetRemoveOtherDefaults, index);
}

void ResultDocument::removeDefaultSheets() {
    for (int index = 0; index < m_defaultSheets.size(); ++index)
        removeDefaultSheet(WorkbookRemoveDefault[std::min(index, 2)], index);
    m_defaultSheets.clear();
}

void ResultDocument::handOver(bool show) {
    if (!m_document)
        return;
    if (m_unhanded && !m_unhanded->handOver())
        return; // a signal came first: the document is closed, not given
    m_unhanded.reset();
    if (m_withoutUndo) {
        try {
            m_document->setUndoEnabled(true);
        } catch (const OrrindaleError& e) {
            qCInfo(lcJoin) << "undo stays off in the result:" << e.description();
        }
    }
    try {
        m_document->activateFirstSheet();
        if (show && !m_office.isHeadless())
            m_document->show();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the result could not be shown:" << e.description();
    }
}
