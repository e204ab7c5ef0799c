// Text inputs (.csv, .tsv, .txt) joined end to end against a real headless LibreOffice:
// every field arrives as written, split at its own file's separator; Keep types gives
// the same values on every machine; nothing is cut without a word.
#include "reading/CsvReader.h"
#include "support/JoinHere.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

namespace {
// Each field of the row as written in the file, the text it holds, and its typed value
// (a double for a number, a date or a boolean; the text itself otherwise).
struct Field {
    // written is the field as it stands in the file, with its quotes and doubled quotes; text is
    // what a plain join must hold; typed is what it must hold with types kept.
    const char* written;
    const char* text;
    QVariant typed;
};
const QList<Field>& fields() {
    // A function-local static, built on first use and shared: initTestCase writes the written
    // forms into fields.csv in this order, and fieldsArriveAsWritten checks column i against entry
    // i. For example, 13:45:00 is 13.75 hours, so with types kept it is 13.75/24 of a day.
    static const QList<Field> all{
        {"00117", "00117", QString("00117")},
        {"\"00117\"", "00117", QString("00117")},
        {"12345678901234567890", "12345678901234567890", QString("12345678901234567890")},
        {"3.14159265358979323846", "3.14159265358979323846", QString("3.14159265358979323846")},
        {"=1+1", "=1+1", QString("=1+1")},
        {"\"1,234\"", "1,234", QString("1,234")},
        {"1.50", "1.50", 1.5},
        {"1e5", "1e5", 100000.0},
        {"+5", "+5", 5.0},
        {"-0", "-0", 0.0},
        {"1.", "1.", QString("1.")},
        {"\" 42 \"", " 42 ", QString(" 42 ")},
        {"@SUM(A1)", "@SUM(A1)", QString("@SUM(A1)")},
        {"2024-03-01", "2024-03-01", 45352.0},
        {"13:45:00", "13:45:00", 13.75 / 24},
        {"TRUE", "TRUE", 1.0},
        {"\"say \"\"hi\"\"\"", "say \"hi\"", QString("say \"hi\"")},
        {"\"two\nlines\"", "two\nlines", QString("two\nlines")},
    };
    return all;
}
} // namespace

class TestTextInputJoin : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    // The inputs sit in their own folder so that cleanup can snapshot that folder alone and
    // compare it.
    QString m_in;
    // The inputs folder as it was right after initTestCase; cleanup compares against it after each
    // test to show that no join changes its inputs.
    QMap<QString, QByteArray> m_inputsBefore;

    QString in(const QString& name) const { return m_in + QLatin1Char('/') + name; }

    // Holds every sheet's cells, read before the document is closed, so that tests can check them
    // after join returns.
    struct Joined {
        QList<QList<QVariantList>> sheets; // each sheet's cells, typed as the result holds them
        JoinResult result;
    };
    // When resultFile is given, writeInto is called before run and the caller reads that file;
    // sheets is filled only when the run returns a document.
    Joined join(ScriptedPrompts& prompts, const QStringList& paths, JoinMode mode,
                const JoinOptions& options = {}, const QString& resultFile = {}) {
        JoinHere driver(TestOffice(), prompts);
        driver.request.options = options;
        if (!resultFile.isEmpty())
            driver.writeInto(resultFile);
        Joined joined;
        joined.result = driver.run(paths, mode);
        // A run that writes into a file can come back without a document; sheets then stays empty,
        // and callers' sheets.value(0) gives an empty list.
        if (joined.result.document) {
            for (int i = 0; i < joined.result.document->getElementNames().size(); ++i)
                joined.sheets.append(joined.result.document->getByIndex(i)->typedCells().rows);
            joined.result.document->close();
        }
        return joined;
    }

private slots:
    // Pointing TMPDIR into m_temp makes temporary files created under TMPDIR land where this test
    // controls them.
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_in = m_temp.filePath("inputs");
        QDir().mkpath(m_in);
        QByteArrayList written;
        for (const Field& field : fields())
            written.append(field.written);
        // A header row, then one row with every field joined by commas and ended by CR LF; the
        // quoted line break in the last field must not split that row.
        TestFiles::write(in("fields.csv"), "Field\n" + written.join(',') + "\r\n");
        // Preise.csv uses semicolons and a decimal comma, tabs.tsv has a comma inside a
        // tab-separated field, and excel.csv starts with a sep=; line, so x,y must stay one field.
        TestFiles::write(in("Preise.csv"), "Name;Preis;Menge\nApfel;1,50;3\nBirne;2;4\n");
        TestFiles::write(in("tabs.tsv"), "a\tb, c\n1\t2\n");
        TestFiles::write(in("excel.csv"), "sep=;\r\nx,y;z\r\n");
        // The second field of long.csv is 70,000 characters. The one row of wide.csv is "w"
        // followed by 1 to 16,499, which makes 16,500 fields, more than a sheet's 16,384 columns.
        TestFiles::write(in("long.csv"), "a," + QByteArray(70000, 'L') + "\n");
        QByteArray wide = "w";
        for (int i = 1; i < 16500; ++i)
            wide += "," + QByteArray::number(i);
        TestFiles::write(in("wide.csv"), wide + "\n");
        // The snapshot is taken only after every input is written, so cleanup compares against the
        // full set.
        m_inputsBefore = TestFiles::snapshot(m_in);
    }
    // Runs after each test function: nothing may be left in the temp folder, and the inputs must
    // be byte for byte as before.
    void cleanup() {
        QCOMPARE(TestFiles::leftoversInTemp(), QStringList());
        QCOMPARE(TestFiles::snapshot(m_in), m_inputsBefore);
    }
    void cleanupTestCase() { ShutdownTestOffice(); }

    // Two modes, two keepTypes values and two locales give eight rows; the de_DE rows check that a
    // decimal-comma locale on the machine does not change what arrives.
    void fieldsArriveAsWritten_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<QString>("locale");
        for (const int mode : {int(JoinMode::OneSheet), int(JoinMode::Workbook)}) {
            for (const bool keepTypes : {false, true}) {
                for (const char* locale : {"C", "de_DE"})
                    QTest::addRow("%s%s, %s",
                                  mode == int(JoinMode::OneSheet) ? "one sheet" : "workbook",
                                  keepTypes ? ", types kept" : "", locale)
                        << mode << keepTypes << QString(locale);
            }
        }
    }
    void fieldsArriveAsWritten() {
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(QString, locale);
        // The current default is captured so it can be restored right after the join and before
        // any QCOMPARE, which could return early and leave de_DE in force for later rows.
        const QLocale previous;
        if (locale != "C") {
            QLocale::setDefault(QLocale(locale));
            std::setlocale(LC_ALL, (locale + ".UTF-8").toUtf8().constData());
        }
        ScriptedPrompts prompts;
        // The brace list sets only the first JoinOptions member, keeping the types.
        const Joined joined = join(prompts, {in("fields.csv")}, JoinMode(mode), {keepTypes});
        QLocale::setDefault(previous);
        // Reset to C on every row, the C row included.
        std::setlocale(LC_ALL, "C");
        QCOMPARE(prompts.reports, QStringList());
        QCOMPARE(joined.sheets.size(), 1);
        const QList<QVariantList>& rows = joined.sheets[0];
        // Exactly two rows, the header and the fields, so no field split the row.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(0), QVariant(QStringLiteral("Field")));
        for (qsizetype i = 0; i < fields().size(); ++i) {
            const Field& field = fields()[i];
            // Without types every field is its text as a QString. The typeId is compared on its
            // own so that a value with the right content but the wrong type still fails.
            const QVariant want = keepTypes ? field.typed : QVariant(QString::fromUtf8(field.text));
            QVERIFY2(rows[1].value(i) == want,
                     qPrintable(QStringLiteral("%1 arrived as %2")
                                    .arg(field.written, rows[1].value(i).toString())));
            QCOMPARE(rows[1].value(i).typeId(), want.typeId());
        }
    }

    void eachFileIsSplitAtItsOwnSeparator() {
        ScriptedPrompts prompts;
        // The third option puts the file name and sheet name in front of every row, as the
        // expected rows show.
        const Joined joined = join(prompts, {in("Preise.csv"), in("tabs.tsv"), in("excel.csv")},
                                   JoinMode::OneSheet, {false, false, true});
        QCOMPARE(prompts.reports, QStringList());
        CsvRows rows;
        for (const QVariantList& row : joined.sheets.value(0)) {
            QStringList cells;
            for (const QVariant& cell : row)
                cells.append(cell.toString());
            // Trailing empty cells are trimmed because the one sheet pads every row to its widest;
            // the rows of tabs.tsv, for example, are shorter than those of Preise.csv.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            rows.append(cells);
        }
        // The sep=; line of excel.csv is not a row of its own, and x,y stays whole because that
        // file's separator is a semicolon.
        QCOMPARE(rows, (CsvRows{{"Preise.csv", "Preise", "Name", "Preis", "Menge"},
                                {"Preise.csv", "Preise", "Apfel", "1,50", "3"},
                                {"Preise.csv", "Preise", "Birne", "2", "4"},
                                {"tabs.tsv", "tabs", "a", "b, c"},
                                {"tabs.tsv", "tabs", "1", "2"},
                                {"excel.csv", "excel", "x,y", "z"}}));
    }

    void decimalCommasAreNumbersWithTypesKept() {
        ScriptedPrompts prompts;
        const Joined joined = join(prompts, {in("Preise.csv")}, JoinMode::OneSheet, {true});
        // With types kept, the 1,50 in Preise.csv is read with that file's decimal comma as 1.5,
        // and the count 3 arrives as a double.
        QCOMPARE(joined.sheets.value(0).value(1), (QVariantList{"Apfel", 1.5, 3.0}));
    }

    void oddBytesAreStillReadAsWritten_data() {
        // Bytes that once sent a text file to the office's import (which made 00117 117,
        // ran =1+1 and garbled € and 東京), or swallowed it after an unclosed quote.
        QTest::addColumn<QByteArray>("bytes");
        // When true, the join writes into a CSV file and the checks read that file, which is the
        // only place the NUL field is checked.
        QTest::addColumn<bool>("csvResult");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("said"); // in the one report, "" for none
        const QString table = QString::fromUtf8("id,€ price,city\n00117,=1+1,東京\n");
        QStringEncoder le(QStringEncoder::Utf16LE);
        QStringEncoder be(QStringEncoder::Utf16BE);
        // Both UTF-16 rows carry the same table with no mark in front, and each must still arrive
        // as two rows with no report.
        QTest::newRow("UTF-16 LE without a mark")
            << QByteArray(le.encode(table)) << false << 2 << "";
        QTest::newRow("UTF-16 BE without a mark")
            << QByteArray(be.encode(table)) << false << 2 << "";
        QTest::newRow("a NUL in a field, into a CSV file")
            << table.toUtf8() + QByteArray("9,a\0b,c\n", 8) << true << 3 << "";
        QTest::newRow("a stray byte in UTF-8") << table.toUtf8() + "9,M\xfcller,c\n"
                                               << false << 3 << "on line 3";
        QByteArray quoted = table.toUtf8() + "9,\"open,c\n";
        for (int row = 0; row < 10000; ++row)
            quoted += "1,2,3\n";
        QTest::newRow("a quote never closed") << quoted << false << 10003 << "on line 3";
    }
    void oddBytesAreStillReadAsWritten() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, csvResult);
        QFETCH(int, rows);
        QFETCH(QString, said);
        // The input gets its own folder, removed right after the join, so that nothing of this row
        // is left under m_temp for the next row.
        const QString path = m_temp.filePath("odd/odd.csv");
        QDir().mkpath(m_temp.filePath("odd"));
        TestFiles::write(path, bytes);
        ScriptedPrompts prompts;
        const QString csv = csvResult ? m_temp.filePath("odd.joined.csv") : QString();
        const Joined joined = join(prompts, {path}, JoinMode::OneSheet, {}, csv);
        QDir(m_temp.filePath("odd")).removeRecursively();
        CsvRows read;
        if (csvResult) {
            read = SplitRowsAndCells(QString::fromUtf8(TestFiles::read(csv)));
            QFile::remove(csv);
            // The CSV result ends with a line end, after which splitting gives one more row that
            // is empty; it is dropped before counting.
            read.removeLast(); // after the last line end
        } else {
            for (const QVariantList& row : joined.sheets.value(0)) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells.append(cell.toString());
                read.append(cells);
            }
        }
        QCOMPARE(read.size(), rows);
        QCOMPARE(read.value(0).value(1), QString::fromUtf8("€ price"));
        QCOMPARE(read.value(1), (QStringList{"00117", "=1+1", QString::fromUtf8("東京")}));
        if (csvResult)
            QCOMPARE(read.value(2).value(1), QString("a") + QChar(0) + "b");
        QCOMPARE(prompts.reports.size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty()) {
            // The one report must name both the line and the input's path.
            QVERIFY2(prompts.reports[0].contains(said) && prompts.reports[0].contains(path),
                     qPrintable(prompts.reports[0]));
            QCOMPARE(read.value(2).value(1), QString::fromUtf8(rows > 3 ? "open,c" : "Müller"));
        }
        // Every file is joined even when something in it is reported.
        QCOMPARE(joined.result.notJoined.size(), 0);
    }

    void typesAreFoundFromTheWholeFile_data() {
        // A large file is typed a block at a time, by what the whole file shows: "1.500"
        // is 1.5 when a field after the first block writes a decimal point beyond doubt,
        // and stays text when none does.
        QTest::addColumn<QByteArray>("lastRow");
        QTest::addColumn<QVariant>("typed");
        QTest::newRow("a decimal point beyond doubt at the end")
            << QByteArray("z;2.25\n") << QVariant(1.5);
        QTest::newRow("no field says") << QByteArray("z;x\n") << QVariant(QStringLiteral("1.500"));
    }
    void typesAreFoundFromTheWholeFile() {
        QFETCH(QByteArray, lastRow);
        QFETCH(QVariant, typed);
        // 60,000 rows of two fields are 120,000 cells, so the row checked at 30,000 and the
        // lastRow appended after the loop both fall beyond the first block.
        constexpr int Rows = 60000; // past the first block of 50,000 cells
        QByteArray bytes = "Name;Amount\n";
        for (int row = 0; row < Rows; ++row)
            bytes += "n" + QByteArray::number(row) + ";1.500\n";
        const QString path = m_temp.filePath("large/large.csv");
        QDir().mkpath(m_temp.filePath("large"));
        TestFiles::write(path, bytes + lastRow);
        ScriptedPrompts prompts;
        const Joined joined = join(prompts, {path}, JoinMode::OneSheet, {true});
        QDir(m_temp.filePath("large")).removeRecursively();
        QCOMPARE(prompts.reports, QStringList());
        const QList<QVariantList> rows = joined.sheets.value(0);
        // The header, the 60,000 generated rows and lastRow.
        QCOMPARE(rows.size(), Rows + 2);
        for (const int row : {1, 30000, Rows})
            QCOMPARE(rows[row].value(1), typed);
        // The row before lastRow must be "n59999", which shows that no row is lost or doubled
        // where one block meets the next.
        QCOMPARE(rows[Rows].value(0), QVariant(QStringLiteral("n%1").arg(Rows - 1)));
    }

    void longFieldsAndWideRowsAreKeptOrReported_data() {
        QTest::addColumn<bool>("csvResult");
        QTest::newRow("into a sheet") << false;
        QTest::newRow("into a CSV file") << true;
    }
    void longFieldsAndWideRowsAreKeptOrReported() {
        QFETCH(bool, csvResult);
        ScriptedPrompts prompts;
        const QString csv = csvResult ? m_temp.filePath("joined.csv") : QString();
        const Joined joined =
            join(prompts, {in("long.csv"), in("wide.csv")}, JoinMode::OneSheet, {}, csv);
        CsvRows rows;
        if (csvResult) {
            rows = SplitRowsAndCells(QString::fromUtf8(TestFiles::read(csv)));
            QFile::remove(csv);
        } else {
            for (const QVariantList& row : joined.sheets.value(0)) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells.append(cell.toString());
                rows.append(cells);
            }
        }
        // The field past the import's 65,535 characters arrives whole either way.
        QCOMPARE(rows.value(0).value(1), QString(70000, QLatin1Char('L')));
        if (csvResult) {
            // A CSV file holds every field of the wide row.
            QCOMPARE(prompts.reports, QStringList());
            // 16,500 fields: "w" and the numbers 1 to 16,499.
            QCOMPARE(rows.value(1).size(), 16500);
            QCOMPARE(rows.value(1).last(), QStringLiteral("16499"));
        } else {
            // A sheet holds 16,384 columns: the rest is reported once, naming the file.
            QCOMPARE(rows.value(1).size(), 16384);
            QCOMPARE(prompts.reports.size(), 1);
            QVERIFY2(prompts.reports[0].contains("row 1 of " + in("wide.csv")),
                     qPrintable(prompts.reports[0]));
            // Cutting the row also counts as a failed step, besides being reported.
            QVERIFY(joined.result.failedSteps > 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextInputJoin)
#include "tst_textinputjoin.moc"
