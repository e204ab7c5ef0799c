// The join end to end against a real headless LibreOffice.
#include "common/ExitSignals.h"
#include "reading/CsvFilter.h"
#include "support/JoinHere.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class TestJoin : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    QString m_in;
    QMap<QString, QByteArray> m_inputsBefore;

    QString in(const QString& name) const { return m_in + QLatin1Char('/') + name; }

    struct Outcome {
        QList<SheetContents> sheets;
        QList<double> progress;
        JoinResult result;
    };

    Outcome join(ScriptedPrompts& prompts, const QStringList& paths, JoinMode mode,
                 const std::function<void(int)>& afterFile = {}) {
        JoinHere driver(TestOffice(), prompts);
        Outcome outcome;
        outcome.result = driver.run(paths, mode, [&](const JoinProgress& p) {
            if (p.writing)
                return;
            outcome.progress.append(p.percent);
            if (afterFile && p.fileIndex > 0)
                afterFile(p.fileIndex);
        });
        if (outcome.result.document) {
            try {
                outcome.sheets = ReadDocument(*outcome.result.document);
                outcome.result.document->close();
            } catch (const std::exception&) {
                // The office went away with the document: nothing to read.
            }
        }
        return outcome;
    }

    // A CSV file of several blocks of rows, in a folder of its own (removed by the test):
    // long enough to be stopped or signalled inside.
    QString largeCsv(const QString& folder) {
        const QString path = m_temp.filePath(folder + "/large.csv");
        QDir().mkpath(m_temp.filePath(folder));
        QByteArray rows;
        for (int row = 0; row < 4 * MaxCellsPerBlock; ++row)
            rows += QByteArray::number(row) + "\n";
        TestFiles::write(path, rows);
        return path;
    }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_in = m_temp.filePath("inputs");
        QDir().mkpath(m_in + "/x");
        QDir().mkpath(m_in + "/y");
        MakeSpreadsheet(in("A.ods"), {{"A1", {{"a", "1"}}}, {"A2", {{"a last", "2"}}}});
        MakeSpreadsheet(in("B.ods"), {{"B1", {{"b", "3"}}}});
        MakeSpreadsheet(in("C.xlsx"), {{"C1", {{"c", "4"}}}});
        MakeSpreadsheet(in("three.ods"),
                        {{"one", {{"1"}}}, {"two", {}}, {"three", {{"3a"}, {"3b"}}}});
        MakeSpreadsheet(in("x/Report.ods"), {{"R", {{"from x"}}}});
        MakeSpreadsheet(in("y/Report.ods"), {{"R", {{"from y"}}}});
        MakeSpreadsheet(in("$$$.ods"), {{"D", {{"dollars"}}}});
        MakeSpreadsheet(in("lines.ods"), {{"L", {{"one"}, {"two\nlines", "x"}, {"three"}}}});
        // Rows of every width, empty rows and an empty first row and column.
        MakeSpreadsheet(in("ragged.ods"), {{"R1", {{}, {"", "b", "", "d"}, {}, {"one"}}},
                                           {"R2", {{"", "", "", "", "e"}}}});
        MakeSpreadsheet(in("awkward #1 50% Łódź.ods"),
                        {{"W",
                          {{"Smith, John", "say \"hi\"", "two\nlines"},
                           {"東京 €", "", "¸x"},
                           {"00123", "=1+1", "'x"}}}});
        // Numbers, dates and formula-like texts in a CSV file.
        TestFiles::write(in("values.csv"), "00123,1.5,,2024-01-05,TRUE\n");
        m_inputsBefore = TestFiles::snapshot(m_in);
    }
    void cleanup() {
        QCOMPARE(TestFiles::leftoversInTemp(), QStringList());
        QCOMPARE(TestFiles::snapshot(m_in), m_inputsBefore);
    }
    void cleanupTestCase() { ShutdownTestOffice(); }

    void threeFilesOneSheet() {
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(prompts, {in("A.ods"), in("B.ods"), in("C.xlsx")}, JoinMode::OneSheet);
        QCOMPARE(
            prompts.shown,
            QStringList{
                "Done: 3 files joined into one sheet, 4 rows, in Untitled 1 (not saved yet)."});
        QCOMPARE(outcome.sheets.size(), 1);
        QCOMPARE(outcome.sheets[0].rows,
                 (CsvRows{{"a", "1"}, {"a last", "2"}, {"b", "3"}, {"c", "4"}}));
        QCOMPARE(outcome.sheets[0].numberCells, 0);
        QCOMPARE(outcome.progress.size(), 4);
        QCOMPARE(outcome.progress[0], 100.0 / 3);
        QCOMPARE(outcome.progress[1], 200.0 / 3);
        QCOMPARE(outcome.progress[2], 100.0);
        QCOMPARE(outcome.progress[3], 0.0);
    }

    void threeFilesWorkbook() {
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(prompts, {in("A.ods"), in("B.ods"), in("C.xlsx")}, JoinMode::Workbook);
        // A.ods's first sheet is left out, and said.
        QCOMPARE(prompts.shown,
                 QStringList{"Done: 3 files joined into 3 sheets, 3 rows, in Untitled 1 (not saved "
                             "yet).\n\nSheets not joined: 1 of 4\nA.ods: 1 other sheet not "
                             "joined (A1): a workbook join takes each file's last sheet"});
        // In list order, the first file's sheet first.
        QCOMPARE(SheetNames(outcome.sheets), (QStringList{"Acsv", "Bcsv", "Ccsv"}));
        QCOMPARE(outcome.sheets[0].rows, (CsvRows{{"a last", "2"}}));
        QCOMPARE(outcome.sheets[1].rows, (CsvRows{{"b", "3"}}));
        QCOMPARE(outcome.sheets[2].rows, (CsvRows{{"c", "4"}}));
    }

    void threeSheetFile_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<CsvRows>("rows");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << CsvRows{{"1"}, {"3a"}, {"3b"}};
        QTest::newRow("workbook") << int(JoinMode::Workbook) << CsvRows{{"3a"}, {"3b"}};
    }
    void threeSheetFile() {
        QFETCH(int, mode);
        QFETCH(CsvRows, rows);
        ScriptedPrompts prompts;
        const Outcome outcome = join(prompts, {in("three.ods")}, JoinMode(mode));
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(outcome.sheets.size(), 1);
        QCOMPARE(outcome.sheets[0].rows, rows);
    }

    void twinNamesAndNoLetters() {
        ScriptedPrompts prompts;
        const Outcome outcome = join(
            prompts, {in("x/Report.ods"), in("y/Report.ods"), in("$$$.ods")}, JoinMode::Workbook);
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(outcome.sheets.size(), 3);
        QCOMPARE(outcome.sheets[2].name, QStringLiteral("csv"));
        QVERIFY(outcome.sheets[1].name.startsWith("Reportcsv"));
        const int suffix = outcome.sheets[1].name.mid(9).toInt();
        QVERIFY(suffix >= 1 && suffix <= 8001);
        QCOMPARE(outcome.sheets[1].rows, CsvRows{{"from y"}});
        QCOMPARE(outcome.sheets[0].name, QStringLiteral("Reportcsv"));
    }

    void valuesArriveAsTheSameTextCells_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet);
        QTest::newRow("workbook") << int(JoinMode::Workbook);
    }
    void valuesArriveAsTheSameTextCells() {
        QFETCH(int, mode);
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(prompts, {in("awkward #1 50% Łódź.ods"), in("values.csv")}, JoinMode(mode));
        QCOMPARE(prompts.reports, QStringList());
        const CsvRows awkward{{"Smith, John", "say \"hi\"", "two\nlines"},
                              {"東京 €", "", "¸x"},
                              {"00123", "=1+1", "'x"}};
        // A CSV file's fields arrive as written, leading zeros and all.
        const QStringList values{"00123", "1.5", "", "2024-01-05", "TRUE"};
        if (mode == int(JoinMode::OneSheet)) {
            const QStringList padding{"", ""}; // the block is as wide as its widest row
            QCOMPARE(outcome.sheets[0].rows.mid(0, 3),
                     (CsvRows{awkward[0] + padding, awkward[1] + padding, awkward[2] + padding}));
            QCOMPARE(outcome.sheets[0].rows[3], values);
            QCOMPARE(outcome.sheets[0].numberCells, 0);
        } else {
            QCOMPARE(outcome.sheets[0].name, QStringLiteral("awkward 1 50 dcsv"));
            QCOMPARE(outcome.sheets[0].rows, awkward);
            QCOMPARE(outcome.sheets[1].rows, (CsvRows{values}));
            QCOMPARE(outcome.sheets[1].numberCells, 0);
        }
    }

    void missingFileInTheMiddle() {
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(prompts, {in("A.ods"), in("gone.ods"), in("B.ods")}, JoinMode::OneSheet);
        QCOMPARE(prompts.messages, QStringList{"Done: 2 files joined into one sheet, 3 rows, in "
                                               "Untitled 1 (not saved yet).\n\n"
                                               "Not joined: 1 of 3 files\n"
                                               "gone.ods — No such file or directory"});
        QVERIFY(!prompts.reports.isEmpty());
        QCOMPARE(prompts.reportLines().first(), 104);
        QVERIFY(prompts.reports.first().contains("gone.ods"));
        QCOMPARE(outcome.sheets[0].rows, (CsvRows{{"a", "1"}, {"a last", "2"}, {"b", "3"}}));
    }

    void emptyList() {
        ScriptedPrompts prompts;
        const Outcome outcome = join(prompts, {}, JoinMode::Workbook);
        QVERIFY(prompts.shown.isEmpty()); // the window says so, before it asks
        QVERIFY(!outcome.result.document);
    }

    void rowsWithLineBreaksFitTheirText_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file"); // the result file's extension; "": a document
        for (const QString file : {"", "ods", "xlsx"}) {
            const QString into = file.isEmpty() ? "" : " into ." + file;
            QTest::newRow(qPrintable("one sheet" + into)) << int(JoinMode::OneSheet) << file;
            QTest::newRow(qPrintable("workbook" + into)) << int(JoinMode::Workbook) << file;
        }
    }
    void rowsWithLineBreaksFitTheirText() {
        // The office fits row heights to their text as rows are written, or as it opens a
        // file the join wrote: every line shows.
        QFETCH(int, mode);
        QFETCH(QString, file);
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        const QString written = m_temp.filePath("lines." + file);
        if (!file.isEmpty())
            driver.writeInto(written);
        const JoinResult result = driver.run({in("lines.ods")}, JoinMode(mode));
        QList<int> heights;
        if (file.isEmpty()) {
            QVERIFY(result.document);
            const std::shared_ptr<Calc::Sheet> sheet = result.document->getByIndex(0);
            for (int row = 0; row < 3; ++row)
                heights.append(sheet->rowHeight(row));
            result.document->close();
        } else {
            QVERIFY(result.fileWritten);
            heights = FirstRowHeights(written, 3);
            QFile::remove(written);
        }
        QVERIFY2(heights[1] > heights[0] * 3 / 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(heights[1]).arg(heights[0])));
        QCOMPARE(heights[2], heights[0]);
    }

    void stoppedJoinKeepsWhatItMadeWhole_data() {
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<bool>("headerOnce");
        QTest::addColumn<bool>("sourceColumns");
        QTest::addColumn<CsvRows>("rows");
        // A.ods has two sheets of one row each: with one header row, every row is a header.
        const CsvRows plain{{"a", "1"}, {"a last", "2"}, {"b", "3"}};
        const CsvRows header{{"a", "1", "a last", "2", "b", "3"}};
        const CsvRows sources{
            {"A.ods", "A1", "a", "1"}, {"A.ods", "A2", "a last", "2"}, {"B.ods", "B1", "b", "3"}};
        const CsvRows both{{"File", "Sheet", "a", "1", "a last", "2", "b", "3"}};
        for (const bool keepTypes : {false, true}) {
            const char* kept = keepTypes ? ", types kept" : "";
            QTest::addRow("plain%s", kept) << keepTypes << false << false << plain;
            QTest::addRow("one header%s", kept) << keepTypes << true << false << header;
            QTest::addRow("source columns%s", kept) << keepTypes << false << true << sources;
            QTest::addRow("both%s", kept) << keepTypes << true << true << both;
        }
    }
    void stoppedJoinKeepsWhatItMadeWhole() {
        // Stopped after the second of three files: the document holds the two files'
        // rows under their header, with their File and Sheet cells, and nothing of the
        // third.
        QFETCH(bool, keepTypes);
        QFETCH(bool, headerOnce);
        QFETCH(bool, sourceColumns);
        QFETCH(CsvRows, rows);
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = {keepTypes, headerOnce, sourceColumns};
        const JoinResult result = driver.run({in("A.ods"), in("B.ods"), in("C.xlsx")},
                                             JoinMode::OneSheet, [&](const JoinProgress& p) {
                                                 if (p.fileIndex == 2 && !p.writing)
                                                     driver.requestStop();
                                             });
        QVERIFY(result.stopped);
        QCOMPARE(result.filesDone, 2);
        QVERIFY(result.document);
        const QList<SheetContents> sheets = ReadDocument(*result.document);
        result.document->close();
        QCOMPARE(sheets.first().rows, rows);
        QCOMPARE(prompts.shown, QStringList());
    }

    void stopInsideAFileLeavesNothingOfIt_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet);
        QTest::newRow("workbook") << int(JoinMode::Workbook);
    }
    void stopInsideAFileLeavesNothingOfIt() {
        // Stopped while the second file's rows are written, blocks of them in the sheet
        // already: the document holds the first file only, as the result says.
        QFETCH(int, mode);
        const QString large = largeCsv("large");
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        double stoppedAt = 0;
        const JoinResult result = driver.run(
            {in("B.ods"), large, in("C.xlsx")}, JoinMode(mode), [&](const JoinProgress& p) {
                // Half-way through the second file's share of the bar.
                if (p.fileIndex == 2 && p.writing && p.percent > 50 && stoppedAt == 0) {
                    stoppedAt = p.percent;
                    driver.requestStop();
                }
            });
        QDir(m_temp.filePath("large")).removeRecursively();
        QVERIFY2(stoppedAt > 0, "the join was not stopped inside the second file");
        QVERIFY(result.stopped);
        QCOMPARE(result.filesDone, 1);
        QCOMPARE(result.notJoined.value(0).reason,
                 QStringLiteral("stopped while it was being joined"));
        QVERIFY(result.document);
        const QList<SheetContents> sheets = ReadDocument(*result.document);
        result.document->close();
        QCOMPARE(sheets.first().rows, (CsvRows{{"b", "3"}}));
        if (mode == int(JoinMode::Workbook))
            QCOMPARE(sheets.size(), 1);
    }

    void csvResultIsWhatTheOfficeStores_data() {
        QTest::addColumn<bool>("headerOnce");
        QTest::addColumn<bool>("sourceColumns");
        QTest::newRow("every row as it is") << false << false;
        QTest::newRow("one header row") << true << false;
        QTest::newRow("source columns") << false << true;
        QTest::newRow("both") << true << true;
    }
    void csvResultIsWhatTheOfficeStores() {
        // The CSV file the join writes without a document is, byte for byte, the one the
        // office stores from the document the same join makes.
        QFETCH(bool, headerOnce);
        QFETCH(bool, sourceColumns);
        const QStringList inputs{in("awkward #1 50% Łódź.ods"),
                                 in("ragged.ods"),
                                 in("values.csv"),
                                 in("three.ods"),
                                 in("lines.ods"),
                                 in("x/Report.ods"),
                                 in("y/Report.ods")};
        const JoinOptions options{false, headerOnce, sourceColumns};
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = options;
        const JoinResult made = driver.run(inputs, JoinMode::OneSheet);
        QVERIFY(made.document);
        const QString stored = m_temp.filePath("stored.csv");
        made.document->storeToURL(
            Calc::FileUrl(stored),
            {Calc::NewPropertyValue("FilterName", QString::fromUtf8(CsvFilterName)),
             Calc::NewPropertyValue("FilterOptions", QString::fromUtf8(CsvFilterOptions))});
        made.document->close();

        const QString written = m_temp.filePath("written.csv");
        driver.writeInto(written);
        const JoinResult direct = driver.run(inputs, JoinMode::OneSheet);
        QVERIFY(direct.fileWritten);
        QVERIFY(!direct.document);
        QCOMPARE(direct.extent.cellsWritten, made.extent.cellsWritten);
        QCOMPARE(direct.extent.sheetRows, made.extent.sheetRows);
        QCOMPARE(direct.extent.sheetColumns, made.extent.sheetColumns);
        QCOMPARE(prompts.reports, QStringList());
        const QByteArray expected = TestFiles::read(stored);
        QVERIFY(expected.contains("\"two\nlines\"") && expected.contains(",,"));
        QCOMPARE(TestFiles::read(written), expected);
        QFile::remove(stored);
        QFile::remove(written);
    }

    void resultFileIsWhatTheOfficeStores_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<bool>("headerOnce");
        QTest::addColumn<bool>("sourceColumns");
        for (const QString suffix : {"ods", "xlsx"}) {
            const auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(suffix + ", " + name));
            };
            *row("one sheet") << suffix << false << false << false;
            *row("one header row") << suffix << false << true << false;
            *row("source columns") << suffix << false << false << true;
            *row("both") << suffix << false << true << true;
            *row("workbook") << suffix << true << false << false;
        }
    }
    void resultFileIsWhatTheOfficeStores() {
        // The .ods or .xlsx file the join writes without a document holds, read back
        // by the office, every cell and sheet the office's own store of the document the
        // same join makes holds.
        QFETCH(QString, suffix);
        QFETCH(bool, workbook);
        const JoinMode mode = workbook ? JoinMode::Workbook : JoinMode::OneSheet;
        QFETCH(bool, headerOnce);
        QFETCH(bool, sourceColumns);
        // Texts a spreadsheet file keeps only with care: spaces at either end and in
        // runs, tabs, line breaks, characters XML cannot carry, Excel's own escapes.
        TestFiles::write(in("spaces.csv"), "\"  lead\",\"a  b\tc\",\"end  \", \n"
                                           "\"two\nlines\n\",x\x01y,_x0041_,\" \",\"a\t b \tc\"\n"
                                           ",,,\n\"\t\",<&>,\"cr\rinside\",\"crlf\r\ninside\"\n");
        const QStringList inputs{in("awkward #1 50% Łódź.ods"),
                                 in("ragged.ods"),
                                 in("spaces.csv"),
                                 in("values.csv"),
                                 in("three.ods"),
                                 in("lines.ods"),
                                 in("x/Report.ods"),
                                 in("y/Report.ods")};
        JoinOptions options{false, headerOnce, sourceColumns};
        if (suffix == "xlsx")
            options.sheetNameLimit = 31;
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = options;
        const JoinResult made = driver.run(inputs, mode);
        QVERIFY(made.document);
        const QString stored = m_temp.filePath("stored." + suffix);
        const QString filter = suffix == "ods" ? "calc8" : "Calc Office Open XML";
        made.document->storeToURL(Calc::FileUrl(stored),
                                  {Calc::NewPropertyValue("FilterName", filter)});
        made.document->close();

        const QString written = m_temp.filePath("written." + suffix);
        driver.writeInto(written);
        const JoinResult direct = driver.run(inputs, mode);
        QFile::remove(in("spaces.csv"));
        QVERIFY(direct.fileWritten);
        QVERIFY(!direct.document);
        QCOMPARE(direct.extent.cellsWritten, made.extent.cellsWritten);
        QCOMPARE(direct.filesDone, made.filesDone);
        // The one character XML cannot carry (x\x01y) is left out of the file, and said
        // once; the office's .xlsx keeps it as an escape that other readers show as text.
        QCOMPARE(prompts.reports.size(), 1);
        QVERIFY2(prompts.reports[0].contains("left out"), qPrintable(prompts.reports[0]));
        QList<SheetContents> expected = ReadSpreadsheetFile(stored);
        for (SheetContents& sheet : expected)
            for (QStringList& row : sheet.rows)
                for (QString& cell : row)
                    cell.remove(QChar(0x01));
        QList<SheetContents> got = ReadSpreadsheetFile(written);
        QFile::remove(stored);
        QFile::remove(written);
        // The second of two files of one name gets a suffix drawn at random.
        for (QList<SheetContents>* sheets : {&expected, &got})
            for (SheetContents& sheet : *sheets)
                sheet.name.replace(QRegularExpression("(?<=^Reportcsv)\\d+$"), "#");
        QCOMPARE(SheetNames(got), SheetNames(expected));
        for (qsizetype sheet = 0; sheet < expected.size(); ++sheet)
            QCOMPARE(got[sheet].rows, expected[sheet].rows);
        QCOMPARE(got.first().numberCells, 0);
        QVERIFY(SheetNames(got).size() == (mode == JoinMode::Workbook ? inputs.size() : 1));
    }

    void officeKilledMidJoin() {
        ScriptedPrompts prompts;
        const Outcome outcome =
            join(prompts, {in("A.ods"), in("B.ods")}, JoinMode::Workbook, [](int file) {
                if (file == 1)
                    KillTestOffice();
            });
        QVERIFY(!prompts.reports.isEmpty());
        // The loss is said at once, with what was lost; A.ods's sheet went with the
        // office and B.ods was read as it died: the end claims nothing that is not there.
        QVERIFY2(prompts.reports.join("\n").contains(
                     "LibreOffice ended during the join: the sheets of files 1 to 2 went with it."),
                 qPrintable(prompts.reports.join("\n")));
        QCOMPARE(prompts.messages.size(), 1);
        const QString end = prompts.messages.first();
        QVERIFY2(end.startsWith("Done: 0 files joined into 0 sheets, 0 rows, in ") &&
                     end.contains("\n\nNot joined: 2 of 2 files\nA.ods — went with "
                                  "LibreOffice\nB.ods — "),
                 qPrintable(end));
        // The next join reaches a new office and succeeds.
        ScriptedPrompts again;
        const Outcome next = join(again, {in("B.ods")}, JoinMode::OneSheet);
        QCOMPARE(again.shown,
                 QStringList{
                     "Done: 1 file joined into one sheet, 1 row, in Untitled 1 (not saved yet)."});
        QCOMPARE(next.sheets[0].rows, (CsvRows{{"b", "3"}}));
    }

    void signalClosesTheResultNotHandedOver_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("handedOver");
        // Before the join made its result: the result is closed as soon as it is made.
        QTest::newRow("before the result is made")
            << int(JoinMode::OneSheet) << false << "start" << false;
        // A report box up, as the user had it: the join waits for its answer.
        QTest::newRow("report box, one sheet")
            << int(JoinMode::OneSheet) << false << "report" << false;
        QTest::newRow("report box, workbook, types kept")
            << int(JoinMode::Workbook) << true << "report" << false;
        QTest::newRow("between files, workbook")
            << int(JoinMode::Workbook) << false << "between files" << false;
        QTest::newRow("rows being written")
            << int(JoinMode::OneSheet) << false << "writing" << false;
        QTest::newRow("between files, one sheet, types kept")
            << int(JoinMode::OneSheet) << true << "between files" << false;
        // The end message comes after the hand-over: the user has the result, and keeps it.
        QTest::newRow("after the hand-over") << int(JoinMode::OneSheet) << false << "end" << true;
    }
    void signalClosesTheResultNotHandedOver() {
        // In the user's own office the result is made hidden; a signal that ends the
        // program before the join hands it over closes it there, on the signals' own
        // thread, whatever the join's thread is doing; the join reports nothing of it.
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(QString, moment);
        QFETCH(bool, handedOver);
        const QString large = largeCsv("signal");
        struct SignalAtReport : ScriptedPrompts {
            std::function<void()> atReport;
            void showErrorReport(const QString& text) override {
                ScriptedPrompts::showErrorReport(text);
                if (atReport)
                    atReport();
            }
        } prompts;
        Calc::Office& office = TestOfficeAsUsersOwn();
        const DesktopContents before = ListDesktop(office);
        JoinHere driver(office, prompts);
        driver.request.options.keepTypes = keepTypes;
        // The program's own handler stops the join, as the window's closing does.
        bool handled = false;
        const ExitSignalHandler onSignal([&] {
            handled = true;
            driver.requestStop();
        });
        qsizetype reportsAtSignal = -1;
        const auto signal = [&] {
            if (reportsAtSignal >= 0)
                return;
            reportsAtSignal = prompts.reports.size();
            ::raise(SIGTERM);
            for (int i = 0; i < 100 && !handled; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        if (moment == "start")
            signal();
        if (moment == "report")
            prompts.atReport = signal;
        if (moment == "end")
            prompts.onMessage = [&](const QString&) { signal(); };
        const JoinResult result =
            driver.run({in("A.ods"), in("gone.ods"), large, in("C.xlsx")}, JoinMode(mode),
                       [&](const JoinProgress& p) {
                           if ((moment == "between files" && p.fileIndex == 1 && !p.writing) ||
                               (moment == "writing" && p.fileIndex == 3 && p.writing))
                               signal();
                       });
        // Whatever fails below, no result stays open for the tests after this one.
        const auto closeResult = qScopeGuard([&result] {
            try {
                if (result.document)
                    result.document->close();
            } catch (const OrrindaleError&) {
                // Gone with the office: nothing left to close.
            }
        });
        QDir(m_temp.filePath("signal")).removeRecursively();
        QVERIFY2(reportsAtSignal >= 0, "no signal came");
        QVERIFY(handled);
        QVERIFY(WaitForUndoneBySignal(10000));
        QCOMPARE(prompts.reports.size(), reportsAtSignal);
        QCOMPARE(result.stopped, !handedOver);
        // Made after the signal, a result is closed at once and the join goes no further.
        QCOMPARE(bool(result.document), moment != "start");
        if (!handedOver) {
            QCOMPARE(ListDesktop(office), before);
            return;
        }
        const DesktopContents kept = ListDesktop(office);
        QCOMPARE(kept.components, before.components + 1);
        QCOMPARE(kept.hiddenFrames, before.hiddenFrames);
        QCOMPARE(ReadDocument(*result.document).first().rows.first(), (QStringList{"a", "1"}));
    }

    void closedResultLeavesNothingOfTheJoin_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("stop");
        const QStringList plain{"A.ods", "B.ods", "C.xlsx"};
        // Inputs the office opens and the join does not keep: a password is asked for
        // (the office is asked again, to tell), a page opens as no spreadsheet.
        const QStringList refused{"A.ods", "close/secret.ods", "close/page.html", "B.ods"};
        for (const bool keepTypes : {false, true}) {
            const char* kept = keepTypes ? ", types kept" : "";
            QTest::addRow("one sheet%s", kept)
                << int(JoinMode::OneSheet) << keepTypes << plain << false;
            QTest::addRow("workbook%s", kept)
                << int(JoinMode::Workbook) << keepTypes << plain << false;
            QTest::addRow("inputs refused%s", kept)
                << int(JoinMode::OneSheet) << keepTypes << refused << false;
        }
        QTest::newRow("stopped") << int(JoinMode::Workbook) << false << plain << true;
    }
    void closedResultLeavesNothingOfTheJoin() {
        // Handed over, the result is the only window the join leaves in the user's
        // office, and shown: once the user closes it, the office holds what it held
        // before. A hidden window or document of the join's would stay behind unseen,
        // and bring the Start Center up when the result is closed.
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(QStringList, inputs);
        QFETCH(bool, stop);
        QDir().mkpath(m_temp.filePath("close"));
        MakeSpreadsheet(m_temp.filePath("close/secret.ods"), {{"S", {{"s"}}}}, "secret");
        TestFiles::write(m_temp.filePath("close/page.html"),
                         "<html><body><p>A page, not a sheet.</p></body></html>\n");
        QStringList paths;
        for (const QString& input : inputs)
            paths << (input.startsWith("close/") ? m_temp.filePath(input) : in(input));
        Calc::Office& office = TestOfficeAsUsersOwn();
        const DesktopContents before = ListDesktop(office);
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        driver.request.options.keepTypes = keepTypes;
        const JoinResult result = driver.run(paths, JoinMode(mode), [&](const JoinProgress& p) {
            if (stop && p.fileIndex == 2 && !p.writing)
                driver.requestStop();
        });
        QDir(m_temp.filePath("close")).removeRecursively();
        QCOMPARE(result.stopped, stop);
        QVERIFY(result.document);
        const DesktopContents handed = ListDesktop(office);
        QCOMPARE(handed.frames, before.frames + 1);
        QCOMPARE(handed.hiddenFrames, before.hiddenFrames);
        QCOMPARE(handed.components, before.components + 1);
        result.document->close();
        QCOMPARE(ListDesktop(office), before);
    }

    void resultTakesTheStartCentersPlace() {
        // The user closes each result (Close, as the menu's ×): the office puts its
        // Start Center in the result's window. The next result, made hidden in a window of
        // its own, takes the Start Center's place when it is shown, so the Start Centers
        // do not pile up behind the results: after three joins there is the one the
        // office shows for the last Close, as it is after any last document.
        Calc::Office& office = TestOfficeAsUsersOwn();
        const DesktopContents before = ListDesktop(office);
        // No other document: the office would just close the result's window then.
        QCOMPARE(before, DesktopContents{});
        const auto join = [&] {
            ScriptedPrompts prompts;
            JoinHere driver(office, prompts);
            const JoinResult result = driver.run({in("A.ods"), in("B.ods")}, JoinMode::OneSheet);
            return result.document;
        };
        for (int round = 1; round <= 3; ++round) {
            const std::shared_ptr<Calc::Document> result = join();
            QVERIFY(result);
            const DesktopContents shown = ListDesktop(office);
            QCOMPARE(shown.startCenters, 0);
            QCOMPARE(shown.frames, before.frames + 1);
            office.serviceManager()->createDispatchHelper()->executeDispatch(
                *result->getFrame(), ".uno:CloseDoc", QString(), 0, {});
            QTRY_COMPARE(ListDesktop(office).startCenters, 1);
            QCOMPARE(ListDesktop(office).frames, before.frames + 1);
        }
        // The last Start Center goes as the others went, and the result with it.
        const std::shared_ptr<Calc::Document> last = join();
        QVERIFY(last);
        QCOMPARE(ListDesktop(office).startCenters, 0);
        last->close();
        QCOMPARE(ListDesktop(office), before);
    }
};

QTEST_GUILESS_MAIN(TestJoin)
#include "tst_join.moc"
