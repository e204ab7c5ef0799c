// The sheets a join takes of each file, how it says which it left out, and the report
// of what became of every sheet.
#include "join/JoinAccount.h"
#include "join/SheetReport.h"
#include "reading/InputSheets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Kind = InputSheets::Kind;
// Registering InputSheets as a metatype is what lets QTest use it as a data column and QFETCH read
// it back.
Q_DECLARE_METATYPE(InputSheets)

class TestSheetChoice : public QObject {
    Q_OBJECT

private slots:
    // For each row, the table gives the text typed, whether parse accepts it, and the value it
    // should produce. For rejected rows the value is a default InputSheets that parse() never
    // compares.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<InputSheets>("parsed");
        QTest::newRow("last") << "last" << true << InputSheets{Kind::Last, {}};
        // Keywords are trimmed and matched regardless of letter case, so " EVERY " gives
        // Kind::Every and "First" gives Kind::First.
        QTest::newRow("keywords, any case and spacing")
            << " EVERY " << true << InputSheets{Kind::Every, {}};
        QTest::newRow("first") << "First" << true << InputSheets{Kind::First, {}};
        QTest::newRow("one name") << "Data" << true << InputSheets{Kind::Named, {"Data"}};
        QTest::newRow("names, spaces around them aside")
            << " Data , Q1 2024 " << true << InputSheets{Kind::Named, {"Data", "Q1 2024"}};
        // Once a comma makes the text a list, every item is taken as a sheet name, even one that
        // spells a keyword.
        QTest::newRow("a keyword inside a list is a name")
            << "last,Data" << true << InputSheets{Kind::Named, {"last", "Data"}};
        // Empty or blank text is rejected rather than read as the default choice.
        QTest::newRow("nothing") << "" << false << InputSheets{};
        QTest::newRow("blanks only") << "  " << false << InputSheets{};
        // An empty item, whether between two commas or after a trailing one, rejects the whole
        // text instead of being dropped.
        QTest::newRow("a name left out") << "Data,,Notes" << false << InputSheets{};
        QTest::newRow("a trailing comma") << "Data," << false << InputSheets{};
        // Names as CSV writes them: a comma or a quote of a name stands in its quotes.
        QTest::newRow("a name holding a comma")
            << "\"Data, 2024\"" << true << InputSheets{Kind::Named, {"Data, 2024"}};
        QTest::newRow("quoted and plain names")
            << " \"Data, 2024\" , Notes" << true
            << InputSheets{Kind::Named, {"Data, 2024", "Notes"}};
        // Inside quotes, a doubled quote stands for one, so the text "say ""hi""" (with its outer
        // quotes) yields the name say "hi".
        QTest::newRow("a quote doubled inside quotes")
            << "\"say \"\"hi\"\"\"" << true << InputSheets{Kind::Named, {"say \"hi\""}};
        // A quote that does not open the name is an ordinary character and is kept as written.
        QTest::newRow("a quote inside a plain name")
            << "5\" screen" << true << InputSheets{Kind::Named, {"5\" screen"}};
        QTest::newRow("a keyword in quotes is a name")
            << "\"Last\"" << true << InputSheets{Kind::Named, {"Last"}};
        // Spaces inside quotes belong to the name, unlike the spaces around a plain name, which
        // are trimmed.
        QTest::newRow("spaces inside the quotes are the name's")
            << "\" Data \"" << true << InputSheets{Kind::Named, {" Data "}};
        // A quote that is never closed rejects the text, and so do empty quotes, just as an empty
        // item does.
        QTest::newRow("a quote never closed") << "\"Data, 2024" << false << InputSheets{};
        QTest::newRow("empty quotes") << "\"\",Notes" << false << InputSheets{};
    }
    // The early return keeps rejected rows from dereferencing an empty optional. The round trip
    // below only holds if toText quotes any name holding a comma or quote, so that {"Data, 2024"}
    // comes back as one name.
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(InputSheets, parsed);
        const std::optional<InputSheets> got = InputSheets::parse(text);
        QCOMPARE(got.has_value(), valid);
        if (!valid)
            return;
        QVERIFY(*got == parsed);
        // Stored in the settings as text, it reads back the same.
        QVERIFY(*InputSheets::parse(got->toText()) == parsed);
    }

    // Each row gives the choice asked for, whether the file is a workbook, its sheet names in file
    // order, and the zero-based places of the sheets expected.
    void chosen_data() {
        QTest::addColumn<InputSheets>("asked");
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QList<int>>("places");
        // The padded " Mar " checks that matching ignores the spaces around a sheet's name as well
        // as those around the name asked for.
        const QStringList months{"Jan", "Feb", " Mar "};
        // A default InputSheets depends on the file. For a workbook it means the last sheet, which
        // is place 2 of three. For any other file it means every sheet.
        QTest::newRow("a workbook's default: the last")
            << InputSheets{} << true << months << QList<int>{2};
        QTest::newRow("one sheet's default: every")
            << InputSheets{} << false << months << QList<int>{0, 1, 2};
        QTest::newRow("first") << InputSheets{Kind::First, {}} << true << months << QList<int>{0};
        QTest::newRow("last of one")
            << InputSheets{Kind::Last, {}} << false << QStringList{"Only"} << QList<int>{0};
        // A file with no sheets yields an empty list, even for First.
        QTest::newRow("no sheets")
            << InputSheets{Kind::First, {}} << true << QStringList{} << QList<int>{};
        // The names are asked in the order mar, JAN, but the result {0, 2} follows the file's
        // order, not the order asked.
        QTest::newRow("named: letter case and spaces aside, in the file's order")
            << InputSheets{Kind::Named, {"mar", "JAN"}} << true << months << QList<int>{0, 2};
        QTest::newRow("named: none there")
            << InputSheets{Kind::Named, {"Data"}} << false << months << QList<int>{};
        // "Ja" does not match "Jan", because names must match whole.
        QTest::newRow("named: a name is whole, not a prefix")
            << InputSheets{Kind::Named, {"Ja"}} << false << months << QList<int>{};
    }
    // resolved(workbook) first turns a default choice into a concrete kind, and chosen() then maps
    // the sheet names to their places.
    void chosen() {
        QFETCH(InputSheets, asked);
        QFETCH(bool, workbook);
        QFETCH(QStringList, sheets);
        QFETCH(QList<int>, places);
        QCOMPARE(asked.resolved(workbook).chosen(sheets), places);
    }

    // manyPerFile() is true only for a choice that can take more than one sheet of a file: Every,
    // or Named with at least two names. A single name gives false.
    void manyPerFile_data() {
        QTest::addColumn<InputSheets>("asked");
        QTest::addColumn<bool>("many");
        QTest::newRow("last") << InputSheets{Kind::Last, {}} << false;
        QTest::newRow("first") << InputSheets{Kind::First, {}} << false;
        QTest::newRow("every") << InputSheets{Kind::Every, {}} << true;
        QTest::newRow("one name") << InputSheets{Kind::Named, {"Data"}} << false;
        QTest::newRow("two names") << InputSheets{Kind::Named, {"Data", "Notes"}} << true;
    }
    void manyPerFile() {
        QFETCH(InputSheets, asked);
        QFETCH(bool, many);
        QCOMPARE(asked.manyPerFile(), many);
    }

    // Each expected line starts with the file's base name, the count and the names of the sheets
    // left out. Only the reason differs, depending on the kind asked and on whether a last sheet
    // came from the workbook default.
    void leftOutLines_data() {
        QTest::addColumn<InputSheets>("asked");
        QTest::addColumn<bool>("workbookDefault");
        QTest::addColumn<QString>("line");
        const QString start = "a.xlsx: 2 other sheets not joined (Jan, Feb): ";
        QTest::newRow("the workbook's default")
            << InputSheets{Kind::Last, {}} << true
            << start + "a workbook join takes each file's last sheet";
        QTest::newRow("last, asked for") << InputSheets{Kind::Last, {}} << false
                                         << start + "only each file's last sheet was asked for";
        QTest::newRow("first") << InputSheets{Kind::First, {}} << false
                               << start + "only each file's first sheet was asked for";
        // Several names are joined with ", ", so a name holding a comma is quoted to keep it
        // reading as a single name.
        QTest::newRow("names") << InputSheets{Kind::Named, {"Mar", "Apr"}} << false
                               << start + "only sheets named Mar, Apr were asked for";
        QTest::newRow("a name holding a comma")
            << InputSheets{Kind::Named, {"Mar, 2024"}} << false
            << start + "only sheets named \"Mar, 2024\" were asked for";
    }
    void leftOutLines() {
        QFETCH(InputSheets, asked);
        QFETCH(bool, workbookDefault);
        QFETCH(QString, line);
        // The path is "/in/a.xlsx", yet the expected line shows only "a.xlsx".
        const SheetsLeftOut file{
            "/in/a.xlsx", {"Jan", "Feb"}, asked.leftOutReason(workbookDefault)};
        // With a limit of 10, one file yields exactly one line.
        QCOMPARE(SheetsLeftOutLines({file}, 10), QStringList{line});
        // Three files with a limit of 2 give two lines, followed by a last line counting the rest:
        // 3 − 2 = "… and 1 more".
        QCOMPARE(SheetsLeftOutLines({file, file, file}, 2).last(), "… and 1 more");
    }

    // missingReason joins the names asked with " or " and the file's own sheets with ", ", quoting
    // any name that holds a comma in either list.
    void missingReasonNamesTheFilesSheets() {
        const InputSheets asked{Kind::Named, {"Data"}};
        QCOMPARE(asked.missingReason({"Summary", "Notes"}),
                 "no sheet named Data (its sheets: Summary, Notes)");
        QCOMPARE((InputSheets{Kind::Named, {"A", "B"}}.missingReason({"C"})),
                 "no sheet named A or B (its sheets: C)");
        // A name holding a comma is quoted, so that no list reads as more sheets.
        QCOMPARE((InputSheets{Kind::Named, {"Data, 2024"}}.missingReason(
                     {"Summary", "Data, 2023", "Notes"})),
                 "no sheet named \"Data, 2024\" (its sheets: Summary, \"Data, 2023\", Notes)");
    }

    // SheetFate fields run path, sheet, fate, rows, result sheet, first row, last row, reason.
    // Fields holding a comma or quote are quoted, with inner quotes doubled. A sheet starting with
    // "=" is quoted, but a path that merely contains "=" is not. result_rows gives "2-41" for rows
    // 2 to 41, a single "1" when first and last are equal, and nothing when the first row is 0.
    // Lines end in CRLF.
    void reportCsvQuotesWhatASpreadsheetWouldMisread() {
        SheetFate joined{"/in/a, b.xlsx", "Jan \"1\"", SheetFate::Fate::Joined, 40, "", 2, 41, ""};
        SheetFate formula{"/in/=cmd.csv", "=cmd", SheetFate::Fate::NotJoined, 0, "", 0, 0, "empty"};
        SheetFate one{"/in/c.ods", "S", SheetFate::Fate::Joined, 1, "ccsv", 1, 1, ""};
        SheetFate left{"/in/c.ods", "T", SheetFate::Fate::NotAskedFor,        0, "",
                       0,           0,   "only sheets named S were asked for"};
        QCOMPARE(QString::fromUtf8(SheetReportCsv({joined, formula, one, left})),
                 "file,sheet,status,rows,result_sheet,result_rows,reason\r\n"
                 "\"/in/a, b.xlsx\",\"Jan \"\"1\"\"\",joined,40,,2-41,\r\n"
                 "/in/=cmd.csv,\"=cmd\",not joined,0,,,empty\r\n"
                 "/in/c.ods,S,joined,1,ccsv,1,\r\n"
                 "/in/c.ods,T,not asked for,0,,,only sheets named S were asked for\r\n");
    }

    // The report format follows the output name, and ".JSON" in capitals still gives JSON. The
    // object holds the run's ending under "result" and one entry per fate under "sheets".
    void reportJsonHoldsEverySheetAndTheEnding() {
        const QList<SheetFate> fates{
            {"/in/a.xlsx", "Jan", SheetFate::Fate::Joined, 3, "a Jancsv", 1, 3, ""},
            {"/in/gone.ods", "", SheetFate::Fate::NotJoined, 0, "", 0, 0,
             "No such file or directory"}};
        const QJsonObject report =
            QJsonDocument::fromJson(SheetReportFor("/out/r.JSON", fates, "stopped")).object();
        QCOMPARE(report.value("result").toString(), "stopped");
        const QJsonArray sheets = report.value("sheets").toArray();
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].toObject().value("result_sheet").toString(), "a Jancsv");
        QCOMPARE(sheets[0].toObject().value("last_row").toInt(), 3);
        QCOMPARE(sheets[0].toObject().value("result_rows").toString(), "1-3");
        QCOMPARE(sheets[1].toObject().value("status").toString(), "not joined");
        // A sheet that was not joined has first row 0, and its JSON entry leaves first_row out
        // instead of writing 0.
        QVERIFY(!sheets[1].toObject().contains("first_row"));
        // Any other name is CSV.
        QVERIFY(SheetReportFor("/out/r.txt", fates, "complete").startsWith("file,sheet,"));
    }

    // NothingKept turns every Joined fate into NotJoined with the given reason and clears its
    // first row and result sheet. Fates that were not joined keep their own reasons.
    void nothingKeptTakesBackEveryJoinedSheet() {
        QList<SheetFate> fates{
            {"/in/a.ods", "S", SheetFate::Fate::Joined, 3, "acsv", 1, 3, ""},
            {"/in/a.ods", "T", SheetFate::Fate::NotAskedFor, 0, "", 0, 0, "only S"},
            {"/in/b.ods", "S", SheetFate::Fate::NotJoined, 0, "", 0, 0, "empty"}};
        NothingKept(fates, "nothing was stored");
        QCOMPARE(fates[0].fate, SheetFate::Fate::NotJoined);
        QCOMPARE(fates[0].reason, "nothing was stored");
        QCOMPARE(fates[0].firstRow, 0);
        QCOMPARE(fates[0].resultSheet, QString());
        QCOMPARE(fates[1].reason, "only S"); // the others keep their own reasons
        QCOMPARE(fates[2].reason, "empty");
    }
};

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestSheetChoice)
#include "tst_sheetchoice.moc"
