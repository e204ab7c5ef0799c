// The real executable's command line against a real headless LibreOffice.
#include "support/OfficeFixture.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    QString m_in;

    struct Run {
        int status = -1;
        QString out;
        QString err;
    };

    Run run(const QStringList& arguments, const QByteArray& input = {},
            const QString& soffice = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORRINDALE_OFFICE", "headless");
        env.insert("TMPDIR", m_temp.filePath("tmp"));
        if (!soffice.isEmpty())
            env.insert("ORRINDALE_SOFFICE", soffice);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ORRINDALE_EXECUTABLE), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(300000))
            qFatal("orrindale did not finish");
        return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    }

    QString in(const QString& name) const { return m_in + "/" + name; }
    QString out(const QString& name) const { return m_temp.filePath("out/" + name); }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QDir().mkpath(m_temp.filePath("tmp"));
        QDir().mkpath(m_temp.filePath("out"));
        m_in = m_temp.filePath("in");
        MakeSpreadsheet(in("A.ods"), {{"A1", {{"name", "note"}, {"Smith, John", "say \"hi\""}}},
                                      {"A2", {{"Łódź", "東京 €"}}}});
        MakeSpreadsheet(in("tree/B.ods"), {{"B1", {{"b", "00123"}}}});
        MakeSpreadsheet(in("tree/sub/C.ods"), {{"C1", {{"c", "two\nlines"}}}});
        TestFiles::write(in("tree/notes.txt"), "not a spreadsheet");
    }
    void cleanupTestCase() { ShutdownTestOffice(); }
    void cleanup() {
        QCOMPARE(QDir(m_temp.filePath("tmp"))
                     .entryList({"orrindale-*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    void sheetModeToOds() {
        const Run r = run({"--sheet", "--output", out("sheet.ods"), in("A.ods"), in("tree"),
                           "--extension", "ods"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(QStringLiteral("[1/3] ") + in("A.ods")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("[3/3] ") + in("tree/sub/C.ods")));
        const auto sheets = ReadSpreadsheetFile(out("sheet.ods"));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets[0].rows, (CsvRows{{"name", "note"},
                                          {"Smith, John", "say \"hi\""},
                                          {"Łódź", "東京 €"},
                                          {"b", "00123"},
                                          {"c", "two\nlines"}}));
        QCOMPARE(sheets[0].numberCells, 0);
    }

    void workbookModeFromStandardInput() {
        const QByteArray list = (in("A.ods") + "\n" + in("tree/B.ods") + "\n").toUtf8();
        const Run r = run({"--workbook", "--output", out("book.ods"), "-"}, list);
        QCOMPARE(r.status, 0);
        const auto sheets = ReadSpreadsheetFile(out("book.ods"));
        QCOMPARE(SheetNames(sheets), (QStringList{"Bcsv", "Acsv"}));
        QCOMPARE(sheets[1].rows, (CsvRows{{"Łódź", "東京 €"}}));
        QCOMPARE(sheets[0].rows, (CsvRows{{"b", "00123"}}));
    }

    void sheetModeToCsvWithAFailedStep() {
        const Run r =
            run({"--sheet", "--output", out("joined.csv"), in("tree/B.ods"), in("missing.ods")});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("in Tolvane11/7/2013.Calc.SaveCalcToCSV at line 104"));
        QVERIFY(r.err.contains("outfile: "));
        QCOMPARE(TestFiles::read(out("joined.csv")), QByteArray("\"b\",\"00123\"\n"));
    }

    void existingOutputNeedsForce() {
        const QString target = out("keep.xlsx");
        TestFiles::write(target, "the user's own file");
        const Run refused = run({"--sheet", "--output", target, in("tree/B.ods")});
        QCOMPARE(refused.status, 2);
        QCOMPARE(TestFiles::read(target), QByteArray("the user's own file"));
        const Run forced = run({"--sheet", "--force", "--output", target, in("tree/B.ods")});
        QCOMPARE(forced.status, 0);
        QCOMPARE(ReadSpreadsheetFile(target).first().rows, (CsvRows{{"b", "00123"}}));
    }

    void badUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--sheet", "--frobnicate", "x.ods"};
        QTest::newRow("no path") << QStringList{"--sheet"};
        QTest::newRow("no mode") << QStringList{"x.ods"};
        QTest::newRow("both modes") << QStringList{"--sheet", "--workbook", "x.ods"};
        QTest::newRow("unknown format") << QStringList{"--sheet", "--output", "x.pdf", "x.ods"};
        QTest::newRow("csv holds one sheet")
            << QStringList{"--workbook", "--output", "x.csv", "x.ods"};
    }
    void badUsage() {
        QFETCH(QStringList, arguments);
        const Run r = run(arguments);
        QCOMPARE(r.status, 2);
        const QStringList lines = r.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("orrindale: "));
        QCOMPARE(lines[1], QStringLiteral("Try 'orrindale --help' for more information."));
    }

    void officeNotReachable() {
        const Run r = run({"--sheet", in("tree/B.ods")}, {}, "/nonexistent/soffice");
        QCOMPARE(r.status, 3);
        QVERIFY(r.err.contains("not installed"));
    }

    void helpAndVersion() {
        const Run help = run({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: orrindale --sheet"));
        const Run version = run({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QStringLiteral("orrindale " ORRINDALE_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
