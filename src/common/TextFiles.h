#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>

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

// The encoding of a file without a byte order mark, from its first bytes: UTF-16 when
// zero bytes stand at every other place, as the line ends, separators and digits of a
// table put them there in UTF-16 (text in any other encoding holds few or none);
// otherwise UTF-8.
TextDecoding::Encoding GuessEncoding(const QByteArray& head);

// The whole text of a file: "" when it does not exist or is empty. Only the bytes the
// file holds when it is opened are read, however it grows or shrinks meanwhile. A file
// that starts with a byte order mark (UTF-8, UTF-16) is read as it says, the mark
// dropped; UTF-16 without one is recognised by its zero bytes; any other file is read
// as UTF-8, a byte that is not UTF-8 as the Windows-1252 character it would be (so a
// Windows-1252 file reads whole as Windows-1252). Throws when it cannot be read.
QString ReadTextFile(const QString& path, TextDecoding* found = nullptr);

// The same text handed to take() a slice at a time.
void ReadTextFileSlices(const QString& path, const std::function<void(QStringView)>& take,
                        TextDecoding* found = nullptr);

// Writes text as UTF-8. Throws when the file cannot be written.
void WriteTextFile(const QString& path, const QString& text);
