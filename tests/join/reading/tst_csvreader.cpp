/*
 * Tests the text-file readers and the CSV splitter with Qt Test. Each data-driven case writes
 * bytes to a file in a temporary folder, through fileWith or TestFiles::write. It reads them back
 * through ReadTextFile, ReadTextFileSlices, TextFileReader, OpenedFile or ReadCsvExport and
 * compares the result with the expected text or rows. The cases cover encoding detection, a byte
 * order mark counting only at the file's start, large files cut into slices, files changed while
 * read, paths that are no regular file, trailing empty fields of exports, and round trips between
 * CsvText and SplitRowsAndCells. All cases share m_dir; some write fixed names that later cases
 * may overwrite.
 */
#include "reading/CsvReader.h"
#include "reading/TextFiles.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

namespace {
// U+00B8 is byte 0xB8 in windows-1252, so one character can be checked in the UTF-16 cases and in
// the fallback case alike.
const QString Cedilla = QString(QChar(0x00B8));
}

// m_dir lives as long as the test object, so the files written stay until the whole run ends.
class TestCsvReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The static counter runs across every call and every data row, giving f1.csv, f2.csv and so
    // on, so no row reads a file left by an earlier one.
    QString fileWith(const QByteArray& bytes) {
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1.csv").arg(++n));
        TestFiles::write(path, bytes);
        return path;
    }

private slots:
    // Line ends come back as written: "\r\n" is kept, not turned into "\n", and an empty file
    // gives an empty text.
    void readTextFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("line end only") << QByteArray("\r\n") << "\r\n";
        QTest::newRow("empty file") << QByteArray() << "";
        // Literals are split where a hex escape would otherwise swallow the next letter: "\xb3d"
        // would be read as one escape.
        QTest::newRow("utf-8") << QByteArray("\xc5\x81\xc3\xb3"
                                             "d\xc5\xba,\xe6\x9d\xb1\n")
                               << QString::fromUtf8("Łódź,東\n");
        // The explicit size 8 keeps the NUL bytes, which would otherwise end the literal; the mark
        // FF FE is not part of the text.
        QTest::newRow("utf-16le with mark") << QByteArray("\xff\xfe"
                                                          "a\0\xb8\0"
                                                          "b\0",
                                                          8)
                                            << "a" + Cedilla + "b";
        QTest::newRow("utf-16be with mark")
            << QByteArray("\xfe\xff\0a\0\xb8\0b", 8) << "a" + Cedilla + "b";
        // E9 followed by a space is no valid UTF-8, so the reader falls back; byte 0x80 must
        // become €, which Latin-1 would not give.
        QTest::newRow("windows-1252 fallback")
            << QByteArray("caf\xe9 \x80 \xb8") << QString::fromUtf8("café € ¸");
    }
    void readTextFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ReadTextFile(fileWith(bytes)), text);
    }

    // Three mark bytes plus (1 << 20) - 3 letters fill the first 1 MiB exactly, so the second mark
    // starts the second slice.
    void markAtTheStartOfALaterSliceIsText() {
        // A U+FEFF inside the text where the file is cut into slices (1 MiB) stays: only
        // the file's own first bytes are a byte order mark.
        const QByteArray bytes =
            "\xef\xbb\xbf" + QByteArray((1 << 20) - 3, 'a') + "\xef\xbb\xbf" + "b,\xc3\xa9";
        const QString path = fileWith(bytes);
        // The leading mark is dropped and the later one kept as U+FEFF; "b,é" from C3 A9 shows the
        // text was read as UTF-8.
        const QString expected =
            QString((1 << 20) - 3, QLatin1Char('a')) + QChar(0xFEFF) + QString::fromUtf8("b,é");
        QCOMPARE(ReadTextFile(path), expected);
        QString sliced;
        // The parts handed to the callback, joined in order, must equal the whole read.
        ReadTextFileSlices(path, [&](QStringView part) { sliced += part; });
        QCOMPARE(sliced, expected);
    }

    void aFileWrittenToWhileReadIsToldOf_data() {
        // Read as it was when opened, whatever happens to it meanwhile; and told of.
        QTest::addColumn<QString>("change"); // between the first slice and the rest
        QTest::addColumn<bool>("changed");
        QTest::newRow("left alone") << "none" << false;
        QTest::newRow("grown") << "append" << true;
        QTest::newRow("cut short") << "truncate" << true;
    }
    // At 3 MiB plus a line, the first next() cannot reach the end, so each change lands between
    // the first slice and the rest.
    void aFileWrittenToWhileReadIsToldOf() {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        const QByteArray start = QByteArray(3 << 20, 'a') + "\nlast,row\n";
        const QString path = fileWith(start);
        TextFileReader reader(path);
        QString text = reader.next();
        QFile file(path);
        if (change == "append") {
            QVERIFY(file.open(QIODevice::Append));
            file.write("more,rows\n");
            file.close();
        } else if (change == "truncate") {
            // Cut to 1 MiB; each byte is one ASCII 'a' and one character, so the text read must
            // have exactly 1 << 20 characters.
            QVERIFY(file.resize(1 << 20));
        }
        while (!reader.atEnd())
            text += reader.next();
        QCOMPARE(reader.changedWhileRead(), changed);
        if (change != "truncate")
            QCOMPARE(text, QString::fromLatin1(start)); // what it held when opened
        else
            QCOMPARE(text.size(), qsizetype(1 << 20));
    }

    // A file is opened and its first bytes read once: a small one's first read is all of
    // it (its end tells its size), a larger one's status tells how far it is read. Either
    // way the reader that takes it over reads the whole text once, and finds no change.
    void openedFileReadsItsFirstBytesOnce_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("asked");
        // The rows lie on either side of this bound and of the slice: look - 1, look and look + 1,
        // slice + 5, and 100 bytes with only 10 asked.
        constexpr qint64 look = 64 * 1024; // a first read's most
        constexpr qint64 slice = TextFileReader::DefaultSlice;
        QTest::newRow("empty") << qint64(0) << slice;
        QTest::newRow("one byte") << qint64(1) << slice;
        QTest::newRow("a byte short of a first read") << look - 1 << slice;
        QTest::newRow("a first read exactly") << look << slice;
        QTest::newRow("a byte past a first read") << look + 1 << slice;
        QTest::newRow("past the slice asked for") << slice + 5 << slice;
        QTest::newRow("less asked for than it holds") << qint64(100) << qint64(10);
    }
    void openedFileReadsItsFirstBytesOnce() {
        QFETCH(qint64, size);
        QFETCH(qint64, asked);
        QByteArray bytes;
        // Numbered lines "0,x\n1,x\n…" make a byte read twice or skipped show in the text;
        // truncate then cuts to exactly size.
        while (bytes.size() < size)
            bytes += QByteArray::number(bytes.size()) + ",x\n";
        bytes.truncate(size);
        OpenedFile file(fileWith(bytes), asked);
        QCOMPARE(file.error(), 0);
        QVERIFY(file.regular());
        QCOMPARE(file.size(), size);
        // first() holds at most asked bytes: nothing for the empty file, 10 of 100 in the last
        // row.
        QCOMPARE(file.first(), bytes.first(std::min(size, asked)));
        // The reader takes over the opened file by move, so it goes on from the bytes already
        // read.
        TextFileReader reader(std::move(file));
        QString text;
        while (!reader.atEnd())
            text += reader.next(asked);
        QCOMPARE(text, QString::fromLatin1(bytes));
        QVERIFY(!reader.changedWhileRead());
        // Even the empty file, with a size of 0, must come to a share of exactly 1.0.
        QCOMPARE(reader.share(), 1.0);
    }

    // A folder, a FIFO and a device open with error 0 yet are not regular; only a path never made
    // gives ENOENT.
    void openedFileKeepsNothingOfWhatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("a folder") << "folder" << 0;
        QTest::newRow("a FIFO without a writer") << "fifo" << 0;
        QTest::newRow("a device") << "device" << 0;
        QTest::newRow("gone") << "gone" << ENOENT;
    }
    void openedFileKeepsNothingOfWhatIsNoFile() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QString path = m_dir.filePath("no-file-" + kind);
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "device")
            path = "/dev/null";
        const OpenedFile file(path, TextFileReader::DefaultSlice); // never waits
        QCOMPARE(file.error(), error);
        QVERIFY(!file.regular());
        QVERIFY(file.first().isEmpty());
    }

    // A missing file gives an empty QString and throws nothing.
    void missingFileIsEmpty() { QCOMPARE(ReadTextFile(m_dir.filePath("none.csv")), QString()); }

    void writeThenReadKeepsEveryCharacter() {
        // The text mixes the cedilla, quotes, CJK letters, € and Polish letters, with an LF and a
        // CRLF line end.
        const QString text = QString::fromUtf8("a¸b,\"c\"\n東京 € Łódź\r\n");
        const QString path = m_dir.filePath("staging.txt");
        WriteTextFile(path, text);
        QCOMPARE(ReadTextFile(path), text);
        QCOMPARE(ReadCsvExport(path), text); // no row of these ends in an empty field
    }

    // ReadCsvExport drops each row's trailing empty fields and keeps the rest as written, quotes
    // included. Example: "b",,"c",, keeps its middle empty field and becomes "b",,"c"; a row of
    // commas only becomes a bare line end.
    void csvExportLosesItsTrailingEmptyFields_data() {
        QTest::addColumn<QByteArray>("exported");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty fields at the end")
            << QByteArray("\"a\",,,\r\n,,,\r\n\"b\",,\"c\",,\r\n")
            << "\"a\"\r\n\r\n\"b\",,\"c\"\r\n";
        // A quoted empty field "" is kept, unlike an unquoted one, and commas or doubled quotes
        // inside quotes do not separate fields.
        QTest::newRow("commas inside quotes stay")
            << QByteArray("\"x,,\",\"\",,\n\"say \"\"hi,\"\"\",,\n")
            << "\"x,,\",\"\"\n\"say \"\"hi,\"\"\"\n";
        QTest::newRow("a line break inside quotes")
            << QByteArray("\"two\nlines,\",,\n") << "\"two\nlines,\"\n";
        QTest::newRow("numbers unquoted") << QByteArray("1,2,,\n,3\n") << "1,2\n,3\n";
        QTest::newRow("no line end at the end") << QByteArray("\"a\",,") << "\"a\"";
    }
    void csvExportLosesItsTrailingEmptyFields() {
        QFETCH(QByteArray, exported);
        QFETCH(QString, read);
        const QString path = m_dir.filePath("export.csv");
        TestFiles::write(path, exported);
        QCOMPARE(ReadCsvExport(path), read);
        // The rows and cells that hold something are the same either way.
        auto filled = [](const CsvRows& rows) {
            CsvRows kept;
            // The row is taken by value, so removing cells does not touch the rows being compared.
            for (QStringList row : rows) {
                while (!row.isEmpty() && row.last().isEmpty())
                    row.removeLast();
                kept.append(row);
            }
            return kept;
        };
        QCOMPARE(filled(SplitRowsAndCells(ReadCsvExport(path))),
                 filled(SplitRowsAndCells(ReadTextFile(path))));
    }

    // First line: "a" and a line end, 4 characters. The ten comma-only lines keep only their line
    // end, 10. The last line keeps its 100000 commas because "z" follows them, plus 3 and 1. That
    // makes 100018 characters, not about 1.2 million.
    void farCornerExportStaysSmall() {
        // One cell at the top left and one far away: a million commas, a few rows kept.
        QByteArray exported = "\"a\"" + QByteArray(100000, ',') + "\n";
        for (int row = 0; row < 10; ++row)
            exported += QByteArray(100000, ',') + "\n";
        exported += QByteArray(100000, ',') + "\"z\"\n";
        const QString path = m_dir.filePath("far.csv");
        TestFiles::write(path, exported);
        const QString text = ReadCsvExport(path);
        QCOMPARE(text.size(), qsizetype(3 + 1 + 10 + 100000 + 3 + 1));
        QCOMPARE(SplitRowsAndCells(text).size(),
                 12 + 1); // and the empty one after the last line end
    }

    void largeTextsSurviveSlicing_data() {
        // The units are 2-byte, 3-byte and 4-byte UTF-8; the emoji is a surrogate pair in UTF-16.
        QTest::addColumn<QString>("unit"); // repeated past several slices of the file
        QTest::newRow("two-byte letters") << QString::fromUtf8("Łódź,");
        QTest::newRow("three-byte letters") << QString::fromUtf8("東京,a");
        QTest::newRow("surrogate pairs") << QString::fromUtf8("x😀y,\n");
    }
    void largeTextsSurviveSlicing() {
        QFETCH(QString, unit);
        QString text;
        while (text.size() < 3 * 1024 * 1024)
            text += unit;
        const QString path = m_dir.filePath("large.txt");
        WriteTextFile(path, text);
        // The file must be plain UTF-8, with no byte order mark before the text.
        QCOMPARE(TestFiles::read(path), text.toUtf8());
        QCOMPARE(ReadTextFile(path), text);
    }

    // Every line end, the last one included, starts a new row, so "a\n" gives a trailing row {}. A
    // lone CR ends a row as LF does. A line of commas gives empty cells, while an empty line gives
    // a row with no cells. A quote opens quoting only at a field's start; elsewhere it belongs to
    // the field. Text after a closing quote is appended, so "a"b gives ab. Spaces and number-like
    // text stay as written.
    void splitRowsAndCells_data() {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<CsvRows>("rows");
        QTest::newRow("empty text") << "" << CsvRows{};
        QTest::newRow("one line end") << "\r\n" << CsvRows{{}, {}};
        QTest::newRow("empty cell") << "a,,b" << CsvRows{{"a", "", "b"}};
        QTest::newRow("trailing line end") << "a\n" << CsvRows{{"a"}, {}};
        QTest::newRow("comma inside quotes") << "Name,\"Smith, John\",\"say \"\"hi\"\"\"\r\n"
                                             << CsvRows{{"Name", "Smith, John", "say \"hi\""}, {}};
        QTest::newRow("cedilla is data")
            << "x" + Cedilla + "y,z" << CsvRows{{"x" + Cedilla + "y", "z"}};
        QTest::newRow("line feed ends a row") << "a\nb" << CsvRows{{"a"}, {"b"}};
        QTest::newRow("line break in a cell")
            << "\"two\nlines\",b\nc" << CsvRows{{"two\nlines", "b"}, {"c"}};
        QTest::newRow("cr inside quotes kept") << "\"a\r\nb\"\r\n" << CsvRows{{"a\r\nb"}, {}};
        QTest::newRow("empty quoted cell") << "\"\"\n" << CsvRows{{""}, {}};
        QTest::newRow("padded row") << ",,\n" << CsvRows{{"", "", ""}, {}};
        QTest::newRow("spaces kept") << "\" a \", b " << CsvRows{{" a ", " b "}};
        QTest::newRow("numbers stay text") << "00123,1.5,=1+1" << CsvRows{{"00123", "1.5", "=1+1"}};
        QTest::newRow("a lone CR ends a row") << "a\rb\r\nc" << CsvRows{{"a"}, {"b"}, {"c"}};
        QTest::newRow("a quote inside a field is the field's")
            << "5\" screen,a\"b\n"
            << CsvRows{{"5\" screen", "a\"b"}, {}};
        QTest::newRow("text after a quoted part") << "\"a\"b,c" << CsvRows{{"ab", "c"}};
    }
    void splitRowsAndCells() {
        QFETCH(QString, csv);
        QFETCH(CsvRows, rows);
        QCOMPARE(SplitRowsAndCells(csv), rows);
    }

    // The rows a rearranged sheet is written back as come out of the reader unchanged.
    void csvTextCutsBackIntoTheSameRows() {
        // The rows hold a separator, doubled quotes, LF and CR LF inside cells, a row with no
        // cells and a trailing empty cell, all of which must survive.
        const CsvRows rows{
            {"Smith, John", "say \"hi\"", "two\nlines"}, {}, {"", "¸x", "\r\n"}, {"\"", ""}};
        // CsvText ends its last row with a line feed too, which splits into one extra empty row;
        // takeLast removes it before the comparison.
        CsvRows back = SplitRowsAndCells(CsvText(rows));
        QCOMPARE(back.takeLast(), QStringList()); // after the last line feed
        QCOMPARE(back, rows);
    }

    void emptySheetText() {
        // Only a single line end, "\n" or "\r\n", counts as an empty sheet text; neither "" nor
        // two line ends do.
        QVERIFY(IsEmptySheetText("\n"));
        QVERIFY(IsEmptySheetText("\r\n"));
        QVERIFY(!IsEmptySheetText("\n\n"));
        QVERIFY(!IsEmptySheetText(""));
    }
};

// Runs the private slots in order, each one after its _data function, without a GUI application.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
