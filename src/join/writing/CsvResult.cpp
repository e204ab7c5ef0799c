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
// copied into a line; shorter ones are gathered into the row's one write.
constexpr qsizetype LongField = 1 << 16;

// One row's fields, without the padding and the line end, as they go to the file.
void putFields(QFileDevice& to, const QStringList& cells) {
    QByteArray line;
    for (qsizetype column = 0; column < cells.size(); ++column) {
        if (column > 0)
            line += ',';
        if (cells[column].isEmpty())
            continue;
        QByteArray text = cells[column].toUtf8();
        if (text.contains('"'))
            text.replace('"', QByteArrayLiteral("\"\""));
        line += '"';
        if (text.size() > LongField) {
            put(to, line);
            put(to, text);
            line = QByteArray();
        } else {
            line += text;
        }
        line += '"';
    }
    put(to, line);
}
} // namespace

CsvResult::CsvResult(const QString& rowsPath) : m_rows(rowsPath) {}

CsvResult::~CsvResult() {
    m_rows.close();
    m_rows.remove();
}

void CsvResult::writeLine(QFileDevice& to, const QStringList& cells) {
    putFields(to, cells);
    put(to, QByteArrayLiteral("\n"));
    m_widest = std::max(m_widest, cells.size());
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
        writeLine(m_rows, {});
    for (QStringList& row : rows) {
        writeLine(m_rows, row);
        row = QStringList();
    }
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
        putFields(out, cells);
        pad(std::max<qsizetype>(cells.size(), 1));
        put(out, "\n");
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
// field or a row.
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
