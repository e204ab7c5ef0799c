#include "writing/CsvResult.h"

#include "common/Errors.h"
#include "resultfile/ResultFile.h"

#include <QDir>
#include <QSaveFile>

#include <cstring>

namespace {
constexpr qint64 CopyChunk = 1 << 20;

// The files written here are private, in the temporary folder: a failure names that
// folder and the system's reason, which a full disk leaves to errno when Qt's own
// words are only "Unknown error".
[[noreturn]] void fail(const QFileDevice& file) {
    const QString reason = FileErrorReason(file); // before anything else sets errno
    throw OrrindaleError(
        QStringLiteral("The joined rows could not be written: %1 (in the temporary folder %2)")
            .arg(reason, QDir::tempPath()));
}

void put(QFileDevice& to, const QByteArray& bytes) {
    if (to.write(bytes) != bytes.size())
        fail(to);
}

// A text longer than this goes to the file on its own, converted once and never
// copied into the rows gathered; shorter ones are gathered, and go to the file when
// this many bytes wait.
constexpr qsizetype LongField = 1 << 16;
constexpr qsizetype GatheredBytes = 1 << 18;

// A text of ASCII letters without quotes, appended as it is: most texts are, and
// they need no converting nor doubling. False, with nothing appended, for any other.
bool appendPlain(QByteArray& to, const QString& text) {
    const qsizetype size = text.size();
    const qsizetype from = to.size();
    to.resize(from + size);
    char* out = to.data() + from;
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i].unicode() >= 0x80 || in[i] == u'"') {
            to.resize(from);
            return false;
        }
        out[i] = static_cast<char>(in[i].unicode());
    }
    return true;
}

// One row's fields, without the padding and the line end, appended to gathered.
void putFields(QFileDevice& to, QByteArray& gathered, const QStringList& cells) {
    for (qsizetype column = 0; column < cells.size(); ++column) {
        if (column > 0)
            gathered += ',';
        const QString& cell = cells[column];
        if (cell.isEmpty())
            continue;
        gathered += '"';
        if (cell.size() > LongField || !appendPlain(gathered, cell)) {
            QByteArray text = cell.toUtf8();
            if (text.contains('"'))
                text.replace('"', QByteArrayLiteral("\"\""));
            if (text.size() > LongField) {
                put(to, gathered);
                put(to, text);
                gathered.resize(0);
            } else {
                gathered += text;
            }
        }
        gathered += '"';
    }
}
} // namespace

CsvResult::CsvResult(const QString& rowsPath) : m_rows(rowsPath) {}

CsvResult::~CsvResult() {
    m_rows.close();
    m_rows.remove();
}

// Each row is padded to the widest so far as it is written, so that the rows need no
// padding afterwards unless a later one is wider.
void CsvResult::writeLine(const QStringList& cells) {
    putFields(m_rows, m_gathered, cells);
    const qsizetype fields = std::max<qsizetype>(cells.size(), 1);
    if (fields < m_widest)
        m_gathered.append(m_widest - fields, ',');
    m_gathered += '\n';
    if (m_gathered.size() >= GatheredBytes)
        putGathered();
    m_widest = std::max(m_widest, cells.size());
    m_narrowest = std::min(m_narrowest, std::max(fields, m_widest));
}

void CsvResult::putGathered() {
    put(m_rows, m_gathered);
    m_gathered.resize(0);
}

// Once a write failed it is reported, and every later write or finish would fail
// again: they are not tried.
template <typename Work> void CsvResult::unlessFailed(const Work& work) {
    if (m_failed)
        return;
    try {
        work();
    } catch (const OrrindaleError&) {
        m_failed = true;
        throw;
    }
}

void CsvResult::write(int firstRow, CsvRows rows) {
    unlessFailed([&] { writeRows(firstRow, rows); });
}

void CsvResult::finish(const QString& path) {
    unlessFailed([&] { writeFile(path); });
}

void CsvResult::finishInto(ResultFile& file, const QString& sheetName) {
    unlessFailed([&] { copyInto(file, sheetName); });
}

void CsvResult::writeRows(int firstRow, CsvRows& rows) {
    if (m_rowsFrom < 0) {
        if (!m_rows.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(m_rows);
        m_rowsFrom = firstRow;
        m_nextRow = firstRow;
    }
    if (firstRow < m_rowsFrom) {
        // Rows above the others, written once they are known: they wait in memory.
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (firstRow + row >= m_rowsFrom)
                throw OrrindaleError(
                    QStringLiteral("Row %1 was written twice").arg(firstRow + row));
            m_above.insert(firstRow + row, rows[row]);
            m_widest = std::max(m_widest, rows[row].size());
        }
        return;
    }
    if (firstRow < m_nextRow)
        throw OrrindaleError(QStringLiteral("Row %1 was written twice").arg(firstRow + 1));
    for (; m_nextRow < firstRow; ++m_nextRow)
        writeLine({});
    for (QStringList& row : rows) {
        writeLine(row);
        row = QStringList();
    }
    putGathered();
    m_nextRow += rows.size();
}

void CsvResult::writeFile(const QString& path) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        fail(out);
    // Every row as wide as the widest: the commas of its empty cells at the end.
    const auto pad = [&](qsizetype fields) {
        if (fields < m_widest)
            put(out, QByteArray(m_widest - fields, ','));
    };
    for (qint64 row = 0; row < rowsAbove(); ++row) {
        const QStringList cells = m_above.value(row);
        QByteArray line;
        putFields(out, line, cells);
        put(out, line);
        pad(std::max<qsizetype>(cells.size(), 1));
        put(out, "\n");
    }
    if (m_narrowest >= m_widest) {
        // Every row is as wide as the widest already.
        readRowsBack([&](const QByteArray& chunk) { put(out, chunk); });
        if (!out.commit())
            fail(out);
        return;
    }
    bool quoted = false;
    qsizetype fields = 1;
    QByteArray padded; // a chunk with its rows' padding, written at once
    readRowsBack([&](const QByteArray& chunk) {
        padded.resize(0);
        qsizetype from = 0;
        for (qsizetype at = 0; at < chunk.size(); ++at) {
            const char c = chunk[at];
            if (c == '"') {
                quoted = !quoted; // a doubled quote toggles twice and stays inside
            } else if (!quoted && c == ',') {
                ++fields;
            } else if (!quoted && c == '\n') {
                padded.append(chunk.constData() + from, at - from);
                if (fields < m_widest)
                    padded.append(m_widest - fields, ',');
                fields = 1;
                from = at; // the line feed goes out with what follows
            }
        }
        padded.append(chunk.constData() + from, chunk.size() - from);
        put(out, padded);
    });
    if (!out.commit())
        fail(out);
}

// The rows file holds what writeLine() wrote: every text quoted, its quotes doubled,
// so a quote always opens or closes a text and a comma or line feed outside one ends a
// field or a row; and the padding, empty fields after a row's last cell.
void CsvResult::copyInto(ResultFile& file, const QString& sheetName) {
    file.addSheet(sheetName);
    for (qint64 row = 0; row < rowsAbove(); ++row)
        file.addRow(m_above.value(row));
    QStringList cells;
    QByteArray field;
    bool quoted = false;
    bool quoteEnded = false; // a quote closed the text, or began a doubled one
    readRowsBack([&](const QByteArray& chunk) {
        const char* data = chunk.constData();
        for (qsizetype at = 0; at < chunk.size();) {
            if (quoted) {
                // A text goes in one piece up to its closing quote.
                const auto* quote =
                    static_cast<const char*>(std::memchr(data + at, '"', chunk.size() - at));
                const qsizetype end = quote ? quote - data : chunk.size();
                field.append(data + at, end - at);
                at = end;
                if (quote) {
                    quoted = false;
                    quoteEnded = true;
                    ++at;
                }
                continue;
            }
            const char c = data[at++];
            if (c == '"') {
                if (quoteEnded)
                    field += '"'; // a doubled quote
                quoted = true;
                quoteEnded = false;
                continue;
            }
            quoteEnded = false;
            if (c == ',') {
                cells.append(QString::fromUtf8(field));
                field.clear();
            } else if (c == '\n') {
                if (!cells.isEmpty() || !field.isEmpty())
                    cells.append(QString::fromUtf8(field));
                // The padding's empty cells: no row written holds an empty last cell.
                while (!cells.isEmpty() && cells.last().isEmpty())
                    cells.removeLast();
                file.addRow(cells);
                cells.clear();
                field.clear();
            }
        }
    });
    file.commit();
}

// The rows above those in the rows file: the header's, when there is one.
qint64 CsvResult::rowsAbove() const {
    return m_rowsFrom < 0 ? (m_above.isEmpty() ? 0 : m_above.lastKey() + 1) : m_rowsFrom;
}

// The rows file, read back from its start a chunk at a time.
void CsvResult::readRowsBack(const std::function<void(const QByteArray&)>& take) {
    if (m_rowsFrom < 0)
        return;
    if (!m_rows.flush())
        fail(m_rows);
    m_rows.close();
    if (!m_rows.open(QIODevice::ReadOnly))
        fail(m_rows);
    while (!m_rows.atEnd()) {
        const QByteArray chunk = m_rows.read(CopyChunk);
        if (chunk.isEmpty())
            fail(m_rows);
        take(chunk);
    }
    m_rows.close();
}
