// Reader offices that read inputs ahead of the join: the result and the reports are
// those of a join without them, and a reader that dies loses no file. Against the
// fake office (orders and hand-backs on demand) and a real headless LibreOffice.
#include "common/CommonRoutines.h"
#include "office/OfficeConnection.h"
#include "reading/ReadAhead.h"
#include "support/FakeOffice.h"
#include "support/JoinHere.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "support/TypedCorpus.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using Sheet = FakeOffice::FakeSheet;

class TestReadAhead : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    // Built by initTestCase as f01 to f14 in order, with missing.ods after f05 and notes.doc after
    // f09, so 16 paths whose two failures fall mid-list.
    QStringList m_inputs; // real files, with a missing one and one that is no spreadsheet
    // Written in the last pass of initTestCase and kept out of m_inputs; only the tests that add
    // it explicitly read it.
    QString m_typed;      // numbers, dates, formulas

    // What a finished join leaves to compare between runs: the contents of each sheet of its
    // result document, the line numbers its reports carry, and its closing messages.
    struct Joined {
        QList<SheetContents> sheets;
        QList<int> reportLines;
        QStringList messages;
    };

    // Runs a join in the shared real office with `readers` reader offices made by
    // MakeReaderOffice. afterFile, when given, is called from the progress callback so a test can
    // act mid-join. readerKilledMidJoinLosesNoFile uses it to kill a reader at file 3.
    Joined joinWithReaders(int readers, const QStringList& paths, JoinMode mode,
                           const std::function<void(int)>& afterFile = {},
                           const JoinOptions& options = {}) {
        // The reader count travels through the environment, so it has to be set before run and
        // unset once run returns, or it would leak into the next join.
        qputenv("ORRINDALE_READERS", QByteArray::number(readers));
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.readerOffice = (MakeReaderOffice);
        driver.request.options = options;
        const JoinResult result = driver.run(paths, mode, [&](const JoinProgress& p) {
            // Only reading progress past the first file is handed on: progress while writing and
            // file index 0 are skipped.
            if (afterFile && !p.writing && p.fileIndex > 0)
                afterFile(p.fileIndex);
        });
        qunsetenv("ORRINDALE_READERS");
        // Reports and messages are taken after run returns, when the prompts hold everything the
        // join said.
        Joined joined{{}, prompts.reportLines(), prompts.messages};
        // With no result document, sheets stays empty, and the comparisons then fail on the sheet
        // counts.
        if (result.document) {
            joined.sheets = ReadDocument(*result.document);
            // Closed once read, so the result document does not stay open in the shared office for
            // the next join.
            result.document->close();
        }
        return joined;
    }

    // A fake join with `readers` fake reader offices, each knowing the same files.
    ScriptedPrompts fakeJoin(int readers, FakeOffice& office, const QStringList& paths,
                             const std::function<void(FakeOffice&)>& setUpReader = {}) {
        // Same environment handshake as joinWithReaders, set before the run and unset after it.
        qputenv("ORRINDALE_READERS", QByteArray::number(readers));
        ScriptedPrompts prompts;
        JoinHere driver(office, prompts);
        // Each reader is a new FakeOffice given the join office's files when the reader is made.
        // setUpReader may then script it, for example to go away on its first load.
        driver.request.readerOffice = ([&office, setUpReader]() -> std::unique_ptr<Calc::Office> {
            auto reader = std::make_unique<FakeOffice>();
            reader->files = office.files;
            if (setUpReader)
                setUpReader(*reader);
            return reader;
        });
        // The join's result document stays in office.documents, which is where
        // fakeReaderThatDiesHandsItsFileBack looks for the joined rows.
        driver.run(paths, JoinMode::OneSheet);
        qunsetenv("ORRINDALE_READERS");
        return prompts;
    }

private slots:
    void initTestCase() {
        // Temporary files made by the office and the join land in this test's own folder, the one
        // cleanup inspects through leftoversInTemp.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        for (int i = 1; i <= 14; ++i) {
            const QString path =
                m_temp.filePath(QStringLiteral("in/f%1.ods").arg(i, 2, 10, QLatin1Char('0')));
            CsvRows rows;
            for (int r = 0; r < 50; ++r)
                rows.append({QStringLiteral("f%1").arg(i), QString::number(r), "x, \"y\""});
            MakeSpreadsheet(path, {{"S", rows}, {"Last", {{QStringLiteral("last %1").arg(i)}}}});
            m_inputs.append(path);
            if (i == 14) {
                m_typed = m_temp.filePath(QStringLiteral("in/typed.fods"));
                TypedCorpus::writeSales(m_typed);
            }
            // Only listed, never written: every office must refuse it.
            if (i == 5)
                m_inputs.append(m_temp.filePath("in/missing.ods"));
            if (i == 9) {
                // Exists, but holds plain words, so it must be reported as no spreadsheet.
                TestFiles::write(m_temp.filePath("in/notes.doc"), "plain words");
                m_inputs.append(m_temp.filePath("in/notes.doc"));
            }
        }
    }
    void cleanupTestCase() { ShutdownTestOffice(); }
    // Runs after each test: no join may leave temporary files behind.
    void cleanup() { QCOMPARE(TestFiles::leftoversInTemp(), QStringList()); }

    void readersChosenByFilesAndCores_data() {
        QTest::addColumn<QByteArray>("chosen"); // ORRINDALE_READERS, "" when unset
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("readers");
        // A chosen count is kept unless files or cores hold it lower. Zero or a negative count
        // means no readers. "far more than cores" ends at 8 even with 13 files and 64 cores.
        QTest::newRow("as chosen") << QByteArray("2") << 3 << 4 << 2;
        QTest::newRow("none chosen") << QByteArray("0") << 100 << 4 << 0;
        QTest::newRow("below none") << QByteArray("-3") << 100 << 4 << 0;
        QTest::newRow("more than files") << QByteArray("40") << 2 << 4 << 2;
        QTest::newRow("more than cores") << QByteArray("3") << 100 << 2 << 2;
        QTest::newRow("far more than cores") << QByteArray("999999") << 13 << 64 << 8;
        // Unset, the rows expect 0 for 20 files and 1 for 100 files on two cores. They expect 0
        // with one core or no core count, 2 for 60 files on 8 cores, and 3 for 1000 files on 16
        // cores.
        QTest::newRow("a handful of files") << QByteArray() << 20 << 8 << 0;
        QTest::newRow("enough files, two cores") << QByteArray() << 100 << 2 << 1;
        QTest::newRow("enough files, one core") << QByteArray() << 100 << 1 << 0;
        QTest::newRow("no core said") << QByteArray() << 100 << 0 << 0;
        QTest::newRow("a reader per 30 files") << QByteArray() << 60 << 8 << 2;
        QTest::newRow("many files, many cores") << QByteArray() << 1000 << 16 << 3;
    }
    void readersChosenByFilesAndCores() {
        QFETCH(QByteArray, chosen);
        QFETCH(int, files);
        QFETCH(int, cores);
        QFETCH(int, readers);
        if (!chosen.isEmpty())
            qputenv("ORRINDALE_READERS", chosen);
        // The guard unsets the variable even when QCOMPARE fails and returns early, so one row's
        // count cannot reach the next row.
        const auto unset = qScopeGuard([] { qunsetenv("ORRINDALE_READERS"); });
        QCOMPARE(ReadAhead::ReadersFor(files, cores), readers);
    }

    // The same nine paths are joined without readers and with two. The reports must come back
    // identical and in the same order, even though readers hand files back out of order.
    void fakeReadersKeepTheReportsInTheirPlace() {
        FakeOffice office;
        QStringList paths;
        for (int i = 1; i <= 8; ++i) {
            paths.append(QStringLiteral("/in/%1.ods").arg(i));
            office.addFile(paths.last(), {Sheet{"s", {{QString::number(i)}}}});
        }
        paths.insert(3, "/in/unknown.ods"); // every office refuses it: its reports come 4th
        // Readers 0 is the reference run: the join's own office reads everything.
        const ScriptedPrompts alone = fakeJoin(0, office, paths);
        const ScriptedPrompts read = fakeJoin(2, office, paths);
        QCOMPARE(read.reportLines(), alone.reportLines());
        // Without this, two empty report lists would match and prove nothing about their order.
        QVERIFY(!alone.reportLines().isEmpty());
        // Eight of nine joined; the refused path is named by its file name alone in the account.
        QCOMPARE(read.messages, QStringList{"Done: 8 files joined into one sheet, 8 rows, in "
                                            "Untitled 1 (not saved yet).\n\nNot joined: 1 of 9 "
                                            "files\n"
                                            "unknown.ods — No such file or directory"});
    }

    void joinReadsItsShareWhenItWritesACsvFile() {
        // With nothing to write into, the join's own office reads every second file
        // (one reader) while the reader reads the others; the file is the same.
        FakeOffice office;
        QStringList paths;
        for (int i = 0; i < 12; ++i) {
            paths.append(QStringLiteral("/in/%1.ods").arg(i));
            office.addFile(paths.last(), {Sheet{"s", {{QString::number(i), "x"}}}});
        }
        // With writeInto set, the join writes a CSV file instead of leaving a document; a run that
        // writes must report nothing.
        const auto joinToCsv = [&](int readers, const QString& csv) {
            qputenv("ORRINDALE_READERS", QByteArray::number(readers));
            ScriptedPrompts prompts;
            JoinHere driver(office, prompts);
            driver.request.readerOffice = ([&office]() -> std::unique_ptr<Calc::Office> {
                auto reader = std::make_unique<FakeOffice>();
                reader->files = office.files;
                return reader;
            });
            driver.writeInto(csv);
            const JoinResult result = driver.run(paths, JoinMode::OneSheet);
            qunsetenv("ORRINDALE_READERS");
            QVERIFY(result.fileWritten);
            QCOMPARE(prompts.reports, QStringList());
        };
        const QString alone = m_temp.filePath("alone.csv"), read = m_temp.filePath("read.csv");
        joinToCsv(0, alone);
        // Cleared between runs, so after the second run office.documents lists only what the
        // join's own office loaded while a reader shared the work.
        office.documents.clear();
        joinToCsv(1, read);
        QStringList loadedHere;
        for (const auto& doc : office.documents)
            loadedHere.append(doc->url);
        // Paths 0, 2, …, 10 must have been loaded by the join's own office; the odd ones are not
        // checked here.
        for (int i = 0; i < paths.size(); i += 2)
            QVERIFY2(loadedHere.contains(Calc::FileUrl(paths[i])), qPrintable(paths[i]));
        QCOMPARE(TestFiles::read(read), TestFiles::read(alone));
        // Twelve files of one row each give twelve line ends; without this, two empty outputs
        // would compare equal.
        QCOMPARE(TestFiles::read(read).count('\n'), 12);
        QFile::remove(alone);
        QFile::remove(read);
    }

    // The single reader goes away for good on its first load, so it never returns a file. The join
    // must take every file back and read all eight itself, without a report.
    void fakeReaderThatDiesHandsItsFileBack() {
        FakeOffice office;
        QStringList paths;
        for (int i = 1; i <= 8; ++i) {
            paths.append(QStringLiteral("/in/%1.ods").arg(i));
            office.addFile(paths.last(), {Sheet{"s", {{QString::number(i)}}}});
        }
        const ScriptedPrompts read = fakeJoin(1, office, paths, [](FakeOffice& reader) {
            // The lambda refers to the very reader that holds it, marking it away and staying away
            // at the moment it loads.
            reader.onLoad = [&reader] { reader.away = reader.staysAway = true; };
        });
        QCOMPARE(
            read.messages,
            QStringList{
                "Done: 8 files joined into one sheet, 8 rows, in Untitled 1 (not saved yet)."});
        QVERIFY2(read.reports.isEmpty(), qPrintable(read.reports.join("\n")));
        CsvRows expected;
        for (int i = 1; i <= 8; ++i)
            expected.append({QString::number(i)});
        // Only the new document made by the join holds the result; its rows must be 1 to 8 in
        // input order, none lost or doubled.
        for (const auto& doc : office.documents)
            if (doc->url == "private:factory/scalc")
                QCOMPARE(doc->sheets.first().rows, expected);
    }

    void sameResultWithAndWithoutReaders_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet) << false;
        QTest::newRow("workbook") << int(JoinMode::Workbook) << false;
        QTest::newRow("one sheet, types kept") << int(JoinMode::OneSheet) << true;
        QTest::newRow("workbook, types kept") << int(JoinMode::Workbook) << true;
    }
    void sameResultWithAndWithoutReaders() {
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        // keepTypes fills the first of the three options; the other two stay off in every row.
        const JoinOptions options{keepTypes, false, false};
        // Sixteen paths plus the typed file make 17, of which missing.ods and notes.doc fail,
        // leaving the 15 that the "Done" line expects.
        const QStringList inputs = m_inputs + QStringList{m_typed};
        const Joined alone = joinWithReaders(0, inputs, JoinMode(mode), {}, options);
        const Joined read = joinWithReaders(2, inputs, JoinMode(mode), {}, options);
        // The account at the end is the same too; a workbook names the sheets it left
        // out after the files (each input holds two, the typed one one).
        const QString sheetsLeftOut = read.messages.value(0).section("\n\n", 2, 2);
        QCOMPARE(read.messages,
                 QStringList{
                     read.messages.value(0).section("\n\n", 0, 0) + // checked below

                     QStringLiteral("\n\nNot joined: 2 of %1 files\n"
                                    "missing.ods — No such file or directory\n"
                                    "notes.doc — not a spreadsheet")
                         .arg(inputs.size()) +
                     (JoinMode(mode) == JoinMode::Workbook ? "\n\n" + sheetsLeftOut : QString())});
        if (JoinMode(mode) == JoinMode::Workbook)
            QVERIFY2(sheetsLeftOut.startsWith("Sheets not joined: 15 of 30\nf01.ods: 1 other "
                                              "sheet not joined ("),
                     qPrintable(sheetsLeftOut));
        QVERIFY(read.messages.value(0).startsWith("Done: 15 files joined into "));
        // Beyond the message shape, the run with readers must match the run without them exactly:
        // messages, report lines, sheet names, rows and number cells.
        QCOMPARE(read.messages, alone.messages);
        QCOMPARE(read.reportLines, alone.reportLines);
        QCOMPARE(read.sheets.size(), alone.sheets.size());
        for (int s = 0; s < alone.sheets.size(); ++s) {
            QCOMPARE(read.sheets[s].name, alone.sheets[s].name);
            QCOMPARE(read.sheets[s].rows, alone.sheets[s].rows);
            // Number cells are compared too, so cells typed by a reader office count as typed in
            // the same places.
            QCOMPARE(read.sheets[s].numberCells, alone.sheets[s].numberCells);
        }
        qsizetype rows = 0;
        int numberCells = 0;
        for (const SheetContents& sheet : alone.sheets) {
            rows += sheet.rows.size();
            numberCells += sheet.numberCells;
        }
        // Numbers appear only when types are kept: without keepTypes every cell must arrive as
        // text.
        QCOMPARE(numberCells > 0, keepTypes);
        // At least one row per spreadsheet read, fourteen in all, so empty results cannot pass.
        QVERIFY(rows >= 14);
    }

    void readerKilledMidJoinLosesNoFile_data() {
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("texts") << false;
        QTest::newRow("types kept") << true;
    }
    void readerKilledMidJoinLosesNoFile() {
        QFETCH(bool, keepTypes);
        const JoinOptions options{keepTypes, false, false};
        const Joined alone = joinWithReaders(0, m_inputs, JoinMode::OneSheet, {}, options);
        // The reader offices' pipe name holds this test's process id, so the search and the kill
        // find only the readers of this run.
        const QString readers = QStringLiteral("pipe,name=orrindale_reader_%1_")
                                    .arg(QCoreApplication::applicationPid());
        bool killed = false;
        const Joined read = joinWithReaders(
            1, m_inputs, JoinMode::OneSheet,
            [&](int file) {
                // The kill happens once, when progress reaches file 3 and a reader process is
                // running; later files check nothing.
                if (file == 3 && !ProcessesWith(readers).isEmpty()) {
                    KillProcessesWith(readers);
                    killed = true;
                }
            },
            options);
        // If no reader was ever found, the comparison below would prove nothing about recovery.
        QVERIFY(killed);
        QCOMPARE(read.messages, alone.messages); // no file more is missing from the account
        // Only the first sheet is compared: one-sheet mode writes every row there.
        QCOMPARE(read.sheets.first().rows, alone.sheets.first().rows);
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
