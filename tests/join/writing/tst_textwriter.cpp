// The text writer over a sink that records what it is handed: where each file's rows
// go, what a sheet's limits leave out, and how big a block gets.
#include "common/ErrorReport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "writing/TextWriter.h"

#include <QTest>

using PlacedRows = QMap<int, QStringList>;
Q_DECLARE_METATYPE(Calc::Sheet::Limits)

namespace {
// Keeps every row at the row it was written to.
class RecordedRows : public RowSink {
public:
    void write(int firstRow, CsvRows rows) override {
        blocks.append(static_cast<int>(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            at.insert(firstRow + static_cast<int>(i), rows[i]);
    }
    QMap<int, QStringList> at;
    QList<int> blocks; // rows per block handed over
};

// A text writer into recorded rows, on a run's steps; stopped when `stop` says so.
struct Writing {
    Writing(
        Calc::Sheet::Limits limits, std::function<bool()> stop = [] { return false; },
        bool headerOnce = false, bool everySheetPlaced = true)
        : layout{headerOnce, false},
          writer(steps, layout, extent, sink, {7, limits, headerOnce ? 1 : 0, everySheetPlaced},
                 std::move(stop), [this](double share) { shares.append(share); }) {}
    ScriptedPrompts prompts;
    StepRunner steps{prompts, JoinSteps::Origin};
    SheetLayout layout;
    JoinExtent extent;
    RecordedRows sink;
    QList<double> shares;
    TextWriter writer;
};

SheetText sheetOf(const CsvRows& rows) {
    return SheetText{QStringLiteral("s"), CsvText(rows)};
}
} // namespace

class TestTextWriter : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowEachOtherWithinTheSheet_data() {
        QTest::addColumn<Calc::Sheet::Limits>("limits");
        QTest::addColumn<PlacedRows>("rows");
        QTest::addColumn<QList<int>>("reportLines");
        QTest::addColumn<QString>("report");
        const PlacedRows all{
            {0, {"a", "1"}}, {1, {"b", "2", "x"}}, {2, {}}, {3, {"c"}}}; // an empty row between
        QTest::newRow("room for all")
            << Calc::Sheet::Limits{100, 10, 1} << all << QList<int>{} << QString();
        QTest::newRow("rows past the last")
            << Calc::Sheet::Limits{2, 10, 1} << PlacedRows{{0, {"a", "1"}}, {1, {"b", "2", "x"}}}
            << QList<int>{7}
            << "A sheet holds at most 2 rows: 2 rows did not fit and were left out, from row 2 "
               "of /in/b.ods on.";
        QTest::newRow("cells past the last column")
            << Calc::Sheet::Limits{100, 2, 1}
            << PlacedRows{{0, {"a", "1"}}, {1, {"b", "2"}}, {2, {}}, {3, {"c"}}} << QList<int>{7}
            << "A sheet holds at most 2 columns: the cells beyond them were left out of 1 rows, "
               "from row 1 of /in/b.ods on.";
    }
    void rowsFollowEachOtherWithinTheSheet() {
        QFETCH(Calc::Sheet::Limits, limits);
        QFETCH(PlacedRows, rows);
        QFETCH(QList<int>, reportLines);
        QFETCH(QString, report);
        Writing w(limits);
        w.writer.write("/in/a.ods", {sheetOf({{"a", "1"}})});
        w.writer.write("/in/b.ods", {sheetOf({{"b", "2", "x"}, {}, {"c"}})});
        w.writer.finish();
        QCOMPARE(w.sink.at, rows);
        QCOMPARE(w.prompts.reportLines(), reportLines);
        if (!report.isEmpty())
            QVERIFY2(w.prompts.reports.first().startsWith(report),
                     qPrintable(w.prompts.reports[0]));
        // Small files share a block; the extent counts what the sheet holds.
        QCOMPARE(w.sink.blocks.size(), 1);
        qint64 cells = 0;
        for (const QStringList& row : std::as_const(rows))
            cells += row.size();
        QCOMPARE(w.extent.cellsWritten, cells);
        QCOMPARE(w.shares.last(), 1.0);
    }

    // Where each sheet's rows went is kept for every sheet unless only the last is asked
    // for (a join without an account of every sheet); the rows and the extent are the
    // same either way.
    void placesOfEverySheetOrOfTheLast_data() {
        QTest::addColumn<bool>("onlyLast");
        QTest::addColumn<QStringList>("sheets"); // "file sheet first-last" of those kept
        QTest::newRow("every sheet")
            << false << QStringList{"/in/a.ods s 0-0", "/in/b.ods s 1-3", "/in/c.ods s 4-4"};
        QTest::newRow("the last only") << true << QStringList{"/in/c.ods s 4-4"};
    }
    void placesOfEverySheetOrOfTheLast() {
        QFETCH(bool, onlyLast);
        QFETCH(QStringList, sheets);
        Writing w(
            Calc::Sheet::Limits{100, 10, 1}, [] { return false; }, false, !onlyLast);
        w.writer.write("/in/a.ods", {sheetOf({{"a"}})});
        w.writer.write("/in/b.ods", {sheetOf({{"b"}, {}, {"b3"}})});
        w.writer.write("/in/c.ods", {sheetOf({{"c"}})});
        w.writer.finish();
        QStringList placed;
        for (const PlacedSheet& sheet : w.writer.placedSheets())
            placed.append(QStringLiteral("%1 %2 %3-%4")
                              .arg(sheet.input, sheet.sheet)
                              .arg(sheet.firstRow)
                              .arg(sheet.lastRow));
        QCOMPARE(placed, sheets);
        QCOMPARE(w.sink.at, (PlacedRows{{0, {"a"}}, {1, {"b"}}, {2, {}}, {3, {"b3"}}, {4, {"c"}}}));
        QCOMPARE(w.extent.cellsWritten, 4);
    }

    void lossesNameTheRowOfTheFile() {
        // With one header, each file's header is left out but is still its first row: the
        // row past the sheet's last is named by its place in its own file.
        Writing w(
            Calc::Sheet::Limits{4, 10, 1}, [] { return false; }, true);
        w.writer.write("/in/a.ods", {sheetOf({{"h"}, {"a1"}, {"a2"}})});
        w.writer.write("/in/b.ods", {sheetOf({{"h"}, {"b1"}, {"b2"}, {"b3"}})});
        w.writer.finish();
        QCOMPARE(w.sink.at, (PlacedRows{{1, {"a1"}}, {2, {"a2"}}, {3, {"b1"}}}));
        QCOMPARE(w.prompts.reports.size(), 1);
        QVERIFY2(w.prompts.reports[0].contains("2 rows did not fit and were left out, from row 3 "
                                               "of /in/b.ods on."),
                 qPrintable(w.prompts.reports[0]));
    }

    // A block holds at most MaxCellsPerBlock cells, counted as its rows times its widest.
    void blocksStayWithinTheirCells() {
        Writing w(KnownLimits);
        CsvRows rows(30000, {"n"});
        rows[10] = QStringList(10, "w"); // one wide row widens the rest of its block
        w.writer.write("/in/a.ods", {sheetOf(rows)});
        w.writer.finish();
        QCOMPARE(w.sink.at.size(), 30000);
        QCOMPARE(w.sink.blocks.first(), MaxCellsPerBlock / 10);
        int written = 0;
        for (const int block : std::as_const(w.sink.blocks))
            written += block;
        QCOMPARE(written, 30000);
    }

    // Stopped, the writer takes no further row of the file it is writing.
    void stopEndsTheFileBeingWritten() {
        int asked = 0;
        Writing w(KnownLimits, [&] { return ++asked > 2; });
        w.writer.write("/in/a.ods", {sheetOf({{"1"}, {"2"}, {"3"}, {"4"}})});
        w.writer.flush();
        QCOMPARE(w.sink.at, (PlacedRows{{0, {"1"}}, {1, {"2"}}}));
    }
};

QTEST_GUILESS_MAIN(TestTextWriter)
#include "tst_textwriter.moc"
