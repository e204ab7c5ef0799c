/*
 * Writes the XML that stands above the rows, and reads the office's sample of number formats.
 * addFormatsOf reads a flat ODF sample with a stream reader and copies the number styles its first
 * cells use into m_dataStyles, under names prefixed per sample. It adds a ce<n> cell style to
 * m_formats for each distinct format and returns the format numbers. head later writes the root
 * with the namespaces gathered into m_namespaces, then the column-width styles, those number
 * styles and the cell styles. sheetStart writes each table's columns, so formats must be added
 * before commit for them to appear.
 */
#include "resultfile/OdsFile.h"

#include "common/Errors.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

// The styles above the rows: the columns' widths, and the number formats taken from the
// office's sample, with the cell styles that give them.
namespace {
// Elements in this namespace whose local name ends in "-style" are number styles, and they are
// copied whole.
const QString DataStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
// The columns a sheet declares: as many as a sheet of the office has.
constexpr int SheetColumns = 16384;

// A width's column style.
QString columnStyle(int width) {
    // Named after the width, so that equal widths share one style across all sheets: a width of
    // 2500 gives "co2500".
    return QStringLiteral("co%1").arg(width);
}
} // namespace

// The sample is read as a single XML file by addFormatsOf below.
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
    // Widths of all sheets, without duplicates, in the order first seen. A width of 0 or less gets
    // no style.
    QList<int> widths;
    for (const Sheet& sheet : m_sheets)
        for (const int width : sheet.widths)
            if (width > 0 && !widths.contains(width))
                widths.append(width);
    // The automatic-styles element is written only when there is a width or a format to put in it.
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
        // Writing no characters closes the open start tag. Because the writer writes into text,
        // the number styles appended to text directly then land in the right place among its
        // output.
        xml.writeCharacters(QString());
        // Written by a writer of their own when they were taken from the office's sample.
        for (const QString& style : m_dataStyles)
            text += style;
        // Each cell style names its number style by the prefixed name it was copied under.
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
    // Closes the spreadsheet's start tag. The body and spreadsheet stay open, and the closing
    // piece in commit ends them.
    xml.writeCharacters(QString());
    return text;
}

// A sheet's start: its name and its columns, those of a width given each in the style of
// its width.
QString OdsFile::sheetStart(const Sheet& sheet) const {
    // The table element is left open; the rows follow it, and the end tag is written in commit.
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
    // Widths past the sheet's last column are dropped.
    const QList<int> widths = sheet.widths.mid(0, SheetColumns);
    for (qsizetype column = 0; column < widths.size();) {
        qsizetype end = column + 1;
        // A run of equal widths becomes one element. Widths of 0 or less count as equal: [0, -1,
        // 3000, 3000] gives two unstyled columns, two co3000 columns, then 16380 unstyled columns.
        while (end < widths.size() && std::max(widths[end], 0) == std::max(widths[column], 0))
            ++end;
        columns(widths[column], static_cast<int>(end - column));
        column = end;
    }
    // The columns without a width fill the sheet up to SheetColumns.
    if (widths.size() < SheetColumns)
        columns(0, static_cast<int>(SheetColumns - widths.size()));
    xml.writeCharacters(QString());
    return text;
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
    // Each sample has its own prefix, so that styles of the same name in two samples do not clash:
    // N1 from the second sample becomes S2N1.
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
    // Only the first table counts. After it ends, the rest of the file is read only for styles.
    enum { Before, Inside, After } table = Before;
    bool rootSeen = false;
    QXmlStreamReader xml(&file);
    const auto attribute = [&](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toString();
    };
    // Reading stops as soon as count cells are gathered.
    while (!xml.atEnd() && cells.size() < count) {
        xml.readNext();
        // The table's end is noticed here, before the loop skips everything that is not a start
        // element.
        if (xml.isEndElement() && table == Inside && xml.qualifiedName() == u"table:table")
            table = After;
        if (!xml.isStartElement())
            continue;
        // Namespaces are taken from the root's declarations. A prefix that is already known keeps
        // its first URI.
        if (!rootSeen) {
            rootSeen = true;
            for (const QXmlStreamNamespaceDeclaration& declared : xml.namespaceDeclarations())
                if (!m_namespaces.contains(declared.prefix().toString()))
                    m_namespaces.insert(declared.prefix().toString(),
                                        declared.namespaceUri().toString());
        }
        const QStringView name = xml.qualifiedName();
        // The style is written again, along with everything inside it. Only the outer element's
        // style:name gets the prefix, while every apply-style-name inside is renamed in the same
        // way. Whitespace is kept only in number:text and number:currency-symbol, where a space is
        // part of what is shown.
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
                // Once the outer element has ended, no more is read here, so the main loop's
                // readNext goes on from the next token.
                if (!open.isEmpty())
                    xml.readNext();
            } while (!open.isEmpty() && !xml.atEnd());
            dataStyles.insert(styleName, copied);
            appliedStyles.insert(styleName, applied);
        } else if (name == u"style:style" &&
                   attribute("style:family") == QLatin1String("table-cell")) {
            // A cell style's data style, which is empty when the cell style names none.
            cellStyles.insert(attribute("style:name"), attribute("style:data-style-name"));
        } else if (name == u"table:table" && table == Before) {
            table = Inside;
        } else if (table != Inside) {
            continue;
        } else if (name == u"table:table-column") {
            // Only the first column's default counts, because the formats stand in column A.
            if (columnsSeen == 0)
                columnDefault = attribute("table:default-cell-style-name");
            ++columnsSeen;
        } else if (name == u"table:table-row") {
            const QString repeated = attribute("table:number-rows-repeated");
            // A repeated row gives its first cell's format once per repeat. Text that is not a
            // number makes toInt return 0, and then no cell is taken.
            rowRepeats = repeated.isEmpty() ? 1 : repeated.toInt();
            rowDefault = attribute("table:default-cell-style-name");
            cellsInRow = 0;
        } else if ((name == u"table:table-cell" || name == u"table:covered-table-cell") &&
                   cellsInRow++ == 0) {
            QString style = attribute("table:style-name");
            // The cell's own style wins, then the row's default, then the first column's default.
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
    // Fails when the sample holds fewer cells than were asked for.
    if (cells.size() < count)
        failWith(QStringLiteral("The office's sample of number formats could not be read"),
                 QStringLiteral("it holds %1 of the %2 cells").arg(cells.size()).arg(count));
    QList<int> numbers;
    QHash<QString, int> byCellStyle;
    for (const Cell& cell : std::as_const(cells)) {
        const QString dataStyle = cellStyles.value(cell.style);
        // A cell with no number style gets format 0.
        if (dataStyle.isEmpty()) {
            numbers.append(0); // the default format
            continue;
        }
        // The cell style together with the value type is the key, so the same style read as
        // another type becomes a separate format. Formats are shared only within one call.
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
        // Format numbers count from 1, matching m_formats[n - 1]. The first format ever added is
        // named ce1 and numbered 1.
        m_formats.push_back(CellFormat{QStringLiteral("ce%1").arg(m_formats.size() + 1),
                                       cell.valueType, cell.currency, prefix + dataStyle});
        numbers.append(static_cast<int>(m_formats.size()));
        byCellStyle.insert(key, numbers.last());
    }
    return numbers;
}
