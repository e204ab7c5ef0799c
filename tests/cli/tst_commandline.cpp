// The command line in-process against the fake office: usage, outputs that must not
// be touched, input lists and how reports are worded. The real office's runs are in
// tst_commandline_office.
#include "cli/Arguments.h"
#include "cli/CommandLine.h"
#include "common/CommonRoutines.h"
#include "reading/CsvReader.h"
#include "support/FakeOffice.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Sheet = FakeOffice::FakeSheet;

// Runs the command line in-process against a FakeOffice, with standard output, error and input
// kept in strings. It checks the exit status, what is said and what ends up on disk. In these
// cases status 0 is a full join, 1 means a file or step failed, 2 means usage was refused and 3
// means the office never answered.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

    struct Run {
        int status = -1;
        QString out;
        QString err;
    };

    // Each call gets its own console over fresh strings. The input is taken by value, so the
    // stream reads a copy of its own. The console's fourth field is the terminal flag; false here,
    // so progress is written as log lines.
    Run run(FakeOffice& office, const QStringList& arguments, QByteArray input = {}) {
        Run r;
        QTextStream out(&r.out), err(&r.err), in(&input, QIODevice::ReadOnly);
        Console console{out, err, in, false};
        // The program's name is put first, where argv[0] would be.
        r.status = RunCommandLine(QStringList{"orrindale"} + arguments, console, office);
        return r;
    }

    // Standard error as a device that counts the writes it gets.
    class CountedWrites : public QIODevice {
    public:
        // The device is opened write-only at once, because a QTextStream can only write to an open
        // device.
        CountedWrites() { open(QIODevice::WriteOnly); }
        QByteArray written;
        int writes = 0;

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        // Each call counts as one write. The count therefore shows how the program batched its
        // output between the stream's flushes.
        qint64 writeData(const char* data, qint64 size) override {
            ++writes;
            written.append(data, size);
            return size;
        }
    };

    // A file on disk that the fake office opens as these sheets.
    QString input(FakeOffice& office, const QString& name, const QList<Sheet>& sheets) {
        // The file gets content so that it exists and is not empty. addFile tells the fake office
        // which sheets to open it as.
        const QString path = in(name);
        TestFiles::write(path, "spreadsheet bytes");
        office.addFile(path, sheets);
        return path;
    }

    QString in(const QString& name) const { return m_temp.filePath("in/" + name); }
    QString out(const QString& name) const { return m_temp.filePath("out/" + name); }

private slots:
    void initTestCase() {
        // On Unix, QDir::tempPath follows TMPDIR, so the program's temporary files and
        // QDir::tempPath in the data rows both point into the test's own folder.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QVERIFY(QDir().mkpath(m_temp.filePath("out")));
        TestFiles::write(in("A.ods"), "spreadsheet bytes");
        // alias.ods is a symbolic link and hardlink.ods is a second name for the same inode;
        // outputIsNeverAnInput uses both.
        QVERIFY(QFile::link(in("A.ods"), in("alias.ods")));
        QVERIFY(::link(QFile::encodeName(in("A.ods")), QFile::encodeName(in("hardlink.ods"))) == 0);
    }
    // After every case, nothing the program put in the temporary folder may be left.
    void cleanup() { QCOMPARE(TestFiles::leftoversInTemp(), QStringList()); }

    void badUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        // Every row below is wrong before any input is read, so each one must end in a usage
        // error.
        QTest::newRow("unknown option") << QStringList{"--sheet", "--frobnicate", "x.ods"};
        QTest::newRow("no path") << QStringList{"--sheet", "--output", "x.ods"};
        QTest::newRow("no mode") << QStringList{"--extension", "ods", "x.ods"};
        QTest::newRow("both modes") << QStringList{"--sheet", "--workbook", "x.ods"};
        QTest::newRow("unknown format") << QStringList{"--sheet", "--output", "x.pdf", "x.ods"};
        QTest::newRow("csv holds one sheet")
            << QStringList{"--workbook", "--output", "x.csv", "x.ods"};
        QTest::newRow("headless without output") << QStringList{"--sheet", "x.ods"};
        QTest::newRow("force without output") << QStringList{"--sheet", "--force", "x.ods"};
        QTest::newRow("output twice")
            << QStringList{"--sheet", "--output", "x.ods", "--output", "y.ods", "x.ods"};
        QTest::newRow("one header row in a workbook")
            << QStringList{"--workbook", "--header-once", "--output", "x.ods", "x.ods"};
        QTest::newRow("source columns in a workbook")
            << QStringList{"--workbook", "--source-column", "--output", "x.ods", "x.ods"};
        QTest::newRow("extension twice") << QStringList{
            "--sheet", "--output", "x.ods", "--extension", "a", "--extension", "b", "x.ods"};
        QTest::newRow("output that is a folder")
            << QStringList{"--sheet", "--force", "--output", QDir::tempPath(), "x.ods"};
        QTest::newRow("no sheet named")
            << QStringList{"--sheet", "--input-sheets", "", "--output", "x.ods", "x.ods"};
        QTest::newRow("a sheet name left out")
            << QStringList{"--sheet", "--input-sheets", "Data,", "--output", "x.ods", "x.ods"};
        QTest::newRow("sheets asked twice")
            << QStringList{"--sheet", "--input-sheets", "last", "--input-sheets", "first", "x.ods"};
        QTest::newRow("report that is a folder")
            << QStringList{"--sheet", "--report", QDir::tempPath(), "--output", "x.ods", "x.ods"};
        QTest::newRow("report that is the output")
            << QStringList{"--sheet", "--report", "x.ods", "--output", "x.ods", "y.ods"};
        QTest::newRow("report named by the next option")
            << QStringList{"--sheet", "--report", "--verbose", "--output", "x.ods", "x.ods"};
        QTest::newRow("report that is a device") << QStringList{
            "--sheet", "--force", "--report", "/dev/null", "--output", "x.ods", "x.ods"};
    }
    void badUsage() {
        QFETCH(QStringList, arguments);
        FakeOffice office;
        office.reachable = false; // a usage error never gets as far as the office
        const Run r = run(office, arguments);
        // A usage error is status 2 with exactly two lines: the reason after the program's prefix,
        // then the hint to use --help. Nothing goes to standard output.
        QCOMPARE(r.status, 2);
        const QStringList lines = r.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("orrindale: "));
        QCOMPARE(lines[1], QStringLiteral("Try 'orrindale --help' for more information."));
        QVERIFY(r.out.isEmpty());
    }

    void misspeltOfficeIsBadUsage() {
        FakeOffice office;
        // The variable is put back to "headless" straight after the run, before any check can
        // return early and leave it misspelt for later cases.
        qputenv("ORRINDALE_OFFICE", "headles");
        const Run r = run(office, {"--sheet", "--output", out("none.ods"), in("A.ods")});
        qputenv("ORRINDALE_OFFICE", "headless");
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith("orrindale: ORRINDALE_OFFICE is \"headles\"; it must be "
                                  "\"desktop\" or \"headless\""),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(out("none.ods")));
    }

    void fileNamedLikeAnOptionGetsAHint() {
        FakeOffice office;
        const QString folder = QDir::currentPath();
        // The relative name is resolved against the current folder, so the file is made there and
        // removed right after the run.
        const QString dashed = "-report.csv";
        TestFiles::write(folder + "/" + dashed, "a\n");
        const Run r = run(office, {"--sheet", "--output", out("dash.csv"), dashed});
        QFile::remove(folder + "/" + dashed);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("-report.csv is taken for an option; to join the file of that "
                                "name, put -- before it (-- -report.csv)"),
                 qPrintable(r.err));
    }

    void nulSeparatedPathsFromStandardInput_data() {
        QTest::addColumn<QStringList>("flags");
        QTest::newRow("found by the NUL") << QStringList{};
        QTest::newRow("--null") << QStringList{"--null"};
        QTest::newRow("-0") << QStringList{"-0"};
    }
    void nulSeparatedPathsFromStandardInput() {
        // find -print0: names end in NUL, and one holds a line break.
        QFETCH(QStringList, flags);
        FakeOffice office;
        const QString plain = input(office, "nul/plain.ods", {Sheet{"s", {{"plain"}}}});
        const QString broken = input(office, "nul/two\nlines.ods", {Sheet{"s", {{"broken"}}}});
        // Both names end in NUL and the second holds a line break, so only NUL separation reads
        // both names whole. The row without flags checks that the program notices the NULs by
        // itself.
        const QByteArray list = plain.toUtf8() + '\0' + broken.toUtf8() + '\0';
        const Run r =
            run(office, flags + QStringList{"--sheet", "--force", "--output", out("nul.csv"), "-"},
                list);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Both rows in list order show that both paths were read whole, line break included.
        QCOMPARE(TestFiles::read(out("nul.csv")), QByteArray("\"plain\"\n\"broken\"\n"));
    }

    void fullDiskDuringAnExportIsToldOfTheInput() {
        // The export of one file fails for a full disk: the file is not joined, and is
        // told of in the system's words, naming it, not the private export file.
        FakeOffice office;
        const QString a = input(office, "disk/a.ods", {Sheet{"s", {{"a"}}}});
        const QString big = input(office, "disk/big.ods", {Sheet{"s", {{"big"}}}});
        office.diskFull = true;
        // onLoad runs as each document is loaded. While the big file's document is the last one
        // loaded, its export store is refused; for other documents "never" is set, which is taken
        // here to match no store.
        office.onLoad = [&office, big] {
            office.refuseStoresTo =
                office.documents.last()->url == Calc::FileUrl(big) ? "export.csv" : "never";
        };
        const Run r = run(office, {"--sheet", "--output", out("disk.csv"), a, big});
        QCOMPARE(r.status, 1);
        // The failure names the input's path with the system's message, and the summary counts a's
        // one row among 1 of 2 files.
        QVERIFY2(r.err.contains("orrindale: " + big + ": No space left on device\n"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("orrindale: joined 1 of 2 files, 1 rows; not joined: big.ods (No "
                                "space left on device)"),
                 qPrintable(r.err));
        // The export file the office wrote to is never named in what is said.
        QVERIFY(!r.err.contains("export.csv"));
        QCOMPARE(TestFiles::read(out("disk.csv")), QByteArray("\"a\"\n"));
    }

    void longSheetNamesAreShortenedForExcelAndTold() {
        // Excel's formats keep 31 characters of a sheet's name: the join shortens the
        // names itself, keeps them apart, and says which file each came from.
        FakeOffice office;
        // A fixed random source gives the same shortened name on every run. It is cleared straight
        // after the run, before any check can return early.
        SetRandomSource([] { return 0.5; });
        const QString north = input(office, "long/Quarterly sales report for region north.ods",
                                    {Sheet{"s", {{"n"}}}});
        const QString south = input(office, "long/Quarterly sales report for region south.ods",
                                    {Sheet{"s", {{"s"}}}});
        const QString shortName = input(office, "long/short.ods", {Sheet{"s", {{"x"}}}});
        const Run r =
            run(office, {"--workbook", "--output", out("long.xls"), north, south, shortName});
        SetRandomSource({});
        QCOMPARE(r.status, 0);
        QStringList names;
        // Only the new document the join builds from the factory URL holds the result's sheets.
        for (const auto& doc : office.documents)
            if (doc->url == "private:factory/scalc")
                for (const auto& sheet : doc->sheets)
                    names << sheet.name;
        // Both long names cut to 31 characters would be "Quarterly sales report for regi". The
        // first keeps that name, and the second is changed to keep the two apart. The short file's
        // name needs no cut.
        QCOMPARE(names, (QStringList{"Quarterly sales report for regi",
                                     "Quarterly sales report for 4001", "shortcsv"}));
        QVERIFY2(r.err.contains("; sheet names shortened to fit the format: \"Quarterly sales "
                                "report for regi\" (Quarterly sales report for region north.ods), "
                                "\"Quarterly sales report for 4001\" (Quarterly sales report "
                                "for region south.ods)\n"),
                 qPrintable(r.err));
        QFile::remove(out("long.xls"));
    }

    void resultPastASheetIsNotStoredCut_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        QTest::newRow(".xls") << "past.xls" << 1;
        QTest::newRow(".csv holds every row") << "past.csv" << 0;
    }
    void resultPastASheetIsNotStoredCut() {
        QFETCH(QString, output);
        QFETCH(int, status);
        FakeOffice office;
        // The fake office's sheets are made small; going by the message below, one holds 5 rows.
        // Three rows from each file make six, so one row is too many, and that sixth row is row 3
        // of b.
        office.sheetLimits = {5, 3};
        const QString a = input(office, "past/a.ods", {Sheet{"s", {{"a1"}, {"a2"}, {"a3"}}}});
        const QString b = input(office, "past/b.ods", {Sheet{"s", {{"b1"}, {"b2"}, {"b3"}}}});
        const Run r = run(office, {"--sheet", "--output", out(output), a, b});
        QCOMPARE(r.status, status);
        // The .csv row has no sheet to overflow, so all six rows are written and the status is 0.
        if (status == 0) {
            QCOMPARE(TestFiles::read(out(output)),
                     QByteArray("\"a1\"\n\"a2\"\n\"a3\"\n\"b1\"\n\"b2\"\n\"b3\"\n"));
            QFile::remove(out(output));
            return;
        }
        // The loss names the file it starts in, and nothing is stored.
        QVERIFY2(r.err.contains("orrindale: the result does not fit a sheet: 1 rows past its "
                                "last, from row 3 of " +
                                b + " on; nothing was stored"),
                 qPrintable(r.err));
        // Nothing is stored, not even the rows that would have fitted.
        QVERIFY(!QFile::exists(out(output)));
    }

    void helpAndVersion() {
        FakeOffice office;
        const Run help = run(office, {"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: orrindale --sheet"));
        const Run version = run(office, {"--version"});
        QCOMPARE(version.status, 0);
        // The version line is the program's name and the version macro from the build.
        QCOMPARE(version.out, QStringLiteral("orrindale " ORRINDALE_VERSION "\n"));
    }

    // Orrindale's own options, in every way they are written, choose the command line;
    // Qt's own, paths and what follows "--" open the window.
    void wantsCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("commandLine");
        // Each of the program's options, placed after a path, must pick the command line. This
        // includes the single-dash form and the --name=value forms.
        for (const char* own :
             {"--sheet", "--workbook", "--output", "--force", "--extension", "--verbose", "--help",
              "--version", "--keep-types", "--header-once", "--source-column", "--null", "-0",
              "--input-sheets", "--report", "-sheet", "--output=x.ods", "--report=r.csv"})
            QTest::newRow(own) << QStringList{"a.ods", own} << true;
        QTest::newRow("Qt's style") << QStringList{"-style", "fusion"} << false;
        QTest::newRow("Qt's platform") << QStringList{"-platform", "offscreen"} << false;
        QTest::newRow("paths only") << QStringList{"a.ods", "sheet"} << false;
        QTest::newRow("after --") << QStringList{"--", "--sheet"} << false;
        // Names that only start like one of the options do not count as one.
        QTest::newRow("a name like one") << QStringList{"--sheets", "--out"} << false;
        QTest::newRow("no arguments") << QStringList{} << false;
    }
    void wantsCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, commandLine);
        QCOMPARE(WantsCommandLine(QStringList{"orrindale"} + arguments), commandLine);
    }

    void officeNotReachable() {
        FakeOffice office;
        office.reachable = false;
        const Run r = run(office, {"--sheet", "--output", out("none.ods"), in("A.ods")});
        // Status 3 means the office never answered, and nothing is written.
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err,
                 QStringLiteral("orrindale: LibreOffice did not answer within 60 seconds.\n"));
        QVERIFY(!QFile::exists(out("none.ods")));
    }

    void existingOutputNeedsForce() {
        FakeOffice office;
        const QString b = input(office, "B.ods", {Sheet{"B1", {{"b", "00123"}}}});
        const QString target = out("keep.xls");
        TestFiles::write(target, "the user's own file");
        // An existing output without --force gives status 2, leaves the file as it was and opens
        // no document.
        const Run refused = run(office, {"--sheet", "--output", target, b});
        QCOMPARE(refused.status, 2);
        QVERIFY(refused.err.contains("exists; add --force"));
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        QVERIFY(office.documents.isEmpty());

        const Run forced = run(office, {"--sheet", "--force", "--output", target, b});
        QCOMPARE(forced.status, 0);
        QCOMPARE(TestFiles::read(target), QByteArray("\"b\",\"00123\"\n"));
        // A command-line join that succeeds says no closing message.
        QVERIFY2(!forced.err.contains("Done."), qPrintable(forced.err));
        // The document the office opened is closed after the join.
        QVERIFY(office.documents.last()->closed);
    }

    void outputRefusedBeforeTheJoin_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("said");
        QTest::newRow("a link that leads nowhere")
            << out("dangling.ods") << "dangling.ods exists; add --force to replace it";
        QTest::newRow("a missing folder")
            << out("missing/x.ods")
            << "the folder " + out("missing") + " for the output does not exist.";
    }
    void outputRefusedBeforeTheJoin() {
        QFETCH(QString, output);
        QFETCH(QString, said);
        // Only the first row makes the link; in later rows the link is already there and the call
        // fails without harm.
        QFile::link(out("nowhere.ods"), out("dangling.ods"));
        FakeOffice office;
        office.reachable = false; // refused before the office is reached
        const Run r = run(office, {"--sheet", "--output", output, in("A.ods")});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY(QFileInfo(out("dangling.ods")).isSymLink());
        // The missing folder is not created.
        QVERIFY(!QFileInfo::exists(out("missing")));
    }

    void reportAccountsForEverySheet_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("report");
        // A workbook join takes only each file's last sheet, so Jan is listed as not asked for.
        // The missing file gets a row with an empty sheet.
        QTest::newRow("workbook's last sheets, stored")
            << QStringList{"--workbook", "--output", out("r1.ods")}
            << "file,sheet,status,rows,result_sheet,result_rows,reason\r\n"
               "%a,Jan,not asked for,0,,,a workbook join takes each file's last sheet\r\n"
               "%a,Mar,joined,1,Acsv,1,\r\n"
               "%g,,not joined,0,,,No such file or directory\r\n";
        QTest::newRow("named sheets into one sheet")
            << QStringList{"--sheet", "--input-sheets", "jan", "--output", out("r2.csv")}
            << "file,sheet,status,rows,result_sheet,result_rows,reason\r\n"
               "%a,Jan,joined,2,,1-2,\r\n"
               "%a,Mar,not asked for,0,,,only sheets named jan were asked for\r\n"
               "%g,,not joined,0,,,No such file or directory\r\n";
        QTest::newRow("nothing stored")
            << QStringList{"--sheet", "--input-sheets", "Data", "--output", out("r3.ods")}
            << "file,sheet,status,rows,result_sheet,result_rows,reason\r\n"
               "%a,Jan,not joined,0,,,\"no sheet named Data (its sheets: Jan, Mar)\"\r\n"
               "%a,Mar,not joined,0,,,\"no sheet named Data (its sheets: Jan, Mar)\"\r\n"
               "%g,,not joined,0,,,No such file or directory\r\n";
    }
    void reportAccountsForEverySheet() {
        QFETCH(QStringList, options);
        QFETCH(QString, report);
        FakeOffice office;
        const QString a =
            input(office, "report/A.ods", {Sheet{"Jan", {{"j1"}, {"j2"}}}, Sheet{"Mar", {{"m"}}}});
        const QString gone = in("report/gone.ods");
        const QString written = out("report.csv");
        TestFiles::write(written, "the user's own file");
        // An existing report is replaced only with --force.
        const Run refused = run(office, options + QStringList{"--report", written, a, gone});
        QCOMPARE(refused.status, 2);
        QCOMPARE(TestFiles::read(written), QByteArray("the user's own file"));
        const Run r = run(office, options + QStringList{"--force", "--report", written, a, gone});
        QCOMPARE(r.status, 1); // the file that is gone
        // %a and %g in the expected text are replaced by the two input paths.
        report.replace("%a", a).replace("%g", gone);
        QCOMPARE(QString::fromUtf8(TestFiles::read(written)), report);
    }

    // A report that cannot be written whole (a full disk) is said, fails the join, and
    // leaves no file short of its lines in its place.
    void aReportThatCannotBeWrittenFailsTheJoin() {
        FakeOffice office;
        const QString a = input(office, "full/A.ods", {Sheet{"S", {{"a"}}}});
        const QString small = m_temp.filePath("small-report");
        QDir().mkpath(small);
        // Mounting needs privileges. Without them the case is skipped, not failed.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small}) != 0)
            QSKIP("no file system can be mounted here");
        // The lazy unmount runs however the case ends, including after a failed check.
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", small}); });
        QFile filler(small + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Writes until the 64k file system is full, so the report's first write fails.
        while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
        }
        filler.close();
        for (const char* name : {"report.csv", "report.json"}) {
            const QString report = small + "/" + QString::fromUtf8(name);
            const Run r = run(
                office, {"--sheet", "--force", "--report", report, "--output", out("full.csv"), a});
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains("orrindale: the report could not be written to " + report +
                                    ": No space left on device"),
                     qPrintable(r.err));
            // No partly written report is left in place.
            QVERIFY(!QFileInfo::exists(report));
            // The output is still written; only the report failed.
            QCOMPARE(TestFiles::read(out("full.csv")), QByteArray("\"a\"\n"));
        }
    }

    // A file holding none of the sheets named fails no step, yet is not joined: it is
    // said on a line of its own, and the join fails for it.
    void aFileWithoutTheSheetsNamedFailsTheJoin() {
        FakeOffice office;
        const QString a =
            input(office, "named/A.ods", {Sheet{"Jan", {{"j"}}}, Sheet{"Mar", {{"m"}}}});
        const QString b = input(office, "named/B.ods", {Sheet{"Data", {{"d"}}}});
        const Run r = run(office, {"--sheet", "--input-sheets", "data", "--force", "--output",
                                   out("named.csv"), a, b});
        QCOMPARE(r.status, 1);
        // The missing sheet is said once, on its own line, and not repeated elsewhere.
        QCOMPARE(r.err.count(": not joined: no sheet named"), 1); // once, on its own line
        QVERIFY2(
            r.err.contains(QStringLiteral("orrindale: %1: not joined: no sheet named data (its "
                                          "sheets: Jan, Mar)\n")
                               .arg(a)),
            qPrintable(r.err));
        QVERIFY2(r.err.contains("joined 1 of 2 files"), qPrintable(r.err));
        // B's Data sheet matches "data" and is the only one joined.
        QCOMPARE(TestFiles::read(out("named.csv")), QByteArray("\"d\"\n"));
    }

    void reportIsNeverAnInputNorTheOutput() {
        FakeOffice office;
        const QString a = input(office, "reportscan/A.ods", {Sheet{"s", {{"a"}}}});
        // A report left in a folder that is joined is not joined the next time.
        const QString report = in("reportscan/report.csv");
        TestFiles::write(report, "file,sheet\r\n");
        const Run scanned = run(office, {"--sheet", "--force", "--report", report, "--output",
                                         out("scanned.csv"), in("reportscan")});
        QCOMPARE(scanned.status, 0);
        QCOMPARE(TestFiles::read(out("scanned.csv")), QByteArray("\"a\"\n"));
        // A link that leads nowhere but to the output is the output.
        const QString link = out("to-output");
        QFile::remove(link);
        // The link points at the output's path, which does not exist yet.
        QVERIFY(QFile::link(out("linked.ods"), link));
        const Run linked =
            run(office, {"--sheet", "--force", "--report", link, "--output", out("linked.ods"), a});
        QCOMPARE(linked.status, 2);
        QVERIFY2(linked.err.contains("is also the output"), qPrintable(linked.err));
        // The run is refused with status 2 before anything is written.
        QVERIFY(!QFileInfo::exists(out("linked.ods")));
    }

    void signalDuringTheStoreKeepsTheOutput() {
        FakeOffice office;
        const QString b = input(office, "signal/B.ods", {Sheet{"B1", {{"b"}}}});
        const QString target = out("signalled.xls");
        TestFiles::write(target, "the user's own file");
        // Raises SIGTERM while the result itself is stored. The "/result." part of the URL tells
        // that store apart from the exports.
        office.onStore = [](const QString& url) {
            if (url.contains("/result."))
                ::raise(SIGTERM); // while the office stores the result
        };
        const Run r = run(office, {"--sheet", "--force", "--output", target, b});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("interrupted; the join was not finished"), qPrintable(r.err));
        // The old output is kept, and no hidden .orrindale- temporary file is left in its folder.
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        QCOMPARE(QDir(out("")).entryList({".orrindale-*"}, QDir::Hidden | QDir::Files),
                 QStringList());
        // The document is still closed after the signal.
        QVERIFY(office.documents.last()->closed);
        // The next join is not stopped by it.
        office.onStore = {};
        QCOMPARE(run(office, {"--sheet", "--force", "--output", target, b}).status, 0);
        QCOMPARE(TestFiles::read(target), QByteArray("\"b\"\n"));
    }

    // A signal before the join runs (here while the office starts) stops it before it
    // begins: the program ends as for any signal, and the report it promised says so.
    void signalBeforeTheJoinStopsItWithItsReport_data() {
        QTest::addColumn<QString>("report");
        QTest::newRow("CSV") << "early.csv";
        QTest::newRow("JSON") << "early.json";
    }
    void signalBeforeTheJoinStopsItWithItsReport() {
        QFETCH(QString, report);
        FakeOffice office;
        const QString a = input(office, "early/A.ods", {Sheet{"S", {{"a"}}}});
        // The signal comes as the office is connected, before any document is opened.
        office.onConnect = [] { ::raise(SIGTERM); };
        const QString output = out("early-result.csv");
        QFile::remove(output);
        QFile::remove(out(report));
        const Run r = run(office, {"--sheet", "--report", out(report), "--output", output, a});
        // The hook is cleared before the checks, so an early return cannot leave it set for the
        // next run.
        office.onConnect = {};
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("interrupted; the join was not finished"), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(office.documents.isEmpty());
        const QString written = QString::fromUtf8(TestFiles::read(out(report)));
        // The report still names the input and says that the join was stopped before it began.
        QVERIFY2(written.contains(a) && written.contains("the join was stopped before it began"),
                 qPrintable(written));
        if (report.endsWith(".json"))
            QVERIFY2(written.contains("\"result\": \"stopped\""), qPrintable(written));
        // The next join is not stopped by it.
        QCOMPARE(run(office, {"--sheet", "--force", "--output", output, a}).status, 0);
    }

    void outputIsNeverAnInput_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("input");
        QTest::newRow("same path") << in("A.ods") << in("A.ods");
        // Every way of naming the same file counts, including "." and "..", a relative path, a
        // symbolic link and a hard link.
        QTest::newRow("dot and dot-dot") << m_temp.filePath("in/./tree/../A.ods") << in("A.ods");
        QTest::newRow("relative") << QDir::current().relativeFilePath(in("A.ods")) << in("A.ods");
        QTest::newRow("link to the input") << in("A.ods") << in("alias.ods");
        QTest::newRow("hard link") << in("hardlink.ods") << in("A.ods");
    }
    void outputIsNeverAnInput() {
        QFETCH(QString, output);
        QFETCH(QString, input);
        FakeOffice office;
        // A snapshot of in/ taken before the run and compared after it shows that no input was
        // touched.
        const QMap<QString, QByteArray> before = TestFiles::snapshot(m_temp.filePath("in"));
        const Run r = run(office, {"--sheet", "--force", "--output", output, input});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("is also an input"), qPrintable(r.err));
        QCOMPARE(TestFiles::snapshot(m_temp.filePath("in")), before);
        QVERIFY(office.documents.isEmpty());
    }

    // Into a log, a join says each file on a line of its own, "[n/count] path", in list
    // order, whatever the numbers' digits.
    void logHasALinePerFile_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("one") << 1;
        QTest::newRow("nine") << 9;
        QTest::newRow("twelve") << 12;
        QTest::newRow("a hundred and three") << 103;
    }
    void logHasALinePerFile() {
        QFETCH(int, files);
        FakeOffice office;
        const QString folder = in(QStringLiteral("lines-%1").arg(files));
        QVERIFY(QDir().mkpath(folder));
        QStringList expected;
        for (int i = 1; i <= files; ++i) {
            // Names are zero-padded to three digits, so listing order matches number order up to
            // 999.
            const QString path = folder + QStringLiteral("/f%1.csv").arg(i, 3, 10, QChar('0'));
            TestFiles::write(path, QByteArray::number(i) + "\n");
            expected.append(QStringLiteral("[%1/%2] %3").arg(i).arg(files).arg(path));
        }
        // The folder is scanned. Its output sits beside it, outside the folder.
        const Run r = run(office, {"--sheet", "--force", "--output", folder + ".csv", folder});
        QCOMPARE(r.status, 0);
        QStringList lines;
        // Only the progress lines start with "[".
        for (const QString& line : r.err.split('\n'))
            if (line.startsWith('['))
                lines.append(line);
        // The numbers are not padded whatever the count: with 12 files the first line is "[1/12]",
        // not "[01/12]".
        QCOMPARE(lines, expected);
        QFile::remove(folder + ".csv");
    }

    void outputInsideAScannedFolderIsNotAnInput() {
        FakeOffice office;
        const QString b = input(office, "scanned/B.ods", {Sheet{"B1", {{"b"}}}});
        const QString target = in("scanned/joined.xls");
        // An earlier result under the output's name sits in the scanned folder. The fake office
        // knows it, yet it is not listed as an input.
        input(office, "scanned/joined.xls", {Sheet{"Old", {{"an earlier join"}}}});
        const Run r = run(office, {"--sheet", "--force", "--output", target, in("scanned")});
        QCOMPARE(r.status, 0);
        // "[1/1]" shows that only B was counted.
        QVERIFY2(r.err.contains("[1/1] " + b), qPrintable(r.err));
        QCOMPARE(TestFiles::read(target), QByteArray("\"b\"\n"));
    }

    // A file found in a scanned folder that is the output under another name, a hard
    // link or a link, is no input: the listing's inode or the link tells it.
    void linksToTheOutputInAScannedFolderAreNoInputs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a hard link") << "hard";
        QTest::newRow("a link") << "soft";
        QTest::newRow("a copy is an input") << "copy";
    }
    void linksToTheOutputInAScannedFolderAreNoInputs() {
        QFETCH(QString, kind);
        FakeOffice office;
        const QString folder = in("linked-" + kind);
        QVERIFY(QDir().mkpath(folder));
        TestFiles::write(folder + "/a.csv", "a\n");
        const QString target = out("linked-" + kind + ".csv");
        TestFiles::write(target, "\"old\"\n");
        const QString other = folder + "/b.csv";
        // The hard link shares the output's inode, the symbolic link names it, and the copy is a
        // separate file.
        if (kind == "hard")
            QCOMPARE(::link(QFile::encodeName(target), QFile::encodeName(other)), 0);
        else if (kind == "soft")
            QVERIFY(QFile::link(target, other));
        else
            QVERIFY(QFile::copy(target, other));
        const Run r = run(office, {"--sheet", "--force", "--output", target, folder});
        QCOMPARE(r.status, 0);
        // Only the copy is joined, and its old content comes after a's row.
        QCOMPARE(TestFiles::read(target),
                 kind == "copy" ? QByteArray("\"a\"\n\"old\"\n") : QByteArray("\"a\"\n"));
        QVERIFY2(r.err.contains(kind == "copy" ? "[2/2] " : "[1/1] "), qPrintable(r.err));
    }

    // Text files by their names into a .csv need no office: none is reached before the
    // join, and one only when the join meets a workbook under a text name.
    void officeReachedOnlyForAWorkbookUnderATextName_data() {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("text files") << false << QByteArray("\"a\"\n\"b\"\n");
        QTest::newRow("a workbook named .csv") << true << QByteArray("\"a\"\n\"sheet\"\n");
    }
    void officeReachedOnlyForAWorkbookUnderATextName() {
        QFETCH(bool, workbook);
        QFETCH(QByteArray, joined);
        FakeOffice office;
        const QString a = in("lazy/a.csv");
        TestFiles::write(a, "a\n");
        const QString b = in(workbook ? "lazy/renamed.csv" : "lazy/b.csv");
        // The file has a text name but holds content that the fake office opens as a workbook.
        TestFiles::write(b, workbook ? QByteArray("PK\x03\x04 a package") : QByteArray("b\n"));
        if (workbook)
            office.addFile(b, {Sheet{"s", {{"sheet"}}}});
        std::atomic_int connects = 0; // counted on the join's thread
        office.onConnect = [&] { ++connects; };
        const Run r = run(office, {"--sheet", "--force", "--output", out("lazy.csv"), a, b});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(TestFiles::read(out("lazy.csv")), joined);
        // The office is connected to only in the workbook row.
        QCOMPARE(connects > 0, workbook);
    }

    // Many files' progress: a log gets a line per file, in order, written together
    // rather than one write each, with a file's report between the lines of the files
    // around it; a terminal's bar ends on the last file.
    void progressOfManyFiles_data() {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("a log") << false;
        QTest::newRow("a terminal") << true;
    }
    void progressOfManyFiles() {
        QFETCH(bool, terminal);
        FakeOffice office;
        office.reachable = false; // text files into a .csv: no office
        const int files = 300;
        const QString folder = in(terminal ? "many-terminal" : "many-log");
        QVERIFY(QDir().mkpath(folder));
        const auto name = [&](int i) {
            return folder + QStringLiteral("/f%1.csv").arg(i, 3, 10, QChar('0'));
        };
        for (int i = 1; i <= files; ++i)
            TestFiles::write(name(i),
                             i == 150 ? QByteArray() : "id\n" + QByteArray::number(i) + "\n");
        CountedWrites device;
        QString outText;
        QByteArray none;
        const QString target = out("many.csv");
        QTextStream outStream(&outText), err(&device), in(&none, QIODevice::ReadOnly);
        Console console{outStream, err, in, terminal};
        const int status = RunCommandLine(
            {"orrindale", "--sheet", "--header-once", "--force", "--output", target, folder},
            console, office);
        // The flush pushes whatever the stream still holds to the device before its bytes are
        // read.
        err.flush();
        const QString said = QString::fromUtf8(device.written);
        // Status 1 is for the one empty file. The summary then counts 299 of 300 files and 300
        // rows: the single header plus one row from each of the 299.
        QCOMPARE(status, 1); // the empty file
        // The rows: the header and a row of each file joined.
        QVERIFY2(said.endsWith(QStringLiteral("orrindale: joined %1 of %2 files, %2 rows; not "
                                              "joined: f150.csv (empty)\n")
                                   .arg(files - 1)
                                   .arg(files)),
                 qPrintable(said.right(300)));
        const QString report = "orrindale: " + name(150) + ": empty\n";
        // The empty file's report appears exactly once.
        QCOMPARE(said.count(report), 1);
        if (terminal) {
            // On a terminal, the bar's last state names the 300th file as 300/300.
            QVERIFY2(said.contains(QStringLiteral("] %1/%1 f300.csv\x1b[K\n").arg(files)),
                     qPrintable(said.right(300)));
            return;
        }
        // at moves forward through the text, so each line must come after the one before it.
        qsizetype at = 0;
        for (int i = 1; i <= files; ++i) {
            // Right after file 149's line, before its own.
            if (i == 150)
                QCOMPARE(said.indexOf(report, at), at);
            const QString text = QStringLiteral("[%1/%2] %3\n").arg(i).arg(files).arg(name(i));
            const qsizetype line = said.indexOf(text, at);
            QVERIFY2(line >= at, qPrintable(QStringLiteral("no line for file %1 in order").arg(i)));
            at = line + text.size();
        }
        // Fewer than 150 writes for 300 lines shows the lines were written in batches.
        QVERIFY2(device.writes < files / 2, qPrintable(QString::number(device.writes)));
    }

    void inputListEdges() {
        // Blank lines on standard input are no paths; ".ods" is the extension "ods".
        FakeOffice office;
        const QString c = input(office, "edges/C.ods", {Sheet{"C1", {{"c"}}}});
        input(office, "edges/sub/D.ods", {Sheet{"D1", {{"d"}}}});
        TestFiles::write(in("edges/notes.txt"), "not listed");
        // Lines that are blank or only spaces and tabs, around the folder's path, are skipped.
        const QByteArray list = "  \n" + in("edges").toUtf8() + "\n\t\n";
        const Run r = run(
            office, {"--sheet", "--extension", ".ods", "--output", out("edges.xls"), "-"}, list);
        QCOMPARE(r.status, 0);
        // C is the first of the two files found.
        QVERIFY2(r.err.contains("[1/2] " + c), qPrintable(r.err));
        QCOMPARE(TestFiles::read(out("edges.xls")), QByteArray("\"c\"\n\"d\"\n"));
    }

    void reportsOfOneFileAreFolded_data() {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("folded") << false;
        QTest::newRow("verbose") << true;
    }
    void reportsOfOneFileAreFolded() {
        QFETCH(bool, verbose);
        FakeOffice office;
        const QString b = input(office, "fold/B.ods", {Sheet{"B1", {{"b"}}}});
        // Every sheet's export of this file fails: three reports of one file.
        const QString three =
            input(office, "fold/three.ods",
                  {Sheet{"x", {{"1"}}}, Sheet{"y", {{"2"}}}, Sheet{"z", {{"3"}}}});
        // The fake office was never given this file, so it cannot be opened.
        TestFiles::write(in("fold/odd.ods"), "the fake office does not know it");
        // Every export is refused until onLoad sees B's document.
        office.refuseStoresTo = "export.csv";
        office.onLoad = [&office, b] {
            // B's export is stored.
            office.refuseStoresTo =
                office.documents.last()->url == Calc::FileUrl(b) ? "never" : "export.csv";
        };
        QStringList arguments{"--sheet",          "--force", "--output", out("folded.xls"),
                              in("fold/odd.ods"), three,     b};
        if (verbose)
            arguments.prepend("--verbose");
        const Run r = run(office, arguments);
        QCOMPARE(r.status, 1);
        // Only B's row is stored.
        QCOMPARE(TestFiles::read(out("folded.xls")), QByteArray("\"b\"\n"));
        // A file that cannot be opened is reported once: the steps that need its
        // document are skipped.
        QVERIFY(r.err.contains("type detection failed"));
        // The three sheets' stores fail: the first is told, the two after it folded.
        QCOMPARE(r.err.count("Calc.SaveCalcToCSV at line"), verbose ? 1 + 3 : 1 + 1);
        // Without --verbose, a closing line counts the two failures held back; with it, they are
        // all shown.
        QCOMPARE(r.err.contains("orrindale: 2 later steps for the same file failed as well "
                                "(--verbose shows them)."),
                 !verbose);
    }

    void nothingContributedKeepsTheOutput() {
        FakeOffice office;
        TestFiles::write(in("none/odd.ods"), "the fake office does not know it");
        const QString target = out("kept.ods");
        TestFiles::write(target, "the user's own file");
        // Neither input gives a cell: odd.ods cannot be opened and missing.ods does not exist.
        const Run r = run(office, {"--sheet", "--force", "--output", target, in("none/odd.ods"),
                                   in("none/missing.ods")});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("orrindale: " + in("none/missing.ods") +
                               ": No such file or directory\n"));
        QVERIFY(r.err.contains("no input contributed a cell; nothing was stored"));
        // The old output is kept, and no hidden temporary file is left beside it.
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        QCOMPARE(QDir(out("")).entryList({".orrindale-*"}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    void oddInputsGetOneLineEach_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line"); // "" when the input is left out without a word
        QTest::newRow("a FIFO") << "fifo"
                                << "not a regular file";
        QTest::newRow("a link to a device") << "device"
                                            << "not a regular file";
        QTest::newRow("a folder's hidden file") << "hidden"
                                                << "";
        const QString notUtf8 = "the name is not valid UTF-8 text; rename the file to join it";
        QTest::newRow("a name that is not UTF-8") << "latin1" << notUtf8;
        QTest::newRow("a folder's name that is not UTF-8") << "latin1 scanned" << notUtf8;
    }
    void oddInputsGetOneLineEach() {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        FakeOffice office;
        const QString b = input(office, "odd-" + QString(kind).replace(' ', '-') + "/B.ods",
                                {Sheet{"B1", {{"b"}}}});
        const QString folder = in("odd-" + QString(kind).replace(' ', '-') + "/scanned");
        QVERIFY(QDir().mkpath(folder));
        QString odd = folder + "/x.csv";
        const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xe9.csv";
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        } else if (kind == "device") {
            // A link to a device is not a regular file either.
            QVERIFY(QFile::link("/dev/zero", odd));
        } else if (kind == "hidden") {
            odd = folder; // holding an office's lock file and a .DS_Store only
            TestFiles::write(folder + "/.~lock.B.ods#", "a lock");
            TestFiles::write(folder + "/.DS_Store", "a finder's notes");
        } else {
            // The file is made with open() on the raw bytes, since its name is not valid UTF-8
            // text.
            const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
            odd = QString::fromLocal8Bit(latin1); // as the program's arguments receive it
        }
        const QString named = odd; // as the line names it
        // In the scanned row the folder is passed, but the line still names the file found inside
        // it.
        if (kind == "latin1 scanned")
            odd = folder;
        const QString target = out("odd-" + kind + ".csv");
        const Run r = run(office, {"--sheet", "--output", target, b, odd});
        ::unlink(latin1.constData()); // no name of Qt's can remove it
        // Hidden files are skipped without a word, so that row succeeds with status 0.
        QCOMPARE(r.status, line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QVERIFY2(r.err.contains("orrindale: " + named + ": " + line + "\n"), qPrintable(r.err));
        // The skipped hidden files are never named.
        QVERIFY2(!r.err.contains(".DS_Store") && !r.err.contains(".~lock"), qPrintable(r.err));
        QCOMPARE(TestFiles::read(target), QByteArray("\"b\"\n"));
    }

    void summaryLineAccountsForEveryFile_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("written");
        QTest::newRow("one sheet") << "--sheet"
                                   << "3 rows";
        // A file the office could not open still has its (empty) sheet.
        QTest::newRow("workbook") << "--workbook"
                                  << "4 sheets";
    }
    void summaryLineAccountsForEveryFile() {
        QFETCH(QString, mode);
        QFETCH(QString, written);
        FakeOffice office;
        const QString a = input(office, "summary/a.ods", {Sheet{"s", {{"a"}, {"a2"}}}});
        const QString b = input(office, "summary/b.ods", {Sheet{"s", {{"b"}}}});
        // blank.ods has a sheet with no rows.
        const QString blank = input(office, "summary/blank.ods", {Sheet{"s", {}}});
        const QString empty = in("summary/empty.ods");
        TestFiles::write(empty, "");
        const Run r = run(office, {mode, "--force", "--output", out("summary.ods"), a, empty,
                                   in("summary/gone.ods"), b, blank});
        QCOMPARE(r.status, 1);
        // The summary must end standard error. In --sheet mode it counts 3 rows: a's two and b's
        // one.
        QVERIFY2(r.err.endsWith("orrindale: joined 2 of 5 files, " + written +
                                "; not joined: gone.ods (No such file or directory), empty.ods "
                                "(empty), blank.ods (empty)\n"),
                 qPrintable(r.err));
        // Nothing joined, nothing summed up.
        const Run none = run(office, {mode, "--force", "--output", out("none.ods"), blank});
        // With no file joined there is no summary line.
        QVERIFY2(!none.err.contains("joined"), qPrintable(none.err));
    }

    void joinOptions_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<CsvRows>("rows");
        QTest::newRow("none: every row as it is")
            << QStringList{}
            << CsvRows{{"h1", "h2"}, {"1", "2"}, {"h2", "h1", "h3"}, {"3", "4", "5"}};
        // --header-once makes one header row from the names in the order they are first met. b's
        // row is placed under them: 4 under h1, 3 under h2, 5 under h3.
        QTest::newRow("one header row") << QStringList{"--header-once"}
                                        << CsvRows{{"h1", "h2", "h3"}, {"1", "2"}, {"4", "3", "5"}};
        // --source-column puts the file's name and the sheet's name before every row, header rows
        // included.
        QTest::newRow("source columns") << QStringList{"--source-column"}
                                        << CsvRows{{"A.ods", "S", "h1", "h2"},
                                                   {"A.ods", "S", "1", "2"},
                                                   {"B.ods", "T", "h2", "h1", "h3"},
                                                   {"B.ods", "T", "3", "4", "5"}};
        // With --header-once as well, the header row gets File and Sheet in front of the merged
        // names.
        const CsvRows all{{"File", "Sheet", "h1", "h2", "h3"},
                          {"A.ods", "S", "1", "2"},
                          {"B.ods", "T", "4", "3", "5"}};
        QTest::newRow("both") << QStringList{"--header-once", "--source-column"} << all;
        QTest::newRow("both, types kept")
            << QStringList{"--keep-types", "--header-once", "--source-column"} << all;
    }
    void joinOptions() {
        QFETCH(QStringList, options);
        QFETCH(CsvRows, rows);
        FakeOffice office;
        const QString a = input(office, "options/A.ods", {Sheet{"S", {{"h1", "h2"}, {"1", "2"}}}});
        const QString b =
            input(office, "options/B.ods", {Sheet{"T", {{"h2", "h1", "h3"}, {"3", "4", "5"}}}});
        const QString target = out("options.csv");
        const Run r = run(office, QStringList{"--sheet", "--force", "--output", target} + options +
                                      QStringList{a, b});
        QCOMPARE(r.status, 0);
        QString stored = CsvText(rows); // as the fake office stores a typed result
        if (!options.contains("--keep-types")) {
            // Written by the join as the office's CSV filter stores a sheet: every row as
            // wide as the widest, an empty cell as nothing.
            qsizetype widest = 0;
            for (const QStringList& row : std::as_const(rows))
                widest = std::max(widest, row.size());
            for (QStringList& row : rows)
                row.resize(widest);
            // For example, a row holding 1 and 2, padded to three cells, is written as "1","2",
            // with the third cell written as nothing at all.
            stored = CsvText(rows).replace("\"\"", "");
        }
        QCOMPARE(QString::fromUtf8(TestFiles::read(target)), stored);
    }

    void failedStoreKeepsTheOutput() {
        FakeOffice office;
        office.refuseStoresTo = "/result.xls"; // the result's store, not the export's
        const QString b = input(office, "store/B.ods", {Sheet{"B1", {{"b"}}}});
        const QString target = out("unchanged.xls"); // a format the office stores
        TestFiles::write(target, "the user's own file");
        const Run r = run(office, {"--sheet", "--force", "--output", target, b});
        // Status 1 when the office refuses to store the result.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("the result could not be stored: store refused"),
                 qPrintable(r.err));
        // The old output stays as it was, and the office's document is closed after the refused
        // store.
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        QVERIFY(office.documents.last()->closed);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
