/*
 * Keeps the account of a join's files as the run reports events, with files numbered from 1 in
 * list order. fileRead stores the current file's sheets, and fileDone then classifies that file
 * from them, so fileRead must come before fileDone for the same file. notJoined and resultLost
 * move files out of the result and record why. sheetFates merges the stored sheets, the placement
 * map and the not-joined reasons into one entry per sheet.
 */
#include "join/JoinLedger.h"

#include <QSet>
#include <algorithm>

JoinLedger::JoinLedger(const QStringList& paths, const InputSheets& sheets, QString leftOut,
                       bool everySheet)
    : m_paths(paths), m_sheets(sheets), m_leftOutReason(std::move(leftOut)),
      m_everySheet(everySheet) {}

void JoinLedger::fileRead(int index, const QStringList& sheetNames, const QStringList& taken) {
    m_current = SheetsRead{sheetNames, taken};
    // Without everySheet, no file's sheets are stored, so sheetFates gives each file a single
    // entry with no sheet name.
    if (m_everySheet)
        m_sheetsRead.insert(index, m_current);
}

void JoinLedger::sheetsPlaced(int index, qsizetype count) {
    if (m_everySheet)
        m_placedFile.resize(count, index);
}

// A file that gave something: the sheets it held that were not taken are named. One
// that gave nothing: its first failure says why, or, holding none of the sheets named,
// that; else it was empty.
void JoinLedger::fileDone(int index, bool gave, const QString& firstFailure) {
    const SheetsRead& read = m_current;
    if (!gave) {
        // "empty" is used when no step of the file failed.
        m_account.insert(index,
                         NotJoined{path(index), firstFailure.isEmpty() ? QStringLiteral("empty")
                                                                       : firstFailure});
        // A Named selection that matched none of the file's sheets replaces the entry just
        // inserted, because QMap::insert overwrites, with the missing-sheet reason and
        // noSheetAsked set.
        if (read.taken.isEmpty() && !read.names.isEmpty() &&
            m_sheets.kind == InputSheets::Kind::Named)
            notJoined(index, m_sheets.missingReason(read.names), true);
        return;
    }
    m_inResult.append(index);
    if (read.names.isEmpty())
        return;
    // Every sheet of a joined file is counted, taken or not; this total is the "of N" in the end
    // message.
    m_sheetsOfJoined += static_cast<int>(read.names.size());
    QStringList left;
    for (const QString& name : read.names)
        if (!read.taken.contains(name))
            left.append(name);
    if (!left.isEmpty())
        m_leftOut.insert(index, SheetsLeftOut{path(index), left, m_leftOutReason});
}

void JoinLedger::notJoined(int index, const QString& reason, bool noSheetAsked) {
    // A file already in the result can be moved out, so it is never both joined and not joined.
    m_inResult.removeAll(index);
    m_account.insert(index, NotJoined{path(index), reason, noSheetAsked});
}

void JoinLedger::stoppedInside(int index, qsizetype placed) {
    // std::min means this only shrinks the map, dropping the sheets the stopped file placed.
    m_placedFile.resize(std::min(m_placedFile.size(), placed));
    notJoined(index, QStringLiteral("stopped while it was being joined"));
}

void JoinLedger::resultLost() {
    for (const int index : std::as_const(m_inResult)) {
        m_account.insert(index, NotJoined{path(index), QStringLiteral("went with LibreOffice")});
        m_leftOut.remove(index);
    }
    m_sheetsOfJoined = 0; // every file in the result went
    m_inResult.clear();
    // Counts each lost result document; resultLost can happen more than once in a run.
    ++m_resultsLost;
}

QList<SheetFate> JoinLedger::sheetFates(const QList<PlacedSheet>& placed, bool stopped,
                                        bool oneSheet) const {
    QMap<int, QList<PlacedSheet>> placedOf;
    // Placed sheets beyond the recorded map have no known file and are ignored.
    for (qsizetype at = 0; at < placed.size() && at < m_placedFile.size(); ++at)
        placedOf[m_placedFile[at]].append(placed[at]);
    const QSet<int> inResult(m_inResult.cbegin(), m_inResult.cend()); // looked up per file
    QList<SheetFate> fates;
    for (int index = 1; index <= m_paths.size(); ++index) {
        const SheetsRead read = m_sheetsRead.value(index);
        QString notJoined;
        if (m_account.contains(index))
            notJoined = m_account.value(index).reason;
        else if (!inResult.contains(index))
            notJoined = stopped ? QStringLiteral("the join was stopped before it")
                                : QStringLiteral("the join ended before it");
        // A file with no recorded sheet names gets one entry with an empty sheet name and its
        // not-joined reason, if it has one.
        if (read.names.isEmpty()) {
            fates.append(SheetFate{
                path(index), QString(), SheetFate::Fate::NotJoined, 0, {}, 0, 0, notJoined});
            continue;
        }
        const QList<PlacedSheet> file = placedOf.value(index);
        for (const QString& name : read.names) {
            SheetFate fate;
            fate.path = path(index);
            fate.sheet = name;
            const auto where =
                std::find_if(file.cbegin(), file.cend(),
                             [&](const PlacedSheet& sheet) { return sheet.sheet == name; });
            // A sheet that was not taken is "not asked for". The exception is a not-joined file
            // that took no sheet at all: then every one of its sheets carries the file's reason
            // instead.
            if (!read.taken.contains(name) && !(read.taken.isEmpty() && !notJoined.isEmpty())) {
                fate.fate = SheetFate::Fate::NotAskedFor;
                fate.reason = m_leftOutReason;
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
                // A sheet joined with no rows (header only) leaves firstRow and lastRow at their
                // defaults.
                if (where->rows > 0) {
                    // Placed rows count from 0, and the report counts from 1: firstRow 0 becomes
                    // row 1.
                    fate.firstRow = where->firstRow + 1;
                    fate.lastRow = where->lastRow + 1;
                }
            }
            fates.append(fate);
        }
    }
    return fates;
}
