// The account of a join's files and sheets, told event by event as the run tells it.
#include "join/JoinLedger.h"

#include <QTest>

namespace {
const QStringList Paths{"/in/a.ods", "/in/b.ods", "/in/c.ods"};

// The reasons of the files not joined, by file name.
QStringList ReasonsOf(const QList<NotJoined>& files) {
    QStringList reasons;
    for (const NotJoined& file : files)
        reasons.append(file.path.mid(4) + QStringLiteral(": ") + file.reason);
    return reasons;
}

// "a.ods/Jan: joined 2-3", a line per sheet fate.
QStringList FatesOf(const QList<SheetFate>& fates) {
    QStringList lines;
    for (const SheetFate& fate : fates) {
        QString line =
            fate.path.mid(4) + u'/' + fate.sheet + QStringLiteral(": ") + FateName(fate.fate);
        if (fate.rows > 0)
            line += QStringLiteral(" %1-%2").arg(fate.firstRow).arg(fate.lastRow);
        if (!fate.reason.isEmpty())
            line += QStringLiteral(" (") + fate.reason + u')';
        lines.append(line);
    }
    return lines;
}

PlacedSheet Placed(const QString& input, const QString& sheet, qint64 firstRow, qint64 lastRow,
                   bool gaveHeader = false) {
    PlacedSheet placed;
    placed.input = input;
    placed.sheet = sheet;
    placed.firstRow = firstRow;
    placed.lastRow = lastRow;
    placed.rows = firstRow < 0 ? 0 : lastRow - firstRow + 1;
    placed.gaveHeader = gaveHeader;
    return placed;
}
} // namespace

class TestJoinLedger : public QObject {
    Q_OBJECT

private slots:
    // What each file gave decides its line: in the result (its sheets not taken named),
    // its first failure, the sheets named that it lacks, or empty.
    void filesDone_data() {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QList<bool>>("gave");
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<QList<int>>("inResult");
        QTest::addColumn<QStringList>("notJoined");
        QTest::addColumn<int>("sheetsLeftOut");
        QTest::newRow("every file gave")
            << false << QList<bool>{true, true, true} << QStringList{"", "", ""}
            << QList<int>{1, 2, 3} << QStringList{} << 3;
        QTest::newRow("a failure says why, else empty")
            << false << QList<bool>{true, false, false}
            << QStringList{"", "", "No such file or directory"} << QList<int>{1}
            << QStringList{"b.ods: empty", "c.ods: No such file or directory"} << 1;
        QTest::newRow("a file without the sheets named")
            << true << QList<bool>{true, false, true} << QStringList{"", "", ""} << QList<int>{1, 3}
            << QStringList{"b.ods: no sheet named Data (its sheets: Jan, Feb)"} << 2;
    }
    void filesDone() {
        QFETCH(bool, named);
        QFETCH(QList<bool>, gave);
        QFETCH(QStringList, failures);
        QFETCH(QList<int>, inResult);
        QFETCH(QStringList, notJoined);
        QFETCH(int, sheetsLeftOut);
        const InputSheets sheets = named ? InputSheets{InputSheets::Kind::Named, {"Data"}}
                                         : InputSheets{InputSheets::Kind::Last, {}};
        JoinLedger ledger(Paths, sheets, QStringLiteral("why"), false);
        for (int index = 1; index <= 3; ++index) {
            // A file that gave took one of its two sheets; one that did not, none.
            ledger.fileRead(index, {"Jan", "Feb"},
                            gave[index - 1] ? QStringList{"Feb"} : QStringList{});
            ledger.fileDone(index, gave[index - 1], failures[index - 1]);
        }
        QCOMPARE(ledger.inResult(), inResult);
        QCOMPARE(ReasonsOf(ledger.notJoined()), notJoined);
        QCOMPARE(ledger.sheetsLeftOut().size(), sheetsLeftOut);
        QCOMPARE(ledger.inputSheets(), 2 * sheetsLeftOut);
        for (const SheetsLeftOut& left : ledger.sheetsLeftOut()) {
            QCOMPARE(left.names, QStringList{"Jan"});
            QCOMPARE(left.reason, QStringLiteral("why"));
        }
        for (const NotJoined& file : ledger.notJoined())
            QCOMPARE(file.noSheetAsked, named);
    }

    // An office that went away took the files joined into its document with it: each is
    // said to have gone, and its sheets are no longer counted; later files count anew.
    void resultLostWithTheOffice() {
        JoinLedger ledger(Paths, InputSheets{InputSheets::Kind::Last, {}}, "why", false);
        for (int index = 1; index <= 2; ++index) {
            ledger.fileRead(index, {"Jan", "Feb"}, {"Feb"});
            ledger.fileDone(index, true, {});
        }
        ledger.resultLost();
        ledger.fileRead(3, {"Only"}, {"Only"});
        ledger.fileDone(3, true, {});
        QCOMPARE(ledger.inResult(), QList<int>{3});
        QCOMPARE(ReasonsOf(ledger.notJoined()),
                 (QStringList{"a.ods: went with LibreOffice", "b.ods: went with LibreOffice"}));
        QVERIFY(ledger.sheetsLeftOut().isEmpty());
        QCOMPARE(ledger.inputSheets(), 1);
        QCOMPARE(ledger.resultsLost(), 1);
    }

    // Every sheet of every file, with where its rows went: a stop inside a file takes
    // its sheets back, and the files after it were never reached.
    void sheetFates_data() {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QStringList>("fates");
        QTest::newRow("to the end")
            << false
            << QStringList{"a.ods/Jan: not asked for (why)", "a.ods/Feb: joined 2-3",
                           "b.ods/Only: joined", "c.ods/Data: not joined (empty)"};
        QTest::newRow("stopped inside the second file")
            << true
            << QStringList{"a.ods/Jan: not asked for (why)", "a.ods/Feb: joined 2-3",
                           "b.ods/Only: not joined (stopped while it was being joined)",
                           "c.ods/: not joined (the join was stopped before it)"};
    }
    void sheetFates() {
        QFETCH(bool, stopped);
        QFETCH(QStringList, fates);
        JoinLedger ledger(Paths, InputSheets{InputSheets::Kind::Last, {}}, "why", true);
        QList<PlacedSheet> placed{Placed("/in/a.ods", "Feb", 1, 2)};
        ledger.fileRead(1, {"Jan", "Feb"}, {"Feb"});
        ledger.sheetsPlaced(1, placed.size());
        ledger.fileDone(1, true, {});
        // b.ods gave its header only, into the one header above every file's rows.
        placed.append(Placed("/in/b.ods", "Only", -1, -1, true));
        ledger.fileRead(2, {"Only"}, {"Only"});
        ledger.sheetsPlaced(2, placed.size());
        if (stopped) {
            placed.removeLast(); // taken back
            ledger.stoppedInside(2, placed.size());
        } else {
            ledger.fileDone(2, true, {});
            placed.append(Placed("/in/c.ods", "Data", -1, -1));
            ledger.fileRead(3, {"Data"}, {"Data"});
            ledger.sheetsPlaced(3, placed.size());
            ledger.fileDone(3, false, {});
        }
        QCOMPARE(FatesOf(ledger.sheetFates(placed, stopped, true)), fates);
    }
};

QTEST_GUILESS_MAIN(TestJoinLedger)
#include "tst_joinledger.moc"
