// How a join ends, and the account of its files: what each file gave, the result's
// title when it holds less than the list, and the message the join ends with.

#include "join/JoinRun.h"

#include "calc/Calc.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "common/Prompts.h"
#include "reading/InputReader.h"
#include "targets/JoinTarget.h"
#include "targets/ResultDocument.h"

#include <algorithm>

using namespace JoinSteps;

void JoinRun::endRun(JoinTarget* target) {
    ResultDocument* document = target ? target->document() : nullptr;
    if (target) {
        m_result.fileWritten = target->fileWritten();
        m_result.shortenedSheets = target->shortenedSheets();
        if (document && !m_state.isOfficeAway() && !m_state.isOfficeLost()) {
            m_result.document = document->get();
            document->handOver(!m_request.output);
        }
    }
    m_result.failedSteps = m_steps.failureCount() + (m_reader ? m_reader->failedSteps() : 0);
    // The account, once, at the end: a join may hold 100,000 files.
    m_result.inResult = m_ledger.inResult();
    m_result.notJoined = m_ledger.notJoined();
    m_result.sheetsLeftOut = m_ledger.sheetsLeftOut();
    m_result.inputSheets = m_ledger.inputSheets();
    if (m_request.accountEverySheet)
        m_result.sheetFates =
            m_ledger.sheetFates(target ? target->placedSheets() : QList<PlacedSheet>(),
                                m_state.stopped(), m_request.mode == JoinMode::OneSheet);
    if (m_state.stopped()) {
        m_result.stopped = true;
        markPartialResult(QStringLiteral("stopped"));
        return;
    }
    if (m_state.isOfficeAway() || m_state.isOfficeLost()) {
        // The result went with the office; the join still ends as every join does.
        if (document && document->get())
            resultLostWithOffice();
        m_result.document.reset();
        m_state.officeLost();
        m_result.officeLost = true;
    }
    if (m_ledger.resultsLost() > 0)
        markPartialResult(QStringLiteral("LibreOffice ended during the join"));
    const QString made = whatWasMade();
    m_steps.step(Done, [&] {
        const QString said = EndMessage(m_result.notJoined, fileCount(), made,
                                        m_result.sheetsLeftOut, m_result.inputSheets);
        if (m_request.accountEverySheet)
            m_prompts.showWorkDoneWithDetails(
                said, SheetReportDetails(m_result.sheetFates, QStringLiteral("complete")));
        else
            m_prompts.showWorkDone(said);
    });
    m_steps.step(ResetProgress, [&] { report(JoinProgress{0, fileCount(), QString(), 0}); });
}

// What the finished join made, in the document left open for the user: "" when there is
// none to name.
QString JoinRun::whatWasMade() {
    if (!m_result.document || m_request.output)
        return {};
    try {
        m_result.documentTitle = m_result.document->title();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the result's title was not read:" << e.description();
        return {};
    }
    qint64 rows = 0;
    for (const int sheetRows : std::as_const(m_result.extent.sheetRows))
        rows += sheetRows;
    return WhatWasMade(fileCount() - static_cast<int>(m_result.notJoined.size()),
                       m_request.mode == JoinMode::OneSheet, rows,
                       static_cast<int>(m_result.extent.sheetRows.size()), m_result.documentTitle);
}

// The document of a stopped join, or of one whose office went away part-way, holds less
// than the list: its title says so where the user looks, so it is never taken for a
// finished result.
void JoinRun::markPartialResult(const QString& why) {
    if (!m_result.document)
        return;
    const QString title = QStringLiteral("Joined %1 of %2 files — %3")
                              .arg(m_ledger.inResult().size())
                              .arg(fileCount())
                              .arg(why);
    try {
        m_result.document->setTitle(title);
        m_result.documentTitle = title;
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the partial result's title was not set:" << e.description();
    }
}

// File `index` was read and written whole: whether it gave the result anything is
// counted for the account at the end.
void JoinRun::fileDone(int index, bool gave) {
    const QString path = m_request.paths[index - 1];
    m_ledger.fileDone(index, gave, m_prompts.firstFailure(path));
    m_result.filesDone = index;
    report(JoinProgress{index, fileCount(), path, std::min(100.0, 100.0 * index / fileCount())});
}

// The join stopped inside file `index`: what the file gave is taken back, and the
// account says why it is not in the result.
void JoinRun::stoppedInside(JoinTarget& target, int index) {
    target.abandon(index);
    m_ledger.stoppedInside(index, target.placedSheets().size());
}

// The result document went with the office: what the files joined into it gave is
// no longer anywhere, and the account says so.
void JoinRun::resultLostWithOffice() {
    m_ledger.resultLost();
    m_result.notJoined = m_ledger.notJoined();
    m_result.sheetsLeftOut = m_ledger.sheetsLeftOut();
    m_result.inputSheets = m_ledger.inputSheets();
    m_result.extent = JoinExtent();
}

// Rows of file `index` are being written: they fill the file's share of the bar.
void JoinRun::reportWriting(int index, double share) {
    const double percent = std::min(100.0, 100.0 * (index - 1 + share) / fileCount());
    report(JoinProgress{index, fileCount(), m_request.paths[index - 1], percent, true});
}

void JoinRun::report(const JoinProgress& progress) {
    if (m_progress)
        m_progress(progress);
}
