#include "reading/TextFiles.h"

#include "common/Errors.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Files are written a slice at a time, so a large text and its bytes are never both
// whole in memory.
constexpr qint64 SliceBytes = 1 << 20;
// How much of a file's start tells its encoding.
constexpr qint64 HeadBytes = 4096;

using Encoding = TextDecoding::Encoding;

QChar windows1252(uchar c) {
    // 0x80..0x9F differ from Latin-1; the five undefined codes map to themselves.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(char16_t(c));
}

// The length of the UTF-8 sequence at s (n bytes available): its length when it is
// valid, 0 when the bytes end before it does, -1 when it is no UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF included).
int utf8SequenceLength(const uchar* s, qsizetype n) {
    const uchar lead = s[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= n)
            return 0;
        const uchar c = s[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return -1;
    }
    return length;
}

void appendCodePoint(QString& text, const uchar* s, int length) {
    char32_t code = length == 2 ? s[0] & 0x1F : length == 3 ? s[0] & 0x0F : s[0] & 0x07;
    for (int i = 1; i < length; ++i)
        code = code << 6 | (s[i] & 0x3F);
    if (code > 0xFFFF) {
        text.append(QChar(QChar::highSurrogate(code)));
        text.append(QChar(QChar::lowSurrogate(code)));
    } else {
        text.append(QChar(static_cast<char16_t>(code)));
    }
}

} // namespace

// Counted for every slice read, so the common case (LF, with or without CR before it)
// goes at the speed of a character search. Exact, whatever the line ends mix: a note's
// line must be the same however the file was cut into slices.
qint64 CountLineEnds(QStringView text) {
    // Found by Qt's search, which takes many characters a step: most of a file's text
    // goes through here, and a line is tens of characters long.
    qint64 count = 0;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        ++count;
    // A CR ends a line of its own unless an LF follows it (CR LF ends one).
    for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != u'\n')
            ++count;
    return count;
}

namespace {

// Decodes a file's bytes slice after slice; a character cut by a slice's end waits
// for the next slice.
class SliceDecoder {
public:
    explicit SliceDecoder(TextDecoding& found) : m_found(found) {}

    QString decode(const QByteArray& slice) {
        m_carried += slice;
        QString text = m_found.encoding == Encoding::Utf8 ? utf8(false) : utf16(false);
        countLines(text);
        return text;
    }
    // What waits when the file ends: bytes of no whole character.
    QString finish() { return m_found.encoding == Encoding::Utf8 ? utf8(true) : utf16(true); }

private:
    void countLines(QStringView text) {
        if (m_found.strayBytes == 0)
            m_lines += linesOf(text);
        if (!text.isEmpty())
            m_endedWithCr = text.back() == u'\r';
    }
    void noteStray(QStringView decodedBefore, qint64 bytes = 1) {
        if (m_found.strayBytes == 0)
            m_found.firstStrayLine = m_lines + linesOf(decodedBefore) + 1;
        m_found.strayBytes += bytes;
    }
    // The line ends of text that follows the slices before it: a CR LF cut between two
    // slices ends one line, which the CR at the end of the last was counted for.
    qint64 linesOf(QStringView text) const {
        return CountLineEnds(text) - (m_endedWithCr && text.startsWith(u'\n') ? 1 : 0);
    }

    // The bytes up to the last whole character; the rest waits.
    qsizetype wholeUtf8(const QByteArray& bytes) const {
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        const qsizetype size = bytes.size();
        for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
            const uchar c = data[size - back];
            if (c < 0x80)
                break;
            if (c >= 0xC0)
                return utf8SequenceLength(data + size - back, back) == 0 ? size - back : size;
        }
        return size;
    }

    QString utf8(bool last) {
        const qsizetype whole = last ? m_carried.size() : wholeUtf8(m_carried);
        const QByteArrayView bytes(m_carried.constData(), whole);
        // Valid UTF-8 is the rule: Qt's decoder takes it fast, and only a slice with
        // bytes that are not is decoded here, byte by byte.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) {
            text = lenientUtf8(bytes);
        } else if (text.size() < whole) {
            m_found.utf8BeyondAscii = true;
        }
        dropCarried(whole);
        return text;
    }

    QString lenientUtf8(QByteArrayView bytes) {
        QString text;
        text.reserve(bytes.size());
        const auto* data = reinterpret_cast<const uchar*>(bytes.data());
        const qsizetype size = bytes.size();
        for (qsizetype at = 0; at < size;) {
            if (data[at] < 0x80) {
                text.append(QChar(char16_t(data[at++])));
                continue;
            }
            const int length = utf8SequenceLength(data + at, size - at);
            if (length > 0) {
                appendCodePoint(text, data + at, length);
                m_found.utf8BeyondAscii = true;
                at += length;
            } else {
                noteStray(text);
                text.append(windows1252(data[at++]));
            }
        }
        return text;
    }

    QString utf16(bool last) {
        const qsizetype units = m_carried.size() / 2;
        QString text(units, Qt::Uninitialized);
        const auto* data = reinterpret_cast<const uchar*>(m_carried.constData());
        const bool bigEndian = m_found.encoding == Encoding::Utf16BE;
        for (qsizetype i = 0; i < units; ++i) {
            const uchar a = data[2 * i];
            const uchar b = data[2 * i + 1];
            text[i] = QChar(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
        }
        dropCarried(2 * units);
        if (last && !m_carried.isEmpty()) {
            noteStray(text, m_carried.size()); // half a character: nothing to read it as
            m_carried.clear();
        }
        return text;
    }

    // The bytes decoded go; all of them, as a slice most often is, without a copy of
    // the slice (which the caller still shares).
    void dropCarried(qsizetype decoded) {
        if (decoded == m_carried.size())
            m_carried.clear();
        else
            m_carried.remove(0, decoded);
    }

    TextDecoding& m_found;
    QByteArray m_carried;
    qint64 m_lines = 0;         // line ends before the slice, until a stray byte is found
    bool m_endedWithCr = false; // the text decoded so far ends with a CR
};

[[noreturn]] void failToRead(const QString& path, int error) {
    throw OrrindaleError(
        QStringLiteral("The file %1 cannot be read: %2").arg(path, SystemReason(error)));
}

qint64 nanoseconds(const struct timespec& time) {
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Reads up to `bytes` into to, from its end on, as many reads as it takes; the bytes
// read, or -1 with errno.
qint64 readInto(int fd, QByteArray& to, qint64 bytes) {
    const qsizetype from = to.size();
    to.resize(from + bytes);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t got = ::read(fd, to.data() + from + done, static_cast<size_t>(bytes - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            to.resize(from + done);
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    to.resize(from + done);
    return done;
}
} // namespace

TextDecoding::Encoding GuessEncoding(QByteArrayView head) {
    const qsizetype pairs = head.size() / 2;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < 2 * pairs; i += 2) {
        evenZeros += head[i] == '\0';
        oddZeros += head[i + 1] == '\0';
    }
    // At least one character in eight from the first 256 code points, and the zeros
    // (nearly) all on one side; a zero byte or two alone are a UTF-8 text's own.
    if (oddZeros >= 2 && oddZeros * 8 >= pairs && evenZeros * 16 <= oddZeros)
        return Encoding::Utf16LE;
    if (evenZeros >= 2 && evenZeros * 8 >= pairs && oddZeros * 16 <= evenZeros)
        return Encoding::Utf16BE;
    return Encoding::Utf8;
}

OpenedFile::OpenedFile(const QString& path, qint64 bytes) : m_path(path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // A small file is read whole by its first read, whose end within what was asked is
    // the file's end: that is its size, and only a larger file is asked its status.
    constexpr qint64 FirstLook = 64 * 1024;
    const qint64 look = std::max<qint64>(std::min(bytes, FirstLook), 1);
    char buffer[FirstLook];
    ssize_t got = -1;
    do {
        got = ::read(m_fd, buffer, static_cast<size_t>(look));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // A folder, or a FIFO or device that has nothing for a reader that never waits.
        if (errno == EISDIR || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINVAL)
            return;
        m_error = errno;
        return;
    }
    m_first = QByteArray(buffer, got);
    // Nothing at all may be an empty file, or a FIFO without a writer, or a device: only
    // its status tells.
    if (got > 0 && got < look) {
        m_regular = true;
        m_size = got;
        return;
    }
    struct stat status = {};
    if (::fstat(m_fd, &status) != 0) {
        m_error = errno;
        return;
    }
    m_regular = S_ISREG(status.st_mode);
    m_size = status.st_size;
    m_modified = nanoseconds(status.st_mtim);
    if (!m_regular) {
        m_first.clear();
        return;
    }
    const qint64 asked = std::min(bytes, m_size);
    if (asked < got) {
        m_cutShort = true; // it shrank since it was read
        return;
    }
    const qint64 more = readInto(m_fd, m_first, asked - got);
    if (more < 0)
        m_error = errno;
    m_cutShort = more >= 0 && got + more < asked;
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error),
      m_regular(other.m_regular), m_size(other.m_size), m_modified(other.m_modified),
      m_cutShort(other.m_cutShort), m_first(std::move(other.m_first)) {}

OpenedFile::~OpenedFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

struct TextFileReader::Open {
    explicit Open(OpenedFile file) : opened(std::move(file)) {}
    OpenedFile opened;       // its first bytes, until the first slice is handed out
    bool cutShort = false;   // it held less than at the start by the time it was read
    bool readAtOnce = false; // the first read took all it held
    qint64 size = 0;         // of the file when it was opened: all that is read
    qint64 remaining = 0;    // of those bytes, not read yet
    TextDecoding found;
    SliceDecoder decoder{found};
    bool finished = false;
};

TextFileReader::TextFileReader(const QString& path)
    : TextFileReader(OpenedFile(path, DefaultSlice)) {}

TextFileReader::TextFileReader(OpenedFile opened)
    : m_open(std::make_unique<Open>(std::move(opened))) {
    Open& open = *m_open;
    const OpenedFile& file = open.opened;
    // A file that is not there reads as no text.
    if (file.m_fd < 0 && file.error() == ENOENT) {
        open.finished = true;
        return;
    }
    if (file.error() != 0)
        failToRead(file.path(), file.error());
    if (!file.regular())
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be read: not a regular file").arg(file.path()));
    // A file that is still being written holds more by the time it is read: only what
    // it held at the start is read, however large it grows.
    open.size = file.size();
    open.cutShort = file.m_cutShort;
    open.readAtOnce = !file.m_cutShort && file.first().size() == file.size();
    open.remaining = file.size() - file.first().size();
    const QByteArrayView head =
        QByteArrayView(file.first()).first(std::min(HeadBytes, file.first().size()));
    qsizetype mark = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        mark = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        open.found.encoding = uchar(head[0]) == 0xFF ? Encoding::Utf16LE : Encoding::Utf16BE;
        mark = 2;
    } else {
        open.found.encoding = GuessEncoding(head);
    }
    open.found.marked = mark > 0;
    if (mark > 0)
        open.opened.m_first.remove(0, mark);
}

TextFileReader::~TextFileReader() = default;

QString TextFileReader::next(qint64 bytes) {
    Open& open = *m_open;
    if (open.finished)
        return {};
    if (!open.opened.m_first.isEmpty()) {
        // The bytes read when the file was opened come first, all of them when as many
        // or more were asked (a slice as large as the first read, as the join asks).
        const qsizetype wanted = static_cast<qsizetype>(std::max<qint64>(bytes, 4));
        if (wanted < open.opened.m_first.size()) {
            const QByteArray part = open.opened.m_first.first(wanted);
            open.opened.m_first.remove(0, wanted);
            return open.decoder.decode(part);
        }
        QByteArray first = std::move(open.opened.m_first);
        open.opened.m_first = QByteArray();
        return open.decoder.decode(first);
    }
    if (open.remaining > 0) {
        QByteArray slice;
        const qint64 got =
            readInto(open.opened.m_fd, slice, std::min(std::max<qint64>(bytes, 4), open.remaining));
        if (got < 0)
            failToRead(open.opened.path(), errno);
        open.cutShort = open.cutShort || slice.isEmpty();
        open.remaining = slice.isEmpty() ? 0 : open.remaining - slice.size();
        if (!slice.isEmpty())
            return open.decoder.decode(slice);
    }
    open.finished = true;
    return open.decoder.finish();
}

namespace {
std::atomic<qint64> SliceSetting{TextFileReader::DefaultSlice};
} // namespace

qint64 TextFileReader::sliceBytes() {
    return SliceSetting.load(std::memory_order_relaxed);
}

void TextFileReader::setSliceBytes(qint64 bytes) {
    SliceSetting.store(std::max<qint64>(bytes, 1), std::memory_order_relaxed);
}

bool TextFileReader::atEnd() const {
    return m_open->finished;
}

const TextDecoding& TextFileReader::decoding() const {
    return m_open->found;
}

bool TextFileReader::changedWhileRead() const {
    const Open& open = *m_open;
    if (open.cutShort)
        return true;
    if (open.opened.m_fd < 0 || open.readAtOnce)
        return false;
    struct stat now = {};
    if (::fstat(open.opened.m_fd, &now) != 0)
        return false;
    return now.st_size != open.size || nanoseconds(now.st_mtim) != open.opened.m_modified;
}

double TextFileReader::share() const {
    const Open& open = *m_open;
    return open.size > 0
               ? 1.0 - static_cast<double>(open.remaining) / static_cast<double>(open.size)
               : 1.0;
}

void ReadTextFileSlices(const QString& path, const std::function<void(QStringView)>& take) {
    TextFileReader reader(path);
    while (!reader.atEnd()) {
        const QString slice = reader.next();
        if (!slice.isEmpty())
            take(slice);
    }
}

void WriteTextFile(const QString& path, const QString& text) {
    QFile file(path);
    auto fail = [&] {
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail();
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min<qsizetype>(SliceBytes, text.size() - at);
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate())
            --length; // keep a surrogate pair together
        const QByteArray bytes = QStringView(text).mid(at, length).toUtf8();
        if (file.write(bytes) != bytes.size())
            fail();
        at += length;
    }
    if (!file.flush())
        fail();
}
