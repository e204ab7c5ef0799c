// The sheet export against a real headless LibreOffice.
#include "join/CsvReader.h"
#include "join/IntermediateFiles.h"
#include "join/SheetExport.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// Each test builds an input with MakeSpreadsheet, runs SaveCalcToCSV through exportText, and
// checks the text it returns and the reports ScriptedPrompts collects.
class TestSheetExport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp; // stands in for the system temporary folder
    QString m_inputs;
    QString m_exports;

    // `before` is placed ahead of the export's text, so a test can show that a failed export adds
    // nothing to it.
    QString exportText(const QString& path, ScriptedPrompts& prompts, const QString& before = {}) {
        return before +
               SaveCalcToCSV(TestOffice(), prompts, IntermediateFiles(m_exports), path).text();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        // TMPDIR points at the test's own folder, so any temporary files made during the export
        // stay inside it.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_inputs = m_temp.filePath(QStringLiteral("inputs"));
        m_exports = m_temp.filePath(QStringLiteral("exports"));
        QDir().mkpath(m_inputs);
        QDir().mkpath(m_exports);
    }

    void threeSheetsMiddleEmpty() {
        const QString path = m_inputs + QStringLiteral("/three.ods");
        MakeSpreadsheet(path, {{QStringLiteral("First"), {{"a", "b"}, {"1", "2"}}},
                               {QStringLiteral("Empty"), {}},
                               {QStringLiteral("Third"), {{"x"}, {"y"}}}});
        ScriptedPrompts prompts;
        // The sheets' rows are concatenated with every cell quoted, and the empty middle sheet
        // contributes no line.
        QCOMPARE(exportText(path, prompts, QStringLiteral("kept|")),
                 QStringLiteral("kept|\"a\",\"b\"\n\"1\",\"2\"\n\"x\"\n\"y\"\n"));
        QCOMPARE(prompts.reports, QStringList());
    }

    void oneEmptySheetAddsNothing() {
        const QString path = m_inputs + QStringLiteral("/empty.ods");
        MakeSpreadsheet(path, {{QStringLiteral("Only"), {}}});
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QString());
        QCOMPARE(prompts.reports, QStringList());
    }

    void awkwardValuesComeBackUnchanged() {
        // The path holds "#", "%" and non-ASCII letters, and the cells hold a comma, quotes, a
        // line break, leading zeros and non-ASCII text.
        const QString path = m_inputs + QStringLiteral("/a #1 50% Łódź.ods");
        const CsvRows rows{{"Smith, John", "say \"hi\"", "two\nlines"},
                           {QString(QChar(0x00B8)) + "x", "00123", "東京 €"}};
        MakeSpreadsheet(path, {{QStringLiteral("Data"), rows}});
        ScriptedPrompts prompts;
        const QString text = exportText(path, prompts);
        QCOMPARE(prompts.reports, QStringList());
        // The text ends with a newline, so splitting it yields one extra empty row after the rows
        // written.
        QCOMPARE(SplitRowsAndCells(MarkSeparators(text)), CsvRows(rows) << QStringList());
    }

    void userFilesBesideTheInputAreUntouched() {
        const QString folder = m_inputs + QStringLiteral("/own");
        const QString path = folder + QStringLiteral("/report.ods");
        MakeSpreadsheet(path, {{QStringLiteral("S"), {{"v"}}}});
        TestFiles::write(folder + QStringLiteral("/report.csv"), "user's own, do not touch\r\n");
        // A snapshot of the folder before and after shows that the user's report.csv beside the
        // input is left as it was.
        const auto before = TestFiles::snapshot(folder);
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QStringLiteral("\"v\"\n"));
        QCOMPARE(TestFiles::snapshot(folder), before);
    }

    void failuresAreReportedWithTheirLines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<int>>("lines");
        // A missing file fails to load; every step that needs the document follows.
        QTest::newRow("missing") << QStringLiteral("missing.ods") << QByteArray()
                                 << QList<int>{104, 108, 110, 112, 114, 140};
        QTest::newRow("not a spreadsheet")
            << QStringLiteral("picture.png") << QByteArray("\x89PNG\r\n\x1a\n not really", 20)
            << QList<int>{104, 108, 110, 112, 114, 140};
    }
    void failuresAreReportedWithTheirLines() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, lines);
        const QString path = m_inputs + QLatin1Char('/') + name;
        if (!content.isEmpty())
            TestFiles::write(path, content);
        ScriptedPrompts prompts;
        // The text comes back as just "before", so a failed export adds nothing.
        QCOMPARE(exportText(path, prompts, QStringLiteral("before")), QStringLiteral("before"));
        QCOMPARE(prompts.reportLines(), lines);
        for (const QString& report : prompts.reports) {
            QVERIFY(
                report.contains(QStringLiteral("in Tolvane11/7/2013.Calc.SaveCalcToCSV at line")));
            QVERIFY(report.endsWith(QStringLiteral("\r\noutfile: ")));
        }
        // The first report names the file without its extension; for example, "missing.ods" gives
        // "missing".
        QVERIFY2(prompts.reports.first().contains(name.section('.', 0, 0)),
                 qPrintable(prompts.reports.first()));
    }

    void nameWithoutExtensionIsReportedAndExported() {
        const QString path = m_inputs + QStringLiteral("/book");
        // The spreadsheet is made as book.ods and then renamed, so the input has no extension at
        // all.
        MakeSpreadsheet(m_inputs + QStringLiteral("/book.ods"), {{QStringLiteral("S"), {{"q"}}}});
        QFile::rename(m_inputs + QStringLiteral("/book.ods"), path);
        const QByteArray original = TestFiles::read(path);
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QStringLiteral("\"q\"\n"));
        // One report is expected, yet the export still gives the sheet's text and leaves the
        // file's bytes unchanged.
        QCOMPARE(prompts.reportLines(), QList<int>{128});
        QVERIFY(prompts.reports.first().startsWith(
            QStringLiteral("Invalid procedure call or argument\r\n")));
        QCOMPARE(TestFiles::read(path), original);
    }

    void otherFormatsExportToo_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << QStringLiteral("book.xlsx");
        QTest::newRow("xls") << QStringLiteral("book.xls");
        QTest::newRow("csv") << QStringLiteral("book.csv");
    }
    void otherFormatsExportToo() {
        QFETCH(QString, name);
        const QString path = m_inputs + QStringLiteral("/formats/") + name;
        QDir().mkpath(m_inputs + QStringLiteral("/formats"));
        // The cell "v, w" holds a comma, so the export's quoting is checked in each format, and
        // the input's bytes must stay unchanged.
        MakeSpreadsheet(path, {{QStringLiteral("S"), {{"k", "v, w"}}}});
        const QByteArray original = TestFiles::read(path);
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QStringLiteral("\"k\",\"v, w\"\n"));
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(TestFiles::read(path), original);
    }

    // The shared office started by TestOffice() is shut down once, after all tests.
    void cleanupTestCase() { ShutdownTestOffice(); }
};

QTEST_GUILESS_MAIN(TestSheetExport)
#include "tst_sheetexport.moc"
