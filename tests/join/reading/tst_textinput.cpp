// A text input as the join reads it without the office: its encoding, its separator,
// its rows as written.
#include "common/Errors.h"
#include "reading/CsvReader.h"
#include "reading/TextInput.h"
#include "support/TestFiles.h"

#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// Each test writes bytes to a file, takes it through ReadTextInput and TextInputRows without the
// office, and checks the rows, the separator found, or the notes and errors given.
class TestTextInput : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

    // A text input as the join reads it: its rows, and then its notes.
    struct Read {
        // Kept so tests can check the separator and sheet name, or read the same input again.
        TextInput input;
        CsvRows rows;
        // Taken only after readAll, since the notes are gathered while the rows are read.
        QStringList notes;
    };
    Read read(const QString& name, const QByteArray& bytes) {
        const QString path = m_temp.filePath(name);
        TestFiles::write(path, bytes);
        const std::optional<TextInput> input = ReadTextInput(path);
        // Every caller expects a text input, so anything else stops the whole run at once rather
        // than failing a comparison later.
        if (!input)
            qFatal("%s was not read as a text input", qPrintable(name));
        TextInputRows rows(*input);
        Read read{*input, rows.readAll(), {}};
        read.notes = rows.notes();
        return read;
    }

    // The rows of a text, without the empty one after its last line end.
    static CsvRows rowsOf(const QString& text, QChar separator) {
        CsvRows rows = SplitRowsAndCells(text, separator);
        // For "a\n", SplitRowsAndCells gives [["a"], []]; the empty last row is removed to match
        // what the reader returns.
        if (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        return rows;
    }

private slots:
    void encodingIsRecognised_data() {
        QTest::addColumn<QByteArray>("bytes");
        // One text in seven encodings, two of them UTF-16 without a mark, which must be recognised
        // from the bytes alone.
        const QString text = QString::fromUtf8("café,€ “q”\n");
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9,\x80 \x93q\x94\n");
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with a byte order mark") << "\xef\xbb\xbf" + text.toUtf8();
        QTest::newRow("UTF-16 LE") << QByteArray(le.encode(text));
        QTest::newRow("UTF-16 BE") << QByteArray(be.encode(text));
        QStringEncoder bareLe(QStringEncoder::Utf16LE);
        QStringEncoder bareBe(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-16 LE without a mark") << QByteArray(bareLe.encode(text));
        QTest::newRow("UTF-16 BE without a mark") << QByteArray(bareBe.encode(text));
    }
    void encodingIsRecognised() {
        QFETCH(QByteArray, bytes);
        const Read r = read("encoded.csv", bytes);
        // Every encoding must give the rows of the UTF-8 text and a comma separator.
        QCOMPARE(r.rows, rowsOf(QString::fromUtf8("café,€ “q”\n"), u','));
        QCOMPARE(r.input.separator, QChar(u','));
    }

    void strayBytesAreReadOnTheirOwnAndSaid_data() {
        // A UTF-8 file with a byte that is not UTF-8 stays UTF-8: the byte alone is read
        // as the Windows-1252 character it would be, and the file's note says so once.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note"); // "" for none
        // Valid UTF-8 for three lines, so each row's stray bytes follow well-formed text.
        const QByteArray utf8 = QString::fromUtf8("id,name\n1,Müller\n2,Café €5 日本\n").toUtf8();
        const QString read = QString::fromUtf8("id,name\n1,Müller\n2,Café €5 日本\n");
        QTest::newRow("one Latin-1 byte on the last line")
            << utf8 + "3,M\xfcller\n"
            << read + QString::fromUtf8("3,Müller\n") << "on line 4";
        // Two stray bytes after a byte order mark each read alone, giving "€€", and the note
        // counts "2 bytes".
        QTest::newRow("after a byte order mark") << "\xef\xbb\xbf" + utf8 + "3,\x80\x80\n"
                                                 << read + QString::fromUtf8("3,€€\n") << "2 bytes";
        // The first two bytes of a three-byte character with no third byte are each read alone as
        // their own character.
        QTest::newRow("a lone byte of a cut character")
            << utf8 + "3,\xe6\x97\n"
            << read + QString::fromUtf8("3,æ—\n") << "on line 4";
        // Overlong and surrogate forms count as stray: five bytes, each read alone.
        QTest::newRow("overlong and surrogate forms are no UTF-8")
            << utf8 + "3,\xc0\xaf\xed\xa0\x80\n"
            << read + QString::fromUtf8("3,À¯í\u00a0€\n") << "5 bytes";
        // With no valid multi-byte UTF-8 at all, the whole file is Windows-1252 and no note is
        // made; CR line ends separate its rows here.
        QTest::newRow("Windows-1252 through and through, without a word")
            << QByteArray("id,name\r1,M\xfcller\r") << QString::fromUtf8("id,name\r1,Müller\r")
            << "";
        QTest::newRow("a stray byte past the first slice")
            << QByteArray(3 << 20, 'a') + "\n\xc3\xa9,\xe9\n"
            << QString(3 << 20, u'a') + QString::fromUtf8("\né,é\n") << "on line 2";
    }
    void strayBytesAreReadOnTheirOwnAndSaid() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, note);
        const Read r = read("stray.csv", bytes);
        QCOMPARE(r.rows, rowsOf(text, u','));
        // One note at most, however many stray bytes the file holds.
        QCOMPARE(r.notes.size(), note.isEmpty() ? 0 : 1);
        if (!note.isEmpty()) {
            QVERIFY2(r.notes[0].contains(note), qPrintable(r.notes[0]));
            // The note names the file by its full path.
            QVERIFY(r.notes[0].contains(m_temp.filePath("stray.csv")));
        }
    }

    void onlyTheFirstMarkIsDropped() {
        // A file's byte order mark goes; a U+FEFF after it is the text's own.
        const Read r = read("marks.csv", "\xef\xbb\xbf\xef\xbb\xbf"
                                         "a,b\n");
        // Only the first mark is removed: the second stays at the start of the first cell as
        // U+FEFF.
        QCOMPARE(r.rows, (CsvRows{{QString(QChar(0xFEFF)) + "a", "b"}}));
    }

    void separatorIsFoundPerFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CsvRows>("rows");
        QTest::newRow("comma") << "c.csv" << QByteArray("a,b\n1,2\n")
                               << CsvRows{{"a", "b"}, {"1", "2"}};
        // Commas appear only inside the decimal numbers, and the semicolon is chosen.
        QTest::newRow("semicolon with decimal commas")
            << "s.csv" << QByteArray("Name;Preis;Menge\r\nApfel;1,50;3\r\nBirne;2;4\r\n")
            << CsvRows{{"Name", "Preis", "Menge"}, {"Apfel", "1,50", "3"}, {"Birne", "2", "4"}};
        // Every line holds one comma and one semicolon, and the semicolon still wins.
        QTest::newRow("semicolon, a decimal comma in every line")
            << "d.csv" << QByteArray("Apfel;1,50\nBirne;2,25\n")
            << CsvRows{{"Apfel", "1,50"}, {"Birne", "2,25"}};
        QTest::newRow("semicolon, decimal commas only")
            << "n.csv" << QByteArray("1,5;2,5\n3,5;4,5\n")
            << CsvRows{{"1,5", "2,5"}, {"3,5", "4,5"}};
        // A semicolon inside one text does not outweigh the commas that appear on every line.
        QTest::newRow("comma, a semicolon in a text")
            << "t.csv" << QByteArray("a,b;c,d\ne,f,g\n")
            << CsvRows{{"a", "b;c", "d"}, {"e", "f", "g"}};
        // The comma inside a text does not compete with the tab.
        QTest::newRow("tab") << "t.txt" << QByteArray("a\tb, c\n1\t2\n")
                             << CsvRows{{"a", "b, c"}, {"1", "2"}};
        QTest::newRow("pipe") << "p.txt" << QByteArray("a|b|c\n1|2,5|3\n")
                              << CsvRows{{"a", "b", "c"}, {"1", "2,5", "3"}};
        // The .tsv extension decides for tab, though a comma comes first in the line.
        QTest::newRow(".tsv is tab separated")
            << "x.tsv" << QByteArray("a,b\tc\n") << CsvRows{{"a,b", "c"}};
        // Separators inside quotes are not counted, so the comma outside them wins.
        QTest::newRow("separators inside quotes do not count")
            << "q.csv" << QByteArray("\"a;b;c\",d\n\"e;f;g\",h\n")
            << CsvRows{{"a;b;c", "d"}, {"e;f;g", "h"}};
        // The sep= line picks the separator and is not itself a row, even when its own line ends
        // in CR LF.
        QTest::newRow("sep= chooses and is no row")
            << "e.csv" << QByteArray("sep=;\r\na,b;c\n") << CsvRows{{"a,b", "c"}};
        QTest::newRow("sep= after a byte order mark")
            << "m.csv" << QByteArray("\xef\xbb\xbfsep=|\na;b|c\n") << CsvRows{{"a;b", "c"}};
        // One semicolon on one of four lines does not beat the commas; that line keeps "80;90" as
        // one cell.
        QTest::newRow("numbers without a header, one semicolon in one line")
            << "h.csv" << QByteArray("10,20,30\n40,50,60\n70,80;90\n1,2,3\n")
            << CsvRows{{"10", "20", "30"}, {"40", "50", "60"}, {"70", "80;90"}, {"1", "2", "3"}};
        QTest::newRow("tab, a comma and a space in every text")
            << "n.txt" << QByteArray("Smith, John\t42\nDoe, Jane\t37\n")
            << CsvRows{{"Smith, John", "42"}, {"Doe, Jane", "37"}};
        QTest::newRow("tab, two commas in every text")
            << "w.txt" << QByteArray("a,b,c\t1\nd,e,f\t2\n")
            << CsvRows{{"a,b,c", "1"}, {"d,e,f", "2"}};
        QTest::newRow("semicolon, a bar and a space in every text")
            << "b.csv" << QByteArray("A | B;1\nC | D;2\n")
            << CsvRows{{"A | B", "1"}, {"C | D", "2"}};
        // With no separator in the text, each line is one cell under a comma.
        QTest::newRow("one column: comma")
            << "o.csv" << QByteArray("alone\nagain\n") << CsvRows{{"alone"}, {"again"}};
    }
    void separatorIsFoundPerFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(CsvRows, rows);
        QCOMPARE(read(name, bytes).rows, rows);
    }

    void fieldsArriveAsWritten_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("cells");
        // Quotes around a field go and a doubled quote becomes one; spaces outside quotes stay.
        QTest::newRow("quotes removed, spaces kept")
            << QByteArray("\" 42 \", b ,\"x\"\"y\"") << QStringList{" 42 ", " b ", "x\"y"};
        // A quote that does not open a field is an ordinary character of it.
        QTest::newRow("a quote inside a field is its own")
            << QByteArray("5\" screen,a\"b\"") << QStringList{"5\" screen", "a\"b\""};
        // Nothing is converted: leading zeros, formulas, signs and exponents stay as written.
        QTest::newRow("numbers and formulas are text")
            << QByteArray("00117,=1+1,1.50,+5,-0,1.,1e5")
            << QStringList{"00117", "=1+1", "1.50", "+5", "-0", "1.", "1e5"};
        QTest::newRow("a line break in quotes")
            << QByteArray("\"two\r\nlines\",x") << QStringList{"two\r\nlines", "x"};
        // A single field of 70,000 characters comes back whole.
        QTest::newRow("a field past 65,535 characters")
            << QByteArray(70000, 'x') << QStringList{QString(70000, QLatin1Char('x'))};
    }
    void fieldsArriveAsWritten() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, cells);
        // A second row follows so the field under test is not the file's last; only the first row
        // is compared.
        QCOMPARE(read("fields.csv", line + "\nnext\n").rows.value(0), cells);
    }

    void rowsAfterTheLastFilledOneAreDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Trailing empty lines, rows of empty fields and rows of empty quoted fields all go. The
        // empty first line stays because a filled row follows it.
        QTest::newRow("empty lines and empty fields")
            << QByteArray("\n,a\n\n,,\n\"\",\"\"\n\n") << "\n,a\n";
        QTest::newRow("CR line ends") << QByteArray("a\rb\r\r") << "a\rb\r";
        QTest::newRow("no line end at the end") << QByteArray("a\nb") << "a\nb";
        // With nothing filled anywhere, no rows are left.
        QTest::newRow("nothing but empty lines") << QByteArray("\n\n,,\n") << "";
    }
    void rowsAfterTheLastFilledOneAreDropped() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(read("trailing.csv", bytes).rows, rowsOf(text, u','));
    }

    void sheetIsNamedAfterTheFile() {
        // Only the last extension goes, in any case: "Sales 2013.v2.CSV" becomes "Sales 2013.v2".
        QCOMPARE(read("Sales 2013.v2.CSV", "a\n").input.sheetName, QStringLiteral("Sales 2013.v2"));
    }

    void workbooksAndOtherNamesAreNoTextInputs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The first row is refused by its name; the other three are refused by their first bytes,
        // despite their text extensions.
        QTest::newRow("a workbook by its name") << "book.ods" << QByteArray("a,b\n");
        QTest::newRow("a zip package named .csv") << "zip.csv" << QByteArray("PK\x03\x04rest", 8);
        QTest::newRow("an .xls named .csv")
            << "ole.csv" << QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1");
        QTest::newRow("a flat XML document named .txt")
            << "flat.txt" << QByteArray("<?xml version=\"1.0\"?>\n<office:document/>");
    }
    void workbooksAndOtherNamesAreNoTextInputs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_temp.filePath(name);
        TestFiles::write(path, bytes);
        // These give no text input rather than an error; binaryDataIsNoSpreadsheet below expects
        // an exception instead.
        QVERIFY(!ReadTextInput(path));
    }

    void controlsOfATextAreNoBinaryData() {
        // NUL-padded fields and the colour escapes of a log are a text's own.
        QByteArray log;
        // Two hundred lines carrying escape codes, so control bytes are frequent throughout the
        // file.
        for (int line = 0; line < 200; ++line)
            log += "10:01,\x1b[31mERROR\x1b[0m\n";
        QCOMPARE(read("log.csv", log).rows.value(0),
                 (QStringList{"10:01", "\x1b[31mERROR\x1b[0m"}));
        // Five hundred NUL bytes fill one field, yet the file is still read as text.
        const QByteArray padded = "id,code\n1," + QByteArray(500, '\0') + "\n2,x\n";
        QCOMPARE(read("padded.csv", padded).rows.value(1),
                 (QStringList{"1", QString(500, QChar(0))}));
    }

    void nulIsAFieldsCharacter() {
        // A NUL is a character of its field: the file is text, read as written.
        QCOMPARE(read("nul.csv", QByteArray("a,b\0c\n1,2\n", 11)).rows.value(0),
                 (QStringList{"a", QString("b") + QChar(0) + "c"}));
    }

    void binaryDataIsNoSpreadsheet_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QByteArray noise;
        // 7919 is odd, so i * 7919 + 13 modulo 256 visits every byte value once in each 256 steps:
        // 4096 bytes hold each value 16 times.
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 7919 + 13) % 256));
        QTest::newRow("a PNG image") << "\x89PNG\r\n\x1a\n" + noise << "a PNG image";
        QTest::newRow("a gzip file")
            << QByteArray("\x1f\x8b\x08\0", 4) + noise << "gzip-compressed";
        QTest::newRow("a PDF document") << QByteArray("%PDF-1.4\n") << "a PDF document";
        QTest::newRow("an ELF program") << QByteArray("\x7f"
                                                      "ELF\x02\x01") +
                                               noise
                                        << "a program";
        // A text-looking start, "ok,", does not save binary data that follows it.
        QTest::newRow("no signature, binary data") << "ok," + noise << "binary data";
        // Sixty-four leading NUL bytes must not pass for UTF-16 text.
        QTest::newRow("UTF-16 of binary data") << QByteArray(64, '\0') + noise << "binary data";
        // UTF-32 text with its mark is refused with its own reason rather than "not a
        // spreadsheet".
        QTest::newRow("UTF-32 with its mark")
            << QByteArray("\xff\xfe\0\0a\0\0\0,\0\0\0b\0\0\0", 16) << "UTF-32 text";
    }
    void binaryDataIsNoSpreadsheet() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        const QString path = m_temp.filePath("data.csv");
        TestFiles::write(path, bytes);
        try {
            ReadTextInput(path);
            QFAIL("binary data was read as text");
        } catch (const UnusableInputError& e) {
            // The reason is "not a spreadsheet" in every row but the UTF-32 one, whose reason is
            // its `said` text. The description must name both the kind of data and the path.
            QCOMPARE(e.reason(),
                     said.startsWith("UTF-32") ? said : QStringLiteral("not a spreadsheet"));
            QVERIFY2(e.description().contains(said), qPrintable(e.description()));
            QVERIFY(e.description().contains(path));
        }
    }

    void aQuoteNeverClosedEndsWithItsLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CsvRows>("rows");
        QTest::addColumn<int>("line"); // of the note; 0 for none
        QByteArray many = "id,text\n1,\"open\n";
        for (int row = 2; row <= 10000; ++row)
            many += QByteArray::number(row) + ",plain\n";
        QTest::newRow("opened on line 2, then 9,999 lines")
            << many << CsvRows{{"id", "text"}, {"1", "open"}, {"2", "plain"}} << 2;
        // Up to its line end, the comma after the open quote stays inside the field, giving one
        // cell "x,y".
        QTest::newRow("separators after it stay in its field")
            << QByteArray("a,b\n\"x,y\nc,d\n") << CsvRows{{"a", "b"}, {"x,y"}, {"c", "d"}} << 2;
        QTest::newRow("on the last line")
            << QByteArray("a,b\nc,\"d") << CsvRows{{"a", "b"}, {"c", "d"}} << 2;
        QTest::newRow("closed lines later by a quote inside a field")
            << QByteArray("sep=,\na,\"b\nc,d\ne,5\" screen\n")
            << CsvRows{{"a", "b"}, {"c", "d"}, {"e", "5\" screen"}} << 2;
        // A quote that closes on a later line is a line break in a field and gives no note.
        QTest::newRow("a line break in quotes is no unclosed quote")
            << QByteArray("a,\"b\nc\",d\ne,f\n") << CsvRows{{"a", "b\nc", "d"}, {"e", "f"}} << 0;
        QTest::newRow("CR line ends count")
            << QByteArray("a\rb\r\"c\rd\r") << CsvRows{{"a"}, {"b"}, {"c"}, {"d"}} << 3;
    }
    void aQuoteNeverClosedEndsWithItsLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(CsvRows, rows);
        QFETCH(int, line);
        const Read r = read("quote.csv", bytes);
        // Only the leading rows are listed for each row of data, so the check compares a prefix.
        QVERIFY(r.rows.size() >= rows.size());
        QCOMPARE(r.rows.mid(0, rows.size()), rows);
        // The 10,000-line row alone must end with exactly 10,001 rows.
        if (bytes.size() > 10000)
            QCOMPARE(r.rows.size(), 10001);
        QCOMPARE(r.notes.size(), line > 0 ? 1 : 0);
        if (line > 0)
            QVERIFY2(r.notes[0].contains(QStringLiteral("on line %1 ").arg(line)),
                     qPrintable(r.notes[0]));
    }

    void rowsGoOnAcrossTheSlicesRead_data() {
        // The file is read a slice (1 MiB) at a time: a row, a cell, a quote pair, a line
        // end or a character cut by a slice's end reads as if the file were read whole.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CsvRows>("rows");
        constexpr int Slice = 1 << 20;
        // Pads head with 'f' to `end` bytes: upTo(Slice - 1, "a,") is "a," and Slice - 3 f's, so
        // the next byte is the last of the first slice.
        const auto upTo = [](int end, const QByteArray& head) { // head, filled to `end` bytes
            return head + QByteArray(end - head.size(), 'f');
        };
        // Slice - 1 - 2 = Slice - 3 f's, the cell after "a," in the rows that pad to Slice - 1.
        const QString filler = [&](int end, int head) {
            return QString(end - head, u'f');
        }(Slice - 1, 2);
        // CR is the last byte of the first slice and LF the first of the second; together they
        // must end one row.
        QTest::newRow("CR LF cut between CR and LF") << upTo(Slice - 1, "a,") + "\r\nb\r\n"
                                                     << CsvRows{{"a", filler}, {"b"}};
        // The two quotes of a doubled quote straddle the slice end, giving a literal quote. The
        // cell is Slice - 4 f's, since the 3-byte head holds the opening quote, then "x.
        QTest::newRow("a doubled quote cut in two")
            << upTo(Slice - 1, "a,\"") + "\"\"x\"\nb\n"
            << CsvRows{{"a", QString(Slice - 4, u'f') + "\"x"}, {"b"}};
        // The closing quote is the slice's last byte, and ",c" after it starts a new cell.
        QTest::newRow("a closing quote at the slice's end")
            << upTo(Slice - 1, "a,\"") + "\",c\n"
            << CsvRows{{"a", QString(Slice - 4, u'f'), "c"}};
        // The two bytes of é straddle the slice end.
        QTest::newRow("a character cut in two") << upTo(Slice - 1, "a,") + "\xc3\xa9\n"
                                                << CsvRows{{"a", filler + QString::fromUtf8("é")}};
        QString lines;
        // 3 · Slice / 10 = 314,572 lines of at least 10 bytes each, making one quoted cell of over
        // 3 MiB that spans several slices.
        for (int line = 0; line < 3 * Slice / 10; ++line)
            lines += QStringLiteral("line %1\n").arg(line, 4, 10, QLatin1Char('0'));
        QTest::newRow("a cell of 3 MiB with line breaks") << "a,\"" + lines.toUtf8() + "\",z\nb\n"
                                                          << CsvRows{{"a", lines, "z"}, {"b"}};
        // 2^20 line ends between "a" and "b" give 2^20 empty rows, while the 2^20 after "b" are
        // trailing and dropped: 2^20 + 2 rows in all.
        QTest::newRow("a million empty rows between two")
            << "a\n" + QByteArray(1 << 20, '\n') + "b\n" + QByteArray(1 << 20, '\n')
            << CsvRows{{"a"}} + CsvRows(1 << 20) + CsvRows{{"b"}};
    }
    void rowsGoOnAcrossTheSlicesRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(CsvRows, rows);
        const Read r = read("slices.csv", bytes);
        QCOMPARE(r.rows.size(), rows.size());
        QVERIFY(r.rows == rows); // QCOMPARE would print megabytes
        // Cuts at slice ends must not produce notes of their own.
        QCOMPARE(r.notes, QStringList());
    }

    void smallSlicesReadAsOneLargeSlice_data() {
        // Read a few bytes at a time, every character, line end, quote and field of these
        // is cut at a slice's end somewhere: the rows and notes are those of one slice.
        QTest::addColumn<QByteArray>("bytes");
        // The emoji is a surrogate pair in UTF-16 and four bytes in UTF-8, so small slices cut it
        // at every point.
        const QString text = QString::fromUtf8("café,\"€ “q”\"\r\n\"two\nlines\",😀\r3,\"\"\"\"\n");
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QStringEncoder bareBe(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with a byte order mark") << "\xef\xbb\xbf" + text.toUtf8();
        QTest::newRow("UTF-16 LE") << QByteArray(le.encode(text));
        QTest::newRow("UTF-16 BE without a mark") << QByteArray(bareBe.encode(text));
        QTest::newRow("stray bytes") << text.toUtf8() + "4,M\xfcller\xe6\x97\n5,\xc0\xaf\n";
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9;\x80\r\n\"x\r\ny\";\x93q\x94\n");
        QTest::newRow("a sep= line") << QByteArray("sep=;\r\na;b\r\n1;\"2\n");
        QTest::newRow("an unclosed quote") << QByteArray("id,text\n1,\"open\n2,plain\n");
        QTest::newRow("empty rows") << QByteArray("a\n\n,,\r\n\rb\n\n\n");
        // Found by fuzzing: the line of a quote never closed, after a stray byte.
        QTest::newRow("an unclosed quote after CR line ends") << QByteArray(" a , \0 \n\xff"
                                                                            "b\r\"c\rd\x17",
                                                                            16);
    }
    void smallSlicesReadAsOneLargeSlice() {
        QFETCH(QByteArray, bytes);
        const Read whole = read("sliced.csv", bytes);
        QVERIFY(!whole.rows.isEmpty());
        // Restores the default slice size even when a comparison fails and returns early, so the
        // other tests read with it.
        const auto restore =
            qScopeGuard([] { TextFileReader::setSliceBytes(TextFileReader::DefaultSlice); });
        // Slices of 1 to 7 bytes cut every character, line end and quote somewhere; a 64-byte
        // slice is added as well.
        for (const qint64 slice : {1, 2, 3, 4, 5, 7, 64}) {
            TextFileReader::setSliceBytes(slice);
            TextInput again = whole.input;
            again.opened = nullptr; // opened anew, and read in small slices from the start
            TextInputRows rows(again);
            QCOMPARE(rows.readAll(), whole.rows);
            QCOMPARE(rows.notes(), whole.notes);
        }
    }

    // The file as the join opened it, whatever becomes of it before its rows are read:
    // it is opened and read once, and a small file is read whole at once, so nothing
    // happened to it while it was read.
    void aFileChangedAfterItWasOpenedIsReadAsItWas_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray small = "id,value\n1,first\n";
        QByteArray large = "id,value\n";
        // Each line is numbered by its byte offset and grows the file until it passes 200 KiB.
        while (large.size() < 200 * 1024) // past a first read, within a slice
            large += QByteArray::number(large.size()) + ",first\n";
        // Two sizes times four changes give eight rows.
        for (const auto& [size, bytes] : {std::pair{"small", small}, std::pair{"large", large}}) {
            for (const char* change : {"rewritten", "replaced", "removed", "emptied"})
                QTest::addRow("%s, %s", size, change) << QString(change) << bytes;
        }
    }
    void aFileChangedAfterItWasOpenedIsReadAsItWas() {
        QFETCH(QString, change);
        QFETCH(QByteArray, bytes);
        const QString path = m_temp.filePath("changed.csv");
        TestFiles::write(path, bytes);
        const std::optional<TextInput> input = ReadTextInput(path);
        QVERIFY(input);
        QCOMPARE(input->separator, QChar(','));
        // Rewritten in place with other content, replaced by a rename, removed, or cut to zero
        // bytes, all after ReadTextInput opened it.
        if (change == "rewritten") {
            TestFiles::write(path, "other;rows\n2;second\n");
        } else if (change == "replaced") {
            TestFiles::write(path + ".new", "other;rows\n");
            QVERIFY(QFile::remove(path) && QFile::rename(path + ".new", path));
        } else if (change == "removed") {
            QVERIFY(QFile::remove(path));
        } else {
            QVERIFY(QFile::resize(path, 0));
        }
        TextInputRows rows(*input);
        const CsvRows read = rows.readAll();
        // The bytes are ASCII, so a Latin-1 decode gives the text as opened, and the rows must be
        // those of the original bytes.
        QVERIFY(read == rowsOf(QString::fromLatin1(bytes), QLatin1Char(',')));
        QCOMPARE(rows.notes(), QStringList());
        // Read again, the file is what it is now.
        if (change == "removed")
            QCOMPARE(TextInputRows(*input).readAll(), CsvRows());
        QFile::remove(path);
    }

    void aFileThatGrowsIsReadAsItWasOpened() {
        // A log or a live export: written to while it is read. The text holds at least
        // what the file held when it was opened, and nothing overflows (the sanitizer
        // build watches the buffers).
        const QString path = m_temp.filePath("growing.csv");
        // A 4 MiB cell on the second line, so a read spans several slices while the writer
        // appends.
        const QByteArray start = QByteArray("id,value\n") + QByteArray(4 << 20, 'x') + "\n";
        TestFiles::write(path, start);
        std::atomic<bool> done = false;
        // The writer appends 64 KiB of 'y' and "é\n" every millisecond until `done` is set or 384
        // chunks are written.
        std::thread writer([&] {
            QFile file(path);
            if (!file.open(QIODevice::Append))
                return;
            // Bounded, so a slow read cannot fill the disk: 24 MiB at most.
            for (int chunk = 0; chunk < 384 && !done; ++chunk) {
                file.write(QByteArray(64 << 10, 'y') + QString::fromUtf8("é\n").toUtf8());
                file.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Five reads while the file grows. Appended rows may or may not appear, so only the two
        // rows present at opening are checked.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::optional<TextInput> input = ReadTextInput(path);
            QVERIFY(input);
            const CsvRows rows = TextInputRows(*input).readAll();
            QVERIFY(rows.size() >= 2);
            QCOMPARE(rows[0], (QStringList{"id", "value"}));
            QCOMPARE(rows[1], QStringList{QString(4 << 20, u'x')});
        }
        // Stops the writer before joining, so it does not go on through all 384 chunks.
        done = true;
        writer.join();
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
        // "gone.csv" is never written; the other two cases are made here as an empty file and a
        // folder.
        if (name == "empty.tsv")
            TestFiles::write(path, QByteArray());
        if (name == "folder.csv")
            QDir().mkpath(path);
        try {
            ReadTextInput(path);
            QFAIL("no error");
        } catch (const UnusableInputError& e) {
            // The reason must match exactly, and the description must carry the path.
            QCOMPARE(e.reason(), reason);
            QVERIFY(e.description().contains(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextInput)
#include "tst_textinput.moc"
