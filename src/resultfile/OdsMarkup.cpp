#include "resultfile/OdsMarkup.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <string_view>

namespace OdsMarkup {

namespace {
void writeSpaces(QXmlStreamWriter& xml, int count) {
    xml.writeEmptyElement(QStringLiteral("text:s"));
    if (count > 1)
        xml.writeAttribute(QStringLiteral("text:c"), QString::number(count));
}

// One line of a text, of characters XML carries only, as a paragraph. A space stays a
// character only between two others; spaces at either end, runs of them and tabs are
// elements, which a reader never folds away. The characters between them go out in one
// piece.
void writeParagraph(QXmlStreamWriter& xml, QStringView line, const std::function<void()>& drain) {
    xml.writeStartElement(QStringLiteral("text:p"));
    qsizetype from = 0; // the first character not written yet
    // A long stretch goes in pieces, each drained to the file, so a text of any length
    // is not held again as XML; a piece never ends inside a surrogate pair.
    const auto writeUpTo = [&](qsizetype at) {
        while (at > from) {
            qsizetype end = std::min(at, from + TextPiece);
            if (end < at && line[end - 1].isHighSurrogate())
                --end;
            xml.writeCharacters(line.sliced(from, end - from).toString());
            drain();
            from = end;
        }
    };
    for (qsizetype at = 0; at < line.size();) {
        const char16_t c = line[at].unicode();
        if (c == u' ') {
            qsizetype end = at + 1;
            while (end < line.size() && line[end] == u' ')
                ++end;
            if (end - at > 1 || at == 0 || end == line.size() || line[end] == u'\t' ||
                line[at - 1] == u'\t') {
                writeUpTo(at);
                writeSpaces(xml, static_cast<int>(end - at));
                from = end;
            }
            at = end;
        } else if (c == u'\t') {
            writeUpTo(at);
            xml.writeEmptyElement(QStringLiteral("text:tab"));
            from = ++at;
        } else {
            ++at;
        }
    }
    writeUpTo(line.size());
    xml.writeEndElement();
}
} // namespace

// A line ends at a line feed, a carriage return, or both, as the office's cell ends a
// line at each (an XML reader would turn a carriage return into a folded space).
void writeText(QXmlStreamWriter& xml, const QString& text, const std::function<void()>& drain) {
    const QStringView all(text);
    qsizetype from = 0;
    for (qsizetype at = 0; at < all.size(); ++at) {
        const QChar c = all[at];
        if (c != u'\n' && c != u'\r')
            continue;
        writeParagraph(xml, all.sliced(from, at - from), drain);
        if (c == u'\r' && at + 1 < all.size() && all[at + 1] == u'\n')
            ++at;
        from = at + 1;
    }
    writeParagraph(xml, all.sliced(from), drain);
}

bool isPlainText(QStringView text) {
    if (text.isEmpty() || text.size() > TextPiece || text.front() == u' ' || text.back() == u' ')
        return false;
    char16_t before = 0;
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (c < 0x20 || (c >= 0xD800 && c < 0xE000) || c >= 0xFFFE || (c == u' ' && before == u' '))
            return false;
        before = c;
    }
    return true;
}

// Writes text at out as UTF-8 XML character data, or an attribute's value, escaped as
// the XML writer escapes it, and returns where it ends. A character takes six bytes at
// most, escaped; a pair of halves four.
char* writeEscaped(char* out, QStringView text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        // Tabs and line ends only in an attribute's value: a plain text holds none.
        const std::string_view entity = c == u'<'    ? "&lt;"
                                        : c == u'>'  ? "&gt;"
                                        : c == u'&'  ? "&amp;"
                                        : c == u'"'  ? "&quot;"
                                        : c == u'\t' ? "&#9;"
                                        : c == u'\n' ? "&#10;"
                                        : c == u'\r' ? "&#13;"
                                                     : std::string_view();
        if (!entity.empty()) {
            out = std::copy(entity.begin(), entity.end(), out);
        } else if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && at + 1 < text.size() &&
                   text[at + 1].isLowSurrogate()) {
            // A character beyond the first plane, in an attribute taken from XML.
            const char32_t u = QChar::surrogateToUcs4(c, text[++at].unicode());
            *out++ = static_cast<char>(0xF0 | (u >> 18));
            *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// count empty cells written at out, as one element.
char* writeEmptyCells(char* out, qsizetype count) {
    if (count == 1)
        return writeMarkup(out, "<table:table-cell/>");
    out = writeMarkup(out, "<table:table-cell table:number-columns-repeated=\"");
    const QByteArray number = QByteArray::number(count);
    out = std::copy_n(number.constData(), number.size(), out);
    return writeMarkup(out, "\"/>");
}

// The most a cell's markup can take, at six bytes a character escaped.
qsizetype mostOfCell(const QString& text, const OdsFile::CellFormat* format) {
    return 200 + 6 * (text.size() + (format ? format->style.size() + format->currency.size() : 0));
}

// A cell of text written at out, in a format or none; the text is plain.
char* writeTextCell(char* out, QStringView text, const OdsFile::CellFormat* format) {
    out = writeMarkup(out, "<table:table-cell");
    if (format) {
        out = writeMarkup(out, " table:style-name=\"");
        out = writeEscaped(out, format->style);
        *out++ = '"';
    }
    out = writeMarkup(out, " office:value-type=\"string\"><text:p>");
    out = writeEscaped(out, text);
    return writeMarkup(out, "</text:p></table:table-cell>");
}

void writeEmptyCells(QXmlStreamWriter& xml, int count) {
    xml.writeEmptyElement(QStringLiteral("table:table-cell"));
    if (count > 1)
        xml.writeAttribute(QStringLiteral("table:number-columns-repeated"), QString::number(count));
}

namespace {
// Seconds and their fraction to the microsecond, as ODF's dates and times write them.
QString seconds(qint64 micro) {
    QString text = QStringLiteral("%1").arg(micro / 1000000, 2, 10, QLatin1Char('0'));
    if (micro % 1000000 != 0) {
        text += QStringLiteral(".%1").arg(micro % 1000000, 6, 10, QLatin1Char('0'));
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return text;
}

constexpr qint64 MicrosecondsADay = 86400LL * 1000000;
// The days a date is written for, the years 1 to 9999 (0001-01-01 and 9999-12-31), and
// the longest time, whose microseconds still fit a qint64: a number beyond them in a
// date's or time's format (1e300 days) is written as the number it is, which the
// reader keeps, rather than as a date no reader takes.
constexpr double FirstDay = -693593;
constexpr double LastDay = 2958465;
constexpr double LongestTime = 1e8;

// A date's number (days since 1899-12-30, a time of day as its fraction) as an ODF date.
QString dateValue(double value) {
    const double day = std::floor(value);
    qint64 micro = std::llround((value - day) * double(MicrosecondsADay));
    qint64 days = static_cast<qint64>(day);
    if (micro >= MicrosecondsADay) {
        ++days;
        micro -= MicrosecondsADay;
    }
    QString text = QDate(1899, 12, 30).addDays(days).toString(Qt::ISODate);
    if (micro == 0)
        return text;
    const qint64 minutes = micro / 60000000;
    return text + QStringLiteral("T%1:%2:%3")
                      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                      .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                      .arg(seconds(micro % 60000000));
}

// A time's number (days) as an ODF duration: hours past a day's count on.
QString timeValue(double value) {
    const qint64 micro = std::llround(std::abs(value) * double(MicrosecondsADay));
    const qint64 minutes = micro / 60000000;
    return QStringLiteral("%1PT%2H%3M%4S")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds(micro % 60000000));
}
} // namespace

// A cell of a typed row written at out as the XML writer writes it, its number in the
// value type of its format (date, time, boolean, percentage, currency, or float), or
// its text; returns where it ends. Its text is plain; its format's names come from XML
// and hold no character XML cannot carry.
char* writeTypedCell(char* out, const QVariant& cell, const QString& text,
                     const OdsFile::CellFormat* format) {
    if (cell.typeId() != QMetaType::Double)
        return writeTextCell(out, text, format);
    out = writeMarkup(out, "<table:table-cell");
    if (format) {
        out = writeMarkup(out, " table:style-name=\"");
        out = writeEscaped(out, format->style);
        *out++ = '"';
    }
    const double value = cell.toDouble();
    const QString type = format ? format->valueType : QString();
    if (type == QLatin1String("date") && value >= FirstDay && value < LastDay + 1) {
        out = writeMarkup(out, " office:value-type=\"date\" office:date-value=\"");
        out = writeEscaped(out, dateValue(value));
    } else if (type == QLatin1String("time") && std::abs(value) < LongestTime) {
        out = writeMarkup(out, " office:value-type=\"time\" office:time-value=\"");
        out = writeEscaped(out, timeValue(value));
    } else if (type == QLatin1String("boolean")) {
        out = writeMarkup(out, " office:value-type=\"boolean\" office:boolean-value=\"");
        out = value != 0 ? writeMarkup(out, "true") : writeMarkup(out, "false");
    } else {
        const bool kept = type == QLatin1String("percentage") || type == QLatin1String("currency");
        out = writeMarkup(out, " office:value-type=\"");
        out = kept ? writeEscaped(out, type) : writeMarkup(out, "float");
        if (type == QLatin1String("currency") && !format->currency.isEmpty()) {
            out = writeMarkup(out, "\" office:currency=\"");
            out = writeEscaped(out, format->currency);
        }
        // The shortest text that reads back as the same number.
        out = writeMarkup(out, "\" office:value=\"");
        out = writeEscaped(out, QString::number(value, 'g', QLocale::FloatingPointShortest));
    }
    return writeMarkup(out, "\"/>");
}

} // namespace OdsMarkup
