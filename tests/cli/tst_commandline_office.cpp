// The real executable's command line against a real headless LibreOffice: what only
// the real office and a separate process show (stores, passwords, kills, exits).
#include "office/OfficeProcess.h"
#include "support/OfficeFixture.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <unistd.h>

// Qt Test object whose private slots are run in declaration order as separate test functions. Each
// test launches the built executable as a child process and checks its exit code, its standard
// error and the files it leaves. Inputs are built once in initTestCase under m_temp, which is
// removed with the object. After every test, cleanup checks that no private orrindale-* folder
// stayed in the runs' TMPDIR.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    // Folder of the shared input files, inside m_temp; set in initTestCase before any input is
    // made.
    QString m_in;

    // What one finished run gave back. Status stays -1 only if no exit code was ever filled in;
    // out and err are decoded as UTF-8.
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };

    using Adjust = std::function<void(QProcessEnvironment&)>;

    // Runs the program with the standard environment. An empty soffice leaves ORRINDALE_SOFFICE as
    // the test process inherited it. A non-empty one, such as "/nonexistent/soffice" or
    // "/bin/false", is inserted so the program is pointed at an office that cannot work.
    Run run(const QStringList& arguments, const QByteArray& input = {},
            const QString& soffice = {}) {
        return runWith(
            arguments,
            [&](QProcessEnvironment& env) {
                if (!soffice.isEmpty())
                    env.insert("ORRINDALE_SOFFICE", soffice);
            },
            input);
    }

    // Builds a child's environment from the test's own. It forces a headless office and sends
    // TMPDIR to m_temp/tmp, where cleanup and waitUntilStoring look for private folders. The
    // adjust callback runs last, so it can override both, as unusableTemporaryFolder and
    // fullTemporaryFolderSaysWhy do with TMPDIR.
    QProcessEnvironment environment(const Adjust& adjust) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORRINDALE_OFFICE", "headless");
        env.insert("TMPDIR", m_temp.filePath("tmp"));
        if (adjust)
            adjust(env);
        return env;
    }

    // Waits until the office stores the result: in the program's private folder,
    // through a temporary file of its own beside it. False when the run ended first.
    bool waitUntilStoring(QProcess& process) {
        // True as soon as any orrindale-* folder under the runs' TMPDIR holds a lu*.tmp or
        // result.* file.
        auto storing = [&] {
            for (const QString& folder :
                 QDir(m_temp.filePath("tmp")).entryList({"orrindale-*"}, QDir::Dirs))
                if (!QDir(m_temp.filePath("tmp/" + folder))
                         .entryList({"lu*.tmp", "result.*"}, QDir::Files)
                         .isEmpty())
                    return true;
            return false;
        };
        // Polls in 10 ms steps: waitForFinished(10) both sleeps and ends the loop once the process
        // is gone.
        while (!storing() && !process.waitForFinished(10)) {
        }
        // Checked again after the loop, so a run that finished without ever showing those files
        // returns false.
        return storing();
    }

    // Starts the program, feeds input on standard input and closes the channel, so a "-" argument
    // reading a list of names sees end of input. It waits up to 300000 ms (five minutes); qFatal
    // then aborts the whole test binary rather than only this test. Output is read only after the
    // process ends.
    Run runWith(const QStringList& arguments, const Adjust& adjust, const QByteArray& input = {}) {
        QProcess process;
        process.setProcessEnvironment(environment(adjust));
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(300000))
            qFatal("orrindale did not finish");
        return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    }

    // Path of a shared input, relative to m_in; for example in("tree/B.ods") gives m_in +
    // "/tree/B.ods".
    QString in(const QString& name) const { return m_in + "/" + name; }
    // Path under m_temp/out, where the tests write results; out("") is the folder itself.
    QString out(const QString& name) const { return m_temp.filePath("out/" + name); }

private slots:
    // The test process's own TMPDIR points at m_temp, while the children get m_temp/tmp through
    // environment(). Both folders are made before any run.
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QDir().mkpath(m_temp.filePath("tmp"));
        QDir().mkpath(m_temp.filePath("out"));
        m_in = m_temp.filePath("in");
        // A.ods has two sheets holding three rows in all. They carry a comma, quotes, a Polish
        // place name and non-Latin text, to check quoting and UTF-8 round trips.
        MakeSpreadsheet(in("A.ods"), {{"A1", {{"name", "note"}, {"Smith, John", "say \"hi\""}}},
                                      {"A2", {{"Łódź", "東京 €"}}}});
        // "00123" must come back with its leading zeros, as text.
        MakeSpreadsheet(in("tree/B.ods"), {{"B1", {{"b", "00123"}}}});
        MakeSpreadsheet(in("tree/sub/C.ods"), {{"C1", {{"c", "two\nlines"}}}});
        TestFiles::write(in("tree/notes.doc"), "not a spreadsheet");
        // The last argument is a password, so this file opens only with it and is reported as
        // password-protected.
        MakeSpreadsheet(in("locked.ods"), {{"L", {{"secret"}}}}, "pass word");
        CsvRows many;
        // 70000 rows is 4464 more than the 65536 a .xls sheet holds (70000 - 65536 = 4464), as
        // nothingStored expects.
        for (int i = 1; i <= 70000; ++i)
            many.append({QString::number(i)});
        MakeSpreadsheet(in("limits/many.ods"), {{"M", many}});
        // One cell of 40000 characters is 7233 over the 32767-character cell limit (40000 - 32767
        // = 7233).
        MakeSpreadsheet(in("limits/long.ods"), {{"L", {{QString(40000, 'w')}}}});
        CsvRows big;
        // 40000 rows of 10 cells, named r<row>c<col>, so opening and storing take long enough to
        // be interrupted.
        for (int r = 0; r < 40000; ++r) {
            QStringList cells;
            for (int c = 0; c < 10; ++c)
                cells.append(QStringLiteral("r%1c%2").arg(r).arg(c));
            big.append(cells);
        }
        MakeSpreadsheet(in("big.ods"), {{"Big", big}});
        // A symbolic link and, through POSIX link(), a hard link to A.ods.
        QVERIFY(QFile::link(in("A.ods"), in("alias.ods")));
        QVERIFY(::link(QFile::encodeName(in("A.ods")), QFile::encodeName(in("hardlink.ods"))) == 0);
    }
    void cleanupTestCase() { ShutdownTestOffice(); }
    // Runs after each test function: any private folder or hidden entry named orrindale-* left in
    // the runs' TMPDIR fails that test.
    void cleanup() {
        QCOMPARE(QDir(m_temp.filePath("tmp"))
                     .entryList({"orrindale-*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // Thirty inputs with ORRINDALE_READERS=1, so the run lasts long enough that a reader office is
    // started as well as the main one.
    void officeSocketsGoWithTheOffice() {
        // Every office of a run leaves /tmp as it was: its pipes' sockets are removed.
        QStringList inputs;
        for (int i = 0; i < 30; ++i) // enough for a reader office too
            inputs << in("A.ods");
        QProcess process;
        process.setProcessEnvironment(
            environment([](QProcessEnvironment& env) { env.insert("ORRINDALE_READERS", "1"); }));
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE),
                      QStringList{"--sheet", "--force", "--output", out("sockets.ods")} + inputs);
        QVERIFY(process.waitForFinished(300000));
        QCOMPARE(process.exitCode(), 0);
        // The pipes named for this run (its single-instance pipes are named by their
        // profiles: PipeSockets is tested for those).
        const QString pid = QString::number(process.processId());
        // QDir::System is needed because sockets are neither regular files nor folders, so the
        // default filters would never list them.
        QCOMPARE(QDir("/tmp").entryList({"OSL_PIPE_*_orrindale_headless_" + pid + "_*",
                                         "OSL_PIPE_*_orrindale_reader_" + pid + "_*"},
                                        QDir::System),
                 QStringList());
    }

    // The "--extension ods" option comes after the inputs yet filters the tree folder, so
    // notes.doc is skipped and the count is 3: A.ods, tree/B.ods, tree/sub/C.ods, the subfolder's
    // file last.
    void sheetModeToOds() {
        const Run r = run({"--sheet", "--output", out("sheet.ods"), in("A.ods"), in("tree"),
                           "--extension", "ods"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(QStringLiteral("[1/3] ") + in("A.ods")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("[3/3] ") + in("tree/sub/C.ods")));
        const auto sheets = ReadSpreadsheetFile(out("sheet.ods"));
        QCOMPARE(sheets.size(), 1);
        // Sheet mode joins every sheet of A.ods (two rows from A1, one from A2) followed by B and
        // C. With no number cells, "00123" was kept as text.
        QCOMPARE(sheets[0].rows, (CsvRows{{"name", "note"},
                                          {"Smith, John", "say \"hi\""},
                                          {"Łódź", "東京 €"},
                                          {"b", "00123"},
                                          {"c", "two\nlines"}}));
        QCOMPARE(sheets[0].numberCells, 0);
    }

    void workbookModeFromStandardInput() {
        // Newline-separated list for the "-" argument, which is read from standard input.
        const QByteArray list = (in("A.ods") + "\n" + in("tree/B.ods") + "\n").toUtf8();
        const Run r = run({"--workbook", "--output", out("book.ods"), "-"}, list);
        QCOMPARE(r.status, 0);
        const auto sheets = ReadSpreadsheetFile(out("book.ods"));
        // Workbook mode gives one sheet per file, taken from that file's last sheet, so A.ods
        // contributes only its sheet A2.
        QCOMPARE(SheetNames(sheets), (QStringList{"Acsv", "Bcsv"}));
        QCOMPARE(sheets[0].rows, (CsvRows{{"Łódź", "東京 €"}}));
        QCOMPARE(sheets[1].rows, (CsvRows{{"b", "00123"}}));
    }

    // A missing file makes the exit status 1, yet the other inputs are still joined and written.
    void sheetModeToCsvWithAFailedStep() {
        const Run r =
            run({"--sheet", "--output", out("joined.csv"), in("tree/B.ods"), in("missing.ods")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(in("missing.ods") + ": No such file or directory\n"),
                 qPrintable(r.err));
        // Every CSV field is quoted, even digits.
        QCOMPARE(TestFiles::read(out("joined.csv")), QByteArray("\"b\",\"00123\"\n"));
    }

    // Status 3 marks an office that cannot be started, unlike status 1 for failed inputs and 2 for
    // bad usage.
    void officeNotReachable() {
        const Run r = run({"--sheet", "--output", out("none.ods"), in("tree/B.ods")}, {},
                          "/nonexistent/soffice");
        QCOMPARE(r.status, 3);
        QVERIFY(r.err.contains("not installed"));
    }

    void sheetsLeftOutAreNamed() {
        // Each file's last sheet goes into the workbook; the command says which others it
        // left out, once per file, and counts them.
        const QString folder = m_temp.filePath("months");
        QDir().mkpath(folder);
        // Two files with three sheets each: six sheets, of which only each file's last (Mar) is
        // joined, so two are left out per file.
        for (const char* name : {"a", "b"})
            MakeSpreadsheet(folder + "/" + name + ".ods",
                            {{"Jan", {{"1"}}}, {"Feb", {{"2"}}}, {"Mar", {{"3"}}}});
        const Run r = run({"--workbook", "--force", "--output", out("months.xlsx"),
                           folder + "/a.ods", folder + "/b.ods"});
        // The folder is removed before the checks, so a failing QCOMPARE does not leave it behind.
        QDir(folder).removeRecursively();
        QCOMPARE(r.status, 0);
        for (const char* name : {"a", "b"})
            QVERIFY2(r.err.contains(QStringLiteral("orrindale: %1.ods: 2 other sheets not joined "
                                                   "(Jan, Feb): a workbook join takes each file's "
                                                   "last sheet\n")
                                        .arg(name)),
                     qPrintable(r.err));
        QVERIFY2(r.err.contains("orrindale: joined 2 of 2 files, 2 of 6 sheets\n"),
                 qPrintable(r.err));
        QFile::remove(out("months.xlsx"));
    }

    void textInputsNeedNoOffice_data() {
        // Text inputs into a file the join writes: no office is started, so none needs
        // to be there. A spreadsheet input, Keep types or a workbook under a text name
        // need it, and say so.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("spreadsheetToo");
        QTest::addColumn<int>("status");
        // Each row lists the options, the output suffix, whether a spreadsheet input is added, and
        // the expected exit status: 0 when no office is needed, 3 when one is needed but the
        // soffice given does not exist.
        QTest::newRow(".csv") << QStringList{"--sheet", "--header-once"} << "csv" << false << 0;
        QTest::newRow(".ods") << QStringList{"--sheet"} << "ods" << false << 0;
        QTest::newRow(".xlsx workbook") << QStringList{"--workbook"} << "xlsx" << false << 0;
        QTest::newRow("keep types")
            << QStringList{"--sheet", "--keep-types"} << "ods" << false << 3;
        QTest::newRow("a spreadsheet beside") << QStringList{"--sheet"} << "csv" << true << 3;
    }
    // The soffice path is always nonexistent, so any run that tries to start the office ends with
    // status 3.
    void textInputsNeedNoOffice() {
        QFETCH(QStringList, options);
        QFETCH(QString, suffix);
        QFETCH(bool, spreadsheetToo);
        QFETCH(int, status);
        const QString folder = m_temp.filePath("text-only");
        QDir().mkpath(folder);
        // Both text files start with the header id,v. The .tsv adds "=1+1", which must stay plain
        // text, and "00117" must keep its zeros.
        TestFiles::write(folder + "/a.csv", "id,v\n1,00117\n");
        TestFiles::write(folder + "/b.tsv", "id\tv\n2\t=1+1\n");
        QStringList inputs{folder + "/a.csv", folder + "/b.tsv"};
        if (spreadsheetToo)
            inputs.append(in("tree/B.ods"));
        const QString target = out("text-only." + suffix);
        const Run r = run(options + QStringList{"--force", "--output", target} + inputs, {},
                          "/nonexistent/soffice");
        QDir(folder).removeRecursively();
        QCOMPARE(r.status, status);
        if (status == 3) {
            QVERIFY2(r.err.contains("not installed"), qPrintable(r.err));
            QVERIFY(!QFile::exists(target));
            return;
        }
        QVERIFY2(r.err.contains("joined 2 of 2 files"), qPrintable(r.err));
        QVERIFY(QFile::exists(target));
        // With --header-once, the second file's header is dropped: three lines, not four.
        if (suffix == "csv")
            QCOMPARE(TestFiles::read(target), QByteArray("\"id\",\"v\"\n\"1\",\"00117\"\n"
                                                         "\"2\",\"=1+1\"\n"));
        QFile::remove(target);
    }

    // The same checks whether the join wrote the cells itself (typed or not) or the office
    // copied each file's last sheet (a typed workbook, whose cells are counted in the
    // office).
    void nothingStored_data() {
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("said");
        const QStringList typedSheet{"--sheet", "--keep-types"};
        const QStringList typedWorkbook{"--workbook", "--keep-types"};
        // Three modes times three rows, plus one more row below: ten rows in all. The tag tells
        // the modes apart by the size of the list first, then by whether it equals typedWorkbook.
        for (const QStringList& mode : {QStringList{"--sheet"}, typedSheet, typedWorkbook}) {
            const char* const tag = mode.size() == 1        ? "one sheet"
                                    : mode == typedWorkbook ? "typed workbook"
                                                            : "typed sheet";
            // A .doc and a missing file both fail, so no cell at all reaches the result.
            QTest::addRow("%s: no input contributed a cell", tag)
                << mode << "kept.ods" << QStringList{in("tree/notes.doc"), in("missing.ods")}
                << QStringList{"no input contributed a cell; nothing was stored"};
            // many.ods into .xls: 70000 rows, 4464 over the limit, with .ods named as the format
            // that holds them.
            QTest::addRow("%s: rows past .xls", tag)
                << mode << "kept.xls" << QStringList{in("limits/many.ods")}
                << QStringList{"at most 65536 rows", "4464 rows", "a .ods file holds it all"};
            // B.ods fits, but long.ods's one cell is 7233 characters too long for .xlsx, so
            // nothing is stored even though one input was fine.
            QTest::addRow("%s: cell past .xlsx", tag)
                << mode << "kept.xlsx" << QStringList{in("tree/B.ods"), in("limits/long.ods")}
                << QStringList{"at most 32767 characters", "1 cells", "7233 characters", ".ods"};
        }
        // Added only for plain sheet mode: the long cell against .xls.
        QTest::newRow("one sheet: cell past .xls")
            << QStringList{"--sheet"} << "kept.xls" << QStringList{in("limits/long.ods")}
            << QStringList{"at most 32767 characters", "7233 characters"};
    }
    // The target already holds the user's text, and --force allows replacing it. A run that stores
    // nothing must leave that text as it was, with no hidden .orrindale-* temporary or .~lock file
    // beside it.
    void nothingStored() {
        QFETCH(QStringList, mode);
        QFETCH(QString, output);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, said);
        const QString target = out(output);
        TestFiles::write(target, "the user's own file");
        const Run r = run(mode + QStringList{"--force", "--output", target} + inputs);
        QCOMPARE(r.status, 1);
        for (const QString& words : said)
            QVERIFY2(r.err.contains(words), qPrintable(r.err));
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        QCOMPARE(QDir(out("")).entryList({".orrindale-*", ".~lock*"}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    void unusableInputsGetOneLineEach() {
        // Zero-byte file with a spreadsheet extension, reported as "empty".
        TestFiles::write(in("empty.xlsx"), "");
        // Four inputs fail for four different reasons and one is good, so the summary reads "1 of
        // 5 files, 1 rows".
        const QStringList inputs{in("missing.ods"), in("tree/notes.doc"), in("locked.ods"),
                                 in("empty.xlsx"), in("tree/B.ods")};
        const Run r = run(QStringList{"--sheet", "--output", out("partial.ods")} + inputs);
        QCOMPARE(r.status, 1);
        QCOMPARE(ReadSpreadsheetFile(out("partial.ods")).first().rows, (CsvRows{{"b", "00123"}}));
        QStringList lines;
        // Only lines prefixed with the program name are compared; other standard error text, such
        // as the [n/m] progress lines, is left out.
        for (const QString& line : r.err.split('\n')) {
            if (line.startsWith("orrindale: "))
                lines.append(line);
        }
        QCOMPARE(lines,
                 (QStringList{"orrindale: " + in("missing.ods") + ": No such file or directory",
                              "orrindale: " + in("tree/notes.doc") + ": not a spreadsheet",
                              "orrindale: " + in("locked.ods") + ": password-protected",
                              "orrindale: " + in("empty.xlsx") + ": empty",
                              "orrindale: joined 1 of 5 files, 1 rows; not joined: missing.ods "
                              "(No such file or directory), notes.doc (not a spreadsheet), "
                              "locked.ods (password-protected), empty.xlsx (empty)"}));
        QVERIFY2(!r.err.contains(".cxx") && !r.err.contains("Tolvane"), qPrintable(r.err));

        // Same failure with --verbose, to count how often the step report appears.
        const Run verbose = run({"--sheet", "--verbose", "--output", out("verbose.ods"),
                                 in("tree/notes.doc"), in("tree/B.ods")});
        QCOMPARE(verbose.status, 1);
        // A file that cannot be opened: one report, even with --verbose (the steps that
        // need its document are skipped).
        QCOMPARE(verbose.err.count("SaveCalcToCSV at line"), 1);
        QVERIFY(verbose.err.contains("SaveCalcToCSV at line 104"));
    }

    // /bin/false stands in for soffice and exits with status 1 at once. The program reports that
    // status with the path and ends with status 3 before writing any output.
    void officeProgramThatEnds() {
        const Run r =
            run({"--sheet", "--output", out("never.ods"), in("tree/B.ods")}, {}, "/bin/false");
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains("LibreOffice (/bin/false) ended with exit status 1"),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(out("never.ods")));
    }

    // TMPDIR names a folder that does not exist; this is reported as usage error 2, with the
    // system's own reason.
    void unusableTemporaryFolder() {
        const Run r = runWith(
            {"--sheet", "--output", out("never.ods"), in("tree/B.ods")},
            [](QProcessEnvironment& env) { env.insert("TMPDIR", "/nonexistent/orrindale-tmp"); });
        QCOMPARE(r.status, 2); // the environment's fault: bad usage, not the office's
        QVERIFY2(r.err.contains("/nonexistent/orrindale-tmp cannot be used: No such file or "
                                "directory"),
                 qPrintable(r.err));
    }

    // No arguments and no display variables: the program refuses with status 2 and names the
    // graphical desktop and --sheet.
    void windowWithoutDisplay() {
        const Run r = runWith({}, [](QProcessEnvironment& env) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(name);
        });
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("graphical desktop") && r.err.contains("--sheet"),
                 qPrintable(r.err));
    }

    void longNames() {
        // 247 letters plus ".ods" make a 251-byte name, and the output's is 250. Both are close to
        // the 255-byte limit that common Linux file systems set on one name.
        const QString input = m_temp.filePath("long/") + QString(247, 'i') + ".ods"; // 251 bytes
        QVERIFY(QDir().mkpath(m_temp.filePath("long")));
        QVERIFY(QFile::copy(in("tree/B.ods"), input));
        const QString output = m_temp.filePath("long/") + QString(246, 'o') + ".ods"; // 250
        const Run r = run({"--workbook", "--output", output, input});
        QCOMPARE(r.status, 0);
        QCOMPARE(ReadSpreadsheetFile(output).first().rows, (CsvRows{{"b", "00123"}}));
    }

    void nameWithoutLettersGetsItsOwnSheet() {
        const QString folder = m_temp.filePath("euro");
        QVERIFY(QDir().mkpath(folder));
        // Copied under a name with no letters and no extension.
        QVERIFY(QFile::copy(in("tree/sub/C.ods"), folder + "/€€€"));
        const Run r =
            run({"--workbook", "--output", out("euro.ods"), in("tree/B.ods"), folder + "/€€€"});
        QCOMPARE(r.status, 1); // a name without extension is reported, as ever
        const auto sheets = ReadSpreadsheetFile(out("euro.ods"));
        // The second sheet is still added, named "csv", while the missing extension makes the exit
        // status 1.
        QCOMPARE(SheetNames(sheets), (QStringList{"Bcsv", "csv"}));
        QCOMPARE(sheets[1].rows, (CsvRows{{"c", "two\nlines"}}));
        QCOMPARE(sheets[0].rows, (CsvRows{{"b", "00123"}}));
    }

    // Forty inputs keep the run going long enough to kill it mid-join.
    void killLeavesNothingBehind() {
        QStringList inputs;
        for (int i = 0; i < 40; ++i)
            inputs << in("A.ods");
        QProcess process;
        process.setProcessEnvironment(environment({}));
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE),
                      QStringList{"--sheet", "--output", out("killed.ods")} + inputs);
        QVERIFY(process.waitForStarted());
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // Waits until the third file's progress line appears, so the office is running when the
        // kill comes.
        while (!err.contains("[3/") && process.waitForReadyRead(60000))
            err += process.readAllStandardError();
        QVERIFY2(err.contains("[3/"), err.constData());
        const qint64 pid = process.processId();
        ::kill(pid, SIGKILL);
        process.waitForFinished();
        const QString marker = QStringLiteral("orrindale_headless_%1_").arg(pid);
        QElapsedTimer waited;
        waited.start();
        // Collects everything still left: private folders in TMPDIR, any process whose /proc
        // cmdline holds the run's marker, and the office sockets named with it.
        auto left = [&] {
            QStringList found = QDir(m_temp.filePath("tmp"))
                                    .entryList({"orrindale-*"}, QDir::AllEntries | QDir::Hidden);
            for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
                QFile cmdline("/proc/" + entry + "/cmdline");
                if (cmdline.open(QIODevice::ReadOnly) &&
                    cmdline.readAll().contains(marker.toUtf8()))
                    found << "process " + entry;
            }
            // The office's sockets in /tmp go too.
            found += QDir("/tmp").entryList({"OSL_PIPE_*_" + marker + "*"}, QDir::System);
            return found;
        };
        // Cleanup may happen some time after the kill, so this polls every 200 ms for up to 20
        // seconds before the final check.
        while (!left().isEmpty() && waited.elapsed() < 20000)
            QThread::msleep(200);
        QCOMPARE(left(), QStringList());
        QVERIFY(!QFile::exists(out("killed.ods")));
    }

    void storeFailuresSayWhy_data() {
        QTest::addColumn<QString>("mount"); // tmpfs options of the output's folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QString folder = out("mounted");
        // A 64 KiB tmpfs cannot hold the big result, so storing fails with status 1. A read-only
        // remount fails earlier, as a usage error with status 2.
        QTest::newRow("a full disk")
            << "size=64k" << 1
            << "the result could not be stored: No space left on device (" + folder +
                   "/joined.ods was kept as it was)";
        QTest::newRow("a read-only folder")
            << "ro,size=64k" << 2
            << "the folder " + folder + " for the output cannot be written: Read-only file system.";
    }
    // A tmpfs mounted on the output's folder gives a disk that is full or read-only.
    void storeFailuresSayWhy() {
        QFETCH(QString, mount);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString folder = out("mounted");
        QDir().mkpath(folder);
        const QString target = folder + "/joined.ods";
        TestFiles::write(m_temp.filePath("own.ods"), "the user's own file");
        // A small file system of its own, filled or read-only: needs root.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
            QSKIP("no file system can be mounted here");
        // The user's file is put on the small file system before the remount, so it exists there
        // even when the folder then becomes read-only.
        QFile::copy(m_temp.filePath("own.ods"), target);
        // Remounts with the row's options, for example "remount,ro,size=64k".
        QProcess::execute("mount", {"-o", "remount," + mount, folder});
        const Run r = run({"--sheet", "--force", "--output", target, in("big.ods")});
        // The folder is listed and the target read before umount, because afterwards the mount
        // point shows the empty folder beneath it.
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray kept = TestFiles::read(target);
        // Unmounted before any check, so a failing check does not leave the mount in place.
        QProcess::execute("umount", {folder});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains("orrindale: " + said + "\n"), qPrintable(r.err));
        QCOMPARE(kept, QByteArray("the user's own file"));
        QCOMPARE(left, QStringList{"joined.ods"});
    }

    void fullTemporaryFolderSaysWhy_data() {
        // The private folders live in TMPDIR: a small one fills while the office opens
        // big.ods (about 1 MiB, unpacked near 10 MiB), or while the joined rows of a
        // text input, read without the office, wait for the result.
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("summary");
        // The two A.ods inputs give 3 rows each, so "6 rows", and big.ods is the one not joined.
        QTest::newRow("opening") << "4m"
                                 << "big.ods" << in("big.ods") + ": No space left on device\n"
                                 << "joined 2 of 3 files, 6 rows; not joined: big.ods (No space "
                                    "left on device)\n";
        // big.csv is about 33 bytes a row times 40000 rows, some 1.3 MB, more than the 1m file
        // system holds.
        QTest::newRow("writing the rows")
            << "1m"
            << "big.csv"
            << "The joined rows could not be written: No space left on device"
            << "; nothing was stored\n";
    }
    void fullTemporaryFolderSaysWhy() {
        QFETCH(QString, size);
        QFETCH(QString, input);
        QFETCH(QString, said);
        QFETCH(QString, summary);
        const QString folder = m_temp.filePath("small-tmp");
        QDir().mkpath(folder);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder}) != 0)
            QSKIP("no file system can be mounted here");
        // Made once and kept in the inputs, so a later row or test reuses it.
        if (!QFile::exists(in("big.csv"))) {
            QByteArray rows;
            for (int row = 0; row < 40000; ++row)
                rows += "r" + QByteArray::number(row) + ",ccccccccccccccccccccccccc\n";
            TestFiles::write(in("big.csv"), rows);
        }
        const Run r = runWith({"--sheet", "--force", "--output", out("full-tmp.csv"), in("A.ods"),
                               in(input), in("A.ods")},
                              [&](QProcessEnvironment& env) { env.insert("TMPDIR", folder); });
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QProcess::execute("umount", {folder});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY2(r.err.contains(summary), qPrintable(r.err));
        // No path inside the private folder appears in the messages.
        QVERIFY2(!r.err.contains(folder + "/orrindale-"), qPrintable(r.err)); // no private file
        QCOMPARE(left, QStringList());
    }

    void endedWhileStoringLeavesNothingBesideTheOutput_data() {
        QTest::addColumn<bool>("signalled");
        QTest::newRow("the office killed") << false;
        // SIGTERM: the private office is ended at once, its work thrown away.
        QTest::newRow("SIGTERM to the program") << true;
    }
    // Three big.ods inputs into a typed workbook, so the office does the storing and
    // waitUntilStoring can catch it in that step.
    void endedWhileStoringLeavesNothingBesideTheOutput() {
        QFETCH(bool, signalled);
        QProcess process;
        process.setProcessEnvironment(environment({}));
        const QString target = out("ended-store.ods");
        TestFiles::write(target, "the user's own file");
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE),
                      // A workbook keeping types is copied and stored by the office.
                      QStringList{"--workbook", "--keep-types", "--force", "--output", target,
                                  in("big.ods"), in("big.ods"), in("big.ods")});
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        QVERIFY2(waitUntilStoring(process), "the join ended before its result was stored");
        QElapsedTimer stopping;
        stopping.start();
        // Either the program gets SIGTERM, or the processes whose command line holds this run's
        // office marker are killed.
        if (signalled)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        else
            KillProcessesWith(QStringLiteral("orrindale_headless_%1_").arg(pid));
        QVERIFY(process.waitForFinished(60000));
        qInfo("ended %lld ms after it", static_cast<long long>(stopping.elapsed()));
        // Exit code 1 in both rows: a killed office or a SIGTERM ends the run as a failed join,
        // not as a crash.
        QCOMPARE(process.exitCode(), 1);
        if (signalled)
            QVERIFY(
                process.readAllStandardError().contains("interrupted; the join was not finished"));
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        // Only the output itself may match these patterns: no temporary copy, private file or
        // office temporary beside it.
        QCOMPARE(QDir(out("")).entryList({"*ended-store*", ".orrindale-*", "lu*"},
                                         QDir::Files | QDir::Hidden),
                 QStringList{"ended-store.ods"});
        QCOMPARE(ProcessesWith(QStringLiteral("orrindale_headless_%1_").arg(pid)), QList<pid_t>());
    }

    void tooManyReadersAreCapped() {
        // Asked for far more readers than files or cores: as many as can help start, the
        // join ends normally, and no office of this run is left.
        QStringList inputs;
        // Thirteen inputs with 999999 readers asked for.
        for (int i = 0; i < 13; ++i)
            inputs << in("tree/B.ods");
        QProcess process;
        process.setProcessEnvironment(environment(
            [](QProcessEnvironment& env) { env.insert("ORRINDALE_READERS", "999999"); }));
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE),
                      QStringList{"--sheet", "--force", "--output", out("readers.csv")} + inputs);
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        QVERIFY(process.waitForFinished(300000));
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, err.constData());
        // B.ods has a single row and no header handling is asked, so each of the 13 inputs adds
        // one identical line.
        QCOMPARE(TestFiles::read(out("readers.csv")).count("\"b\",\"00123\"\n"), 13);
        const QString readers = QStringLiteral("orrindale_reader_%1_").arg(pid);
        QCOMPARE(ProcessesWith(readers), QList<pid_t>());
    }

    void terminatedWhileWritingRows() {
        // SIGTERM comes while the office writes the rows, keeping their types (into its
        // document, for a .csv result), which takes it seconds here. The join stops
        // between two blocks.
        const QStringList inputs{in("big.ods"), in("big.ods"), in("big.ods")};
        QProcess process;
        process.setProcessEnvironment(environment({}));
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE),
                      QStringList{"--sheet", "--keep-types", "--output", out("terminated.csv")} +
                          inputs);
        QVERIFY(process.waitForStarted());
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // Waits for the second file's progress line, then sleeps 1500 ms so the signal lands
        // during the writing.
        while (!err.contains("[2/3]") && process.waitForReadyRead(120000))
            err += process.readAllStandardError();
        QVERIFY2(err.contains("[2/3]"), err.constData());
        QThread::msleep(1500); // into the writing, a file before the last
        QElapsedTimer stopping;
        stopping.start();
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(60000));
        err += process.readAllStandardError();
        // NormalExit with code 1 shows the program handled SIGTERM itself rather than being ended
        // by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains("interrupted; the join was not finished"), err.constData());
        QVERIFY(!QFile::exists(out("terminated.csv")));
        QCOMPARE(QDir(out("")).entryList({".orrindale-*", ".~lock*"}, QDir::Hidden | QDir::Files),
                 QStringList());
        qInfo("ended %lld ms after SIGTERM", static_cast<long long>(stopping.elapsed()));
    }
};

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline_office.moc"
