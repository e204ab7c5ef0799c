#pragma once

#include "writing/TextWriter.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>

class ResultFile;

// The one-sheet join's result written as a CSV file by the join itself, byte for byte
// as the office's CSV filter (see CsvFilter.h) stores the same sheet: UTF-8 without a
// mark; every row from the first to the last holding a cell, each as wide as the
// widest, fields separated by commas; each text in double quotes with inner quotes
// doubled (every cell the join writes is a text); an empty cell as nothing; a line
// feed after every row.
class CsvResult : public RowSink {
public:
    // rowsPath: where the rows wait, in a private folder, until finish().
    explicit CsvResult(const QString& rowsPath);
    ~CsvResult() override;
    CsvResult(const CsvResult&) = delete;
    CsvResult& operator=(const CsvResult&) = delete;

    // Row 0 is the header's when a header is given to finish(); rows may come with
    // gaps between them, which are rows without cells.
    void write(int firstRow, CsvRows rows) override;

    // Writes the result into path: the header in row 0 when there is one, and every
    // row padded to the widest. Throws OrrindaleError with the system's reason.
    void finish(const QString& path);
    // Writes the same rows, the header first, into one sheet of a result file of
    // another format, unpadded, and commits it.
    void finishInto(ResultFile& file, const QString& sheetName);

    // A write or the finish failed, and was reported: nothing more is written, and
    // nothing can be stored.
    bool failed() const { return m_failed; }

private:
    template <typename Work> void unlessFailed(const Work& work);
    void writeRows(int firstRow, CsvRows& rows);
    void writeFile(const QString& path);
    void copyInto(ResultFile& file, const QString& sheetName);
    void writeLine(const QStringList& cells);
    void putGathered();
    qint64 rowsAbove() const;
    void readRowsBack(const std::function<void(const QByteArray&)>& take);

    QFile m_rows;
    qint64 m_rowsFrom = -1; // the row the rows in m_rows start at
    qint64 m_nextRow = 0;   // the row after them
    qsizetype m_widest = 0;
    // The fewest fields of a row in m_rows, padding included (a row without cells has
    // one, empty).
    qsizetype m_narrowest = std::numeric_limits<qsizetype>::max();
    QByteArray m_gathered;             // rows for m_rows, written a few hundred KiB at a time
    QMap<qint64, QStringList> m_above; // rows above m_rowsFrom, written late (the header)
    bool m_failed = false;
};
