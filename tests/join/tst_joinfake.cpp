// The join's steps against an office in memory: ordering, naming, progress and
// the error paths that the real office cannot be made to take on demand.
#include "common/CommonRoutines.h"
#include "join/JoinJob.h"
#include "support/FakeOffice.h"
#include "support/JoinHere.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using Sheet = FakeOffice::FakeSheet;

// Runs the join against FakeOffice, an office kept in memory, with ScriptedPrompts collecting the
// reports and messages, and checks the documents made, what was said and the progress reported.
class TestJoinFake : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

    struct Outcome {
        JoinResult result;
        QList<double> progress; // per file, as each one is done
        QList<double> writing;  // while rows are written
    };

    // Runs one join through JoinHere on this thread and sorts each progress report by its writing
    // flag; everySheet asks the result for a fate per sheet.
    Outcome join(FakeOffice& office, ScriptedPrompts& prompts, const QStringList& paths,
                 JoinMode mode, const JoinOptions& options = {}, bool everySheet = false) {
        JoinHere driver(office, prompts);
        driver.request.options = options;
        driver.request.accountEverySheet = everySheet;
        Outcome outcome;
        outcome.result = driver.run(paths, mode, [&](const JoinProgress& p) {
            (p.writing ? outcome.writing : outcome.progress).append(p.percent);
        });
        return outcome;
    }

    // The result is the document made from the new-spreadsheet URL; where the office was replaced
    // mid-join there are several, and the first one made is returned. Ends the run if none was
    // made.
    static const FakeOffice::FakeDocument& resultOf(const FakeOffice& office) {
        for (const auto& doc : office.documents)
            if (doc->url == "private:factory/scalc")
                return *doc;
        qFatal("no result document");
    }

    static QStringList sheetNames(const FakeOffice::FakeDocument& doc) {
        QStringList names;
        for (const auto& sheet : doc.sheets)
            names.append(sheet.name);
        return names;
    }

private slots:
    // Points the temp location at m_temp, so each temporary file the join makes lands there and
    // can be checked by cleanup.
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(m_temp.path())); }
    // Runs after each test: puts back the default random source, and fails the test if the join
    // left any file in temp.
    void cleanup() {
        SetRandomSource({});
        QCOMPARE(TestFiles::leftoversInTemp(), QStringList());
    }

    // Progress waits between deliveries: the rows of a file being written are told by
    // what comes next of the same file, never by another file's, and a file done is
    // never told by anything after it.
    void progressWaitingIsToldByItsLatest_data() {
        QTest::addColumn<QStringList>("queued"); // "3w40": file 3 writing at 40 %; "3d": done
        QTest::addColumn<QStringList>("waiting");
        QTest::newRow("writing, then done")
            << QStringList{"1w20", "1w40", "1d"} << QStringList{"1d"};
        QTest::newRow("each file written and done")
            << QStringList{"1w50", "1d", "2w50", "2d"} << QStringList{"1d", "2d"};
        QTest::newRow("done, then the next file's rows")
            << QStringList{"1d", "2w10", "2w60"} << QStringList{"1d", "2w60"};
        QTest::newRow("another file's rows")
            << QStringList{"1w90", "2w10"} << QStringList{"1w90", "2w10"};
        QTest::newRow("the end after the rows")
            << QStringList{"3w50", "0d"} << QStringList{"3w50", "0d"};
    }
    void progressWaitingIsToldByItsLatest() {
        QFETCH(QStringList, queued);
        QFETCH(QStringList, waiting);
        // "3w40" splits on 'w' into file 3 writing at 40 %; "1d" splits on 'd' into file 1 done,
        // given 100 %. Each report is of 3 files, on path "/in/<n>.csv".
        const auto progress = [](const QString& said) {
            const bool writing = said.contains('w');
            const QStringList parts = said.split(writing ? 'w' : 'd');
            return JoinProgress{parts[0].toInt(), 3, "/in/" + parts[0] + ".csv",
                                writing ? parts[1].toDouble() : 100.0, writing};
        };
        // Judging by the rows, QueueProgress folds each report into the queue: a file's writing
        // entry gives way to that file's later report, so "1w20", "1w40", "1d" leaves "1d". A done
        // entry stays, so "1d", "2w10", "2w60" leaves "1d" and "2w60".
        QList<JoinProgress> queue;
        for (const QString& said : std::as_const(queued))
            QueueProgress(queue, progress(said));
        QStringList left;
        for (const JoinProgress& p : std::as_const(queue)) {
            // The path must still match its file index after the folding.
            QCOMPARE(p.path, "/in/" + QString::number(p.fileIndex) + ".csv");
            left.append(QString::number(p.fileIndex) +
                        (p.writing ? "w" + QString::number(p.percent) : QString("d")));
        }
        QCOMPARE(left, waiting);
    }

    void emptyListCreatesNothing() {
        FakeOffice office;
        ScriptedPrompts prompts;
        // An empty list joins nothing: no prompt, no document and no result document.
        const Outcome outcome = join(office, prompts, {}, JoinMode::OneSheet);
        QVERIFY(prompts.shown.isEmpty()); // the window says so, before it asks
        QVERIFY(office.documents.isEmpty());
        QVERIFY(!outcome.result.document);
    }

    void unreachableOfficeReportsEveryLaterStep_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("joinLines");
        // The report lines expected, in order, for the reports that are not the export's.
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << QList<int>{152, 154, 156, 158};
        QTest::newRow("workbook") << int(JoinMode::Workbook)
                                  << QList<int>{192, 194, 196, 232, 236, 232, 236};
    }
    void unreachableOfficeReportsEveryLaterStep() {
        QFETCH(int, mode);
        QFETCH(QList<int>, joinLines);
        FakeOffice office;
        // Every call to the office fails, so each step that needs it reports.
        office.reachable = false;
        ScriptedPrompts prompts;
        const Outcome outcome = join(office, prompts, {"/in/a.ods", "/in/b.ods"}, JoinMode(mode));
        // Each file's first failure is its one report: what needs the office is skipped.
        QList<int> exportLines{100};
        QList<int> joinOnly;
        int exportReports = 0;
        // Reports naming Calc.SaveCalcToCSV are the export's. The others are kept by report line
        // and compared in order.
        for (int i = 0; i < prompts.reports.size(); ++i) {
            if (prompts.reports[i].contains("Calc.SaveCalcToCSV"))
                ++exportReports;
            else
                joinOnly.append(prompts.reportLines()[i]);
        }
        // Two files times one export line gives 2 export reports.
        QCOMPARE(exportReports, 2 * exportLines.size());
        QCOMPARE(joinOnly, joinLines);
        // failedSteps counts each report made.
        QCOMPARE(outcome.result.failedSteps, prompts.reports.size());
        QCOMPARE(prompts.messages,
                 QStringList{"Done.\n\nNot joined: 2 of 2 files\n"
                             "a.ods — LibreOffice did not answer within 60 seconds\n"
                             "b.ods — LibreOffice did not answer within 60 seconds"});
        // The per-file bar is set back to 0 when the join ends.
        QCOMPARE(outcome.progress.last(), 0.0);
    }

    void oneSheetModeStacksEverySheet() {
        FakeOffice office;
        // "Empty" holds no rows and adds none. "a, b" and the quoted text check that commas and
        // quotes come through as cell text.
        office.addFile("/in/a.ods", {Sheet{"S1", {{"h1", "h2"}, {"1", "2"}}}, Sheet{"Empty", {}},
                                     Sheet{"S3", {{"a, b", "say \"x\""}}}});
        // The trailing empty cell is not kept: the expected row holds one cell.
        office.addFile("/in/b.ods", {Sheet{"T", {{"two\nlines", ""}}}});
        office.newDocumentSheets = {"Tabelle1"}; // a suite that makes one sheet, named otherwise
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(office, prompts, {"/in/a.ods", "/in/b.ods"}, JoinMode::OneSheet);
        // 2 + 0 + 1 from a.ods's three sheets plus 1 from b.ods gives 4 rows.
        QCOMPARE(prompts.shown,
                 QStringList{"Done: 2 files joined into one sheet, 4 rows, in Untitled 1 (not "
                             "saved yet)."});
        const auto& result = resultOf(office);
        // The one-sheet join writes into the new document's own single sheet, whatever its name.
        QCOMPARE(sheetNames(result), QStringList{"Tabelle1"});
        QCOMPARE(result.sheets[0].rows,
                 (CsvRows{{"h1", "h2"}, {"1", "2"}, {"a, b", "say \"x\""}, {"two\nlines"}}));
        // Two files give 50 and then 100, and the bar goes back to 0 at the end.
        QCOMPARE(outcome.progress, (QList<double>{50, 100, 0}));
        QCOMPARE(outcome.writing, (QList<double>{100})); // one block, the whole bar
        // Every input document is closed again; only the result stays open.
        for (const auto& doc : office.documents)
            QVERIFY(doc->closed || doc->url == "private:factory/scalc");
    }

    void workbookModeNamesAndOrder() {
        FakeOffice office;
        office.addFile("/in/A.ods", {Sheet{"x", {{"first"}}}, Sheet{"y", {{"a last"}}}});
        office.addFile("/in/B.ods", {Sheet{"x", {{"b"}}}});
        office.addFile("/in/C.ods", {Sheet{"x", {{"c"}}}});
        // The $ signs leave nothing of the file's stem, so this file's sheet is named "csv".
        office.addFile("/in/$$$.ods", {Sheet{"x", {{"d"}}}});
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(office, prompts, {"/in/A.ods", "/in/B.ods", "/in/C.ods", "/in/$$$.ods"},
                 JoinMode::Workbook);
        // A.ods has two sheets and the others one each, so 1 of 5 sheets is left out: "x", because
        // the workbook takes the last one.
        QCOMPARE(prompts.shown,
                 QStringList{"Done: 4 files joined into 4 sheets, 4 rows, in Untitled 1 (not saved "
                             "yet).\n\nSheets not joined: 1 of 5\nA.ods: 1 other sheet not "
                             "joined (x): a workbook join takes each file's last sheet"});
        const auto& result = resultOf(office);
        // In list order: the first file's sheet first.
        QCOMPARE(sheetNames(result), (QStringList{"Acsv", "Bcsv", "Ccsv", "csv"}));
        // The first sheet holds A.ods's last sheet, "y", not its first.
        QCOMPARE(result.sheets[0].rows, CsvRows{{"a last"}});
        QCOMPARE(outcome.progress, (QList<double>{25, 50, 75, 100, 0}));
        // Each file's share of the writing bar is reported as its rows are written.
        QCOMPARE(outcome.writing, (QList<double>{25, 50, 75, 100})); // each file's share
    }

    // A typed workbook writes each file's last sheet into a sheet named as the plain
    // join names it; a file that cannot be opened is reported once (its sheet stays
    // empty, as in the plain join) and the rest is joined; every input is closed again.
    void sheetsAWorkbookLeavesOutAreSaid_data() {
        // keepTypes is passed as JoinOptions' first member.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("workbook") << int(JoinMode::Workbook) << false;
        QTest::newRow("typed workbook") << int(JoinMode::Workbook) << true;
        QTest::newRow("one sheet takes every sheet") << int(JoinMode::OneSheet) << false;
    }
    void sheetsAWorkbookLeavesOutAreSaid() {
        // A workbook takes each file's last sheet: the others are named once per file,
        // and counted against every sheet of the files joined.
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        FakeOffice office;
        office.addFile("/in/a.ods",
                       {Sheet{"Jan", {{"1"}}}, Sheet{"Feb", {{"2"}}}, Sheet{"Mar", {{"3"}}}});
        office.addFile("/in/b.ods", {Sheet{"Mar", {{"b"}}}});
        office.addFile("/in/c.ods", {Sheet{"X", {{"x"}}}, Sheet{"Y", {{"y"}}}});
        ScriptedPrompts prompts;
        const Outcome outcome = join(office, prompts, {"/in/a.ods", "/in/b.ods", "/in/c.ods"},
                                     JoinMode(mode), {keepTypes});
        const JoinResult& result = outcome.result;
        QCOMPARE(prompts.reports, QStringList());
        // The one-sheet join takes every sheet, so nothing is left out or said.
        if (JoinMode(mode) == JoinMode::OneSheet) {
            QCOMPARE(result.sheetsLeftOut.size(), 0);
            QVERIFY(!prompts.messages.value(0).contains("not joined"));
            return;
        }
        // 3 + 1 + 2 = 6 sheets in the three files.
        QCOMPARE(result.inputSheets, 6);
        // One entry per file that lost sheets: a.ods with Jan and Feb, and c.ods with X. b.ods has
        // one sheet and loses none.
        QCOMPARE(result.sheetsLeftOut.size(), 2);
        QCOMPARE(result.sheetsLeftOut[0].names, (QStringList{"Jan", "Feb"}));
        QCOMPARE(result.sheetsLeftOut[1].path, QStringLiteral("/in/c.ods"));
        // 2 + 1 = 3 of 6 sheets left out, each file named by its file name, with its left-out
        // sheets in order.
        QVERIFY2(prompts.messages.value(0).endsWith(
                     "\n\nSheets not joined: 3 of 6\n"
                     "a.ods: 2 other sheets not joined (Jan, Feb): a workbook join takes each "
                     "file's last sheet\n"
                     "c.ods: 1 other sheet not joined (X): a workbook join takes each file's last "
                     "sheet"),
                 qPrintable(prompts.messages.value(0)));
    }

    void headerOnlyFileIsJoinedUnderOneHeader_data() {
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("texts") << false;
        QTest::newRow("types kept") << true;
    }
    void headerOnlyFileIsJoinedUnderOneHeader() {
        // With One header, a file of its header only brings its columns: it is in the
        // result, with no row, and said so alike whether the cells' types are kept.
        QFETCH(bool, keepTypes);
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"k", "v"}, {"1", "2"}}}});
        office.addFile("/in/b.ods", {Sheet{"s", {{"k", "w"}}}});
        office.addFile("/in/c.ods", {Sheet{"s", {}}});
        ScriptedPrompts prompts;
        // The second option member turns on one header (the same member as headerOnce below); the
        // last argument asks for a fate per sheet.
        const Outcome outcome = join(office, prompts, {"/in/a.ods", "/in/b.ods", "/in/c.ods"},
                                     JoinMode::OneSheet, {keepTypes, true}, true);
        QCOMPARE(prompts.reports, QStringList());
        // c.ods has no rows at all and is not joined, as "empty". b.ods holds only its header and
        // is joined.
        QCOMPARE(outcome.result.notJoined.size(), 1);
        QCOMPARE(outcome.result.notJoined[0].path, QStringLiteral("/in/c.ods"));
        QCOMPARE(outcome.result.notJoined[0].reason, QStringLiteral("empty"));
        QStringList fates;
        // Each fate is rendered as "file fate rows firstRow-lastRow reason". a.ods's one data row
        // is row 2 of the result, under the shared header in row 1; b.ods adds no row, so it shows
        // 0-0.
        for (const SheetFate& fate : outcome.result.sheetFates)
            fates.append(QStringLiteral("%1 %2 %3 %4-%5 %6")
                             .arg(QFileInfo(fate.path).fileName(), FateName(fate.fate))
                             .arg(fate.rows)
                             .arg(fate.firstRow)
                             .arg(fate.lastRow)
                             .arg(fate.reason));
        QCOMPARE(fates, (QStringList{"a.ods joined 1 2-2 ", "b.ods joined 0 0-0 ",
                                     "c.ods not joined 0 0-0 empty"}));
        // Rows are padded to the header's width, so trailing empty cells are trimmed before
        // comparing.
        CsvRows rows = resultOf(office).sheets[0].rows;
        for (QStringList& row : rows)
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
        // b.ods adds its column "w" to the header; a.ods's row keeps its two cells.
        QCOMPARE(rows, (CsvRows{{"k", "v", "w"}, {"1", "2"}}));
    }

    void typedWorkbookNamesCopiesAndCloses() {
        FakeOffice office;
        office.addFile("/in/A.ods", {Sheet{"x", {{"first"}}}, Sheet{"Sheet1", {{"a last"}}}});
        office.addFile("/in/$$$.ods", {Sheet{"x", {{"d"}}}});
        // Rows are written without undo, and the result has it again at the end.
        QList<bool> undoWhileWriting;
        // Records, at each write, whether the result document has undo on at that moment.
        office.onWrite = [&](const CsvRows&) {
            undoWhileWriting.append(resultOf(office).undoEnabled);
        };
        ScriptedPrompts prompts;
        // gone.ods was never added to the fake, so its load fails.
        const Outcome outcome = join(office, prompts, {"/in/A.ods", "/in/gone.ods", "/in/$$$.ods"},
                                     JoinMode::Workbook, {true});
        // Two writes, A.ods's and $$$.ods's, both made with undo off.
        QCOMPARE(undoWhileWriting, (QList<bool>{false, false}));
        QVERIFY(resultOf(office).undoEnabled);
        QCOMPARE(prompts.reportLines(), QList<int>{104}); // the load, and nothing after it
        const auto& result = resultOf(office);
        // The file that failed still gets its sheet, "gonecsv", and it stays empty.
        QCOMPARE(sheetNames(result), (QStringList{"Acsv", "gonecsv", "csv"}));
        QCOMPARE(result.sheets[1].rows, CsvRows{});
        QCOMPARE(result.sheets[0].rows, CsvRows{{"a last"}});
        QCOMPARE(result.sheets[2].rows, CsvRows{{"d"}});
        // One cell each from A.ods and $$$.ods.
        QCOMPARE(outcome.result.extent.cellsWritten, qint64(2));
        // The failed file still moves the bar: a third each, then 0 at the end.
        QCOMPARE(outcome.progress, (QList<double>{100.0 / 3, 200.0 / 3, 100, 0}));
        for (const auto& doc : office.documents)
            QVERIFY(doc->closed || doc->url == "private:factory/scalc");
    }

    void takenNamesAreDrawnAgainUntilFree() {
        FakeOffice office;
        office.addFile("/x/Report.ods", {Sheet{"s", {{"x"}}}});
        office.addFile("/y/Report.ods", {Sheet{"s", {{"y"}}}});
        office.addFile("/z/Report.ods", {Sheet{"s", {{"z"}}}});
        // The draw gives 7 twice: the third file must not land in the second's sheet.
        QList<double> draws{0.00075, 0.00075, 0.0005};
        // Each name draw takes the next listed value; once the list is empty, every draw gives
        // 0.5.
        SetRandomSource([&] { return draws.isEmpty() ? 0.5 : draws.takeFirst(); });
        ScriptedPrompts prompts;
        join(office, prompts, {"/x/Report.ods", "/y/Report.ods", "/z/Report.ods"},
             JoinMode::Workbook);
        const auto& result = resultOf(office);
        // The first Report takes the plain name. The second draws 0.00075 and gets the suffix 7.
        // The third draws 0.00075 too, finds "Reportcsv7" taken, draws 0.0005 and gets 5.
        QCOMPARE(sheetNames(result), (QStringList{"Reportcsv", "Reportcsv7", "Reportcsv5"}));
        // The third file's rows are in its own sheet, not the second's.
        QCOMPARE(result.sheets[2].rows, CsvRows{{"z"}});
        QCOMPARE(prompts.reports, QStringList());
    }

    void namesDifferingInCaseOnlyAreTaken() {
        FakeOffice office;
        office.addFile("/x/report.ods", {Sheet{"s", {{"lower"}}}});
        office.addFile("/y/Report.ods", {Sheet{"s", {{"upper"}}}});
        // Every draw gives 0.5, which yields the suffix 4001 in the expected name.
        SetRandomSource([] { return 0.5; });
        ScriptedPrompts prompts;
        join(office, prompts, {"/x/report.ods", "/y/Report.ods"}, JoinMode::Workbook);
        QCOMPARE(prompts.reports, QStringList());
        const auto& result = resultOf(office);
        // "Reportcsv" counts as taken by "reportcsv", so the second file draws a suffix.
        QCOMPARE(sheetNames(result), (QStringList{"reportcsv", "Reportcsv4001"}));
        QCOMPARE(result.sheets[1].rows, CsvRows{{"upper"}});
    }

    void sheetNameTakenIgnoresLetterCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same") << "Sheet2" << true;
        QTest::newRow("other case") << "sheet2" << true;
        // An empty name is never taken.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << "Sheet4" << false;
    }
    void sheetNameTakenIgnoresLetterCase() {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        FakeOffice office;
        // A new spreadsheet from the fake; the rows show it holds a sheet named Sheet2 and none
        // named Sheet4.
        auto document = office.serviceManager()->createDesktop()->loadComponentFromURL(
            "private:factory/scalc", "_blank", 0, {});
        QCOMPARE(Calc::SheetNameTaken(*document, name), taken);
    }

    void failedStoreAddsNothingTwice() {
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"1", {{"one"}}}, Sheet{"2", {{"two"}}}});
        // The fake fails every store call.
        office.storeFails = true;
        ScriptedPrompts prompts;
        join(office, prompts, {"/in/a.ods"}, JoinMode::OneSheet);
        // Two reports at the same line, and nothing reaches the result.
        QCOMPARE(prompts.reportLines(), (QList<int>{130, 130}));
        // The report carries the target file's URL after "outfile:".
        QVERIFY(prompts.reports.first().contains("\r\noutfile: file:///"));
        QCOMPARE(resultOf(office).sheets[0].rows, CsvRows{});
    }

    void nameWithoutExtension_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << QList<int>{128, 124} << "Sheet1";
        QTest::newRow("workbook") << int(JoinMode::Workbook) << QList<int>{128, 206} << "book";
    }
    void nameWithoutExtension() {
        QFETCH(int, mode);
        QFETCH(QList<int>, lines);
        QFETCH(QString, sheet);
        FakeOffice office;
        // A file named "book" with no extension, with real bytes on disk that the join must not
        // change.
        const QString input = m_temp.filePath("book");
        TestFiles::write(input, "the user's file");
        office.addFile(input, {Sheet{"s", {{"v"}}}});
        ScriptedPrompts prompts;
        join(office, prompts, {input}, JoinMode(mode));
        QCOMPARE(prompts.reportLines(), lines);
        // The user's file is left as it was.
        QCOMPARE(TestFiles::read(input), QByteArray("the user's file"));
        const auto& result = resultOf(office);
        // The one-sheet join writes into "Sheet1"; a workbook names the sheet after the file, here
        // "book" with nothing added.
        QCOMPARE(result.sheets.first().name, sheet);
        QCOMPARE(result.sheets.first().rows, CsvRows{{"v"}});
    }

    // A stop asked for before the job's join got going (a signal as the program starts
    // it) stops that join; the next one starts afresh.
    void stopAskedBeforeTheJoinStartsCounts() {
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"v"}}}});
        ScriptedPrompts prompts;
        JoinJob job(office, prompts);
        QSignalSpy ended(&job, &JoinJob::finished);
        // The stop is asked for while no join runs.
        job.requestStop();
        QVERIFY(job.start({.paths = {"/in/a.ods"}, .mode = JoinMode::OneSheet}));
        QVERIFY(ended.wait(10000));
        // The first join ends as stopped.
        QVERIFY(ended.takeFirst().first().value<JoinResult>().stopped);
        // The first join used up the stop, so the second runs through with its one file done.
        QVERIFY(job.start({.paths = {"/in/a.ods"}, .mode = JoinMode::OneSheet}));
        QVERIFY(ended.wait(10000));
        const JoinResult second = ended.takeFirst().first().value<JoinResult>();
        QVERIFY(!second.stopped);
        QCOMPARE(second.filesDone, 1);
    }

    void secondJoinWhileOneRunsIsRefused() {
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"v"}}}});
        ScriptedPrompts prompts;
        JoinJob job(office, prompts);
        QSignalSpy ended(&job, &JoinJob::finished);
        QVERIFY(job.start({.paths = {"/in/a.ods"}, .mode = JoinMode::OneSheet}));
        // The join cannot end before this thread answers its "Done" message.
        QVERIFY(job.isRunning());
        // A second start while the first join runs returns false and starts nothing, so there is
        // one finished signal and one Done message.
        QVERIFY(!job.start({.paths = {"/in/a.ods"}, .mode = JoinMode::Workbook}));
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(prompts.messages,
                 QStringList{"Done: 1 file joined into one sheet, 1 row, in Untitled 1 (not saved "
                             "yet)."});
    }

    // The job's end is told once its thread has ended wholly, the per-thread state of
    // what it used freed too (OpenSSL's, which libzip makes when it names a result's
    // temporary file): a program ending right after the join frees none of it twice.
    void jobEndsAfterItsThreadHasEnded() {
        // Static, so the destructor, which runs on the job's thread, can set it without capturing
        // anything.
        static std::atomic_bool freed;
        struct ThreadState {
            ~ThreadState() {
                // The sleep makes a finished signal sent before the thread's end arrive while
                // freed is still false.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                freed = true;
            }
        };
        freed = false;
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"v"}}}});
        // Touching a thread_local on the job's thread means it is destroyed when that thread ends.
        office.onLoad = [] {
            static thread_local ThreadState state;
            Q_UNUSED(state);
        };
        ScriptedPrompts prompts;
        JoinJob job(office, prompts);
        QSignalSpy ended(&job, &JoinJob::finished);
        QVERIFY(job.start({.paths = {"/in/a.ods"}, .mode = JoinMode::OneSheet}));
        QVERIFY(ended.wait(10000));
        // True only if finished came after the thread's thread_local state was destroyed.
        QVERIFY(freed);
    }

    void rowsAndColumnsPastTheSheetsLimits_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << 176 << false;
        QTest::newRow("one sheet, types kept") << int(JoinMode::OneSheet) << 176 << true;
        QTest::newRow("workbook") << int(JoinMode::Workbook) << 256 << false;
    }
    void rowsAndColumnsPastTheSheetsLimits() {
        QFETCH(int, mode);
        QFETCH(int, line);
        QFETCH(bool, keepTypes);
        FakeOffice office;
        // Sheets of at most 5 rows and 3 columns.
        office.sheetLimits = {5, 3};
        office.addFile("/in/a.ods", {Sheet{"s", {{"a1"}, {"a2", "x", "y", "cut"}, {"a3"}}}});
        // b.ods has six rows, the last one empty.
        office.addFile("/in/b.ods", {Sheet{"s", {{"b1"}, {"b2"}, {"b3"}, {}, {"b5"}, {}}}});
        ScriptedPrompts prompts;
        // The workbook join gets a.ods alone, so only its column overflow is hit.
        const QStringList inputs = JoinMode(mode) == JoinMode::OneSheet
                                       ? QStringList{"/in/a.ods", "/in/b.ods"}
                                       : QStringList{"/in/a.ods"};
        const Outcome outcome = join(office, prompts, inputs, JoinMode(mode), {keepTypes});
        const auto& rows = resultOf(office).sheets[0].rows;
        if (JoinMode(mode) == JoinMode::OneSheet) {
            // Every row that fits is written, in order; the rest is reported once.
            QCOMPARE(rows, (CsvRows{{"a1"}, {"a2", "x", "y"}, {"a3"}, {"b1"}, {"b2"}}));
            QCOMPARE(prompts.reportLines(), (QList<int>{line, line}));
            // b3, the empty row and b5 are the 3 left out; b.ods's trailing empty row is not
            // counted.
            QVERIFY(prompts.reports[0].startsWith(
                "A sheet holds at most 5 rows: 3 rows did not fit and were left out, from row 3 "
                "of /in/b.ods on."));
            // The column report names the first row that went past 3 columns.
            QVERIFY(prompts.reports[1].startsWith("A sheet holds at most 3 columns"));
            QVERIFY(prompts.reports[1].contains("row 2 of /in/a.ods"));
        } else {
            QCOMPARE(rows, (CsvRows{{"a1"}, {"a2", "x", "y"}, {"a3"}}));
            // One report, for the columns; all three rows fit.
            QCOMPARE(prompts.reportLines(), (QList<int>{line}));
        }
        QCOMPARE(outcome.result.failedSteps, prompts.reports.size());
    }

    void textInputRowsPastTheSheetAreReportedOnce_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<int>("line");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << false << 176;
        QTest::newRow("one sheet, types kept") << int(JoinMode::OneSheet) << true << 176;
        QTest::newRow("workbook") << int(JoinMode::Workbook) << false << 256;
        QTest::newRow("workbook, types kept") << int(JoinMode::Workbook) << true << 256;
    }
    void textInputRowsPastTheSheetAreReportedOnce() {
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(int, line);
        // Seven rows, a quoted line break in one; the sheet holds five. The join reads
        // the file itself: the office never sees it.
        const QString path = m_temp.filePath("long.csv");
        // Seven rows: 1, 2, the quoted "3\nthree" as one row, then 4 to 7; the trailing blank line
        // adds none. 5 fit, so 2 are left out from row 6.
        TestFiles::write(path, "1\n2\n\"3\nthree\"\n4\n5\n6\n7\n\n");
        FakeOffice office;
        office.sheetLimits = {5, 3};
        ScriptedPrompts prompts;
        const Outcome outcome = join(office, prompts, {path}, JoinMode(mode), {keepTypes});
        // One report, at the mode's line.
        QCOMPARE(prompts.reportLines(), QList<int>{line});
        QVERIFY2(prompts.reports[0].startsWith(
                     "A sheet holds at most 5 rows: 2 rows did not fit and were left out, from "
                     "row 6 of " +
                     path + " on.\r\n"),
                 qPrintable(prompts.reports[0]));
        QCOMPARE(outcome.result.failedSteps, 1);
        const FakeOffice::FakeDocument& result = resultOf(office);
        const auto& rows = result.sheets[0].rows;
        // The quoted line break stays inside one cell.
        QCOMPARE(rows, (CsvRows{{"1"}, {"2"}, {"3\nthree"}, {"4"}, {"5"}}));
        // No office document was opened on the CSV's URL.
        for (const auto& document : office.documents)
            QVERIFY(document->url != Calc::FileUrl(path));
    }

    void damagedInputIsReportedInItsPlace_data() {
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<QString>("routine");
        QTest::newRow("exported") << false << "SaveCalcToCSV";
        QTest::newRow("types kept") << true << "ReadCalcCells";
    }
    void damagedInputIsReportedInItsPlace() {
        QFETCH(bool, keepTypes);
        QFETCH(QString, routine);
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"a"}}}});
        office.addFile("/in/b.ods", {Sheet{"s", {{"what the office could read"}}}});
        // The fake marks b.ods as damaged; it still opens with its rows.
        office.damagedFiles.append(Calc::FileUrl("/in/b.ods"));
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(office, prompts, {"/in/a.ods", "/in/b.ods"}, JoinMode::OneSheet, {keepTypes});
        // One report for the damage, naming the routine that read the file, which depends on
        // keepTypes.
        QCOMPARE(prompts.reportLines(), QList<int>{105});
        QVERIFY(prompts.reports[0].startsWith(
            "/in/b.ods is damaged; the office recovered what it could.\r\nin "
            "Tolvane11/7/2013.Calc." +
            routine));
        // What the office recovered is joined after a.ods.
        QCOMPARE(resultOf(office).sheets[0].rows, (CsvRows{{"a"}, {"what the office could read"}}));
        QCOMPARE(outcome.result.failedSteps, 1);
    }

    void resultIsShownOnlyWhenTheJoinEnds_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<bool>("storedOnly");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("firstSheet");
        // Each row gives the mode, keepTypes, a headless office, stored-only output, a stop at
        // b.ods's load, and the sheet the result should open on.
        const int one = int(JoinMode::OneSheet), book = int(JoinMode::Workbook);
        QTest::newRow("one sheet") << one << false << false << false << false << "Sheet1";
        QTest::newRow("one sheet, typed") << one << true << false << false << false << "Sheet1";
        QTest::newRow("workbook") << book << false << false << false << false << "acsv";
        QTest::newRow("workbook, typed") << book << true << false << false << false << "acsv";
        QTest::newRow("stopped") << book << false << false << false << true << "acsv";
        QTest::newRow("headless office") << one << false << true << false << false << "Sheet1";
        QTest::newRow("only to be stored") << book << false << false << true << false << "acsv";
    }
    void resultIsShownOnlyWhenTheJoinEnds() {
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(bool, headless);
        QFETCH(bool, storedOnly);
        QFETCH(bool, stop);
        QFETCH(QString, firstSheet);
        FakeOffice office;
        office.headless = headless;
        office.addFile("/in/a.ods", {Sheet{"s", {{"a"}}}});
        office.addFile("/in/b.ods", {Sheet{"s", {{"b"}}}});
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        driver.request.options = {keepTypes};
        if (storedOnly) // by the office: the join writes no .xls itself
            driver.request.output = OutputFile::Named("/out/joined.xls");
        int shownWhileJoining = 0;
        // At each load, counts the documents shown so far; with stop set, asks for a stop as b.ods
        // loads.
        office.onLoad = [&] {
            for (const auto& doc : office.documents)
                shownWhileJoining += doc->shown;
            if (stop && office.documents.last()->url == Calc::FileUrl("/in/b.ods"))
                driver.requestStop();
        };
        const auto result = driver.run({"/in/a.ods", "/in/b.ods"}, JoinMode(mode));
        // Only the stop's row ends stopped; every other row ends complete.
        QCOMPARE(result.stopped, stop);
        const auto& made = resultOf(office);
        // The result is made hidden. It is shown once at the end, and not at all when the office
        // is headless or the result is only to be stored.
        QVERIFY(made.hidden);
        QCOMPARE(shownWhileJoining, 0);
        QCOMPARE(made.shown, headless || storedOnly ? 0 : 1);
        // The result opens on its first sheet: the first file's in a workbook.
        QCOMPARE(made.activeSheet, firstSheet);
    }

    void typedColumnsAreAsWideAsTheWidestFile_data() {
        QTest::addColumn<bool>("sourceColumns");
        QTest::addColumn<QList<int>>("widths");
        // Each column takes the widest width any file gave it: a.ods's {3000, 1000} and b.ods's
        // {2000, 4000, 1500} give {3000, 4000, 1500}.
        QTest::newRow("as they are") << false << QList<int>{3000, 4000, 1500};
        // The File and Sheet columns are left as the office makes them.
        QTest::newRow("source columns") << true << QList<int>{0, 0, 3000, 4000, 1500};
    }
    void typedColumnsAreAsWideAsTheWidestFile() {
        QFETCH(bool, sourceColumns);
        QFETCH(QList<int>, widths);
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"a1", "a2"}}}});
        office.addFile("/in/b.ods", {Sheet{"t", {{"b1", "b2", "b3"}}}});
        // Gives each input's sheet its column widths as it loads.
        office.onLoad = [&] {
            auto& doc = *office.documents.last();
            if (doc.url == Calc::FileUrl("/in/a.ods"))
                doc.columnWidths.insert("s", {3000, 1000});
            if (doc.url == Calc::FileUrl("/in/b.ods"))
                doc.columnWidths.insert("t", {2000, 4000, 1500});
        };
        ScriptedPrompts prompts;
        join(office, prompts, {"/in/a.ods", "/in/b.ods"}, JoinMode::OneSheet,
             {true, false, sourceColumns});
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(resultOf(office).columnWidths.value("Sheet1"), widths);
    }

    void sourceColumnsFitTheirNames_data() {
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<int>("fileWidth");
        const QString within = "Customer survey results 2024.ods"; // 32 characters
        const QString beyond = QString(100, QLatin1Char('n')) + ".ods";
        // The width is 200 per character plus 300, so 32 characters give 6700.
        QTest::newRow("plain") << false << within << 32 * 200 + 300;
        QTest::newRow("types kept") << true << within << 32 * 200 + 300;
        // 100 n's plus ".ods" make 104 characters; the width stops at 60 characters' worth, 12300.
        QTest::newRow("a name past reason") << false << beyond << 60 * 200 + 300;
    }
    void sourceColumnsFitTheirNames() {
        QFETCH(bool, keepTypes);
        QFETCH(QString, longName);
        QFETCH(int, fileWidth);
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"a1"}}}});
        // a.ods's names are shorter, so this file sets both widths.
        office.addFile("/in/" + longName, {Sheet{"A long sheet name here", {{"b1"}}}});
        ScriptedPrompts prompts;
        join(office, prompts, {"/in/a.ods", "/in/" + longName}, JoinMode::OneSheet,
             {keepTypes, false, true});
        QCOMPARE(prompts.reports, QStringList());
        const QList<int> widths = resultOf(office).columnWidths.value("Sheet1");
        QCOMPARE(widths.value(0), fileWidth);
        // The Sheet column fits "A long sheet name here", 22 characters, giving 4700.
        QCOMPARE(widths.value(1), 22 * 200 + 300);
    }

    void oneWideRowDoesNotWidenTheOthers() {
        FakeOffice office;
        QStringList wide;
        // One row of 1024 cells, then 60000 rows of two.
        for (int i = 0; i < 1024; ++i)
            wide.append("w");
        CsvRows rows{wide};
        for (int i = 0; i < 60000; ++i)
            rows.append({"n", QString::number(i)});
        office.addFile("/in/a.ods", {Sheet{"s", rows}});
        // A block costs its rows times its widest row: the wide row stays out of the
        // narrow rows' blocks.
        qsizetype largestBlock = 0;
        // Costs each block as its row count times its widest row.
        office.onWrite = [&](const CsvRows& block) {
            qsizetype width = 0;
            for (const QStringList& row : block)
                width = std::max(width, row.size());
            largestBlock = std::max(largestBlock, block.size() * width);
        };
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        const auto result = driver.run({"/in/a.ods"}, JoinMode::OneSheet);
        QCOMPARE(resultOf(office).sheets[0].rows, rows);
        // 1024 + 2 × 60000 = 121024 cells, 60001 rows, and 1024 columns set by the wide row.
        QCOMPARE(result.extent.cellsWritten, qint64(1024 + 2 * 60000));
        QCOMPARE(result.extent.sheetRows, QList<int>{60001});
        QCOMPARE(result.extent.sheetColumns, QList<int>{1024});
        // Had the wide row shared a block with the narrow ones, that block would cost its rows
        // times 1024.
        QVERIFY2(largestBlock <= MaxCellsPerBlock, qPrintable(QString::number(largestBlock)));
    }

    void workbookPastItsLastSheet() {
        // A workbook of three sheets at most: its own default sheets go as soon as a
        // file's sheet is made, so three files fit; the rest is told once.
        FakeOffice office;
        // The workbook holds at most 3 sheets.
        office.sheetLimits.sheets = 3;
        QStringList inputs;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            inputs << QStringLiteral("/in/%1.ods").arg(name);
            office.addFile(inputs.last(), {Sheet{"s", {{name}}}});
        }
        ScriptedPrompts prompts;
        const Outcome outcome = join(office, prompts, inputs, JoinMode::Workbook);
        // a, b and c fill it; d and e are left out.
        QCOMPARE(sheetNames(resultOf(office)), (QStringList{"acsv", "bcsv", "ccsv"}));
        // One report covers both files left out.
        QCOMPARE(prompts.reportLines(), QList<int>{236});
        QVERIFY2(prompts.reports[0].startsWith("A workbook holds at most 3 sheets: the 2 files "
                                               "from /in/d.ods on did not fit and were left out."),
                 qPrintable(prompts.reports[0]));
        // Both are in notJoined, with the same reason.
        QCOMPARE(outcome.result.notJoined.size(), 2);
        QCOMPARE(outcome.result.notJoined[0].reason,
                 QStringLiteral("past the workbook's last sheet"));
    }

    void officeAwayInTheMiddle_data() {
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("comes back") << true << int(JoinMode::Workbook) << false;
        QTest::newRow("stays away") << false << int(JoinMode::Workbook) << false;
        QTest::newRow("comes back, one typed sheet") << true << int(JoinMode::OneSheet) << true;
        QTest::newRow("comes back, typed workbook") << true << int(JoinMode::Workbook) << true;
        QTest::newRow("stays away, one typed sheet") << false << int(JoinMode::OneSheet) << true;
    }
    void officeAwayInTheMiddle() {
        QFETCH(bool, comesBack);
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        FakeOffice office;
        for (const char* name : {"a", "b", "c"})
            office.addFile(QStringLiteral("/in/%1.ods").arg(name), {Sheet{"s", {{name}}}});
        // Counts loads. With the result made first, the third load is b.ods's.
        int loads = 0;
        office.onLoad = [&] {
            if (++loads == 3) { // the result, a.ods, then b.ods: the office dies
                office.away = true;
                // staysAway decides whether the office can be reached again.
                office.staysAway = !comesBack;
            }
        };
        ScriptedPrompts prompts;
        const Outcome outcome = join(office, prompts, {"/in/a.ods", "/in/b.ods", "/in/c.ods"},
                                     JoinMode(mode), {keepTypes}, true);
        // The account of every sheet claims only what the result holds: c.ods in the new
        // document, nothing when the office stayed away.
        QStringList fates;
        // everySheet was passed, so there is a fate for each file's sheet.
        for (const SheetFate& fate : outcome.result.sheetFates)
            fates.append(QFileInfo(fate.path).fileName() + " " + FateName(fate.fate) + " " +
                         fate.reason);
        // a.ods was in the document lost with the office, and b.ods was being read. c.ods is
        // joined only if the office came back.
        QCOMPARE(fates, (QStringList{"a.ods not joined went with LibreOffice",
                                     "b.ods not joined LibreOffice ended while it was joined",
                                     comesBack ? "c.ods joined "
                                               : "c.ods not joined the join ended before it"}));
        // One word of the event, with what went: the step that failed as the office went
        // is not shown beside it.
        for (const QString& report : prompts.reports)
            QVERIFY2(!report.contains("ended or stopped answering"), qPrintable(report));
        // The first report tells of the office's end.
        QVERIFY(prompts.reports.value(0).startsWith("LibreOffice ended during the join: the "));
        // a.ods went with the document; b.ods was read as the office went: plain reasons.
        QCOMPARE(outcome.result.notJoined.value(0).reason, QStringLiteral("went with LibreOffice"));
        QCOMPARE(outcome.result.notJoined.value(1).path, QStringLiteral("/in/b.ods"));
        QCOMPARE(outcome.result.notJoined.value(1).reason,
                 QStringLiteral("LibreOffice ended while it was joined"));
        if (comesBack) {
            // Said at once, what went with it; the join goes on in a new document with
            // the next file.
            QCOMPARE(prompts.reports.size(), 1);
            QVERIFY(prompts.reports[0].contains("The join goes on in a new document"));
            // Documents from the new-spreadsheet URL: the lost result and the new one.
            QList<std::shared_ptr<FakeOffice::FakeDocument>> results;
            for (const auto& doc : office.documents)
                if (doc->url == "private:factory/scalc")
                    results.append(doc);
            QCOMPARE(results.size(), 2);
            if (JoinMode(mode) == JoinMode::Workbook)
                QCOMPARE(sheetNames(*results.last()), QStringList{"ccsv"});
            else
                QCOMPARE(results.last()->sheets[0].rows, CsvRows{{"c"}});
            // The result handed back is the new document.
            QVERIFY(outcome.result.document);
        } else {
            // A second report says the office could not be reached again; the result is marked
            // lost and has no document.
            QCOMPARE(prompts.reports.size(), 2);
            QVERIFY(prompts.reports[1].contains("could not be reached again"));
            QVERIFY(outcome.result.officeLost);
            QVERIFY(!outcome.result.document);
        }
    }

    void officeAwayWritingAFileIsSaidOnce() {
        // Into a file the join writes itself, nothing went with the office but the file
        // being read: that is said once, and the join goes on.
        FakeOffice office;
        for (const char* name : {"a", "b", "c"})
            office.addFile(QStringLiteral("/in/%1.ods").arg(name), {Sheet{"s", {{name}}}});
        int loads = 0;
        office.onLoad = [&] {
            if (++loads == 2) // a.ods, then b.ods: the office dies
                office.away = true;
        };
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        // The join writes into this file rather than into an office document.
        driver.writeInto(m_temp.filePath("joined.csv"));
        const JoinResult result =
            driver.run({"/in/a.ods", "/in/b.ods", "/in/c.ods"}, JoinMode::OneSheet);
        // One report, for b.ods, and c.ods was still joined after it.
        QCOMPARE(prompts.reports.size(), 1);
        QVERIFY2(prompts.reports[0].startsWith("LibreOffice ended during the join, while /in/b.ods "
                                               "was joined: it is not joined."),
                 qPrintable(prompts.reports[0]));
        QVERIFY(result.fileWritten);
        // a and c, each quoted, one per line; b is not in the file.
        QCOMPARE(TestFiles::read(m_temp.filePath("joined.csv")), QByteArray("\"a\"\n\"c\"\n"));
        // Removed so that cleanup's check of temp, which TMPDIR points at m_temp, finds no
        // leftover.
        QFile::remove(m_temp.filePath("joined.csv"));
    }

    void stopEndsAfterTheCurrentFile() {
        FakeOffice office;
        office.addFile("/in/a.ods", {Sheet{"s", {{"a"}}}});
        office.addFile("/in/b.ods", {Sheet{"s", {{"b"}}}});
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        const auto result = driver.run({"/in/a.ods", "/in/b.ods"}, JoinMode::Workbook,
                                       [&](const JoinProgress&) { driver.requestStop(); });
        QVERIFY(result.stopped);
        // A stopped join shows no message.
        QCOMPARE(prompts.messages, QStringList{});
        // The new document's own sheets went when the first file's sheet was made.
        QCOMPARE(sheetNames(resultOf(office)), (QStringList{"acsv"}));
        for (const auto& doc : office.documents)
            QVERIFY(doc->closed || doc->url == "private:factory/scalc");
    }

    void stopInsideAFileTakesItBack_data() {
        // The stop comes while the second file's rows are written, after a block of them
        // went to the office: the result holds the first file's rows and sheet only, and
        // the second file is accounted for.
        QTest::addColumn<int>("mode");
        // mode, keepTypes and headerOnce fill JoinOptions and pick the join.
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<bool>("headerOnce");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << false << false;
        QTest::newRow("one sheet, one header") << int(JoinMode::OneSheet) << false << true;
        QTest::newRow("workbook") << int(JoinMode::Workbook) << false << false;
        QTest::newRow("one sheet, types kept") << int(JoinMode::OneSheet) << true << false;
    }
    void stopInsideAFileTakesItBack() {
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(bool, headerOnce);
        FakeOffice office;
        const CsvRows first{{"h", "x"}, {"a1"}, {"a2"}};
        CsvRows second{{"h", "y"}};
        // 3 × MaxCellsPerBlock one-cell rows after a header, so the file spans several blocks.
        for (int i = 0; i < 3 * MaxCellsPerBlock; ++i) // several blocks
            second.append({QString::number(i)});
        office.addFile("/in/a.ods", {Sheet{"s", first}});
        office.addFile("/in/b.ods", {Sheet{"s", second}});
        office.addFile("/in/c.ods", {Sheet{"s", {{"c"}}}});
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        driver.request.options = {keepTypes, headerOnce};
        qsizetype rowsWritten = 0;
        // Asks for a stop once more than two blocks' worth of rows are written. That falls inside
        // b.ods, since a.ods adds only 3.
        office.onWrite = [&](const CsvRows& block) {
            rowsWritten += block.size();
            if (rowsWritten > 2 * MaxCellsPerBlock)
                driver.requestStop();
        };
        const JoinResult result =
            driver.run({"/in/a.ods", "/in/b.ods", "/in/c.ods"}, JoinMode(mode));
        QVERIFY(result.stopped);
        // Confirms that the stop fell between b.ods's first rows and its last.
        QVERIFY2(rowsWritten > 2 * MaxCellsPerBlock && rowsWritten < first.size() + second.size(),
                 "the stop came outside the second file");
        QCOMPARE(result.filesDone, 1);
        // b.ods is accounted as not joined, with this reason.
        QCOMPARE(result.notJoined.size(), 1);
        QCOMPARE(result.notJoined[0].path, QStringLiteral("/in/b.ods"));
        QCOMPARE(result.notJoined[0].reason, QStringLiteral("stopped while it was being joined"));
        const FakeOffice::FakeDocument& made = resultOf(office);
        if (mode == int(JoinMode::Workbook))
            QCOMPARE(made.sheets.size(), 1); // the second file's sheet went
        // A shared header pads rows, so trailing empty cells are trimmed before comparing.
        CsvRows rows = made.sheets[0].rows;
        for (QStringList& row : rows)
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
        QCOMPARE(rows, first); // with one header, no column the second file brought
        if (mode == int(JoinMode::Workbook))
            QCOMPARE(made.sheets[0].name, QStringLiteral("acsv"));
    }

    void stopInEachPhase_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("filesDone");
        QTest::addColumn<bool>("resultMade");
        QTest::addColumn<int>("inputsOpened");
        QTest::addColumn<bool>("keepTypes");
        // Each row gives the phase of the stop, the mode, the files counted done, whether a result
        // document is handed back, the inputs opened, and keepTypes.
        QTest::newRow("reading, one sheet")
            << "reading" << int(JoinMode::OneSheet) << 0 << true << 1 << false;
        QTest::newRow("reading, workbook")
            << "reading" << int(JoinMode::Workbook) << 0 << true << 1 << false;
        QTest::newRow("writing, one sheet")
            << "writing" << int(JoinMode::OneSheet) << 0 << true << 1 << false;
        QTest::newRow("writing, workbook")
            << "writing" << int(JoinMode::Workbook) << 0 << true << 1 << false;
        QTest::newRow("waiting for the office")
            << "waiting" << int(JoinMode::OneSheet) << 1 << false << 1 << false;
        QTest::newRow("reading, one sheet, types kept")
            << "reading" << int(JoinMode::OneSheet) << 0 << true << 1 << true;
        QTest::newRow("reading, workbook, types kept")
            << "reading" << int(JoinMode::Workbook) << 0 << true << 1 << true;
    }
    void stopInEachPhase() {
        QFETCH(QString, phase);
        QFETCH(int, mode);
        QFETCH(int, filesDone);
        QFETCH(bool, resultMade);
        QFETCH(int, inputsOpened);
        QFETCH(bool, keepTypes);
        FakeOffice office;
        CsvRows many;
        // More rows than one block, so the stop while writing lands inside a.ods.
        for (int i = 0; i < MaxCellsPerBlock + 5000; ++i) // more than a block
            many.append({QString::number(i)});
        office.addFile("/in/a.ods", {Sheet{"s", many}});
        office.addFile("/in/b.ods", {Sheet{"s", {{"b"}}}});
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        driver.request.options = {keepTypes};
        qsizetype rowsWritten = 0;
        if (phase == "reading") {
            // Stops as a.ods is loaded.
            office.onLoad = [&] {
                if (office.documents.last()->url == Calc::FileUrl("/in/a.ods"))
                    driver.requestStop();
            };
        } else if (phase == "writing") {
            // Stops at the first block written; the rest of a.ods's rows must not follow.
            office.onWrite = [&](const CsvRows& block) {
                rowsWritten += block.size();
                driver.requestStop();
            };
        } else {
            // The office dies while a.ods is read and is waited for: the stop ends the wait.
            office.onLoad = [&] {
                if (office.documents.last()->url == Calc::FileUrl("/in/a.ods"))
                    office.away = true;
            };
            // Stops when the join tries to reach the office again.
            office.onConnect = [&] {
                if (office.away)
                    driver.requestStop();
            };
        }
        const JoinResult result = driver.run({"/in/a.ods", "/in/b.ods"}, JoinMode(mode));
        QVERIFY(result.stopped);
        QCOMPARE(result.filesDone, filesDone);
        // In the waiting phase no result document is handed back; in the others one is.
        QCOMPARE(bool(result.document), resultMade);
        // A stopped join shows no Done message.
        QVERIFY(!prompts.messages.contains("Done."));
        // A stop while waiting must not be reported as the office being unreachable.
        for (const QString& report : prompts.reports)
            QVERIFY2(!report.contains("reached again") && !report.contains("could not be reached"),
                     qPrintable(report));
        int opened = 0; // no file after the stop is opened; those opened are closed
        for (const auto& doc : office.documents) {
            if (doc->url == "private:factory/scalc")
                continue;
            ++opened;
            // Documents of an office that went away are not required to be closed.
            QVERIFY(doc->closed || office.away);
        }
        // b.ods is never opened, whichever phase the stop came in.
        QCOMPARE(opened, inputsOpened);
        if (phase == "writing")
            QVERIFY2(rowsWritten > 0 && rowsWritten < many.size(),
                     qPrintable(QString::number(rowsWritten)));
    }
};

QTEST_GUILESS_MAIN(TestJoinFake)
#include "tst_joinfake.moc"
