// The text input reader over any bytes: the bytes are a .csv (or .tsv) file, read as the
// join reads it, its encoding, separator and notes found as for any user's file. Then:
// - read again in slices of a few bytes, so that every character, line end, quote and
//   field is cut at a slice's end somewhere, it gives the same rows and notes;
// - of ASCII text without quotes, each row's fields joined by the separator are its
//   line, and nothing is noted.
#include "FuzzSupport.h"

#include "common/Errors.h"
#include "reading/TextInput.h"

#include <algorithm>
#include <optional>

namespace {
struct Read {
    CsvRows rows;
    QStringList notes;
};

Read readRows(const TextInput& input) {
    TextInputRows rows(input);
    Read read;
    read.rows = rows.readAll();
    read.notes = rows.notes();
    return read;
}

// The lines of ASCII text as the reader ends them: at LF, CR LF or CR.
QStringList asciiLines(const QByteArray& bytes) {
    QStringList lines;
    QString line;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c != '\n' && c != '\r') {
            line += QLatin1Char(c);
            continue;
        }
        if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')
            ++at;
        lines.append(std::exchange(line, QString()));
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Plain ASCII, no quote, no NUL (zeros make a text UTF-16) and no byte order mark.
bool plainAscii(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(),
                       [](char c) { return c > 0 && c != '"' && static_cast<uchar>(c) < 0x80; });
}

void checkAsciiLines(const QByteArray& bytes, const TextInput& input, const Read& read) {
    const QStringList lines = asciiLines(bytes.mid(input.sepLineLength));
    const QString separator(input.separator);
    FUZZ_CHECK(read.rows.size() <= lines.size(),
               QStringLiteral("%1 rows of %2 lines").arg(read.rows.size()).arg(lines.size()));
    // A line of separators only is a row without cells; rows after the last that holds a
    // cell are left out.
    const auto cellless = [&](const QString& line) {
        return std::all_of(line.cbegin(), line.cend(),
                           [&](QChar c) { return c == input.separator; });
    };
    for (qsizetype row = 0; row < lines.size(); ++row) {
        if (row >= read.rows.size()) {
            FUZZ_CHECK(cellless(lines[row]),
                       QStringLiteral("line %1 left out: %2").arg(row + 1).arg(lines[row]));
            continue;
        }
        const QString joined = read.rows[row].join(separator);
        FUZZ_CHECK(
            joined == lines[row] || (read.rows[row].isEmpty() && cellless(lines[row])),
            QStringLiteral("line %1: '%2' read as '%3'").arg(row + 1).arg(lines[row], joined));
    }
    FUZZ_CHECK(read.notes.isEmpty(), read.notes.join(QLatin1Char('\n')));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    // A quarter of the inputs are .tsv files, which are tab separated whatever they hold.
    const QString path = WriteFuzzFile(
        size % 4 == 3 ? QStringLiteral("input.tsv") : QStringLiteral("input.csv"), bytes);
    std::optional<TextInput> input;
    try {
        input = ReadTextInput(path);
    } catch (const UnusableInputError&) {
        return 0; // empty, binary or UTF-32: refused in plain words
    }
    if (!input)
        return 0; // a workbook's bytes under a text name
    FUZZ_CHECK(input->sepLineLength >= 0, QString());
    const Read whole = readRows(*input);
    for (const QStringList& row : whole.rows)
        FUZZ_CHECK(row.isEmpty() ||
                       std::any_of(row.cbegin(), row.cend(),
                                   [](const QString& cell) { return !cell.isEmpty(); }),
                   QStringLiteral("a row of empty cells only:\n") + ShownRows(whole.rows));
    FUZZ_CHECK(whole.rows.isEmpty() || !whole.rows.last().isEmpty(),
               QStringLiteral("a row without cells last:\n") + ShownRows(whole.rows));

    // The same file from the start, in slices of 1 to 7 bytes: the first read still
    // decides the encoding, and hands its bytes on a slice at a time.
    TextInput again = *input;
    again.opened = nullptr;
    const qint64 slice = 1 + static_cast<qint64>(size % 7);
    TextFileReader::setSliceBytes(slice);
    const Read sliced = readRows(again);
    TextFileReader::setSliceBytes(TextFileReader::DefaultSlice);
    FUZZ_CHECK(sliced.rows == whole.rows, QStringLiteral("slices of %1 bytes read\n%2as\n%3")
                                              .arg(slice)
                                              .arg(ShownRows(sliced.rows), ShownRows(whole.rows)));
    FUZZ_CHECK(sliced.notes == whole.notes, sliced.notes.join(QLatin1Char('\n')) +
                                                QStringLiteral("\nagainst\n") +
                                                whole.notes.join(QLatin1Char('\n')));

    if (plainAscii(bytes))
        checkAsciiLines(bytes, *input, whole);
    return 0;
}
