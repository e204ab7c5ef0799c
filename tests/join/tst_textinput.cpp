// What a CSV input is found to be before the office loads it: its encoding, given to
// the office's import, and its rows, counted as the import counts them.
#include "join/TextInput.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// Checks two things: that InspectTextInput turns a file into a TextInput whose importOptions match
// the expected string, and that CsvRowCounter gives the same count however its input is split;
// m_temp holds the files each row writes.
class TestTextInput : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

private slots:
    void encodingIsRecognised_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("options"); // "" for the office's default import
        QTest::newRow("plain ASCII") << "a.csv" << QByteArray("a,b\n1,2\n") << "";
        // These bytes are not valid UTF-8, and the row expects the same options as the plain ASCII
        // row.
        QTest::newRow("Windows-1252") << "w.csv" << QByteArray("caf\xe9,\x80\n") << "";
        QTest::newRow("UTF-8") << "u.csv" << QByteArray("caf\xc3\xa9,\xe2\x82\xac\n")
                               << "44,34,76,1,,0,false,false";
        QTest::newRow("UTF-8 with a byte order mark") << "b.csv"
                                                      << QByteArray("\xef\xbb\xbf"
                                                                    "a,b\n")
                                                      << "44,34,76,1,,0,false,false";
        // A multi-byte sequence cut off at the end, and in the next row a valid sequence followed
        // by a lone high byte, both expect the same options as the plain ASCII row, so one bad
        // spot anywhere is enough.
        QTest::newRow("UTF-8 cut short at the end") << "c.csv" << QByteArray("caf\xc3") << "";
        QTest::newRow("UTF-8 then a stray byte")
            << "s.csv" << QByteArray("caf\xc3\xa9 \xe9\n") << "";
        // The explicit size of 10 is needed because the data holds NUL bytes, and without it the
        // array would end at the first one: 2 bytes of mark plus 8 of text.
        QTest::newRow("UTF-16 LE") << "l.csv"
                                   << QByteArray("\xff\xfe"
                                                 "a\0,\0b\0\n\0",
                                                 10)
                                   << "44,34,65535,1,,0,false,false";
        QTest::newRow("UTF-16 BE")
            << "g.csv" << QByteArray("\xfe\xff\0a\0,\0b\0\n", 10) << "44,34,65535,1,,0,false,false";
        // The name is in capitals, so the suffix is matched without regard to case; the two bytes
        // with no line end still expect the UTF-8 options.
        QTest::newRow("any letter case")
            << "U.CSV" << QByteArray("\xc3\xa9") << "44,34,76,1,,0,false,false";
    }
    void encodingIsRecognised() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, options);
        const QString path = m_temp.filePath(name);
        TestFiles::write(path, bytes);
        const std::optional<TextInput> input = InspectTextInput(path);
        // QVERIFY returns from the test when the optional is empty, so the dereference below only
        // runs with a value.
        QVERIFY(input);
        QCOMPARE(input->importOptions, options);
    }

    // A suffix that is not a text one yields nullopt even though the bytes are valid UTF-8, and a
    // .csv that does not exist yields nullopt rather than an error.
    void otherFilesAreNotLookedAt() {
        TestFiles::write(m_temp.filePath("book.ods"), "caf\xc3\xa9");
        QVERIFY(!InspectTextInput(m_temp.filePath("book.ods")));
        QVERIFY(!InspectTextInput(m_temp.filePath("missing.csv")));
    }

    // lastFilledRow is the 1-based number of the last row holding any non-empty field, and 0 when
    // no row does.
    void rowsAreCountedAsTheImportCountsThem_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("lastFilledRow");
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("LF ends a row") << QByteArray("a\nb\n") << qint64(2);
        QTest::newRow("the last row without a line end") << QByteArray("a\nb") << qint64(2);
        QTest::newRow("CR LF is one line end") << QByteArray("a\r\nb\r\n") << qint64(2);
        QTest::newRow("CR alone ends a row") << QByteArray("a\rb\r") << qint64(2);
        // A row of separators only, like ",,", counts as empty, just as the blank rows before it
        // do, so the answer stays 1.
        QTest::newRow("empty rows at the end") << QByteArray("a\n\n\n,,\n") << qint64(1);
        QTest::newRow("empty rows between") << QByteArray("a\n\n\nb\n") << qint64(4);
        QTest::newRow("a line break in quotes") << QByteArray("\"two\nlines\",x\nb\n") << qint64(2);
        // The quote opens the field, each doubled quote is literal, and the line break stays
        // inside; the final triple quote is one literal quote and then the close, so b is row 2.
        QTest::newRow("doubled quotes stay inside")
            << QByteArray("\"say \"\"hi\nthere\"\"\"\nb\n") << qint64(2);
        // A quote that does not start a field is literal, so both line ends count and c is row 3.
        QTest::newRow("a quote inside a field opens nothing")
            << QByteArray("5\" screen\nb\nc\n") << qint64(3);
        // Two quoted empty fields hold no text, so that row is empty and the last filled row is 1.
        QTest::newRow("an empty quoted field holds nothing")
            << QByteArray("a\n\"\",\"\"\n") << qint64(1);
    }
    void rowsAreCountedAsTheImportCountsThem() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, lastFilledRow);
        // The counter carries its state across add calls: fed a byte at a time, the CR LF row only
        // gives 2 if a CR at the end of one call and an LF at the start of the next count as one
        // line end.
        CsvRowCounter whole;
        whole.add(QByteArrayView(text));
        QCOMPARE(whole.lastFilledRow(), lastFilledRow);
        // Handed over a byte at a time, and as UTF-16: the same count.
        CsvRowCounter bytes;
        for (const char c : text)
            bytes.add(QByteArrayView(&c, 1));
        QCOMPARE(bytes.lastFilledRow(), lastFilledRow);
        CsvRowCounter text16;
        // fromLatin1 maps each byte to a UTF-16 unit of the same value, so the QStringView
        // overload sees the same characters as the byte overload.
        text16.add(QStringView(QString::fromLatin1(text)));
        QCOMPARE(text16.lastFilledRow(), lastFilledRow);
    }
};

QTEST_GUILESS_MAIN(TestTextInput)
#include "tst_textinput.moc"
