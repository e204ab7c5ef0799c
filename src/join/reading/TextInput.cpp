#include "reading/TextInput.h"

#include "common/CommonRoutines.h"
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

// Bytes that no text file starts with: a zip package (.xlsx, .ods), an OLE compound
// file (.xls), an XML document (.fods), or zero bytes (binary data; UTF-16 text comes
// with its byte order mark).
bool looksLikeText(const QByteArray& head) {
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    if (head.startsWith("PK\x03\x04") || head.startsWith("\xD0\xCF\x11\xE0") ||
        head.startsWith("<?xml") || head.startsWith("\xEF\xBB\xBF<?xml"))
        return false;
    return !head.contains('\0');
}

// How a candidate separator cuts the sample lines.
struct Tally {
    QChar separator;
    int mostCommon = 0; // the number of separators most lines hold (more wins a tie)
    int lines = 0;      // the lines holding exactly that many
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
    for (const QChar c : sample) {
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
        if (c == separator)
            ++count;
    }
    endLine();
    Tally result{separator, 0, 0};
    for (const int candidate : std::as_const(counts)) {
        if (candidate == 0)
            continue;
        const int lines = static_cast<int>(counts.count(candidate));
        if (lines > result.lines || (lines == result.lines && candidate > result.mostCommon))
            result = Tally{separator, candidate, lines};
    }
    return result;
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
    Tally best{QLatin1Char(','), 0, 0};
    Tally semicolon{QLatin1Char(';'), 0, 0};
    for (const QChar candidate : candidates) {
        const Tally found = tally(sample, candidate);
        if (candidate == QLatin1Char(';'))
            semicolon = found;
        if (found.lines > best.lines ||
            (found.lines == best.lines && found.mostCommon > best.mostCommon))
            best = found;
    }
    if (best.separator == QLatin1Char(',') && semicolon.lines > 0 && commasAreDecimal(sample))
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
    if (!looksLikeText(file.peek(4096)))
        return std::nullopt;
    file.close();
    TextInput input;
    input.text = ReadTextFile(path); // without its byte order mark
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
    input.text.truncate(filledEnd);
    input.sheetName = QFileInfo(path).completeBaseName();
    return input;
}
