// Pieces deflated by a thread of their own and pieces deflated at once, put together
// as a package puts them, inflate to what was given; a disk that fills is told.
#include "resultfile/DeflatingFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

namespace {
// Letters at random, which deflate to about half.
QByteArray letters(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, 'a');
    for (char& c : bytes)
        c = static_cast<char>('a' + random.bounded(26));
    return bytes;
}

// The deflated stream the pieces make one after another, inflated; a null array when
// it is no valid stream or does not end with the last piece.
QByteArray inflated(const std::vector<DeflatedPiece>& pieces, const QString& file) {
    QFile rows(file);
    if (!rows.open(QIODevice::ReadOnly))
        return {};
    const QByteArray inFile = rows.readAll();
    QByteArray stream;
    for (const DeflatedPiece& piece : pieces)
        stream += piece.data.isEmpty() ? inFile.mid(piece.from, piece.to - piece.from) : piece.data;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    QByteArray out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int said = Z_OK;
    while (said == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        said = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    const bool whole = said == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : QByteArray();
}
} // namespace

class TestDeflatingFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

private slots:
    // Each piece of the file is given as blocks; a text deflated at once stands before
    // each, as a sheet's start stands before its rows, and one ends the stream.
    void piecesInflateToWhatWasGiven_data() {
        QTest::addColumn<QList<QList<int>>>("pieces"); // the sizes of each piece's blocks
        QTest::newRow("one piece of one block") << QList<QList<int>>{{1000}};
        QTest::newRow("an empty piece between two") << QList<QList<int>>{{300, 700}, {}, {5}};
        QTest::newRow("a block larger than may wait") << QList<QList<int>>{{6 << 20}, {10}};
        QList<int> small(2000, 97);
        QTest::newRow("many small blocks") << QList<QList<int>>{small, small, small};
    }
    void piecesInflateToWhatWasGiven() {
        QFETCH(QList<QList<int>>, pieces);
        const QString path = m_temp.filePath("rows");
        QByteArray expected;
        std::vector<DeflatedPiece> stream;
        {
            DeflatingFile file(path);
            QVERIFY(file.isOpen(nullptr));
            std::vector<QByteArray> heads;
            quint32 seed = 1;
            for (const QList<int>& blocks : std::as_const(pieces)) {
                heads.push_back("<head " + QByteArray::number(seed) + ">");
                expected += heads.back();
                for (const int size : blocks) {
                    const QByteArray block = letters(size, ++seed);
                    expected += block;
                    file.write(block);
                }
                QCOMPARE(file.endPiece(), int(heads.size() - 1));
            }
            QString reason;
            QVERIFY2(file.finish(&reason), qPrintable(reason));
            QVERIFY(file.finish(&reason)); // again: the same pieces
            QCOMPARE(file.pieces().size(), size_t(pieces.size()));
            for (size_t i = 0; i < heads.size(); ++i) {
                stream.push_back(DeflatePiece(heads[i], false));
                stream.push_back(file.pieces()[i]);
            }
        }
        stream.push_back(DeflatePiece("</end>", true));
        expected += "</end>";
        const QByteArray got = inflated(stream, path);
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        QCOMPARE(JoinedCrc(stream),
                 quint32(crc32(0, reinterpret_cast<const Bytef*>(expected.constData()),
                               static_cast<uInt>(expected.size()))));
        qint64 size = 0;
        for (const DeflatedPiece& piece : stream)
            size += piece.size;
        QCOMPARE(size, expected.size());
    }

    // The disk's refusal is told in the system's words, and what is given after it
    // never waits for a deflating that has stopped.
    void aFullDiskIsTold() {
        const QString small = m_temp.filePath("small");
        QDir().mkpath(small);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", small}) != 0)
            QSKIP("no file system can be mounted here");
        QString reason;
        bool finished = true;
        {
            DeflatingFile file(small + "/rows");
            for (quint32 block = 0; block < 40; ++block)
                file.write(letters(1 << 20, block));
            file.endPiece();
            finished = file.finish(&reason);
        }
        QProcess::execute("umount", {"-l", small});
        QVERIFY(!finished);
        QVERIFY2(reason.contains("No space left on device"), qPrintable(reason));
    }

    // A result given up before its end: the deflating stops without being finished.
    void givenUpMidway() {
        const QString path = m_temp.filePath("given-up");
        {
            DeflatingFile file(path);
            for (quint32 block = 0; block < 12; ++block)
                file.write(letters(1 << 20, block));
        }
        QVERIFY(QFile::exists(path)); // its owner removes it
        QVERIFY(QFile::remove(path));
    }

    void aFolderThatIsGone() {
        DeflatingFile file(m_temp.filePath("gone/rows"));
        QString reason;
        QVERIFY(!file.isOpen(&reason));
        QVERIFY2(reason.contains("No such file or directory"), qPrintable(reason));
        file.write("ignored");
        QVERIFY(!file.finish(&reason));
    }
};

QTEST_GUILESS_MAIN(TestDeflatingFile)
#include "tst_deflatingfile.moc"
