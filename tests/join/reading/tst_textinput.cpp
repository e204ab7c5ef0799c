// A text input as the join reads it without the office: its encoding, its separator,
// its rows as written.
#include "common/Errors.h"
#include "reading/CsvReader.h"
#include "reading/TextInput.h"
#include "support/TestFiles.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestTextInput : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

    TextInput read(const QString& name, const QByteArray& bytes) {
        const QString path = m_temp.filePath(name);
        TestFiles::write(path, bytes);
        const std::optional<TextInput> input = ReadTextInput(path);
        if (!input)
            qFatal("%s was not read as a text input", qPrintable(name));
        return *input;
    }

private slots:
    void encodingIsRecognised_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QString::fromUtf8("café,€ “q”\n");
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9,\x80 \x93q\x94\n");
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with a byte order mark") << "\xef\xbb\xbf" + text.toUtf8();
        QTest::newRow("UTF-16 LE") << QByteArray(le.encode(text));
        QTest::newRow("UTF-16 BE") << QByteArray(be.encode(text));
    }
    void encodingIsRecognised() {
        QFETCH(QByteArray, bytes);
        const TextInput input = read("encoded.csv", bytes);
        QCOMPARE(input.text, QString::fromUtf8("café,€ “q”\n"));
        QCOMPARE(input.separator, QChar(u','));
    }

    void onlyTheFirstMarkIsDropped() {
        // A file's byte order mark goes; a U+FEFF after it is the text's own.
        const TextInput input = read("marks.csv", "\xef\xbb\xbf\xef\xbb\xbf"
                                                  "a,b\n");
        QCOMPARE(input.text, QString(QChar(0xFEFF)) + "a,b\n");
    }

    void separatorIsFoundPerFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CsvRows>("rows");
        QTest::newRow("comma") << "c.csv" << QByteArray("a,b\n1,2\n")
                               << CsvRows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("semicolon with decimal commas")
            << "s.csv" << QByteArray("Name;Preis;Menge\r\nApfel;1,50;3\r\nBirne;2;4\r\n")
            << CsvRows{{"Name", "Preis", "Menge"}, {"Apfel", "1,50", "3"}, {"Birne", "2", "4"}};
        QTest::newRow("semicolon, a decimal comma in every line")
            << "d.csv" << QByteArray("Apfel;1,50\nBirne;2,25\n")
            << CsvRows{{"Apfel", "1,50"}, {"Birne", "2,25"}};
        QTest::newRow("semicolon, decimal commas only")
            << "n.csv" << QByteArray("1,5;2,5\n3,5;4,5\n")
            << CsvRows{{"1,5", "2,5"}, {"3,5", "4,5"}};
        QTest::newRow("comma, a semicolon in a text")
            << "t.csv" << QByteArray("a,b;c,d\ne,f,g\n")
            << CsvRows{{"a", "b;c", "d"}, {"e", "f", "g"}};
        QTest::newRow("tab") << "t.txt" << QByteArray("a\tb, c\n1\t2\n")
                             << CsvRows{{"a", "b, c"}, {"1", "2"}};
        QTest::newRow("pipe") << "p.txt" << QByteArray("a|b|c\n1|2,5|3\n")
                              << CsvRows{{"a", "b", "c"}, {"1", "2,5", "3"}};
        QTest::newRow(".tsv is tab separated")
            << "x.tsv" << QByteArray("a,b\tc\n") << CsvRows{{"a,b", "c"}};
        QTest::newRow("separators inside quotes do not count")
            << "q.csv" << QByteArray("\"a;b;c\",d\n\"e;f;g\",h\n")
            << CsvRows{{"a;b;c", "d"}, {"e;f;g", "h"}};
        QTest::newRow("sep= chooses and is no row")
            << "e.csv" << QByteArray("sep=;\r\na,b;c\n") << CsvRows{{"a,b", "c"}};
        QTest::newRow("sep= after a byte order mark")
            << "m.csv" << QByteArray("\xef\xbb\xbfsep=|\na;b|c\n") << CsvRows{{"a;b", "c"}};
        QTest::newRow("one column: comma")
            << "o.csv" << QByteArray("alone\nagain\n") << CsvRows{{"alone"}, {"again"}};
    }
    void separatorIsFoundPerFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(CsvRows, rows);
        const TextInput input = read(name, bytes);
        CsvRows read = SplitRowsAndCells(input.text, input.separator);
        if (!read.isEmpty() && read.last().isEmpty())
            read.removeLast();
        QCOMPARE(read, rows);
    }

    void fieldsArriveAsWritten_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("quotes removed, spaces kept")
            << QByteArray("\" 42 \", b ,\"x\"\"y\"") << QStringList{" 42 ", " b ", "x\"y"};
        QTest::newRow("a quote inside a field is its own")
            << QByteArray("5\" screen,a\"b\"") << QStringList{"5\" screen", "a\"b\""};
        QTest::newRow("numbers and formulas are text")
            << QByteArray("00117,=1+1,1.50,+5,-0,1.,1e5")
            << QStringList{"00117", "=1+1", "1.50", "+5", "-0", "1.", "1e5"};
        QTest::newRow("a line break in quotes")
            << QByteArray("\"two\r\nlines\",x") << QStringList{"two\r\nlines", "x"};
        QTest::newRow("a field past 65,535 characters")
            << QByteArray(70000, 'x') << QStringList{QString(70000, QLatin1Char('x'))};
    }
    void fieldsArriveAsWritten() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, cells);
        const TextInput input = read("fields.csv", line + "\nnext\n");
        QCOMPARE(SplitRowsAndCells(input.text, input.separator).value(0), cells);
    }

    void rowsAfterTheLastFilledOneAreDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty lines and empty fields")
            << QByteArray("\n,a\n\n,,\n\"\",\"\"\n\n") << "\n,a\n";
        QTest::newRow("CR line ends") << QByteArray("a\rb\r\r") << "a\rb\r";
        QTest::newRow("no line end at the end") << QByteArray("a\nb") << "a\nb";
        QTest::newRow("nothing but empty lines") << QByteArray("\n\n,,\n") << "";
    }
    void rowsAfterTheLastFilledOneAreDropped() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(read("trailing.csv", bytes).text, text);
    }

    void sheetIsNamedAfterTheFile() {
        QCOMPARE(read("Sales 2013.v2.CSV", "a\n").sheetName, QStringLiteral("Sales 2013.v2"));
    }

    void workbooksAndOtherNamesAreNoTextInputs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a workbook by its name") << "book.ods" << QByteArray("a,b\n");
        QTest::newRow("a zip package named .csv") << "zip.csv" << QByteArray("PK\x03\x04rest", 8);
        QTest::newRow("an .xls named .csv")
            << "ole.csv" << QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1");
        QTest::newRow("a flat XML document named .txt")
            << "flat.txt" << QByteArray("<?xml version=\"1.0\"?>\n<office:document/>");
        QTest::newRow("binary bytes") << "bin.csv" << QByteArray("ab\0cd", 5);
    }
    void workbooksAndOtherNamesAreNoTextInputs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_temp.filePath(name);
        TestFiles::write(path, bytes);
        QVERIFY(!ReadTextInput(path));
    }

    void unusableInputsAreToldInPlainWords_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("gone") << "gone.csv"
                              << "No such file or directory";
        QTest::newRow("empty") << "empty.tsv"
                               << "empty";
        QTest::newRow("a folder") << "folder.csv"
                                  << "not a regular file";
    }
    void unusableInputsAreToldInPlainWords() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString path = m_temp.filePath(name);
        if (name == "empty.tsv")
            TestFiles::write(path, QByteArray());
        if (name == "folder.csv")
            QDir().mkpath(path);
        try {
            ReadTextInput(path);
            QFAIL("no error");
        } catch (const UnusableInputError& e) {
            QCOMPARE(e.reason(), reason);
            QVERIFY(e.description().contains(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextInput)
#include "tst_textinput.moc"
