#include "resultfile/OdsFile.h"

#include "common/Errors.h"
#include "resultfile/DeflatingFile.h"
#include "resultfile/OdsMarkup.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

using namespace OdsMarkup;

namespace {
const QString Office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString Table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString Text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString Style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
// How much XML gathers in memory before it goes to the file.
constexpr qsizetype WriteBlock = 1 << 20;
} // namespace

void OdsFile::failWith(const QString& what, const QString& reason) {
    throw OrrindaleError(QStringLiteral("%1: %2").arg(what, reason));
}

OdsFile::OdsFile(const QString& path, const QString& workFolder)
    : m_path(path), m_content(workFolder + QStringLiteral("/content.xml")) {
    QString reason;
    if (!m_content.isOpen(&reason))
        failWith(QStringLiteral("The .ods file could not be started"), reason);
    // Names are written with their prefixes, declared once above the rows: no lookup per
    // cell. Each prefix the file's own markup uses is declared whatever the file holds:
    // the styles of column widths use style: in a file without any number format,
    // whose sample would otherwise have declared it.
    m_namespaces = {{QStringLiteral("office"), Office},
                    {QStringLiteral("table"), Table},
                    {QStringLiteral("text"), Text},
                    {QStringLiteral("style"), Style}};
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
