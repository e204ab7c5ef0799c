// The joins that keep the cells' types, one header row or the source columns, end to
// end against a real headless LibreOffice.
#include "calc/Calc.h"
#include "support/JoinHere.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "support/TypedCorpus.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Calc;

class TestTypedJoin : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    QString m_in;
    QMap<QString, QByteArray> m_inputsBefore;
    int m_stored = 0;
    QList<int> m_firstColumnWidths; // of each sheet of the last result, in 1/100 mm

    QString in(const QString& name) const { return m_in + QLatin1Char('/') + name; }

    // Joins, stores the result as a flat OpenDocument file and closes it.
    QString joinAndStore(ScriptedPrompts& prompts, const QStringList& paths, JoinMode mode,
                         const JoinOptions& options) {
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = options;
        const JoinResult result = driver.run(paths, mode);
        if (!result.document)
            return QString();
        m_firstColumnWidths.clear();
        for (int sheet = 0; sheet < result.document->getElementNames().size(); ++sheet)
            m_firstColumnWidths.append(
                result.document->getByIndex(sheet)->typedCells().columnWidths.value(0));
        const QString stored = m_temp.filePath(QStringLiteral("result%1.fods").arg(++m_stored));
        result.document->storeToURL(
            FileUrl(stored),
            {NewPropertyValue(QStringLiteral("FilterName"),
                              QStringLiteral("OpenDocument Spreadsheet Flat XML"))});
        result.document->close();
        return stored;
    }

    // What a file's cells show: the plain join of the file into one sheet.
    CsvRows shown(const QString& path) {
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        const JoinResult result = driver.run({path}, JoinMode::OneSheet);
        const QList<SheetContents> sheets = ReadDocument(*result.document);
        result.document->close();
        return sheets.value(0).rows;
    }

    // Where two sheets read back by the office differ in their values: a number and a
    // text are never alike, and numbers are alike to the 15 significant digits the
    // office's .xlsx store keeps. Empty when they are the same.
    static QString valuesDiffer(const QList<QVariantList>& got, const QList<QVariantList>& wanted) {
        for (qsizetype row = 0; row < std::max(got.size(), wanted.size()); ++row) {
            const QVariantList a = got.value(row);
            const QVariantList b = wanted.value(row);
            for (qsizetype column = 0; column < std::max(a.size(), b.size()); ++column) {
                const QVariant x = a.value(column);
                const QVariant y = b.value(column);
                const bool same = x.typeId() == y.typeId() &&
                                  (x.typeId() != QMetaType::Double
                                       ? x == y
                                       : std::abs(x.toDouble() - y.toDouble()) <=
                                             1e-14 * std::max(1.0, std::abs(y.toDouble())));
                if (!same)
                    return QStringLiteral("row %1, column %2: %3 (%4) against %5 (%6)")
                        .arg(row + 1)
                        .arg(column + 1)
                        .arg(x.toString(), x.typeName() ? x.typeName() : "nothing", y.toString(),
                             y.typeName() ? y.typeName() : "nothing");
            }
        }
        return QString();
    }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_in = m_temp.filePath("inputs");
        QDir().mkpath(m_in);
        TypedCorpus::writeSales(in("Sales.fods"));
        TypedCorpus::writeReordered(in("Reordered.fods"));
        MakeSpreadsheet(in("Plain.ods"), {{"P", {{" Amount ", "Region"}, {"7", "Here"}}}});
        // One row whose first cell is empty: not to be taken for an empty sheet.
        MakeSpreadsheet(in("Gap.ods"), {{"G", {{"", "only"}}}});
        // A number, a date and a boolean among texts.
        TestFiles::write(in("values.csv"), "00123,1.5,,2024-01-05,TRUE\n");
        TypedCorpus::writeMac1904(in("Mac1904.fods"));
        ConvertSpreadsheet(in("Mac1904.fods"), in("Mac1904.xlsx"));
        TypedCorpus::writeExcel1904(in("Excel1904.xlsx"));
        m_inputsBefore = TestFiles::snapshot(m_in);
    }
    void cleanup() { QCOMPARE(TestFiles::snapshot(m_in), m_inputsBefore); }
    void cleanupTestCase() { ShutdownTestOffice(); }

    // Every cell shows what it showed in its input and holds the same value: numbers
    // stay numbers and texts texts. No formula remains.
    void typedCellsShowAndHoldTheSame_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("one sheet") << int(JoinMode::OneSheet);
        QTest::newRow("workbook") << int(JoinMode::Workbook);
    }
    void typedCellsShowAndHoldTheSame() {
        QFETCH(int, mode);
        const QStringList inputs{in("Sales.fods"), in("Reordered.fods"), in("Gap.ods"),
                                 in("values.csv")};
        ScriptedPrompts prompts;
        const QString typed = joinAndStore(prompts, inputs, JoinMode(mode), {true, false, false});
        QCOMPARE(prompts.reports.join("\n"), QString());
        // The first file's first column is 5 cm wide, and so is its last sheet's (the
        // workbook's first sheet); the other files' are not.
        QVERIFY2(std::abs(m_firstColumnWidths.value(0) - 5000) <= 2,
                 qPrintable(QString::number(m_firstColumnWidths.value(0))));
        if (mode == int(JoinMode::Workbook))
            QVERIFY(std::abs(m_firstColumnWidths.value(1) - 5000) > 100);
        const QString plain = joinAndStore(prompts, inputs, JoinMode(mode), {});
        QCOMPARE(shown(typed), shown(plain));

        QList<SheetContents> expected;
        for (const QString& input : inputs) {
            // A CSV file's number, date and boolean are values (read here as numbers);
            // the rest is text as written.
            const QList<SheetContents> sheets =
                input.endsWith(".csv")
                    ? QList<SheetContents>{{"values", {{"00123", "1.5", "", "45296", "1"}}, 3}}
                    : ReadSpreadsheetFile(input);
            if (mode == int(JoinMode::OneSheet))
                expected += sheets;
            else
                expected.append(sheets.last()); // each file's sheet, in list order
        }
        const QList<SheetContents> result = ReadSpreadsheetFile(typed);
        if (mode == int(JoinMode::OneSheet)) {
            SheetContents all;
            for (const SheetContents& sheet : std::as_const(expected)) {
                all.rows += sheet.rows;
                all.numberCells += sheet.numberCells;
            }
            expected = {all};
        }
        QCOMPARE(result.size(), expected.size());
        for (qsizetype i = 0; i < result.size(); ++i) {
            // Rows as wide as the widest: the one sheet pads the shorter files' rows.
            for (qsizetype row = 0; row < expected[i].rows.size(); ++row) {
                QStringList cells = result[i].rows.value(row);
                while (!cells.isEmpty() && cells.last().isEmpty())
                    cells.removeLast();
                QStringList wanted = expected[i].rows[row];
                while (!wanted.isEmpty() && wanted.last().isEmpty())
                    wanted.removeLast();
                QCOMPARE(cells, wanted);
            }
            QCOMPARE(result[i].numberCells, expected[i].numberCells);
        }
        int numberCells = 0;
        for (const SheetContents& sheet : std::as_const(expected))
            numberCells += sheet.numberCells;
        QVERIFY(numberCells > 0);
        const QByteArray stored = TestFiles::read(typed);
        QVERIFY(!stored.contains("table:formula"));
        if (mode == int(JoinMode::Workbook)) {
            // The last sheet arrives whole: its merged cell, cell style and row height.
            QVERIFY(stored.contains("table:number-columns-spanned=\"2\""));
            QVERIFY(stored.contains("fo:font-weight=\"bold\""));
            QVERIFY(stored.contains("style:use-optimal-row-height=\"false\""));
        }
    }

    // A workbook keeping the types has the office count what each file's last sheet
    // holds, for the checks before the result is stored: its cells, its extent, the
    // lengths of its texts too long for some formats (a line break counts too).
    void datesAndBooleansKeepTheirMeaning_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("values");
        const QString leapDay = QString::number(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29)));
        const QStringList mac{leapDay, QString::number(13.75 / 24, 'g', 17), "5", "1"};
        const QStringList excel{leapDay, "1", "0", "5"};
        for (const int mode : {int(JoinMode::OneSheet), int(JoinMode::Workbook)}) {
            const char* name = mode == int(JoinMode::OneSheet) ? "one sheet" : "workbook";
            QTest::addRow("%s, .fods", name) << mode << "Mac1904.fods" << mac;
            QTest::addRow("%s, .xlsx by the office", name) << mode << "Mac1904.xlsx" << mac;
            QTest::addRow("%s, .xlsx by another program", name)
                << mode << "Excel1904.xlsx" << excel;
        }
    }
    void datesAndBooleansKeepTheirMeaning() {
        // Workbooks of the 1904 date system: their dates move to the result's origin,
        // times and plain numbers stay, and booleans (a formula's, or another program's)
        // still show as booleans.
        QFETCH(int, mode);
        QFETCH(QString, file);
        QFETCH(QStringList, values);
        ScriptedPrompts prompts;
        const QString typed = joinAndStore(prompts, {in(file)}, JoinMode(mode), {true});
        QCOMPARE(prompts.reports.join("\n"), QString());
        QCOMPARE(shown(typed), shown(in(file)));
        QCOMPARE(ReadSpreadsheetFile(typed).value(0).rows.value(0), values);
    }

    void workbookCountsWhatTheOfficeCopies() {
        const QString folder = m_temp.filePath(QStringLiteral("counted"));
        QDir().mkpath(folder);
        const QString longLine(40000, u'x');
        // Lines of 12,000 characters: the office breaks longer ones when it writes them.
        const QString lines = QStringList(3, QString(12000, u'y')).join(u'\n');
        MakeSpreadsheet(folder + "/Long.ods",
                        {{"First", {{"a"}}}, {"Last", {{"", "b", lines}, {}, {"c", longLine}}}});
        MakeSpreadsheet(folder + "/Blank.ods", {{"Blank", {{""}}}});
        // Numbers only, with an empty row between: no text to search.
        TestFiles::write(folder + "/numbers.csv", "1,2\n\n3,4,5\n");
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = {true, false, false};
        const JoinResult result =
            driver.run({folder + "/Long.ods", folder + "/Blank.ods", folder + "/numbers.csv"},
                       JoinMode::Workbook);
        QVERIFY(result.document);
        QCOMPARE(result.document->getElementNames(),
                 (QStringList{"Longcsv", "Blankcsv", "numberscsv"}));
        result.document->close();
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(result.extent.cellsWritten, 4 + 5);
        QCOMPARE(result.extent.sheetRows, (QList<int>{3, 3}));
        QCOMPARE(result.extent.sheetColumns, (QList<int>{3, 3}));
        QList<qsizetype> longCells = result.extent.longCells;
        std::sort(longCells.begin(), longCells.end());
        QCOMPARE(longCells, (QList<qsizetype>{lines.size(), longLine.size()}));
    }

    // Formats are set with the office's fitting of row heights off, and it is on again
    // for the next file's rows: a row of three lines below Sales' formatted cells fits.
    void rowsFitTheirTextsAfterFormattedRows() {
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = {true, false, false};
        const QString lines = m_temp.filePath(QStringLiteral("Lines.ods"));
        MakeSpreadsheet(lines, {{"L", {{"one\ntwo\nthree"}}}});
        const JoinResult result = driver.run({in("Sales.fods"), lines}, JoinMode::OneSheet);
        QVERIFY(result.document);
        const auto sheet = result.document->getByIndex(0);
        const int usual = sheet->rowHeight(0);
        const int fitted = sheet->rowHeight(6); // below the six rows of Sales' two sheets
        result.document->close();
        QCOMPARE(prompts.reports, QStringList());
        QVERIFY2(fitted > 2 * usual,
                 qPrintable(QStringLiteral("%1 against %2").arg(fitted).arg(usual)));
    }

    void longSheetsGoABlockAtATime_data() {
        QTest::addColumn<bool>("mac1904");
        QTest::addColumn<bool>("headerOnce");
        QTest::newRow("plain") << false << false;
        QTest::newRow("one header row") << false << true;
        QTest::newRow("dates counted from 1904") << true << false;
    }
    void longSheetsGoABlockAtATime() {
        // 30,000 rows of three columns are read and written in two blocks: values,
        // formats and dates arrive the same on both sides of the seam, and in the last row.
        QFETCH(bool, mac1904);
        QFETCH(bool, headerOnce);
        constexpr int Rows = 30000;
        const QString path = m_temp.filePath("long.fods");
        TypedCorpus::writeLong(path, Rows, mac1904);
        ScriptedPrompts prompts;
        const QString stored = joinAndStore(prompts, {path, path}, JoinMode::OneSheet,
                                            JoinOptions{true, headerOnce, false});
        QFile::remove(path);
        QCOMPARE(prompts.reports, QStringList());
        const CsvRows rows = shown(stored);
        const int perFile = headerOnce ? Rows : Rows + 1; // with One header, one header row
        QCOMPARE(rows.size(), (headerOnce ? 1 : 0) + 2 * perFile);
        const QStringList alike{"1.50", "01.03.2024", "same"};
        const QStringList last{"99.25", "31.12.2030", "last"};
        const int blockRows = MaxCellsPerBlock / 3;
        for (const int file : {0, 1}) {
            const int top = (headerOnce ? 1 : 0) + file * perFile + (headerOnce ? 0 : 1);
            QCOMPARE(rows[top], alike);
            QCOMPARE(rows[top + blockRows - 2], alike);
            QCOMPARE(rows[top + blockRows - 1], alike);
            QCOMPARE(rows[top + blockRows], alike);
            QCOMPARE(rows[top + Rows - 1], last);
        }
    }

    void typedFileIsWhatTheOfficeStores_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("headerOnce");
        QTest::addColumn<bool>("sourceColumns");
        for (const QString suffix : {"ods", "xlsx"}) {
            const auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(suffix + ", " + name));
            };
            *row("one sheet") << suffix << false << false;
            *row("one header row") << suffix << true << false;
            *row("source columns") << suffix << false << true;
            *row("both") << suffix << true << true;
        }
    }
    void typedFileIsWhatTheOfficeStores() {
        // The .ods or .xlsx file a typed one-sheet join writes without a document holds,
        // read back by the office, what the office's own store of the same join's
        // document holds: every value with its type, every cell's shown text (dates,
        // times, booleans, percentages, currencies, grouped and decimal numbers), and the
        // columns' widths.
        QFETCH(QString, suffix);
        QFETCH(bool, headerOnce);
        QFETCH(bool, sourceColumns);
        // Text inputs typed by the join: decimal commas, a date with its time, a boolean,
        // a text of two lines.
        TestFiles::write(in("comma.csv"), "Amount;When;Paid;Note\n1,50;2024-03-01 13:45;TRUE;"
                                          "\"two\nlines\"\n-0,125;13:45:30;false;x\n");
        const QStringList inputs{in("Sales.fods"), in("Reordered.fods"), in("Gap.ods"),
                                 in("values.csv"), in("Mac1904.xlsx"),   in("Excel1904.xlsx"),
                                 in("comma.csv")};
        const JoinOptions options{true, headerOnce, sourceColumns};
        ScriptedPrompts prompts;
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = options;
        const JoinResult made = driver.run(inputs, JoinMode::OneSheet);
        QVERIFY(made.document);
        const QString stored = m_temp.filePath("stored." + suffix);
        const QString filter = suffix == "ods" ? "calc8" : "Calc Office Open XML";
        made.document->storeToURL(FileUrl(stored), {NewPropertyValue("FilterName", filter)});
        made.document->close();

        const QString written = m_temp.filePath("written." + suffix);
        driver.writeInto(written);
        const JoinResult direct = driver.run(inputs, JoinMode::OneSheet);
        QFile::remove(in("comma.csv"));
        QCOMPARE(prompts.reports, QStringList());
        QVERIFY(direct.fileWritten);
        QVERIFY(!direct.document);
        QCOMPARE(direct.extent.cellsWritten, made.extent.cellsWritten);
        QCOMPARE(direct.filesDone, made.filesDone);

        const CsvRows shownStored = shown(stored);
        QCOMPARE(shown(written), shownStored);
        const TypedCells got = ReadTypedCells(written);
        const TypedCells wanted = ReadTypedCells(stored);
        QFile::remove(stored);
        QFile::remove(written);
        const QString differ = valuesDiffer(got.rows, wanted.rows);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        // Every kind of cell is there to be compared.
        for (const QString shown :
             {"05.01.2024", "13:45", "25.5%", "99.90 €", "TRUE", "FALSE", "1,234.50", "1,50",
              "-0,125", "2024-03-01 13:45", "two\nlines", "00117"}) {
            bool found = false;
            for (const QStringList& row : shownStored)
                found = found || row.contains(shown);
            QVERIFY2(found, qPrintable(shown + " in " + QDebug::toString(shownStored)));
        }
        QCOMPARE(got.columnWidths.size(), wanted.columnWidths.size());
        for (qsizetype column = 0; column < wanted.columnWidths.size(); ++column)
            QVERIFY2(std::abs(got.columnWidths[column] - wanted.columnWidths[column]) <=
                         std::max(20, wanted.columnWidths[column] / 100),
                     qPrintable(QStringLiteral("column %1: %2 against %3")
                                    .arg(column + 1)
                                    .arg(got.columnWidths[column])
                                    .arg(wanted.columnWidths[column])));
    }

    // With one header row, a column is known by what its header cell shows, not by what
    // it holds: a text file's header of the same texts, in another order, finds them.
    void headerCellsAreMatchedAsTheyShow() {
        TypedCorpus::writeShownHeader(in("shown.fods"));
        TestFiles::write(in("shown.csv"), "Plain;TRUE;1,234.50;01.03.2024;Mass kg\nd;e;c;b;a\n");
        ScriptedPrompts prompts;
        const QString result = joinAndStore(prompts, {in("shown.fods"), in("shown.csv")},
                                            JoinMode::OneSheet, {true, true, false});
        QFile::remove(in("shown.fods"));
        QFile::remove(in("shown.csv"));
        QCOMPARE(prompts.reports, QStringList());
        const CsvRows expected{{"Mass kg", "01.03.2024", "1,234.50", "Plain", "TRUE"},
                               {"1", "2", "3", "4", "5"},
                               {"a", "b", "c", "d", "e"}};
        QCOMPARE(shown(result), expected);
    }

    void headerOnceAndSourceColumns_data() {
        QTest::addColumn<bool>("keepTypes");
        QTest::newRow("texts") << false;
        QTest::newRow("types kept") << true;
    }
    void headerOnceAndSourceColumns() {
        QFETCH(bool, keepTypes);
        ScriptedPrompts prompts;
        const QString result = joinAndStore(prompts, {in("Sales.fods"), in("Reordered.fods")},
                                            JoinMode::OneSheet, {keepTypes, true, true});
        QCOMPARE(prompts.reports, QStringList());
        const QStringList nine(9);
        const CsvRows expected{
            {"File", "Sheet", "Date", "Region", "Amount", "Share", "Paid", "Code", "Time", "Price",
             "Double", "Note", "Linked", "Extra"},
            {"Sales.fods", "Sales", "05.01.2024", "North", "1,234.50", "25.5%", "TRUE", "00117",
             "13:45", "99.90 €", "2,469.00"},
            {"Sales.fods", "Sales", "2024-02-30", "South, East", "-0.50", "", "FALSE", "1e5", "",
             "", "-1.00"},
            QStringList{"Sales.fods", "Notes"} + nine + QStringList{"=1+1", "1,235.50"},
            QStringList{"Sales.fods", "Notes"} + nine + QStringList{"merged"},
            {"Reordered.fods", "Sales", "31.12.1999", "West", "1,000,000.00", "", "", "", "", "",
             "", "", "", "x"},
        };
        CsvRows rows = shown(result);
        for (QStringList& row : rows) {
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
        }
        QCOMPARE(rows, expected);
    }

    // A header text with spaces around it goes under the same column; without one
    // header row, the source columns lead every row, the header rows included.
    void sourceColumnsAlone() {
        ScriptedPrompts prompts;
        const QString result = joinAndStore(prompts, {in("Plain.ods"), in("Plain.ods")},
                                            JoinMode::OneSheet, {false, false, true});
        QCOMPARE(shown(result), (CsvRows{{"Plain.ods", "P", " Amount ", "Region"},
                                         {"Plain.ods", "P", "7", "Here"},
                                         {"Plain.ods", "P", " Amount ", "Region"},
                                         {"Plain.ods", "P", "7", "Here"}}));
    }
};

QTEST_GUILESS_MAIN(TestTypedJoin)
#include "tst_typedjoin.moc"
