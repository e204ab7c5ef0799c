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

#include <QSet>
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
    m_result.inResult = m_inResult;
    accountSheets(); // once, at the end: a join may hold 100,000 files
    accountEverySheet(target);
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
    if (m_resultsLost > 0)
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
                              .arg(m_inResult.size())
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
void JoinRun::fileDone(int index, bool contributed) {
    const QString path = m_request.paths[index - 1];
    if (contributed) {
        m_inResult.append(index);
    } else {
        const QString failure = m_prompts.firstFailure(path);
        m_account.insert(index,
                         NotJoined{path, failure.isEmpty() ? QStringLiteral("empty") : failure});
    }
    m_result.filesDone = index;
    report(JoinProgress{index, fileCount(), path, std::min(100.0, 100.0 * index / fileCount())});
}

// The join stopped inside file `index`: what the file gave is taken back, and the
// account says why it is not in the result.
void JoinRun::stoppedInside(JoinTarget& target, int index) {
    target.abandon(index);
    m_placedFile.resize(std::min(m_placedFile.size(), target.placedSheets().size()));
    notJoinedBecause(index, QStringLiteral("stopped while it was being joined"));
}

// The sheets of file `index`, joined: those it held that were not taken are named.
void JoinRun::noteSheets(int index, const QStringList& names, const QStringList& taken) {
    if (names.isEmpty())
        return;
    m_sheetsOfJoined += static_cast<int>(names.size());
    QStringList left;
    for (const QString& name : names)
        if (!taken.contains(name))
            left.append(name);
    if (!left.isEmpty())
        m_leftOut.insert(index, SheetsLeftOut{m_request.paths[index - 1], left, leftOutReason()});
}

// The account of the files, made once at the end from what each file gave.
void JoinRun::accountSheets() {
    m_result.notJoined = m_account.values();
    m_result.sheetsLeftOut = m_leftOut.values();
    m_result.inputSheets = m_sheetsOfJoined;
}

// Why the sheets not taken were left out.
QString JoinRun::leftOutReason() const {
    return m_sheets.leftOutReason(m_request.mode == JoinMode::Workbook &&
                                  m_request.options.inputSheets.kind ==
                                      InputSheets::Kind::ModeDefault);
}

// What became of every sheet of every file: in the result, with where its rows went;
// not asked for; or not joined, and why.
void JoinRun::accountEverySheet(const JoinTarget* target) {
    if (!m_request.accountEverySheet)
        return;
    QMap<int, QList<PlacedSheet>> placed;
    if (target) {
        const QList<PlacedSheet> all = target->placedSheets();
        for (qsizetype at = 0; at < all.size() && at < m_placedFile.size(); ++at)
            placed[m_placedFile[at]].append(all[at]);
    }
    const bool oneSheet = m_request.mode == JoinMode::OneSheet;
    const QSet<int> inResult(m_inResult.cbegin(), m_inResult.cend()); // looked up per file
    QList<SheetFate>& fates = m_result.sheetFates;
    fates.clear();
    for (int index = 1; index <= fileCount(); ++index) {
        const QString path = m_request.paths[index - 1];
        const SheetsRead read = m_sheetsRead.value(index);
        QString notJoined;
        if (m_account.contains(index))
            notJoined = m_account.value(index).reason;
        else if (!inResult.contains(index))
            notJoined = m_state.stopped() ? QStringLiteral("the join was stopped before it")
                                          : QStringLiteral("the join ended before it");
        if (read.names.isEmpty()) {
            fates.append(
                SheetFate{path, QString(), SheetFate::Fate::NotJoined, 0, {}, 0, 0, notJoined});
            continue;
        }
        const QString leftOut = leftOutReason();
        const QList<PlacedSheet> file = placed.value(index);
        for (const QString& name : read.names) {
            SheetFate fate;
            fate.path = path;
            fate.sheet = name;
            const auto where =
                std::find_if(file.cbegin(), file.cend(),
                             [&](const PlacedSheet& sheet) { return sheet.sheet == name; });
            if (!read.taken.contains(name) && !(read.taken.isEmpty() && !notJoined.isEmpty())) {
                fate.fate = SheetFate::Fate::NotAskedFor;
                fate.reason = leftOut;
            } else if (!notJoined.isEmpty()) {
                fate.reason = notJoined;
            } else if (where == file.cend() ||
                       (oneSheet && where->rows == 0 && !where->gaveHeader)) {
                // (A sheet of its header only, with One header, is joined: its columns
                // are in the result, though it gave no row.)
                fate.reason = QStringLiteral("empty");
            } else {
                fate.fate = SheetFate::Fate::Joined;
                fate.rows = where->rows;
                fate.resultSheet = where->resultSheet;
                if (where->rows > 0) {
                    fate.firstRow = where->firstRow + 1;
                    fate.lastRow = where->lastRow + 1;
                }
            }
            fates.append(fate);
        }
    }
}

// File `index` was not joined for a reason no step reported.
void JoinRun::notJoinedBecause(int index, const QString& reason, bool noSheetAsked) {
    m_inResult.removeAll(index);
    m_account.insert(index, NotJoined{m_request.paths[index - 1], reason, noSheetAsked});
}

// The result document went with the office: what the files joined into it gave is
// no longer anywhere, and the account says so.
void JoinRun::resultLostWithOffice() {
    for (const int index : std::as_const(m_inResult)) {
        m_account.insert(
            index, NotJoined{m_request.paths[index - 1], QStringLiteral("went with LibreOffice")});
        m_leftOut.remove(index);
    }
    m_sheetsOfJoined = 0; // every file in the result went
    accountSheets();
    m_inResult.clear();
    ++m_resultsLost;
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
