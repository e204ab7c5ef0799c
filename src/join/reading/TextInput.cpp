#include "reading/TextInput.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/TextFiles.h"
#include "reading/CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {
constexpr QChar Quote = QLatin1Char('"');
constexpr QChar Tab = QLatin1Char('\t');
// How much of the text the separator is decided from.
constexpr qsizetype SampleChars = 64 * 1024;
constexpr int SampleLines = 200;

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Bytes a workbook starts with, which the office opens whatever its name: a zip
// package (.xlsx, .ods), an OLE compound file (.xls), an XML document (.fods).
bool isWorkbook(const QByteArray& head) {
    return head.startsWith("PK\x03\x04") || head.startsWith("\xD0\xCF\x11\xE0") ||
           head.startsWith("<?xml") || head.startsWith("\xEF\xBB\xBF<?xml");
}

// What a file is that starts with the signature of a kind of data that is no text:
// nullptr for none of them.
const char* binaryKind(const QByteArray& head) {
    static const struct {
        QByteArrayView signature;
        const char* kind;
    } kinds[] = {
        {"\x89PNG\r\n\x1A\n", "a PNG image"},
        {"GIF87a", "a GIF image"},
        {"GIF89a", "a GIF image"},
        {"\xFF\xD8\xFF", "a JPEG image"},
        {"%PDF-", "a PDF document"},
        {QByteArrayView("\x1F\x8B", 2), "a gzip-compressed file"},
        {"BZh", "a bzip2-compressed file"},
        {QByteArrayView("\xFD"
                        "7zXZ\0",
                        6),
         "an xz-compressed file"},
        {"\x28\xB5\x2F\xFD", "a zstd-compressed file"},
        {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
        {"Rar!\x1A\x07", "a RAR archive"},
        {"PK\x05\x06", "an empty zip archive"},
        {"\x7F"
         "ELF",
         "a program"},
        {QByteArrayView("SQLite format 3\0", 16), "an SQLite database"},
        {QByteArrayView("II*\0", 4), "a TIFF image"},
        {QByteArrayView("MM\0*", 4), "a TIFF image"},
        {"RIFF", "a media file"},
        {"OggS", "a media file"},
        {"ID3", "an MP3 file"},
    };
    for (const auto& known : kinds) {
        if (head.startsWith(known.signature))
            return known.kind;
    }
    return nullptr;
}

// Whether text reads as text: binary data is full of control characters, which a
// table's text holds few of (tabs, line ends and form feeds aside).
bool readsAsText(QStringView head) {
    qsizetype controls = 0;
    for (const QChar c : head) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != u'\v' &&
            u != 0x1A)
            ++controls;
    }
    return controls < 4 || controls * 16 <= head.size();
}

[[noreturn]] void refuseAsNoText(const QString& path, const char* kind) {
    throw UnusableInputError(
        QStringLiteral("%1 is not a spreadsheet: %2, not text.")
            .arg(path, kind ? QStringLiteral("it is %1").arg(QLatin1String(kind))
                            : QStringLiteral("its bytes are binary data")),
        QStringLiteral("not a spreadsheet"));
}

// LF, CR LF and CR each end a line.
qsizetype lineEndsIn(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++count;
    }
    return count;
}

// How a candidate separator cuts the sample lines.
struct Tally {
    QChar separator;
    int mostCommon = 0; // the number of separators most lines hold (more wins a tie)
    int lines = 0;      // the lines holding exactly that many
    int spaced = 0;     // of its occurrences, those a space follows
    int occurrences = 0;
};

Tally tally(QStringView sample, QChar separator) {
    QList<int> counts;
    int count = 0;
    bool quoted = false;
    bool lineHasText = false;
    const auto endLine = [&] {
        if (lineHasText)
            counts.append(count);
        count = 0;
        lineHasText = false;
    };
    int spaced = 0;
    int occurrences = 0;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        const QChar c = sample[i];
        if (c == Quote)
            quoted = !quoted;
        if (quoted) {
            lineHasText = true;
            continue;
        }
        if (isLineEnd(c)) {
            endLine();
            continue;
        }
        lineHasText = true;
        if (c == separator) {
            ++count;
            ++occurrences;
            spaced += i + 1 < sample.size() && sample[i + 1] == QLatin1Char(' ');
        }
    }
    endLine();
    Tally result{separator, 0, 0, spaced, occurrences};
    for (const int candidate : std::as_const(counts)) {
        if (candidate == 0)
            continue;
        const int lines = static_cast<int>(counts.count(candidate));
        if (lines > result.lines || (lines == result.lines && candidate > result.mostCommon))
            result = Tally{separator, candidate, lines, spaced, occurrences};
    }
    return result;
}

// Of two candidates that split as many lines alike, the one more likely the file's
// own: text puts a space after its commas and bars, a file seldom after its
// separator; a tab is seldom text; then the one giving more fields.
bool splitsBetter(const Tally& a, const Tally& b) {
    if (a.lines != b.lines)
        return a.lines > b.lines;
    if (a.lines == 0)
        return false;
    // Most occurrences followed by a space, against few.
    const bool aSpaced = 2 * a.spaced > a.occurrences;
    const bool bSpaced = 2 * b.spaced > b.occurrences;
    if (aSpaced != bSpaced)
        return bSpaced;
    if ((a.separator == Tab) != (b.separator == Tab))
        return a.separator == Tab;
    return a.mostCommon > b.mostCommon;
}

// Whether every comma outside quotes stands between two digits, as a decimal comma does.
bool commasAreDecimal(QStringView sample) {
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (sample[i] == Quote)
            quoted = !quoted;
        if (quoted || sample[i] != QLatin1Char(','))
            continue;
        if (i == 0 || i + 1 == sample.size() || !sample[i - 1].isDigit() ||
            !sample[i + 1].isDigit())
            return false;
        any = true;
    }
    return any;
}

// The sample: whole lines from the start, within the limits.
QStringView sampleOf(QStringView text) {
    qsizetype end = 0;
    int lines = 0;
    while (end < text.size() && end < SampleChars && lines < SampleLines) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), end);
        end = next < 0 ? text.size() : next + 1;
        ++lines;
    }
    return text.first(std::min(end, text.size()));
}
} // namespace

bool HasTextInputName(const QString& path) {
    for (const char* extension : {".csv", ".tsv", ".txt"}) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QChar FindSeparator(QStringView text, const QString& path, qsizetype* sepLineLength) {
    if (sepLineLength)
        *sepLineLength = 0;
    if (text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && text.size() > 4 &&
        !isLineEnd(text[4]) && (text.size() == 5 || isLineEnd(text[5]))) {
        if (sepLineLength) {
            qsizetype length = 5;
            if (length < text.size() && text[length] == QLatin1Char('\r'))
                ++length;
            if (length < text.size() && text[length] == QLatin1Char('\n'))
                ++length;
            *sepLineLength = length;
        }
        return text[4];
    }
    if (path.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive))
        return Tab;
    const QStringView sample = sampleOf(text);
    const std::array<QChar, 4> candidates{QLatin1Char(','), QLatin1Char(';'), Tab,
                                          QLatin1Char('|')};
    Tally best{QLatin1Char(',')};
    Tally semicolon{QLatin1Char(';')};
    for (const QChar candidate : candidates) {
        const Tally found = tally(sample, candidate);
        if (candidate == QLatin1Char(';'))
            semicolon = found;
        if (splitsBetter(found, best))
            best = found;
    }
    // Decimal commas say the semicolons separate only when the semicolons split as
    // many lines alike: one semicolon in one line of a comma file is a text's own.
    if (best.separator == QLatin1Char(',') && semicolon.lines > 0 &&
        semicolon.lines >= best.lines && commasAreDecimal(sample))
        return QLatin1Char(';');
    return best.separator;
}

std::optional<TextInput> ReadTextInput(const QString& path) {
    if (!HasTextInputName(path))
        return std::nullopt;
    const QString reason = UnreadableReason(path);
    if (!reason.isEmpty())
        throw UnusableInputError(QStringLiteral("%1 cannot be read: %2.").arg(path, reason),
                                 reason);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UnusableInputError(
            QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString()),
            file.errorString());
    if (file.size() == 0)
        throw UnusableInputError(QStringLiteral("%1 is empty: it holds no spreadsheet.").arg(path),
                                 QStringLiteral("empty"));
    const QByteArray head = file.peek(4096);
    file.close();
    if (isWorkbook(head))
        return std::nullopt;
    if (const char* kind = binaryKind(head))
        refuseAsNoText(path, kind);
    TextInput input;
    TextDecoding decoding;
    input.text = ReadTextFile(path, &decoding); // without its byte order mark
    if (!readsAsText(QStringView(input.text).first(std::min<qsizetype>(input.text.size(), 4096))))
        refuseAsNoText(path, nullptr);
    if (decoding.mixed())
        input.notes.append(
            QStringLiteral("%1 is UTF-8 text but for %2 that are not, the first on line %3: "
                           "each was read as the Windows-1252 character it would be.")
                .arg(path, decoding.strayBytes == 1
                               ? QStringLiteral("one byte")
                               : QStringLiteral("%1 bytes").arg(decoding.strayBytes))
                .arg(decoding.firstStrayLine));
    qsizetype sepLine = 0;
    input.separator = FindSeparator(input.text, path, &sepLine);
    input.text.remove(0, sepLine);
    // The rows after the last that holds a cell are no rows of the sheet.
    CsvRowCursor cursor(input.text, input.separator);
    qsizetype filledEnd = 0;
    while (!cursor.atEnd()) {
        const QStringList row = cursor.nextRow();
        if (std::any_of(row.cbegin(), row.cend(),
                        [](const QString& cell) { return !cell.isEmpty(); }))
            filledEnd = cursor.position();
    }
    if (cursor.unclosedQuote() >= 0) {
        const qsizetype at = cursor.unclosedQuote();
        const qsizetype line =
            lineEndsIn(QStringView(input.text).first(at)) + (sepLine > 0 ? 2 : 1);
        input.notes.append(QStringLiteral("%1: the quote opened on line %2 is never closed; it "
                                          "was taken to end with that line, and the lines after "
                                          "it are rows of their own.")
                               .arg(path)
                               .arg(line));
    }
    input.text.truncate(filledEnd);
    input.sheetName = QFileInfo(path).completeBaseName();
    return input;
}

void ReportTextNotes(StepRunner& steps, int line, const TextInput& input) {
    for (const QString& note : input.notes)
        steps.step(line, [&] { throw OrrindaleError(note); });
}
