// The sheet export against a real headless LibreOffice.
#include "reading/CsvReader.h"
#include "reading/IntermediateFiles.h"
#include "reading/SheetExport.h"
#include "reading/TypedRead.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// Each test writes an input, exports it through SaveCalcToCSV in the shared real office, and
// checks the text it gives, the reports it made, and that the input was left as it was.
class TestSheetExport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp; // stands in for the system temporary folder
    // Where tests write their inputs; created in initTestCase.
    QString m_inputs;
    // Handed to IntermediateFiles as the folder for the export's own files.
    QString m_exports;

    // The texts of the sheets that are not empty, one after the other.
    QString exportText(const QString& path, ScriptedPrompts& prompts, const QString& before = {}) {
        // Starts from `before`, so a test can see whether a failed export adds anything to text
        // already gathered.
        QString text = before;
        for (const SheetText& sheet :
             SaveCalcToCSV(TestOffice(), prompts, IntermediateFiles(m_exports), path, {}).sheets)
            text += sheet.input ? CsvText(TextInputRows(*sheet.input).readAll()) : sheet.text;
        return text;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        // Temporary files of the office go under m_temp.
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
        // "kept|" survives at the front: the export appends each sheet after what is already
        // there. The empty middle sheet adds nothing, and each cell comes back quoted with \n
        // after each row.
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
        // The file name holds a space, '#', '%' and non-ASCII letters, all of which a file URL has
        // to escape.
        const QString path = m_inputs + QStringLiteral("/a #1 50% Łódź.ods");
        // Commas, doubled quotes, a line break inside a cell, leading zeros and non-ASCII text
        // must all come back exactly.
        const CsvRows rows{{"Smith, John", "say \"hi\"", "two\nlines"},
                           {QString(QChar(0x00B8)) + "x", "00123", "東京 €"}};
        MakeSpreadsheet(path, {{QStringLiteral("Data"), rows}});
        ScriptedPrompts prompts;
        const QString text = exportText(path, prompts);
        QCOMPARE(prompts.reports, QStringList());
        // SplitRowsAndCells yields one empty row after the final line end, hence the appended
        // empty row.
        QCOMPARE(SplitRowsAndCells(text), CsvRows(rows) << QStringList());
    }

    void userFilesBesideTheInputAreUntouched() {
        const QString folder = m_inputs + QStringLiteral("/own");
        const QString path = folder + QStringLiteral("/report.ods");
        MakeSpreadsheet(path, {{QStringLiteral("S"), {{"v"}}}});
        // A user file with the same base name as the input and the extension the export writes: it
        // must survive byte for byte.
        TestFiles::write(folder + QStringLiteral("/report.csv"), "user's own, do not touch\r\n");
        const auto before = TestFiles::snapshot(folder);
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QStringLiteral("\"v\"\n"));
        // The folder's snapshot after the export matches the one taken before, so nothing beside
        // the input was added, changed or removed.
        QCOMPARE(TestFiles::snapshot(folder), before);
    }

    void failuresAreReportedWithTheirLines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // no file at all when null
        QTest::addColumn<QString>("said");       // how the first report begins, after the path
        QTest::addColumn<QList<int>>("lines");
        // A file that cannot be opened is reported once: the steps that need the
        // document are skipped.
        const QList<int> load{104};
        // A null QByteArray means no file is written at all, unlike the empty but non-null
        // QByteArray("") of the next row, which writes an empty file.
        QTest::newRow("missing") << QStringLiteral("missing.ods") << QByteArray()
                                 << " cannot be read: No such file or directory.\r\n"
                                 << load;
        QTest::newRow("empty") << QStringLiteral("empty.ods") << QByteArray("")
                               << " is empty: it holds no spreadsheet.\r\n"
                               << load;
        QTest::newRow("not a spreadsheet")
            << QStringLiteral("picture.png") << QByteArray("\x89PNG\r\n\x1a\n not really", 20)
            << " is not a spreadsheet that the office can open.\r\n"
            << load;
    }
    void failuresAreReportedWithTheirLines() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        QFETCH(QList<int>, lines);
        const QString path = m_inputs + QLatin1Char('/') + name;
        if (!content.isNull())
            TestFiles::write(path, content);
        ScriptedPrompts prompts;
        // Only "before" comes back: a file that fails to load adds no text.
        QCOMPARE(exportText(path, prompts, QStringLiteral("before")), QStringLiteral("before"));
        QCOMPARE(prompts.reportLines(), lines);
        // Every report must name SaveCalcToCSV with its line, and none may contain the word
        // outfile.
        for (const QString& report : prompts.reports) {
            QVERIFY(
                report.contains(QStringLiteral("in Tolvane11/7/2013.Calc.SaveCalcToCSV at line")));
            QVERIFY(!report.contains(QStringLiteral("outfile")));
        }
        // The first report opens with the full path followed by the row's wording.
        QVERIFY2(prompts.reports.first().startsWith(path + said),
                 qPrintable(prompts.reports.first()));
    }

    void nameWithoutExtensionIsReportedAndExported() {
        // Made as book.ods and renamed, so the content is a valid spreadsheet with no extension at
        // all.
        const QString path = m_inputs + QStringLiteral("/book");
        MakeSpreadsheet(m_inputs + QStringLiteral("/book.ods"), {{QStringLiteral("S"), {{"q"}}}});
        QFile::rename(m_inputs + QStringLiteral("/book.ods"), path);
        const QByteArray original = TestFiles::read(path);
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QStringLiteral("\"q\"\n"));
        // One report, whose text begins with the message checked next, and still the sheet is
        // exported and the file's bytes stay as they were.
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
        // "v, w" holds the separator, so it must come back quoted as one cell in every format, and
        // the input's bytes must stay unchanged.
        MakeSpreadsheet(path, {{QStringLiteral("S"), {{"k", "v, w"}}}});
        const QByteArray original = TestFiles::read(path);
        ScriptedPrompts prompts;
        QCOMPARE(exportText(path, prompts), QStringLiteral("\"k\",\"v, w\"\n"));
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(TestFiles::read(path), original);
    }

    void textInputsArriveInTheirEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The same text in five encodings. The Windows-1252 row writes the same characters as
        // single bytes.
        const QString text = QString::fromUtf8("café,€ “q” –\n");
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9,\x80 \x93q\x94 \x96\n");
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with a byte order mark") << "\xef\xbb\xbf" + text.toUtf8();
        QTest::newRow("UTF-16 LE with a byte order mark") << QByteArray(le.encode(text));
        QTest::newRow("UTF-16 BE with a byte order mark") << QByteArray(be.encode(text));
    }
    void textInputsArriveInTheirEncoding() {
        QFETCH(QByteArray, bytes);
        const QString path = m_inputs + QStringLiteral("/encoded.csv");
        TestFiles::write(path, bytes);
        ScriptedPrompts prompts;
        // Read as written, without the office.
        QCOMPARE(SplitRowsAndCells(exportText(path, prompts)),
                 (CsvRows{{QString::fromUtf8("café"), QString::fromUtf8("€ “q” –")}, {}}));
        // Through ReadCalcCells with the office, the same bytes must give the same two cells, with
        // no trailing empty row.
        const TypedReadOutcome typed =
            ReadCalcCells(TestOffice(), prompts, path, InputSheets{}, false);
        QCOMPARE(typed.sheets.value(0).cells.rows,
                 (QList<QVariantList>{{QString::fromUtf8("café"), QString::fromUtf8("€ “q” –")}}));
        QCOMPARE(prompts.reports, QStringList());
    }

    void encodingChangesNothingButTheText() {
        // Values the import reads as numbers, dates or texts depending on its options:
        // read by default (plain ASCII) and told the encoding (with a byte order mark),
        // every cell has the same value and format.
        const QByteArray values =
            "00117,1.5,\"1,5\",2024-02-29,12/31/2024,10%,$5,1e5,TRUE,\"  spaced \",=1+1,1/2\n"
            "29.02.2024,2024-02-29 10:00,1 234,(5),5-,1.5e-3,0x1F,Feb "
            "29,'quoted,+3,.5,\"12,345.6\"\n"
            "\n\"multi\nline\",,x\r\nlast,1\n";
        const QString plain = m_inputs + QStringLiteral("/plain.csv");
        const QString marked = m_inputs + QStringLiteral("/marked.csv");
        TestFiles::write(plain, values);
        // The only difference between the two files is the leading UTF-8 byte order mark.
        TestFiles::write(marked, "\xef\xbb\xbf" + values);
        ScriptedPrompts prompts;
        const TypedReadOutcome a =
            ReadCalcCells(TestOffice(), prompts, plain, InputSheets{}, false);
        const TypedReadOutcome b =
            ReadCalcCells(TestOffice(), prompts, marked, InputSheets{}, false);
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(a.sheets.size(), 1);
        QCOMPARE(b.sheets.size(), 1);
        // Cell values must match one for one, whatever each became: number, date or text.
        QCOMPARE(b.sheets[0].cells.rows, a.sheets[0].cells.rows);
        QStringList formatsA, formatsB;
        for (const auto& f : a.sheets[0].cells.formats)
            formatsA << QStringLiteral("%1,%2 %3").arg(f.firstRow).arg(f.firstColumn).arg(f.code);
        for (const auto& f : b.sheets[0].cells.formats)
            formatsB << QStringLiteral("%1,%2 %3").arg(f.firstRow).arg(f.firstColumn).arg(f.code);
        QCOMPARE(formatsB, formatsA);
        // Some cells must carry a format; two empty lists would prove nothing.
        QVERIFY(!formatsA.isEmpty()); // the dates are dates
        // The plain CSV export of the two files must also match.
        QCOMPARE(exportText(marked, prompts), exportText(plain, prompts));
    }

    void damagedPackageIsReportedOnce() {
        // One sheet's member of an .xlsx spoilt: the office reads the rest without a word.
        const QString path = m_inputs + QStringLiteral("/damaged.xlsx");
        CsvRows rows;
        // Sheet "Two" gets 400 rows, and it is the sheet whose package member is spoilt below.
        for (int i = 0; i < 400; ++i)
            rows.append({QStringLiteral("row %1 with some words").arg(i)});
        MakeSpreadsheet(path, {{"One", {{"first"}}}, {"Two", rows}, {"Three", {{"third"}}}});
        TestFiles::damageZipMember(path, "xl/worksheets/sheet2.xml");
        ScriptedPrompts prompts;
        const QString text = exportText(path, prompts);
        // Exactly one report for the damage, not one per lost row or sheet.
        QCOMPARE(prompts.reportLines(), QList<int>{105});
        QVERIFY2(prompts.reports[0].startsWith(path + " is damaged; the office recovered what it "
                                                      "could.\r\n"),
                 qPrintable(prompts.reports[0]));
        // The sheets on either side of the damaged one come through whole.
        QVERIFY(text.startsWith("\"first\"\n"));
        QVERIFY(text.endsWith("\"third\"\n"));
    }

    void cleanupTestCase() { ShutdownTestOffice(); }
};

QTEST_GUILESS_MAIN(TestSheetExport)
#include "tst_sheetexport.moc"
