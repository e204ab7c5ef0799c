// The sheets asked for of each file, joined by a real office into every kind of result,
// and the account of every sheet checked against the result's cells.
#include "common/CommonRoutines.h"
#include "support/JoinHere.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using Kind = InputSheets::Kind;
// The registration is repeated here so that InputSheets can serve as a data column in this test
// too.
Q_DECLARE_METATYPE(InputSheets)

namespace {
// A workbook's sheets as a flat ODS file writes them; `hidden` is not shown.
QByteArray FlatWorkbook(const QList<SheetData>& sheets, const QString& hidden) {
    // Sheet names and cell texts are pasted into the XML as given, each sheet becoming one table
    // element.
    QByteArray tables;
    for (const SheetData& sheet : sheets) {
        // The sheet named `hidden` gets the "hid" style, which the header below declares with
        // table:display false. Every other sheet gets "vis", which is shown.
        tables += "<table:table table:name=\"" + sheet.first.toUtf8() + "\" table:style-name=\"" +
                  (sheet.first == hidden ? "hid" : "vis") + "\">";
        for (const QStringList& row : sheet.second) {
            tables += "<table:table-row>";
            for (const QString& cell : row)
                tables += "<table:table-cell office:value-type=\"string\"><text:p>" +
                          cell.toUtf8() + "</text:p></table:table-cell>";
            tables += "</table:table-row>";
        }
        // A sheet without rows is still written with one row holding a single blank cell, rather
        // than as an empty table element.
        if (sheet.second.isEmpty())
            tables += "<table:table-row><table:table-cell/></table:table-row>";
        tables += "</table:table>";
    }
    // The document header declares the four namespaces used and the two table styles that the
    // tables refer to.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
           "<office:automatic-styles>"
           "<style:style style:name=\"hid\" style:family=\"table\">"
           "<style:table-properties table:display=\"false\"/></style:style>"
           "<style:style style:name=\"vis\" style:family=\"table\">"
           "<style:table-properties table:display=\"true\"/></style:style>"
           "</office:automatic-styles><office:body><office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document>";
}

// A month's workbook: January's rows, a hidden sheet, an empty one and March's.
QList<SheetData> Months(const QString& file) {
    // Cell values carry the file's prefix (for example "a-jan1" against "b-jan1"), so the result
    // shows which file each row came from. "Secret" is the sheet that makeWorkbook asks
    // FlatWorkbook to hide.
    return {{"Jan", {{"h", file + "-jan1"}, {"x", file + "-jan2"}}},
            {"Secret", {{"h", file + "-secret"}}},
            {"Empty", {}},
            {"Mar", {{"h", file + "-mar"}}}};
}
} // namespace

// initTestCase builds the inputs once and records their rows in m_inputs. Each test then runs a
// join through JoinHere and checks the sheet account against the cells actually written.
class TestSheetChoiceJoin : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    // The key is the bare file name, as FileNameOf returns it, which the tests use to look up a
    // fate's expected rows.
    QMap<QString, QList<SheetData>> m_inputs; // by file name: its sheets as written

    QString in(const QString& name) const { return m_temp.filePath("in/" + name); }

    void makeWorkbook(const QString& name, const QList<SheetData>& sheets) {
        // The flat ODS goes into its own "flat/" folder and is then converted into in/<name>, so
        // only the converted file sits among the inputs.
        const QString flat = m_temp.filePath("flat/" + FileNameOf(name) + ".fods");
        TestFiles::write(flat, FlatWorkbook(sheets, "Secret"));
        ConvertSpreadsheet(flat, in(name));
        m_inputs.insert(name, sheets);
    }

    // The result's sheets: the document's, or the file's as the office reads it.
    QList<SheetContents> resultOf(const JoinResult& result, const QString& file) {
        // An empty file name means the result is the office document held in the JoinResult; it is
        // read and then closed. A missing document gives an empty list, which the callers' isEmpty
        // checks then fail on.
        if (file.isEmpty()) {
            if (!result.document)
                return {};
            const QList<SheetContents> sheets = ReadDocument(*result.document);
            result.document->close();
            return sheets;
        }
        return ReadSpreadsheetFile(file);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        makeWorkbook("a.xlsx", Months("a"));
        makeWorkbook("b.ods", Months("b"));
        TestFiles::write(in("c.csv"), "h,c-1\n");
        // The CSV's one sheet is recorded as "c", the name expected for it in the "c.csv/c"
        // entries below.
        m_inputs.insert("c.csv", {{"c", {{"h", "c-1"}}}});
    }
    void cleanupTestCase() { ShutdownTestOffice(); }

    void everySheetAskedForIsJoinedAndAccounted_data() {
        // The mode is stored as an int and cast back to JoinMode in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<InputSheets>("asked");
        QTest::addColumn<QString>("kind");      // "": the office's document; "typed": keep types
        QTest::addColumn<QStringList>("taken"); // "file/sheet", in the order joined
        const int book = int(JoinMode::Workbook);
        const int one = int(JoinMode::OneSheet);
        // Mar is the last sheet of both workbooks, and a CSV's only sheet counts as its last.
        const QStringList lasts{"a.xlsx/Mar", "b.ods/Mar", "c.csv/c"};
        const QStringList every{"a.xlsx/Jan",  "a.xlsx/Secret", "a.xlsx/Empty",
                                "a.xlsx/Mar",  "b.ods/Jan",     "b.ods/Secret",
                                "b.ods/Empty", "b.ods/Mar",     "c.csv/c"};
        const QStringList named{"a.xlsx/Secret", "a.xlsx/Mar", "b.ods/Secret", "b.ods/Mar"};
        // The names are parsed from mixed case and padding, and match Secret and Mar only because
        // matching ignores both. The CSV has neither name.
        const InputSheets byName = *InputSheets::parse(" secret, MAR");
        // Workbook mode is tried as the office's document, as .ods, as .xlsx and with types kept.
        // One-sheet mode below uses .csv in place of .ods.
        for (const QString& kind : {QString(), QString("ods"), QString("xlsx"), QString("typed")}) {
            const QString k = kind.isEmpty() ? "document" : kind;
            QTest::newRow(qPrintable("workbook, default, " + k))
                << book << InputSheets{} << kind << lasts;
            QTest::newRow(qPrintable("workbook, every, " + k))
                << book << InputSheets{Kind::Every, {}} << kind << every;
            QTest::newRow(qPrintable("workbook, named, " + k)) << book << byName << kind << named;
        }
        for (const QString& kind : {QString(), QString("csv"), QString("xlsx"), QString("typed")}) {
            const QString k = kind.isEmpty() ? "document" : kind;
            QTest::newRow(qPrintable("one sheet, default, " + k))
                << one << InputSheets{} << kind << every;
            QTest::newRow(qPrintable("one sheet, first, " + k))
                << one << InputSheets{Kind::First, {}} << kind
                << QStringList{"a.xlsx/Jan", "b.ods/Jan", "c.csv/c"};
            QTest::newRow(qPrintable("one sheet, named, " + k)) << one << byName << kind << named;
        }
        QTest::newRow("one sheet, last, ods")
            << one << InputSheets{Kind::Last, {}} << "ods" << lasts;
    }
    void everySheetAskedForIsJoinedAndAccounted() {
        QFETCH(int, mode);
        QFETCH(InputSheets, asked);
        QFETCH(QString, kind);
        QFETCH(QStringList, taken);
        const bool workbook = JoinMode(mode) == JoinMode::Workbook;
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options.inputSheets = asked;
        driver.request.options.keepTypes = kind == "typed";
        // With accountEverySheet set, sheetFates lists every sheet of every file, including those
        // not taken, which the loop below relies on.
        driver.request.accountEverySheet = true;
        // Only the file kinds get a result path. The document and "typed" cases read the result
        // from result.document.
        const QString file =
            kind.isEmpty() || kind == "typed" ? QString() : m_temp.filePath("result." + kind);
        if (!file.isEmpty())
            driver.writeInto(file);
        const JoinResult result =
            driver.run({in("a.xlsx"), in("b.ods"), in("c.csv")}, JoinMode(mode));
        const QList<SheetContents> sheets = resultOf(result, file);
        QVERIFY(!sheets.isEmpty());

        QStringList joined;
        QStringList resultSheets;
        for (const SheetFate& fate : result.sheetFates) {
            const QString path = FileNameOf(fate.path);
            const QString name = path + "/" + fate.sheet;
            const bool isTaken = taken.contains(name);
            if (!isTaken) {
                // A file of which nothing was taken is not joined, each of its sheets says.
                const bool fileTaken = std::any_of(taken.cbegin(), taken.cend(), [&](auto& t) {
                    return t.startsWith(path + "/");
                });
                QCOMPARE(fate.fate,
                         fileTaken ? SheetFate::Fate::NotAskedFor : SheetFate::Fate::NotJoined);
                QVERIFY2(!fate.reason.isEmpty(), qPrintable(name));
                continue;
            }
            const QList<SheetData> input = m_inputs.value(path);
            const auto sheet = std::find_if(input.cbegin(), input.cend(), [&](const SheetData& s) {
                return s.first == fate.sheet;
            });
            QVERIFY(sheet != input.cend());
            const CsvRows rows = sheet->second;
            // In one-sheet mode an empty sheet is NotJoined with reason "empty". In workbook mode
            // it is still joined, with 0 rows and first row 0.
            if (rows.isEmpty() && !workbook) {
                // An empty sheet gives one sheet's rows nothing.
                QCOMPARE(fate.fate, SheetFate::Fate::NotJoined);
                QCOMPARE(fate.reason, "empty");
                continue;
            }
            QCOMPARE(fate.fate, SheetFate::Fate::Joined);
            joined.append(name);
            QCOMPARE(fate.rows, rows.size());
            if (rows.isEmpty())
                QCOMPARE(fate.firstRow, 0);
            // Where the account says the rows went, the result holds them.
            const QString in = workbook ? fate.resultSheet : sheets.first().name;
            resultSheets.append(fate.resultSheet);
            const auto target = std::find_if(sheets.cbegin(), sheets.cend(),
                                             [&](const SheetContents& s) { return s.name == in; });
            QVERIFY2(target != sheets.cend(), qPrintable(in));
            // firstRow is 1-based, so input row r is found at index firstRow − 1 + r. For example,
            // firstRow 3 puts row 0 at index 2.
            for (qint64 row = 0; row < rows.size(); ++row)
                QCOMPARE(target->rows.value(fate.firstRow - 1 + row), rows[row]);
        }
        QStringList expected = taken;
        // Empty sheets are left out of the expected list in one-sheet mode, since they are never
        // joined there.
        if (!workbook)
            expected.removeIf([](const QString& name) { return name.endsWith("/Empty"); });
        QCOMPARE(joined, expected);
        if (workbook) {
            // A sheet for each sheet joined, in order, and no other.
            QCOMPARE(SheetNames(sheets), resultSheets);
        }
        // A CSV file asked for by a name it does not have is not joined, and says why.
        if (asked.kind == Kind::Named) {
            QCOMPARE(result.notJoined.size(), 1);
            QCOMPARE(result.notJoined.first().reason,
                     "no sheet named secret or MAR (its sheets: c)");
        }
        // The sheets left out are named per file, once.
        for (const SheetsLeftOut& leftOut : result.sheetsLeftOut)
            for (const QString& name : leftOut.names)
                QVERIFY(!taken.contains(FileNameOf(leftOut.path) + "/" + name));
    }

    void workbookUnderATextNameOpensAsAWorkbook_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("renamed");
        QTest::newRow(".xlsx as .csv") << "a.xlsx"
                                       << "xlsx-renamed.csv";
        QTest::newRow(".ods as .txt") << "b.ods"
                                      << "ods-renamed.txt";
        QTest::newRow(".xls as .csv") << "a.xls"
                                      << "xls-renamed.csv";
    }
    // The renamed copy keeps a text extension, and asking for "Mar" only works if the join opens
    // the file as a workbook.
    void workbookUnderATextNameOpensAsAWorkbook() {
        // The office would go by the name: an .xls read as text, a package refused.
        QFETCH(QString, from);
        QFETCH(QString, renamed);
        // The .xls input is converted from a.xlsx the first time it is needed and reused
        // afterwards.
        if (from == "a.xls" && !QFileInfo::exists(in(from)))
            ConvertSpreadsheet(in("a.xlsx"), in(from));
        // QFile::copy does not overwrite, so any copy left by an earlier row is removed first.
        QFile::remove(in(renamed));
        QVERIFY(QFile::copy(in(from), in(renamed)));
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options.inputSheets = InputSheets{Kind::Named, {"Mar"}};
        const JoinResult result = driver.run({in(renamed)}, JoinMode::OneSheet);
        QCOMPARE(prompts.reports, QStringList());
        const QList<SheetContents> sheets = resultOf(result, QString());
        QVERIFY(!sheets.isEmpty());
        // The first letter of the source name is the prefix written into its cells, so "b.ods"
        // gives "b" and the expected cell "b-mar".
        const QString file = from.left(1);
        QCOMPARE(sheets.first().rows, (CsvRows{{"h", file + "-mar"}}));
    }

    void workbookNamesStayUniqueWhenCut() {
        // Every sheet of a file with a long name, for a format of 31-character names: cut
        // names that collide are made unique, told, and the account names them as made.
        const QString name = "Quarterly figures of the northern region.ods";
        // Once the long file name is cut to fit 31 characters, "January" and "January2" can end up
        // with the same name.
        makeWorkbook(name, {{"January", {{"1"}}}, {"January2", {{"2"}}}, {"Secret", {{"3"}}}});
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options.inputSheets = InputSheets{Kind::Every, {}};
        driver.request.options.sheetNameLimit = 31;
        driver.request.accountEverySheet = true;
        const QString file = m_temp.filePath("long.xlsx");
        driver.writeInto(file);
        const JoinResult result = driver.run({in(name)}, JoinMode::Workbook);
        const QStringList names = SheetNames(ReadSpreadsheetFile(file));
        QCOMPARE(names.size(), 3);
        // Putting the names into a set checks that all three are distinct.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 3);
        for (const QString& sheet : names)
            QVERIFY(sheet.size() <= 31);
        QCOMPARE(result.shortenedSheets.size(), 3);
        QStringList accounted;
        for (const SheetFate& fate : result.sheetFates)
            accounted.append(fate.resultSheet);
        // The account must name the sheets exactly as they were made, and in the result's order.
        QCOMPARE(accounted, names);
    }
};

QTEST_GUILESS_MAIN(TestSheetChoiceJoin)
#include "tst_sheetchoicejoin.moc"
