#pragma once

#include "calc/CsvRows.h"

#include <QString>
#include <QStringView>

// Reading the office's CSV export back into rows and cells.
//
// The office writes fields separated by ",", a text holding a comma, a quote or a
// line break in double quotes with inner quotes doubled, and line breaks inside a
// quoted cell kept inside the quotes; so a value may hold any of them and still come
// back unchanged.

// The text of the office's CSV export of a sheet, read as TextFileReader reads, without
// the empty fields at the end of each row: a sheet's export holds every column of its
// used area in every row, so one far cell would otherwise fill memory with commas.
QString ReadCsvExport(const QString& path);

// Cuts CSV text (an export, or a text input as its maker wrote it) into rows and
// cells. A line end outside quotes (LF, CR LF or CR) ends a row (a text ending with a
// line end gives an empty last row; an empty text no row); the separator outside
// quotes ends a cell. A quote at the start of a field opens a quoted part, which loses
// its enclosing quotes and in which "" becomes "; a quote elsewhere is the field's own.
// A quote that no later quote closes ends with its line, as it would otherwise take
// the rest of the text into one cell; so does one closed lines later by a quote that
// text follows (a field's end follows a closing quote). Everything else, spaces included, is the
// cell's text as it is.
CsvRows SplitRowsAndCells(QStringView text, QChar separator = QLatin1Char(','));

// The same cut, a row at a time, so a large text can be written in blocks.
class CsvRowCursor {
public:
    // more: the text is a part of one that goes on after it, so a row that reaches its
    // end is not cut there (see incomplete()).
    explicit CsvRowCursor(QStringView text, QChar separator = QLatin1Char(','), bool more = false)
        : m_text(text), m_separator(separator), m_more(more), m_done(text.isEmpty()) {}
    bool atEnd() const { return m_done; }
    // Whether a line follows: unlike !atEnd(), false after a line end that ends the text.
    bool lineFollows() const { return !m_done && m_pos < m_text.size(); }
    QStringList nextRow();
    // Makes room in each row for this many cells before it is cut (the rows before it
    // held as many): a row's list is not grown cell by cell.
    void expectCells(qsizetype cells) { m_widthHint = cells; }
    qsizetype lastRowCells() const { return m_widthHint; }
    // How far the cut has come: the characters of the text behind it.
    qsizetype position() const { return m_pos; }
    // Where the first quote that nothing closed stands in the text; -1 for none.
    qsizetype unclosedQuote() const { return m_unclosedQuote; }
    // Of a text that goes on: the last nextRow() reached the text's end before the row's,
    // and gave nothing; position() is where the row starts, to be read again with more.
    bool incomplete() const { return m_incomplete; }

private:
    qsizetype lineEndFrom(qsizetype from) const;
    // Where the field that goes on at from ends: at the separator or line end after it.
    qsizetype fieldEndFrom(qsizetype from) const;
    // Whether the quote at `quote`, closing the quoted part opened at `opened`, is no
    // field's end: text follows it, and the part spans lines.
    bool closesBadly(qsizetype quote, qsizetype opened) const;

    QStringView m_text;
    QChar m_separator;
    bool m_more;
    qsizetype m_pos = 0;
    bool m_done;
    bool m_incomplete = false;
    qsizetype m_unclosedQuote = -1;
    qsizetype m_widthHint = 0; // the cells of the last row, room made for the next
};

// The export of an empty sheet is exactly one line end.
bool IsEmptySheetText(const QString& text);
