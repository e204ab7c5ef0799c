#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

// Reading and writing whole text files, a slice at a time, so a large text and its
// bytes are never both whole in memory.

// How a file's bytes were read as text.
struct TextDecoding {
    enum class Encoding { Utf8, Utf16LE, Utf16BE };
    Encoding encoding = Encoding::Utf8;
    bool marked = false; // a byte order mark said so (and was dropped)
    // UTF-8: whether any sequence beyond ASCII was valid UTF-8. A file with none is a
    // Windows-1252 file, read as such without a word.
    bool utf8BeyondAscii = false;
    // Bytes that are no UTF-8, each read as the Windows-1252 character it is there; of
    // UTF-16, a last byte left alone. Line of the first, counted from 1.
    qint64 strayBytes = 0;
    qint64 firstStrayLine = 0;

    // A UTF-8 file with a few bytes that are not: worth a word, since each of them was
    // read as another encoding's character.
    bool mixed() const { return encoding == Encoding::Utf8 && strayBytes > 0 && utf8BeyondAscii; }
};

// The lines a text ends: LF, CR LF and CR each end one.
qint64 CountLineEnds(QStringView text);

// The encoding of a file without a byte order mark, from its first bytes: UTF-16 when
// zero bytes stand at every other place, as the line ends, separators and digits of a
// table put them there in UTF-16 (text in any other encoding holds few or none);
// otherwise UTF-8.
TextDecoding::Encoding GuessEncoding(QByteArrayView head);

// A file opened for reading and its first bytes read, as it was when it was opened: the
// one open and the one read that a small file costs (a read that ends within the bytes
// asked for ends the file, and tells its size), handed on to a TextFileReader that reads
// on from there; only a file larger than the first read is asked its status. It is
// opened so as never to wait (a FIFO for a writer), and of anything but a regular file
// nothing is kept.
class OpenedFile {
public:
    // Opens path and reads up to `bytes` of it, when it is a regular file.
    OpenedFile(const QString& path, qint64 bytes);
    ~OpenedFile();
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&&) = delete;
    OpenedFile(const OpenedFile&) = delete;

    const QString& path() const { return m_path; }
    // The system's error of the open or the first read (errno); 0 when there was none.
    int error() const { return m_error; }
    // Whether it is a regular file; nothing is read of anything else.
    bool regular() const { return m_regular; }
    // Its size when it was opened (a small file's: what its first read found).
    qint64 size() const { return m_size; }
    // Its first bytes, as many as were asked for and it held.
    const QByteArray& first() const { return m_first; }

private:
    friend class TextFileReader;
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_regular = false;
    qint64 m_size = 0;
    qint64 m_modified = 0;   // nanoseconds since the epoch, when it was last written
    bool m_cutShort = false; // the first read found less than the size said
    QByteArray m_first;
};

// A text file read a slice at a time, so that a text of any size costs a slice of
// memory. Only the bytes the file holds when it is opened are read, however it grows or
// shrinks meanwhile. A file that starts with a byte order mark (UTF-8, UTF-16) is read
// as it says, the mark dropped; UTF-16 without one is recognised by its zero bytes; any
// other file is read as UTF-8, a byte that is not UTF-8 as the Windows-1252 character it
// would be (so a Windows-1252 file reads whole as Windows-1252).
class TextFileReader {
public:
    // Opens the file; throws when it cannot be read. A file that does not exist reads
    // as no text.
    explicit TextFileReader(const QString& path);
    // Reads on from a file opened (and whose first bytes were read) already, which it
    // takes over; throws when it could not be read. A file read whole by its first read
    // was read at one moment: what is written to it after that is no change while it
    // was read.
    explicit TextFileReader(OpenedFile opened);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // The next slice of the text, about `bytes` of the file's bytes; "" at the end.
    QString next(qint64 bytes = sliceBytes());
    bool atEnd() const;
    // How the bytes are read; the stray bytes counted so far.
    const TextDecoding& decoding() const;
    // The share of the file's bytes read so far, 0..1.
    double share() const;
    // Whether the file was written to while it was read (its size or time changed, or it
    // ended before the bytes it held at the start): its last line may be cut.
    bool changedWhileRead() const;

    static constexpr qint64 DefaultSlice = 1 << 20;
    // The bytes a slice holds: DefaultSlice, but where tests and fuzzing set a few, so
    // that characters, line ends, quotes and fields are cut at a slice's end somewhere.
    // The first read of a file stays DefaultSlice (what it is and how it is read are
    // found from its head), and hands its bytes on a slice at a time.
    static qint64 sliceBytes();
    static void setSliceBytes(qint64 bytes);

private:
    struct Open;
    std::unique_ptr<Open> m_open;
};

// The text of a file as TextFileReader reads it, handed to take() a slice at a time;
// nothing for a file that does not exist. Throws when it cannot be read.
void ReadTextFileSlices(const QString& path, const std::function<void(QStringView)>& take);

// Writes text as UTF-8. Throws when the file cannot be written.
void WriteTextFile(const QString& path, const QString& text);
