#include "reading/TextInput.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "reading/CsvReader.h"
#include "reading/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cerrno>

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
bool isWorkbook(QByteArrayView head) {
    return head.startsWith("PK\x03\x04") || head.startsWith("\xD0\xCF\x11\xE0") ||
           head.startsWith("<?xml") || head.startsWith("\xEF\xBB\xBF<?xml");
}

// What a file is that starts with the signature of a kind of data that is no text:
// nullptr for none of them.
const char* binaryKind(QByteArrayView head) {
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
    // Each file of a join is looked at: most start with none of the signatures' first
    // bytes, and are told so at once.
    static const std::array<bool, 256> firstBytes = [] {
        std::array<bool, 256> first{};
        for (const auto& known : kinds)
            first[uchar(known.signature.front())] = true;
        return first;
    }();
    if (head.isEmpty() || !firstBytes[uchar(head.front())])
        return nullptr;
    for (const auto& known : kinds) {
        if (head.startsWith(known.signature))
            return known.kind;
    }
    return nullptr;
}

// Whether text reads as text: binary data is full of control characters, which a
// table's text holds few of (tabs, line ends and form feeds aside; NUL padding and the
// escapes of coloured logs are a text's own too).
bool readsAsText(QStringView head) {
    qsizetype controls = 0;
    for (const QChar c : head) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != u'\v' &&
            u != 0x1A && u != 0 && u != 0x1B)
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

// How a candidate separator cuts the sample lines.
struct Tally {
    QChar separator;
    int mostCommon = 0; // the number of separators most lines hold (more wins a tie)
    int lines = 0;      // the lines holding exactly that many
    int spaced = 0;     // of its occurrences, those a space follows
    int occurrences = 0;
};

Tally tally(QStringView sample, QChar separator) {
    // Of each sample line that holds text; a short file's few are counted without an
    // allocation, for each candidate of each of many files.
    QVarLengthArray<int, 32> counts;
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
        const int lines = static_cast<int>(std::count(counts.cbegin(), counts.cend(), candidate));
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

QString WorkbookFilterOfTextName(const QString& path) {
    if (!HasTextInputName(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(4096);
    if (!isWorkbook(head))
        return {};
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return QStringLiteral("MS Excel 97");
    // An OpenDocument package names its kind first, in its uncompressed "mimetype".
    if (head.startsWith("PK\x03\x04"))
        return head.contains("mimetypeapplication/vnd.oasis.opendocument.spreadsheet")
                   ? QStringLiteral("calc8")
                   : QStringLiteral("Calc Office Open XML");
    return head.contains("office:document") ? QStringLiteral("OpenDocument Spreadsheet Flat XML")
                                            : QStringLiteral("MS Excel 2003 XML");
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
    // Opened once, its first slice read at once: that is all a small file costs.
    OpenedFile file(path, TextFileReader::DefaultSlice);
    if (file.error() != 0) {
        const QString reason = UnreadableReasonOfError(path, file.error());
        throw UnusableInputError(QStringLiteral("%1 cannot be read: %2.").arg(path, reason),
                                 reason);
    }
    if (!file.regular()) {
        const QString reason = QStringLiteral("not a regular file");
        throw UnusableInputError(QStringLiteral("%1 cannot be read: %2.").arg(path, reason),
                                 reason);
    }
    if (file.size() == 0 || file.first().isEmpty())
        throw UnusableInputError(QStringLiteral("%1 is empty: it holds no spreadsheet.").arg(path),
                                 QStringLiteral("empty"));
    const QByteArrayView head =
        QByteArrayView(file.first()).first(std::min<qsizetype>(file.first().size(), 4096));
    if (isWorkbook(head))
        return std::nullopt;
    if (const char* kind = binaryKind(head))
        refuseAsNoText(path, kind);
    // UTF-32 would read as UTF-16 with a zero in every other character.
    if (head.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        head.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        throw UnusableInputError(
            QStringLiteral("%1 is UTF-32 text, which the join does not read: save it as UTF-8 "
                           "or UTF-16 to join it.")
                .arg(path),
            QStringLiteral("UTF-32 text"));
    TextInput input;
    input.path = path;
    input.bytes = file.size();
    // The first slice tells what the file is and how its fields are separated; its rows
    // are read from it next.
    auto opened = std::make_shared<TextInput::Opened>();
    opened->reader = std::make_unique<TextFileReader>(std::move(file));
    opened->firstText = opened->reader->next(TextFileReader::DefaultSlice);
    const QString& text = opened->firstText;
    if (!readsAsText(QStringView(text).first(std::min<qsizetype>(text.size(), 4096))))
        refuseAsNoText(path, nullptr);
    input.separator = FindSeparator(text, path, &input.sepLineLength);
    // Its name up to its last dot, as QFileInfo's completeBaseName() gives it, without
    // making a QFileInfo for each of many files.
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    input.sheetName = (dot < 0 ? name : name.first(dot)).toString();
    input.opened = std::move(opened);
    return input;
}

TextInputRows::TextInputRows(const TextInput& input)
    : m_path(input.path), m_separator(input.separator), m_slice(TextFileReader::sliceBytes()),
      m_linesBefore(0) {
    if (input.opened && input.opened->reader) {
        // The file as ReadTextInput opened and began to read it.
        m_reader = std::move(input.opened->reader);
        m_text = std::move(input.opened->firstText);
        input.opened->firstText = QString();
    } else {
        m_reader = std::make_unique<TextFileReader>(input.path);
        m_text = m_reader->next(m_slice);
    }
    // The "sep=" line is no row: it is read whole, however small the slices, and passed.
    while (m_text.size() < input.sepLineLength && !m_reader->atEnd())
        m_text += m_reader->next(m_slice);
    m_pos = std::min(input.sepLineLength, m_text.size());
}

TextInputRows::~TextInputRows() = default;

// The text already cut into rows goes, its lines counted.
void TextInputRows::dropRead() {
    if (m_unclosedQuoteLine == 0)
        m_linesBefore += CountLineEnds(QStringView(m_text).first(m_pos));
    m_text.remove(0, m_pos);
    m_pos = 0;
}

std::optional<QStringList> TextInputRows::readRow() {
    for (;;) {
        const bool more = !m_reader->atEnd();
        const QStringView rest = QStringView(m_text).sliced(m_pos);
        if (!rest.isEmpty()) {
            CsvRowCursor cursor(rest, m_separator, more);
            cursor.expectCells(m_rowCells);
            QStringList row = cursor.nextRow();
            if (!cursor.incomplete()) {
                m_rowCells = cursor.lastRowCells();
                if (cursor.unclosedQuote() >= 0 && m_unclosedQuoteLine == 0)
                    m_unclosedQuoteLine = m_linesBefore +
                                          CountLineEnds(QStringView(m_text).first(m_pos)) +
                                          CountLineEnds(rest.first(cursor.unclosedQuote())) + 1;
                m_pos += cursor.position();
                m_slice = TextFileReader::sliceBytes();
                return row;
            }
            // A row longer than what is held: read on, twice as much each time, so a
            // long cell is cut again only a few times.
            m_slice *= 2;
        } else if (!more) {
            return std::nullopt;
        }
        dropRead();
        m_text += m_reader->next(m_slice);
    }
}

bool TextInputRows::rowFollows() {
    if (m_emptyAhead > 0 || m_filledAhead)
        return true;
    while (std::optional<QStringList> row = readRow()) {
        if (std::any_of(row->cbegin(), row->cend(),
                        [](const QString& cell) { return !cell.isEmpty(); })) {
            m_filledAhead = std::move(row);
            return true;
        }
        ++m_emptyAhead; // a row of the sheet only if one with a cell follows
    }
    m_emptyAhead = 0;
    return false;
}

QStringList TextInputRows::next() {
    if (!rowFollows())
        return {};
    if (m_emptyAhead > 0) {
        --m_emptyAhead;
        return {};
    }
    QStringList row = std::move(*m_filledAhead);
    m_filledAhead.reset();
    return row;
}

CsvRows TextInputRows::readAll() {
    CsvRows rows;
    while (rowFollows())
        rows.append(next());
    return rows;
}

double TextInputRows::share() const {
    return m_reader->share();
}

QStringList TextInputRows::notes() const {
    QStringList notes;
    const TextDecoding& decoding = m_reader->decoding();
    if (decoding.mixed())
        notes.append(QStringLiteral("%1 is UTF-8 text but for %2 that are not, the first on line "
                                    "%3: each was read as the Windows-1252 character it would be.")
                         .arg(m_path, decoding.strayBytes == 1
                                          ? QStringLiteral("one byte")
                                          : QStringLiteral("%1 bytes").arg(decoding.strayBytes))
                         .arg(decoding.firstStrayLine));
    if (m_reader->changedWhileRead())
        notes.append(QStringLiteral("%1 was written to while the join read it: its rows are "
                                    "those it held when the join began, and the last may be cut "
                                    "short.")
                         .arg(m_path));
    if (m_unclosedQuoteLine > 0)
        notes.append(QStringLiteral("%1: the quote opened on line %2 is never closed; it was "
                                    "taken to end with that line, and the lines after it are "
                                    "rows of their own.")
                         .arg(m_path)
                         .arg(m_unclosedQuoteLine));
    return notes;
}

void ReportTextNotes(StepRunner& steps, ReportStep step, const QStringList& notes) {
    for (const QString& note : notes)
        steps.step(step, [&] { throw OrrindaleError(note); });
}
