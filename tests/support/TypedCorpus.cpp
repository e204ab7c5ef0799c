/*
 * Writes spreadsheet files whose every cell, format and setting the test fixes. Most are single
 * flat OpenDocument XML files built from string pieces, and one is an Excel workbook packed by
 * TestFiles::writeZip. The ODF writers pass their tables to write(), which puts them between Head
 * and Tail. Head declares the number and cell styles whose names cell() takes as its style. text()
 * makes plain string cells and cell() makes typed cells, which carry their stored value in
 * attributes beside the text an office would show; row() and table() wrap them.
 */
#include "TypedCorpus.h"

#include "TestFiles.h"

#include <QStringList>

namespace {

// Declares the namespaces and the automatic styles. These are number styles for grouped
// two-decimal numbers, day.month.year dates, hours:minutes, one-decimal percentages, euro amounts,
// booleans and text followed by " kg". Cell styles named group, date, time, percent, euro, bool
// and kg point to them, beside a bold cell style, a 1.5 cm row with optimal height off, and a 5 cm
// column.
const char Head[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:number-style style:name="Ngroup"><number:number number:decimal-places="2"
  number:min-integer-digits="1" number:grouping="true"/></number:number-style>
 <number:date-style style:name="Ndate"><number:day number:style="long"/><number:text>.</number:text>
  <number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/>
 </number:date-style>
 <number:time-style style:name="Ntime"><number:hours number:style="long"/><number:text>:</number:text>
  <number:minutes number:style="long"/></number:time-style>
 <number:percentage-style style:name="Npercent"><number:number number:decimal-places="1"
  number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
 <number:currency-style style:name="Neuro"><number:number number:decimal-places="2"
  number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text>
  <number:currency-symbol number:language="de" number:country="DE">€</number:currency-symbol>
 </number:currency-style>
 <number:boolean-style style:name="Nbool"><number:boolean/></number:boolean-style>
 <number:text-style style:name="Nkg"><number:text-content/><number:text> kg</number:text>
 </number:text-style>
 <style:style style:name="group" style:family="table-cell" style:data-style-name="Ngroup"/>
 <style:style style:name="date" style:family="table-cell" style:data-style-name="Ndate"/>
 <style:style style:name="time" style:family="table-cell" style:data-style-name="Ntime"/>
 <style:style style:name="percent" style:family="table-cell" style:data-style-name="Npercent"/>
 <style:style style:name="euro" style:family="table-cell" style:data-style-name="Neuro"/>
 <style:style style:name="bool" style:family="table-cell" style:data-style-name="Nbool"/>
 <style:style style:name="kg" style:family="table-cell" style:data-style-name="Nkg"/>
 <style:style style:name="bold" style:family="table-cell">
  <style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="tall" style:family="table-row">
  <style:table-row-properties style:row-height="1.5cm" style:use-optimal-row-height="false"/>
 </style:style>
 <style:style style:name="wide" style:family="table-column">
  <style:table-column-properties style:column-width="5cm"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
)";
const char Tail[] = "</office:spreadsheet></office:body></office:document>\n";

// The ampersand is replaced first; otherwise the "&" inside "&lt;" would be escaped again. For
// example, "a<b&c" becomes "a&lt;b&amp;c". Quotes need no escaping in element text.
QString text(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p>"
                          "</table:table-cell>")
        .arg(escaped);
}

// The attributes and shown text go in verbatim and are not escaped, so callers pass them already
// valid as XML. An empty formula leaves out the table:formula attribute.
QString cell(const QString& style, const QString& attributes, const QString& shown,
             const QString& formula = {}) {
    return QStringLiteral("<table:table-cell table:style-name=\"%1\" %2%3><text:p>%4</text:p>"
                          "</table:table-cell>")
        .arg(style, attributes,
             formula.isEmpty() ? QString() : QStringLiteral(" table:formula=\"%1\"").arg(formula),
             shown);
}

// Cells are joined with no separator, and each row ends in a line feed.
QString row(const QStringList& cells) {
    return QStringLiteral("<table:table-row>") + cells.join(QString()) +
           QStringLiteral("</table:table-row>\n");
}

// A bare empty cell keeps the following cells in their columns.
const QString Empty = QStringLiteral("<table:table-cell/>");

// The optional column element carries no repeat, so the "wide" style reaches only the first
// column.
QString table(const QString& name, const QString& rows, bool wideFirstColumn = false) {
    return QStringLiteral("<table:table table:name=\"%1\">%2%3</table:table>\n")
        .arg(name,
             wideFirstColumn ? QStringLiteral("<table:table-column table:style-name=\"wide\"/>")
                             : QString(),
             rows);
}

// The tables are UTF-8 encoded and placed between Head and Tail; the bytes are written as they
// stand, with no zip around them.
void write(const QString& path, const QString& tables) {
    TestFiles::write(path, QByteArray(Head) + tables.toUtf8() + QByteArray(Tail));
}

} // namespace

namespace TypedCorpus {

void writeLong(const QString& path, int rows, bool mac1904) {
    // One row element repeated rows - 1 times stands for all the like rows. With the header and
    // the distinct last row, rows = 5 gives 1 + 4 + 1 = 6 rows in the sheet.
    const QString alike =
        QStringLiteral("<table:table-row table:number-rows-repeated=\"%1\">").arg(rows - 1) +
        cell("group", "office:value-type=\"float\" office:value=\"1.5\"", "1.50") +
        cell("date", "office:value-type=\"date\" office:date-value=\"2024-03-01\"", "01.03.2024") +
        text("same") + QStringLiteral("</table:table-row>\n");
    const QString last = row(
        {cell("group", "office:value-type=\"float\" office:value=\"99.25\"", "99.25"),
         cell("date", "office:value-type=\"date\" office:date-value=\"2030-12-31\"", "31.12.2030"),
         text("last")});
    // The null-date setting goes inside office:spreadsheet ahead of the table, and only when
    // mac1904 is set.
    const QString settings =
        mac1904 ? QStringLiteral("<table:calculation-settings><table:null-date "
                                 "table:date-value=\"1904-01-01\"/></table:calculation-settings>")
                : QString();
    write(path, settings + table(QStringLiteral("Long"),
                                 row({text("Amount"), text("Date"), text("Note")}) + alike + last));
}

void writeSales(const QString& path) {
    // Row 2 holds one cell of each kind: a date, text, a grouped number, a percentage, a boolean,
    // the text "00117" with its leading zeros, a time, a euro amount, and a formula whose cached
    // 2469 is 1234.5 * 2. Row 3 holds text that merely looks like a date or a number
    // ("2024-02-30", "1e5"), text with a comma, empty cells, and a formula caching -0.5 * 2 = -1.
    const QString sales =
        row({text("Date"), text("Region"), text("Amount"), text("Share"), text("Paid"),
             text("Code"), text("Time"), text("Price"), text("Double")}) +
        row({cell("date", "office:value-type=\"date\" office:date-value=\"2024-01-05\"",
                  "05.01.2024"),
             text("North"),
             cell("group", "office:value-type=\"float\" office:value=\"1234.5\"", "1,234.50"),
             cell("percent", "office:value-type=\"percentage\" office:value=\"0.255\"", "25.5%"),
             cell("bool", "office:value-type=\"boolean\" office:boolean-value=\"true\"", "TRUE"),
             text("00117"),
             cell("time", "office:value-type=\"time\" office:time-value=\"PT13H45M00S\"", "13:45"),
             cell("euro",
                  "office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"99.9\"",
                  "99.90 €"),
             cell("group", "office:value-type=\"float\" office:value=\"2469\"", "2,469.00",
                  "of:=[.C2]*2")}) +
        row({text("2024-02-30"), text("South, East"),
             cell("group", "office:value-type=\"float\" office:value=\"-0.5\"", "-0.50"), Empty,
             cell("bool", "office:value-type=\"boolean\" office:boolean-value=\"false\"", "FALSE"),
             text("1e5"), Empty, Empty,
             cell("group", "office:value-type=\"float\" office:value=\"-1\"", "-1.00",
                  "of:=[.C3]*2")});
    // "=1+1" is a string cell, not a formula. The second cell's formula reaches into the Sales
    // sheet, and its cached 1235.5 is Sales.C2 (1234.5) + 1.
    const QString notes =
        row({text("Note"), text("Linked")}) +
        row({text("=1+1"), cell("group", "office:value-type=\"float\" office:value=\"1235.5\"",
                                "1,235.50", "of:=[$Sales.C2]+1")}) +
        // A bold cell merged over two columns, in a row of its own height.
        QStringLiteral("<table:table-row table:style-name=\"tall\"><table:table-cell "
                       "table:style-name=\"bold\" office:value-type=\"string\" "
                       "table:number-columns-spanned=\"2\" table:number-rows-spanned=\"1\">"
                       "<text:p>merged</text:p></table:table-cell><table:covered-table-cell/>"
                       "</table:table-row>\n");
    // Both sheets get the wide first column.
    write(path, table(QStringLiteral("Sales"), sales, true) +
                    table(QStringLiteral("Notes"), notes, true));
}

void writeReordered(const QString& path) {
    // The columns come in another order than in writeSales, with an extra column and " Amount "
    // padded by spaces, over one data row.
    const QString sales =
        row({text("Region"), text(" Amount "), text("Extra"), text("Date")}) +
        row({text("West"),
             cell("group", "office:value-type=\"float\" office:value=\"1000000\"", "1,000,000.00"),
             text("x"),
             cell("date", "office:value-type=\"date\" office:date-value=\"1999-12-31\"",
                  "31.12.1999")});
    write(path, table(QStringLiteral("Sales"), sales));
}

void writeShownHeader(const QString& path) {
    // The header cells carry formats: a string cell in the kg text style, a date, a grouped
    // number, plain text and a boolean formula. Below them is one row of plain text digits.
    const QString header = row(
        {cell("kg", "office:value-type=\"string\"", "Mass"),
         cell("date", "office:value-type=\"date\" office:date-value=\"2024-03-01\"", "01.03.2024"),
         cell("group", "office:value-type=\"float\" office:value=\"1234.5\"", "1,234.50"),
         text("Plain"),
         cell("bool", "office:value-type=\"boolean\" office:boolean-value=\"true\"", "TRUE",
              "of:=TRUE()")});
    write(path, table(QStringLiteral("Shown"),
                      header + row({text("1"), text("2"), text("3"), text("4"), text("5")})));
}

void writeMac1904(const QString& path) {
    // The row holds a leap-day date, a time, a number and a boolean formula, all read under the
    // 1904 null date set below.
    const QString mac = row(
        {cell("date", "office:value-type=\"date\" office:date-value=\"2024-02-29\"", "29.02.2024"),
         cell("time", "office:value-type=\"time\" office:time-value=\"PT13H45M00S\"", "13:45"),
         cell("Default", "office:value-type=\"float\" office:value=\"5\"", "5"),
         cell("Default", "office:value-type=\"boolean\" office:boolean-value=\"true\"", "TRUE",
              "of:=TRUE()")});
    // As in writeLong, the calculation settings come before the table.
    write(path, QStringLiteral("<table:calculation-settings><table:null-date "
                               "table:date-value=\"1904-01-01\"/></table:calculation-settings>") +
                    table(QStringLiteral("Mac"), mac));
}

void writeExcel1904(const QString& path) {
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray relations =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray package = "http://schemas.openxmlformats.org/package/2006/";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // Entries are stored without deflating, since writeZip's default is used. The cell attribute
    // s="1" picks the second xf in cellXfs, counting from zero. The workbook's r:id="rId1"
    // resolves through xl/_rels/workbook.xml.rels to worksheets/sheet1.xml, and the styles part is
    // found there by its relationship type.
    TestFiles::writeZip(
        path,
        {{"[Content_Types].xml",
          xml + "<Types xmlns=\"" + package + "content-types\">" +
              "<Default Extension=\"rels\" ContentType=\"application/"
              "vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
              type + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" " +
              "ContentType=\"" + type + "worksheet+xml\"/><Override PartName=\"/xl/styles.xml\" " +
              "ContentType=\"" + type + "styles+xml\"/></Types>"},
         {"_rels/.rels", xml + "<Relationships xmlns=\"" + package +
                             "relationships\"><Relationship Id=\"rId1\" Type=\"" + relations +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", xml + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relations +
                                 "\"><workbookPr date1904=\"true\"/><sheets><sheet name=\"Mac\" "
                                 "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          xml + "<Relationships xmlns=\"" + package + "relationships\"><Relationship Id=\"rId1\" " +
              "Type=\"" + relations + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
              "<Relationship Id=\"rId2\" Type=\"" + relations +
              "/styles\" Target=\"styles.xml\"/></Relationships>"},
         // Style 1: the built-in date format 14.
         {"xl/styles.xml",
          xml + "<styleSheet xmlns=\"" + main + "\"><fonts count=\"1\"><font/></fonts>" +
              "<fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>" +
              "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" " +
              "applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
         // 2024-02-29 in the 1904 system, two booleans and a plain number.
         {"xl/worksheets/sheet1.xml",
          xml + "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\">" +
              "<c r=\"A1\" s=\"1\"><v>43889</v></c><c r=\"B1\" t=\"b\"><v>1</v></c>" +
              "<c r=\"C1\" t=\"b\"><v>0</v></c><c r=\"D1\"><v>5</v></c></row></sheetData>" +
              "</worksheet>"}});
}

} // namespace TypedCorpus
