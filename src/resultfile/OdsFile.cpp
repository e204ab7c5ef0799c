#include "resultfile/OdsFile.h"

#include "common/Errors.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {
const QString Office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString Table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString Text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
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

void writeEmptyCells(QXmlStreamWriter& xml, int count) {
    xml.writeEmptyElement(QStringLiteral("table:table-cell"));
    if (count > 1)
        xml.writeAttribute(QStringLiteral("table:number-columns-repeated"), QString::number(count));
}
} // namespace

OdsFile::OdsFile(const QString& path, const QString& workFolder)
    : m_path(path), m_content(workFolder + QStringLiteral("/content.xml")) {
    if (!m_content.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failWith(QStringLiteral("The .ods file could not be started"), FileErrorReason(m_content));
    m_xml.writeStartDocument();
    // Names are written with their prefixes, declared once here: no lookup per cell.
    m_xml.writeStartElement(QStringLiteral("office:document-content"));
    m_xml.writeNamespace(Office, QStringLiteral("office"));
    m_xml.writeNamespace(Table, QStringLiteral("table"));
    m_xml.writeNamespace(Text, QStringLiteral("text"));
    m_xml.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));
    m_xml.writeStartElement(QStringLiteral("office:body"));
    m_xml.writeStartElement(QStringLiteral("office:spreadsheet"));
}

OdsFile::~OdsFile() {
    m_content.close();
    m_content.remove();
}

void OdsFile::endSheet() {
    if (m_inSheet)
        m_xml.writeEndElement();
    m_inSheet = false;
}

void OdsFile::addSheet(const QString& name) {
    endSheet();
    LeftOutTally leftOut;
    m_sheetName = XmlCarried(name, leftOut);
    noteLeftOut(leftOut, m_sheetName, 0);
    m_row = 0;
    m_xml.writeStartElement(QStringLiteral("table:table"));
    m_xml.writeAttribute(QStringLiteral("table:name"), m_sheetName);
    m_xml.writeEmptyElement(QStringLiteral("table:table-column"));
    m_xml.writeAttribute(QStringLiteral("table:number-columns-repeated"),
                         QString::number(SheetColumns));
    m_inSheet = true;
}

void OdsFile::addRow(const QStringList& cells) {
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
    if (cells.size() == empty) // a row holds one cell at least
        writeEmptyCells(m_xml, 1);
    m_xml.writeEndElement();
    noteLeftOut(leftOut, m_sheetName, m_row);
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

// What the XML writer gathered goes to the file once it is more than `above` characters.
void OdsFile::drain(qsizetype above) {
    if (m_pending.size() <= above)
        return;
    const QByteArray bytes = m_pending.toUtf8();
    if (m_content.write(bytes) != bytes.size()) {
        m_failed = true; // the rows written since the last block are lost
        failWith(QStringLiteral("The .ods file could not be written"), FileErrorReason(m_content));
    }
    m_pending.resize(0);
}

// A write that failed (a full disk) is told at once, in the system's words.
void OdsFile::check() {
    if (m_xml.hasError())
        failWith(QStringLiteral("The .ods file could not be written"),
                 QStringLiteral("its XML could not be written whole"));
    if (m_content.error() != QFileDevice::NoError)
        failWith(QStringLiteral("The .ods file could not be written"), FileErrorReason(m_content));
}

void OdsFile::commit() {
    // A block that failed is not in the XML: packed, the file would be well-formed but
    // short of rows, and look whole.
    if (m_failed)
        failWith(QStringLiteral("The .ods file could not be written"),
                 QStringLiteral("rows written before could not be kept"));
    endSheet();
    m_xml.writeEndDocument();
    drain(0);
    m_content.close();
    check();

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
    zip_source_t* content =
        zip_source_file(package, QFile::encodeName(m_content.fileName()).constData(), 0, -1);
    const zip_int64_t contentEntry =
        content ? zip_file_add(package, "content.xml", content, ZIP_FL_ENC_UTF_8) : -1;
    // The fastest compression: the XML is mostly markup, which packs well at any level.
    if (contentEntry < 0 || zip_set_file_compression(package, contentEntry, ZIP_CM_DEFLATE, 1) != 0)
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
