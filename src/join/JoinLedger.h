#pragma once

#include "join/JoinAccount.h"
#include "join/SheetReport.h"
#include "reading/InputSheets.h"
#include "writing/RowPlacer.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The account of a join's files and sheets, kept as the run tells it what happens: which
// files are in the result, which are not and why, the sheets each held and those it
// took, and what went with an office that went away. The end message, the report of
// every sheet and the window's details read it once the run ends.
class JoinLedger {
public:
    // paths: the list joined; sheets: the sheets of each file the join takes; leftOut:
    // why the sheets not taken are left out; everySheet: each file's sheets are kept for
    // an account of every sheet (see sheetFates()).
    JoinLedger(const QStringList& paths, const InputSheets& sheets, QString leftOut,
               bool everySheet);

    // File `index` (1-based) was read: every sheet it holds, and those taken.
    void fileRead(int index, const QStringList& sheetNames, const QStringList& taken);
    // The target has placed `count` sheets so far, the last of them file `index`'s.
    void sheetsPlaced(int index, qsizetype count);
    // File `index` was read and written whole, and gave the result something or
    // nothing; firstFailure: why it gave nothing, in plain words ("" when no step failed).
    void fileDone(int index, bool gave, const QString& firstFailure);
    // File `index` is not in the result for a reason no step reported.
    void notJoined(int index, const QString& reason, bool noSheetAsked = false);
    // The join stopped inside file `index`: what it gave was taken back, and the target
    // has `placed` sheets left.
    void stoppedInside(int index, qsizetype placed);
    // The result document went with the office: what the files joined into it gave is
    // no longer anywhere.
    void resultLost();
    // A new result document, after the office came back: its sheets are placed afresh.
    void newResult() { m_placedFile.clear(); }

    QList<int> inResult() const { return m_inResult; }
    QList<NotJoined> notJoined() const { return m_account.values(); }
    QList<SheetsLeftOut> sheetsLeftOut() const { return m_leftOut.values(); }
    // How many sheets the files in the result held in all.
    int inputSheets() const { return m_sheetsOfJoined; }
    // The result documents that went with the office.
    int resultsLost() const { return m_resultsLost; }

    // What became of every sheet of every file: in the result, with where its rows went
    // (placed: the target's, in the order written); not asked for; or not joined, and
    // why. stopped: the files never reached were stopped before; oneSheet: a sheet that
    // gave no row and no header is empty.
    QList<SheetFate> sheetFates(const QList<PlacedSheet>& placed, bool stopped,
                                bool oneSheet) const;

private:
    QString path(int index) const { return m_paths[index - 1]; }

    const QStringList m_paths;
    const InputSheets m_sheets;
    const QString m_leftOutReason;
    const bool m_everySheet;
    struct SheetsRead {
        QStringList names; // every sheet of the file, in order
        QStringList taken; // those the join took
    };
    SheetsRead m_current;               // of the file being joined
    QMap<int, SheetsRead> m_sheetsRead; // of every file, for an account of every sheet
    QList<int> m_placedFile;            // the file each sheet the target placed came from
    QList<int> m_inResult;              // the files whose cells the result holds
    QMap<int, NotJoined> m_account;     // the files not joined, by their place in the list
    QMap<int, SheetsLeftOut> m_leftOut; // the sheets the files in the result left out
    int m_sheetsOfJoined = 0;
    int m_resultsLost = 0;
};
