// The types a text input's fields are given with Keep types: by the file's own rules,
// the same on every machine.
#include "reading/CsvTypes.h"

#include <QLocale>
#include <QTest>
#include <clocale>

class TestCsvTypes : public QObject {
    Q_OBJECT

    // A field's typed value and the format it shows in, typed in its own file.
    static QPair<QVariant, QString> typed(const QString& field, QChar separator,
                                          const CsvRows& otherRows = {}) {
        // The field is cell (0,0), ahead of otherRows, so the other rows can only inform how it is
        // read, such as the decimal mark.
        const Calc::TypedCells cells = TypeTextRows(CsvRows{{field}} + otherRows, separator);
        QString code;
        // The last range starting at (0,0) wins, shown as code@language, for example "0.00@en";
        // with none, code stays "", the default format.
        for (const Calc::NumberFormatRange& range : cells.formats) {
            if (range.firstRow == 0 && range.firstColumn == 0)
                code = range.code + QLatin1Char('@') + range.language;
        }
        // value(0) gives an invalid QVariant where row 0 has no cell.
        return {cells.rows[0].value(0), code};
    }

private slots:
    void fieldsAreTypedByTheFilesRules_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("code"); // "" for the default format
        // The test swaps this invalid value for the field as a QString, except for an empty field.
        const QVariant text;               // stands for: the field itself, as text
        auto row = [](const char* name, const char* field, const char* separator, QVariant value,
                      const char* code) {
            QTest::newRow(name) << QString::fromUtf8(field) << QString::fromUtf8(separator) << value
                                << QString::fromUtf8(code);
        };
        // Numbers come as double: 117 is 117.0 and has no format of its own.
        row("integer", "117", ",", 117.0, "");
        row("leading zero stays text", "00117", ",", text, "");
        row("007 stays text", "007", ",", text, "");
        // Decimals get as many places as written, so "1.50" keeps 1.5 shown as "0.00".
        row("zero point five", "0.5", ",", 0.5, "0.0@en");
        row("decimals kept", "1.50", ",", 1.5, "0.00@en");
        row("signs", "+5", ",", 5.0, "");
        row("negative", "-12.25", ",", -12.25, "0.00@en");
        row("minus zero is zero", "-0", ",", 0.0, "");
        row("exponent", "1e5", ",", 100000.0, "");
        // 15 significant digits still become a number; 16 or more stay text.
        row("15 significant digits", "123456789012345", ",", 123456789012345.0, "");
        row("16 digits stay text", "1234567890123456", ",", text, "");
        row("20 digits stay text", "12345678901234567890", ",", text, "");
        row("long decimals stay text", "3.14159265358979323846", ",", text, "");
        row("point without decimals", "1.", ",", text, "");
        row("spaces around", " 42 ", ",", text, "");
        row("thousands separator stays text", "1,234", ",", text, "");
        // In a semicolon file a comma is the decimal mark, and the format's language is "de".
        row("decimal comma in a semicolon file", "1,50", ";", 1.5, "0,00@de");
        row("a comma is no decimal in a comma file", "1,5", ",", text, "");
        row("formula stays text", "=1+1", ",", text, "");
        row("at sign stays text", "@SUM(A1)", ",", text, "");
        row("plus text stays text", "+A1", ",", text, "");
        row("minus text stays text", "-x", ",", text, "");
        // Dates are day counts: 1900-03-01 is 61, and 45291 days later 2024-03-01 is 45352.
        row("ISO date", "2024-03-01", ",", 45352.0, "YYYY-MM-DD@en");
        // Before 1900-03-01 readers disagree on the day a serial number is: text.
        row("1900-03-01 is the first date", "1900-03-01", ",", 61.0, "YYYY-MM-DD@en");
        row("1900-02-28 stays text", "1900-02-28", ",", text, "");
        row("1900-01-01 stays text", "1900-01-01", ",", text, "");
        row("date before 1900 stays text", "1899-12-31", ",", text, "");
        row("date before the calendar changed stays text", "1582-10-14 12:00", ",", text, "");
        row("no such day", "2023-02-29", ",", text, "");
        // 13:45 is 13.75 hours, so 13.75/24 of a day is added; the format shows seconds only when
        // the field has them.
        row("date and time", "2024-03-01 13:45", ",", 45352.0 + 13.75 / 24, "YYYY-MM-DD HH:MM@en");
        row("date T time", "2024-03-01T06:00:00", ",", 45352.25, "YYYY-MM-DD HH:MM:SS@en");
        row("time", "13:45:00", ",", 13.75 / 24, "HH:MM:SS@en");
        row("hours and minutes", "06:00", ",", 0.25, "HH:MM@en");
        row("no such hour", "25:00", ",", text, "");
        row("other date forms stay text", "01/03/2024", ",", text, "");
        // Booleans come as 1.0 or 0.0 with a BOOLEAN format, whatever their case.
        row("true", "TRUE", ",", 1.0, "BOOLEAN@en");
        row("false any case", "false", ",", 0.0, "BOOLEAN@en");
        row("percent stays text", "10%", ",", text, "");
        row("empty is empty", "", ",", QVariant(), "");
        // A quoted field may end in a line break: it is no plain number, date or time.
        row("a number and a line feed stays text", "4\n", ",", text, "");
        row("decimals and a line feed stay text", "1.50\n", ",", text, "");
        row("a date and a line feed stays text", "2024-03-01\n", ",", text, "");
        row("a time and a line feed stays text", "13:45\n", ",", text, "");
        row("a decimal comma and a line feed stays text", "1,50\n", ";", text, "");
    }
    void fieldsAreTypedByTheFilesRules() {
        QFETCH(QString, field);
        QFETCH(QString, separator);
        QFETCH(QVariant, value);
        QFETCH(QString, code);
        // An invalid expected value means text, so the field itself is expected, except for an
        // empty field, which must stay an invalid QVariant.
        if (!value.isValid() && !field.isEmpty())
            value = field;
        const auto [got, gotCode] = typed(field, separator[0]);
        QCOMPARE(got, value);
        // Comparing the type ids too makes a number a double and text a QString, beyond the values
        // comparing equal.
        QCOMPARE(got.typeId(), value.typeId());
        QCOMPARE(gotCode, code);
    }

    void numbersThatReadBothWaysNeedTheFilesMark_data() {
        // "1.500" is 1.5 with a decimal point and 1,500 where a point groups thousands:
        // a number only where the file's other fields show its decimal mark beyond doubt.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<CsvRows>("others");
        QTest::addColumn<QVariant>("value"); // invalid: the field, as text
        const QVariant text;
        // "2,5" shows the comma is the decimal mark, so the point in "1.234" groups thousands and
        // the field stays text.
        QTest::newRow("decimal commas: a point groups") << "1.234"
                                                        << ";" << CsvRows{{"2,5"}} << text;
        // One digit after a point cannot be a thousands group, so "1.5" is a number even in a
        // semicolon file.
        QTest::newRow("semicolon, a plain decimal point") << "1.5"
                                                          << ";" << CsvRows{{"2"}} << QVariant(1.5);
        QTest::newRow("semicolon, no other number") << "1.500"
                                                    << ";" << CsvRows{{"Apfel"}} << text;
        // The other fields also have three digits after a point, so they settle nothing.
        QTest::newRow("semicolon, other points read both ways too")
            << "1.500"
            << ";" << CsvRows{{"2.750"}, {"-3.000"}} << text;
        // Two digits after a point ("2.25") prove that the point is the decimal mark.
        QTest::newRow("semicolon, another point beyond doubt")
            << "1.500"
            << ";" << CsvRows{{"2.25"}} << QVariant(1.5);
        // A thousands group cannot follow a lone 0, so "0.125" proves the point is decimal.
        QTest::newRow("semicolon, a leading zero is beyond doubt")
            << "1.500"
            << ";" << CsvRows{{"0.125"}} << QVariant(1.5);
        QTest::newRow("tab, no other number") << "1.500"
                                              << "\t" << CsvRows{{"x"}} << text;
        QTest::newRow("a comma that reads both ways") << "1,500"
                                                      << ";" << CsvRows{{"x"}} << text;
        QTest::newRow("a comma beside a decimal comma beyond doubt")
            << "1,500"
            << ";" << CsvRows{{"2,5"}} << QVariant(1.5);
        // Four digits before the point cannot be a thousands group, so "1234.500" is 1234.5 even
        // with no other rows.
        QTest::newRow("four digits before the point group nothing")
            << "1234.500"
            << ";" << CsvRows{} << QVariant(1234.5);
        // In a comma file the point is the decimal mark, whatever the other fields hold.
        QTest::newRow("a comma file's point is a decimal point")
            << "1.500"
            << "," << CsvRows{{"x"}} << QVariant(1.5);
    }
    void numbersThatReadBothWaysNeedTheFilesMark() {
        QFETCH(QString, field);
        QFETCH(QString, separator);
        QFETCH(CsvRows, others);
        QFETCH(QVariant, value);
        const QChar mark = separator[0];
        // Only the value is checked here, not the format.
        QCOMPARE(typed(field, mark, others).first, value.isValid() ? value : QVariant(field));
    }

    // The rows are typed twice, once with both Qt's default locale and the C library locale set to
    // German, whose decimal mark is a comma; the values and the format codes must match.
    void theMachinesLocaleChangesNothing() {
        const CsvRows rows{{"1.50", "1,234", "2024-03-01", "TRUE", "00117"}, {"1e5", "-3", "x"}};
        const Calc::TypedCells before = TypeTextRows(rows, u',');
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        const Calc::TypedCells after = TypeTextRows(rows, u',');
        // The C locale is set back to "C" and Qt's default to what it was, so the later tests run
        // as before.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(previous);
        QCOMPARE(after.rows, before.rows);
        QCOMPARE(after.formats.size(), before.formats.size());
        for (qsizetype i = 0; i < before.formats.size(); ++i)
            QCOMPARE(after.formats[i].code, before.formats[i].code);
    }

    // A column's same-format cells next to each other form one range: rows 0 and 1 share one, "x"
    // breaks it, and row 3 starts another. Row 0's field is still kept in firstRowTexts as
    // written, though it was typed as a date.
    void formatsOfAColumnJoinIntoOneRange() {
        const Calc::TypedCells cells =
            TypeTextRows({{"2024-01-01"}, {"2024-01-02"}, {"x"}, {"2024-01-03"}}, u',');
        QCOMPARE(cells.formats.size(), 2);
        QCOMPARE(cells.formats[0].firstRow, 0);
        QCOMPARE(cells.formats[0].lastRow, 1);
        QCOMPARE(cells.formats[1].firstRow, 3);
        QCOMPARE(cells.firstRowTexts, QStringList{"2024-01-01"});
    }
};

QTEST_GUILESS_MAIN(TestCsvTypes)
#include "tst_csvtypes.moc"
