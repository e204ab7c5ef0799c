#pragma once

#include "resultfile/OdsFile.h"

#include <QStringView>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>

// The rows and cells of an .ods file's content as XML: written by Qt's XML writer where
// a text needs its paragraphs and spaces as elements, and as markup made here for the
// plain texts and numbers most rows hold, which costs far less a cell.
namespace OdsMarkup {

// The longest stretch of a text written at once.
constexpr qsizetype TextPiece = 1 << 20;

// A text as paragraphs, a line each; drain is called after each long stretch written,
// so a text of any length is not held again as XML.
void writeText(QXmlStreamWriter& xml, const QString& text, const std::function<void()>& drain);

// count empty cells, as one element.
void writeEmptyCells(QXmlStreamWriter& xml, int count);

// Whether a text goes into its one paragraph as it stands, but for the characters XML
// escapes: no line end, tab or other character XML does not carry, no space at either
// end or beside another (which a paragraph writes as elements), and short enough to be
// held whole. Most texts are.
bool isPlainText(QStringView text);

// Writes text at out as UTF-8 XML character data, or an attribute's value, escaped as
// the XML writer escapes it, and returns where it ends. A character takes six bytes at
// most, escaped; a pair of halves four.
char* writeEscaped(char* out, QStringView text);

template <qsizetype N> char* writeMarkup(char* out, const char (&markup)[N]) {
    return std::copy_n(markup, N - 1, out);
}

// count empty cells written at out, as one element.
char* writeEmptyCells(char* out, qsizetype count);

// The most a cell's markup can take, at six bytes a character escaped.
qsizetype mostOfCell(const QString& text, const OdsFile::CellFormat* format);

// A cell of text written at out, in a format or none; the text is plain.
char* writeTextCell(char* out, QStringView text, const OdsFile::CellFormat* format);

// A row written as its markup at the end of gathered, in room for `most` bytes: the
// cells `filled` tells written by writeCell(out, column), each run of the others as one
// element of empty cells, but for those last; a row holds one cell at least.
template <typename Filled, typename WriteCell>
void appendRowMarkup(QByteArray& gathered, qsizetype cells, qsizetype most, Filled filled,
                     WriteCell writeCell) {
    const qsizetype start = gathered.size();
    gathered.resize(start + most);
    char* out = writeMarkup(gathered.data() + start, "<table:table-row>");
    qsizetype empty = 0;
    for (qsizetype column = 0; column < cells; ++column) {
        if (!filled(column)) {
            ++empty;
            continue;
        }
        if (empty > 0)
            out = writeEmptyCells(out, empty);
        empty = 0;
        out = writeCell(out, column);
    }
    if (empty == cells)
        out = writeEmptyCells(out, 1);
    out = writeMarkup(out, "</table:table-row>");
    gathered.resize(out - gathered.constData());
}

// A cell of a typed row written at out as the XML writer writes it, its number in the
// value type of its format (date, time, boolean, percentage, currency, or float), or
// its text; returns where it ends. Its text is plain; its format's names come from XML
// and hold no character XML cannot carry.
char* writeTypedCell(char* out, const QVariant& cell, const QString& text,
                     const OdsFile::CellFormat* format);

} // namespace OdsMarkup
