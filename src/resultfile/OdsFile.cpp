#include "resultfile/OdsFile.h"

#include "common/Errors.h"
#include "resultfile/DeflatingFile.h"

#include <QDate>
#include <QLocale>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace {
const QString Office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString Table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString Text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString Style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString Fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString DataStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
constexpr char MimeType[] = "application/vnd.oasis.opendocument.spreadsheet";
constexpr char Manifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";
// How much XML gathers in memory before it goes to the file.
constexpr qsizetype WriteBlock = 1 << 20;
// The longest stretch of a text written at once.
constexpr qsizetype TextPiece = 1 << 20;
// The columns a sheet declares: as many as a sheet of the office has.
constexpr int SheetColumns = 16384;

[[noreturn]] void failWith(const QString& what, const QString& reason) {
    throw OrrindaleError(QStringLiteral("%1: %2").arg(what, reason));
}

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

// content.xml, deflated already, as libzip reads it: pieces deflated at the end (the
// styles, each sheet's start), and stretches of the file of deflated rows between
// them, which are never copied. libzip takes deflated data as it is when the source
// says so, with the size and CRC of what it holds.
struct ContentSource {
    std::vector<DeflatedPiece> pieces;
    QFile file;
    size_t piece = 0;
    qint64 offset = 0; // within the piece
    zip_error_t error{};

    explicit ContentSource(const QString& path) : file(path) { zip_error_init(&error); }
    ~ContentSource() { zip_error_fini(&error); }

    zip_int64_t read(char* out, zip_uint64_t length) {
        zip_uint64_t given = 0;
        while (given < length && piece < pieces.size()) {
            const DeflatedPiece& at = pieces[piece];
            const qint64 wanted =
                std::min<qint64>(static_cast<qint64>(length - given), at.deflatedSize() - offset);
            if (!at.data.isEmpty()) {
                std::memcpy(out + given, at.data.constData() + offset, static_cast<size_t>(wanted));
            } else if (wanted > 0) {
                if (file.pos() != at.from + offset && !file.seek(at.from + offset))
                    return failed(ZIP_ER_SEEK);
                if (file.read(out + given, wanted) != wanted)
                    return failed(ZIP_ER_READ);
            }
            given += static_cast<zip_uint64_t>(wanted);
            offset += wanted;
            if (offset == at.deflatedSize()) {
                ++piece;
                offset = 0;
            }
        }
        return static_cast<zip_int64_t>(given);
    }
    zip_int64_t failed(int code) {
        zip_error_set(&error, code, errno);
        return -1;
    }

    static zip_int64_t callback(void* user, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        ContentSource& source = *static_cast<ContentSource*>(user);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            source.piece = 0;
            source.offset = 0;
            return source.file.open(QIODevice::ReadOnly) ? 0 : source.failed(ZIP_ER_OPEN);
        case ZIP_SOURCE_READ:
            return source.read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            source.file.close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = 0;
            stat->comp_size = 0;
            for (const DeflatedPiece& at : source.pieces) {
                stat->size += static_cast<zip_uint64_t>(at.size);
                stat->comp_size += static_cast<zip_uint64_t>(at.deflatedSize());
            }
            stat->crc = JoinedCrc(source.pieces);
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Whether a text goes into its one paragraph as it stands, but for the characters XML
// escapes: no line end, tab or other character XML does not carry, no space at either
// end or beside another (which a paragraph writes as elements), and short enough to be
// held whole. Most texts are.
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

template <qsizetype N> char* writeMarkup(char* out, const char (&markup)[N]) {
    return std::copy_n(markup, N - 1, out);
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

void writeEmptyCells(QXmlStreamWriter& xml, int count) {
    xml.writeEmptyElement(QStringLiteral("table:table-cell"));
    if (count > 1)
        xml.writeAttribute(QStringLiteral("table:number-columns-repeated"), QString::number(count));
}
} // namespace

OdsFile::OdsFile(const QString& path, const QString& workFolder)
    : m_path(path), m_content(workFolder + QStringLiteral("/content.xml")) {
    QString reason;
    if (!m_content.isOpen(&reason))
        failWith(QStringLiteral("The .ods file could not be started"), reason);
    // Names are written with their prefixes, declared once above the rows: no lookup per
    // cell.
    m_namespaces = {{QStringLiteral("office"), Office},
                    {QStringLiteral("table"), Table},
                    {QStringLiteral("text"), Text}};
}

OdsFile::~OdsFile() {
    QFile::remove(m_content.fileName());
}

// The sheet's rows end where the rows written so far end.
void OdsFile::endSheet() {
    if (m_sheets.isEmpty())
        return;
    m_xml.writeCharacters(QString()); // ends an element the writer holds open
    drain(0);
    m_sheets.last().piece = m_content.endPiece();
}

void OdsFile::addSheet(const QString& name) {
    endSheet();
    Sheet sheet;
    LeftOutTally leftOut;
    sheet.name = XmlCarried(name, leftOut);
    noteLeftOut(leftOut, sheet.name, 0);
    m_sheets.append(sheet);
    m_row = 0;
}

void OdsFile::setColumnWidths(const QList<int>& widths) {
    if (!m_sheets.isEmpty())
        m_sheets.last().widths = widths;
}

// A row of plain texts only (see isPlainText), the most common, is written here as
// its XML: the XML writer's checks and lookups cost more than the texts' copies. It
// starts and ends where the writer holds no element open.
bool OdsFile::addPlainRow(const QStringList& cells) {
    if (!std::all_of(cells.cbegin(), cells.cend(),
                     [](const QString& cell) { return cell.isEmpty() || isPlainText(cell); }))
        return false;
    ++m_row;
    takeWriterXml();
    // Room for the longest the row can be, taken back once it is written.
    qsizetype most = 64;
    for (const QString& cell : cells)
        most += mostOfCell(cell, nullptr);
    appendRowMarkup(
        m_gathered, cells.size(), most, [&](qsizetype column) { return !cells[column].isEmpty(); },
        [&](char* out, qsizetype column) { return writeTextCell(out, cells[column], nullptr); });
    drain(WriteBlock);
    return true;
}

// What the XML writer wrote goes after what was gathered before it.
void OdsFile::takeWriterXml() {
    if (!m_pending.isEmpty()) {
        m_gathered.append(m_pending.toUtf8());
        m_pending.resize(0);
    }
}

void OdsFile::addRow(const QStringList& cells) {
    if (addPlainRow(cells))
        return;
    ++m_row;
    m_xml.writeStartElement(QStringLiteral("table:table-row"));
    int empty = 0;
    LeftOutTally leftOut;
    for (const QString& cell : cells) {
        // A text of nothing but characters XML cannot carry is an empty cell, as in an
        // .xlsx file.
        const QString text = XmlCarried(cell, leftOut);
        if (text.isEmpty()) {
            ++empty;
            continue;
        }
        if (empty > 0)
            writeEmptyCells(m_xml, empty);
        empty = 0;
        m_xml.writeStartElement(QStringLiteral("table:table-cell"));
        m_xml.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
        writeText(m_xml, text, [this] { drain(WriteBlock); });
        m_xml.writeEndElement();
    }
    endRow(cells.size() == empty, leftOut);
}

// Ends a row the XML writer wrote, which holds one cell at least, and tells what its
// texts left out.
void OdsFile::endRow(bool cellless, const LeftOutTally& leftOut) {
    if (cellless)
        writeEmptyCells(m_xml, 1);
    m_xml.writeEndElement();
    noteLeftOut(leftOut, m_sheets.last().name, m_row);
    drain(WriteBlock);
}

void OdsFile::addEmptyRows(qint64 count) {
    if (count <= 0)
        return;
    m_row += count;
    m_xml.writeStartElement(QStringLiteral("table:table-row"));
    if (count > 1)
        m_xml.writeAttribute(QStringLiteral("table:number-rows-repeated"), QString::number(count));
    writeEmptyCells(m_xml, 1);
    m_xml.writeEndElement();
    drain(WriteBlock);
}

// The rows go below the first from now on; until it is given, it is a row without cells,
// written as a join's row without cells is.
bool OdsFile::leaveFirstRow() {
    if (m_sheets.isEmpty() || m_row != 0)
        return false;
    m_row = 1;
    m_sheets.last().firstRow =
        QByteArrayLiteral("<table:table-row><table:table-cell/></table:table-row>");
    return true;
}

// The first row's XML is made as any row's, but kept apart from the rows in the file and
// put above them when the content is put together.
void OdsFile::addFirstRow(const QStringList& cells) {
    if (m_sheets.isEmpty() || m_sheets.last().firstRow.isEmpty())
        return; // no first row was left to be given
    drain(0);
    const qint64 rows = m_row;
    m_row = 0;
    m_holdingRow = true;
    const auto restore = qScopeGuard([&] {
        m_holdingRow = false;
        m_row = rows;
    });
    addRow(cells);
    takeWriterXml();
    m_sheets.last().firstRow = std::exchange(m_gathered, QByteArray());
}

// What was gathered goes to be deflated once it is more than `above` characters.
void OdsFile::drain(qsizetype above) {
    if (m_pending.size() + m_gathered.size() <= above || m_holdingRow)
        return;
    const QString failed = m_content.failure();
    if (!failed.isEmpty()) {
        m_failed = true; // the rows given since the failure are lost
        failWith(QStringLiteral("The .ods file could not be written"), failed);
    }
    takeWriterXml();
    m_content.write(std::exchange(m_gathered, QByteArray()));
    m_gathered.reserve(WriteBlock + WriteBlock / 4);
}

// A write that failed (a full disk) is told at once, in the system's words.
void OdsFile::check() {
    if (m_xml.hasError())
        failWith(QStringLiteral("The .ods file could not be written"),
                 QStringLiteral("its XML could not be written whole"));
}

void OdsFile::commit() {
    // A block that failed is not in the XML: packed, the file would be well-formed but
    // short of rows, and look whole.
    if (m_failed)
        failWith(QStringLiteral("The .ods file could not be written"),
                 QStringLiteral("rows written before could not be kept"));
    endSheet();
    check();
    QString unwritten;
    if (!m_content.finish(&unwritten))
        failWith(QStringLiteral("The .ods file could not be written"), unwritten);

    // content.xml: the styles and each sheet's start, known now, around the rows.
    ContentSource source(m_content.fileName());
    QString text = head();
    for (const Sheet& sheet : std::as_const(m_sheets)) {
        source.pieces.push_back(DeflatePiece((text + sheetStart(sheet)).toUtf8(), false));
        if (!sheet.firstRow.isEmpty())
            source.pieces.push_back(DeflatePiece(sheet.firstRow, false));
        source.pieces.push_back(m_content.pieces()[static_cast<size_t>(sheet.piece)]);
        text = QStringLiteral("</table:table>");
    }
    source.pieces.push_back(DeflatePiece(
        (text + QStringLiteral("</office:spreadsheet></office:body></office:document-content>"))
            .toUtf8(),
        true));

    int error = 0;
    zip_t* package =
        zip_open(QFile::encodeName(m_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!package) {
        zip_error_t said;
        zip_error_init_with_code(&said, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&said));
        zip_error_fini(&said);
        failWith(QStringLiteral("The .ods file could not be written"), reason);
    }
    const auto give = [&] {
        const QString reason = QString::fromUtf8(zip_strerror(package));
        zip_discard(package);
        failWith(QStringLiteral("The .ods file could not be written"), reason);
    };
    // The media type first and stored as it is: how a reader knows the package.
    zip_source_t* mime = zip_source_buffer(package, MimeType, sizeof MimeType - 1, 0);
    const zip_int64_t mimeEntry =
        mime ? zip_file_add(package, "mimetype", mime, ZIP_FL_ENC_UTF_8) : -1;
    if (mimeEntry < 0 || zip_set_file_compression(package, mimeEntry, ZIP_CM_STORE, 0) != 0)
        give();
    zip_source_t* manifest = zip_source_buffer(package, Manifest, sizeof Manifest - 1, 0);
    if (!manifest || zip_file_add(package, "META-INF/manifest.xml", manifest, ZIP_FL_ENC_UTF_8) < 0)
        give();
    zip_source_t* content = zip_source_function(package, ContentSource::callback, &source);
    const zip_int64_t contentEntry =
        content ? zip_file_add(package, "content.xml", content, ZIP_FL_ENC_UTF_8) : -1;
    if (content && contentEntry < 0)
        zip_source_free(content);
    if (contentEntry < 0)
        give();
    errno = 0;
    if (zip_close(package) != 0) {
        const int system = errno;
        const QString reason =
            system != 0 ? SystemReason(system) : QString::fromUtf8(zip_strerror(package));
        zip_discard(package);
        failWith(QStringLiteral("The .ods file could not be written"), reason);
    }
}

namespace {
// A width's column style.
QString columnStyle(int width) {
    return QStringLiteral("co%1").arg(width);
}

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
    if (type == QLatin1String("date")) {
        out = writeMarkup(out, " office:value-type=\"date\" office:date-value=\"");
        out = writeEscaped(out, dateValue(value));
    } else if (type == QLatin1String("time")) {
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
} // namespace

QString OdsFile::sampleFilter() const {
    return QStringLiteral("OpenDocument Spreadsheet Flat XML");
}

QString OdsFile::sampleSuffix() const {
    return QStringLiteral(".fods");
}

QString OdsFile::head() const {
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("office:document-content"));
    for (auto at = m_namespaces.cbegin(); at != m_namespaces.cend(); ++at)
        xml.writeNamespace(at.value(), at.key());
    xml.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));
    QList<int> widths;
    for (const Sheet& sheet : m_sheets)
        for (const int width : sheet.widths)
            if (width > 0 && !widths.contains(width))
                widths.append(width);
    if (!widths.isEmpty() || !m_formats.empty()) {
        xml.writeStartElement(QStringLiteral("office:automatic-styles"));
        for (const int width : std::as_const(widths)) {
            xml.writeStartElement(QStringLiteral("style:style"));
            xml.writeAttribute(QStringLiteral("style:name"), columnStyle(width));
            xml.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-column"));
            xml.writeEmptyElement(QStringLiteral("style:table-column-properties"));
            xml.writeAttribute(QStringLiteral("style:column-width"),
                               QStringLiteral("%1cm").arg(width / 1000.0, 0, 'f', 3));
            xml.writeEndElement();
        }
        xml.writeCharacters(QString());
        // Written by a writer of their own when they were taken from the office's sample.
        for (const QString& style : m_dataStyles)
            text += style;
        for (const CellFormat& format : m_formats) {
            xml.writeEmptyElement(QStringLiteral("style:style"));
            xml.writeAttribute(QStringLiteral("style:name"), format.style);
            xml.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-cell"));
            if (!format.dataStyle.isEmpty())
                xml.writeAttribute(QStringLiteral("style:data-style-name"), format.dataStyle);
        }
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("office:body"));
    xml.writeStartElement(QStringLiteral("office:spreadsheet"));
    xml.writeCharacters(QString());
    return text;
}

// A sheet's start: its name and its columns, those of a width given each in the style of
// its width.
QString OdsFile::sheetStart(const Sheet& sheet) const {
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement(QStringLiteral("table:table"));
    xml.writeAttribute(QStringLiteral("table:name"), sheet.name);
    const auto columns = [&](int width, int count) {
        xml.writeEmptyElement(QStringLiteral("table:table-column"));
        if (width > 0)
            xml.writeAttribute(QStringLiteral("table:style-name"), columnStyle(width));
        if (count > 1)
            xml.writeAttribute(QStringLiteral("table:number-columns-repeated"),
                               QString::number(count));
    };
    const QList<int> widths = sheet.widths.mid(0, SheetColumns);
    for (qsizetype column = 0; column < widths.size();) {
        qsizetype end = column + 1;
        while (end < widths.size() && std::max(widths[end], 0) == std::max(widths[column], 0))
            ++end;
        columns(widths[column], static_cast<int>(end - column));
        column = end;
    }
    if (widths.size() < SheetColumns)
        columns(0, static_cast<int>(SheetColumns - widths.size()));
    xml.writeCharacters(QString());
    return text;
}

// A row of numbers and plain texts, the most common, is written as its XML (see
// addPlainRow); another row by the XML writer, but for its numbers.
void OdsFile::addTypedRow(const QVariantList& cells, const QList<int>& formats) {
    ++m_row;
    LeftOutTally leftOut;
    QList<QString> texts(cells.size());
    QList<const CellFormat*> cellFormats(cells.size());
    bool plain = true;
    qsizetype most = 64;
    for (qsizetype column = 0; column < cells.size(); ++column) {
        if (cells[column].typeId() == QMetaType::QString) {
            texts[column] = XmlCarried(cells[column].toString(), leftOut);
            plain = plain && (texts[column].isEmpty() || isPlainText(texts[column]));
        }
        const int number = formats.value(column);
        const CellFormat* format = number > 0 && number <= static_cast<int>(m_formats.size())
                                       ? &m_formats[number - 1]
                                       : nullptr;
        cellFormats[column] = format;
        most += mostOfCell(texts[column], format);
    }
    const auto written = [&](qsizetype column) {
        return cells[column].typeId() == QMetaType::Double || !texts[column].isEmpty();
    };
    if (plain) {
        takeWriterXml();
        appendRowMarkup(m_gathered, cells.size(), most, written, [&](char* out, qsizetype column) {
            return writeTypedCell(out, cells[column], texts[column], cellFormats[column]);
        });
        noteLeftOut(leftOut, m_sheets.last().name, m_row);
        drain(WriteBlock);
        return;
    }
    m_xml.writeStartElement(QStringLiteral("table:table-row"));
    int empty = 0;
    for (qsizetype column = 0; column < cells.size(); ++column) {
        if (!written(column)) {
            ++empty;
            continue;
        }
        if (empty > 0)
            writeEmptyCells(m_xml, empty);
        empty = 0;
        const CellFormat* format = cellFormats[column];
        if (cells[column].typeId() == QMetaType::Double) {
            m_xml.writeCharacters(QString()); // ends the start tag the writer holds open
            takeWriterXml();
            const qsizetype start = m_gathered.size();
            m_gathered.resize(start + mostOfCell(QString(), format));
            char* out = writeTypedCell(m_gathered.data() + start, cells[column], QString(), format);
            m_gathered.resize(out - m_gathered.constData());
            continue;
        }
        m_xml.writeStartElement(QStringLiteral("table:table-cell"));
        if (format)
            m_xml.writeAttribute(QStringLiteral("table:style-name"), format->style);
        m_xml.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
        writeText(m_xml, texts[column], [this] { drain(WriteBlock); });
        m_xml.writeEndElement();
    }
    endRow(cells.size() == empty, leftOut);
}

// The cell A1 of the sample holds the first format, A2 the second, and so on. Each
// cell's style (its own, or its row's or column's default) names the number style the
// office wrote for it, which is taken whole, with the styles its conditions apply, under
// a name of this file's; the cell's value type says how a number of it is written.
QList<int> OdsFile::addFormatsOf(const QString& sample, int count) {
    QFile file(sample);
    if (!file.open(QIODevice::ReadOnly))
        failWith(QStringLiteral("The office's sample of number formats could not be read"),
                 FileErrorReason(file));
    const QString prefix = QStringLiteral("S%1").arg(++m_samples);
    QHash<QString, QString> dataStyles;        // by their new names
    QHash<QString, QStringList> appliedStyles; // the new names of those they apply
    QHash<QString, QString> cellStyles;        // the data style of each cell style
    struct Cell {
        QString style;
        QString valueType;
        QString currency;
    };
    QList<Cell> cells;
    QString columnDefault;
    int columnsSeen = 0;
    int rowRepeats = 1;
    QString rowDefault;
    int cellsInRow = 0;
    enum { Before, Inside, After } table = Before;
    bool rootSeen = false;
    QXmlStreamReader xml(&file);
    const auto attribute = [&](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toString();
    };
    while (!xml.atEnd() && cells.size() < count) {
        xml.readNext();
        if (xml.isEndElement() && table == Inside && xml.qualifiedName() == u"table:table")
            table = After;
        if (!xml.isStartElement())
            continue;
        if (!rootSeen) {
            rootSeen = true;
            for (const QXmlStreamNamespaceDeclaration& declared : xml.namespaceDeclarations())
                if (!m_namespaces.contains(declared.prefix().toString()))
                    m_namespaces.insert(declared.prefix().toString(),
                                        declared.namespaceUri().toString());
        }
        const QStringView name = xml.qualifiedName();
        if (xml.namespaceUri() == DataStyle && xml.name().endsWith(u"-style")) {
            // Written again, under its new name, and its conditions' styles renamed alike.
            QString copied;
            QXmlStreamWriter out(&copied);
            QString styleName;
            QStringList applied;
            QStringList open;
            do {
                if (xml.isStartElement()) {
                    out.writeStartElement(xml.qualifiedName().toString());
                    for (const QXmlStreamAttribute& given : xml.attributes()) {
                        const QString key = given.qualifiedName().toString();
                        QString value = given.value().toString();
                        if (key == QLatin1String("style:name") && open.isEmpty())
                            styleName = value = prefix + value;
                        else if (key == QLatin1String("style:apply-style-name"))
                            applied.append(value = prefix + value);
                        out.writeAttribute(key, value);
                    }
                    open.append(xml.qualifiedName().toString());
                } else if (xml.isEndElement()) {
                    out.writeEndElement();
                    open.removeLast();
                } else if (xml.isCharacters() &&
                           (!xml.isWhitespace() || open.last() == QLatin1String("number:text") ||
                            open.last() == QLatin1String("number:currency-symbol"))) {
                    out.writeCharacters(xml.text().toString());
                }
                if (!open.isEmpty())
                    xml.readNext();
            } while (!open.isEmpty() && !xml.atEnd());
            dataStyles.insert(styleName, copied);
            appliedStyles.insert(styleName, applied);
        } else if (name == u"style:style" &&
                   attribute("style:family") == QLatin1String("table-cell")) {
            cellStyles.insert(attribute("style:name"), attribute("style:data-style-name"));
        } else if (name == u"table:table" && table == Before) {
            table = Inside;
        } else if (table != Inside) {
            continue;
        } else if (name == u"table:table-column") {
            if (columnsSeen == 0)
                columnDefault = attribute("table:default-cell-style-name");
            ++columnsSeen;
        } else if (name == u"table:table-row") {
            const QString repeated = attribute("table:number-rows-repeated");
            rowRepeats = repeated.isEmpty() ? 1 : repeated.toInt();
            rowDefault = attribute("table:default-cell-style-name");
            cellsInRow = 0;
        } else if ((name == u"table:table-cell" || name == u"table:covered-table-cell") &&
                   cellsInRow++ == 0) {
            QString style = attribute("table:style-name");
            if (style.isEmpty())
                style = rowDefault.isEmpty() ? columnDefault : rowDefault;
            for (int repeat = 0; repeat < rowRepeats && cells.size() < count; ++repeat)
                cells.append(
                    Cell{style, attribute("office:value-type"), attribute("office:currency")});
        }
    }
    if (xml.hasError())
        failWith(QStringLiteral("The office's sample of number formats could not be read"),
                 xml.errorString());
    if (cells.size() < count)
        failWith(QStringLiteral("The office's sample of number formats could not be read"),
                 QStringLiteral("it holds %1 of the %2 cells").arg(cells.size()).arg(count));
    QList<int> numbers;
    QHash<QString, int> byCellStyle;
    for (const Cell& cell : std::as_const(cells)) {
        const QString dataStyle = cellStyles.value(cell.style);
        if (dataStyle.isEmpty()) {
            numbers.append(0); // the default format
            continue;
        }
        const QString key = cell.style + QLatin1Char('\n') + cell.valueType;
        if (const auto known = byCellStyle.constFind(key); known != byCellStyle.constEnd()) {
            numbers.append(*known);
            continue;
        }
        // The number style, and those its conditions apply, in turn.
        QStringList needed{prefix + dataStyle};
        for (qsizetype i = 0; i < needed.size(); ++i) {
            if (!dataStyles.contains(needed[i]))
                failWith(QStringLiteral("The office's sample of number formats could not be "
                                        "read"),
                         QStringLiteral("it lacks the number style %1").arg(needed[i]));
            m_dataStyles.insert(needed[i], dataStyles.value(needed[i]));
            for (const QString& applied : appliedStyles.value(needed[i]))
                if (!needed.contains(applied))
                    needed.append(applied);
        }
        m_formats.push_back(CellFormat{QStringLiteral("ce%1").arg(m_formats.size() + 1),
                                       cell.valueType, cell.currency, prefix + dataStyle});
        numbers.append(static_cast<int>(m_formats.size()));
        byCellStyle.insert(key, numbers.last());
    }
    return numbers;
}
