#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A deflated piece of a package member: raw deflate data that ends on a byte's bound
// without ending the stream, so that pieces deflated apart, put one after another, make
// one stream (the last of them ends it). Each piece is deflated alone, and refers to
// nothing before it.
struct DeflatedPiece {
    QByteArray data; // the deflated bytes, unless they lie in a file:
    qint64 from = 0; // from..to of that file
    qint64 to = 0;
    qint64 size = 0; // the bytes it holds, inflated
    quint32 crc = 0; // their CRC-32
    qint64 deflatedSize() const { return data.isEmpty() ? to - from : data.size(); }
};

// A piece of text deflated at once; `last` ends the stream with it.
DeflatedPiece DeflatePiece(const QByteArray& text, bool last);

// The CRC-32 of pieces that follow one another.
quint32 JoinedCrc(const std::vector<DeflatedPiece>& pieces);

// Bytes deflated into a file by a thread of its own while the caller makes the next
// ones: deflating the rows of a result costs about as much as making them, and a
// second core does it meanwhile. What is given between two ends of pieces becomes one
// piece. A few blocks wait at most: the caller waits when they are deflated no faster
// than given.
class DeflatingFile {
public:
    Q_DISABLE_COPY(DeflatingFile)
    explicit DeflatingFile(const QString& path);
    ~DeflatingFile();

    // Whether the file could be made; the reason when not.
    bool isOpen(QString* reason) const;
    void write(QByteArray bytes);
    // Ends the piece given since the last end; its number in pieces().
    int endPiece();
    // Waits until everything given is in the file, which is then closed. False, with
    // the reason of the first failure (a full disk), when some of it is not. Once
    // finished, it says the same again.
    bool finish(QString* reason);
    // The first failure so far, empty while there is none.
    QString failure() const;
    // After finish: the pieces, in the file.
    const std::vector<DeflatedPiece>& pieces() const { return m_pieces; }
    QString fileName() const { return m_file.fileName(); }

private:
    struct Block {
        QByteArray bytes;
        bool endsPiece = false;
    };
    void deflateAll();
    void deflateBlock(const Block& block);
    bool writeOut(const char* data, qint64 size);
    void give(Block block);

    QFile m_file;
    QString m_openFailure;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Block> m_waiting;
    qint64 m_waitingBytes = 0;
    bool m_ending = false;
    QString m_failure;
    std::vector<DeflatedPiece> m_pieces; // the worker's until finish
    int m_piecesEnded = 0;
    std::thread m_worker;
};
