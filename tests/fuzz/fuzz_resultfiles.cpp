// The result writers over cells built from the input: sheets with any names, rows of
// texts of any UTF-16 units (characters beyond the first plane, halves of pairs,
// controls, escape lookalikes such as "_x0041_"), numbers in the formats of a sample,
// rows without cells, a first row given last, column widths; written as .ods and .xlsx.
// Then the package is checked as a reader takes it: its zip directory whole and every
// member's CRC right, every XML part well-formed with each prefix declared, and the
// sheets read back with their names and texts as written (less the characters XML
// cannot carry, the .xlsx file's line ends as line feeds), numbers as numbers.
#include "FuzzSupport.h"

#include "common/Errors.h"
#include "resultfile/ResultFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>

#include <cmath>
#include <map>

namespace {
using Rows = QList<QStringList>;

// A number's cell starts with this, which no text written holds (XML carries no U+0001).
const QString NumberMark = QStringLiteral("\u0001#");
// A date's, a time's or a truth value's cell, whose value is written in its own form.
const QString ValueMark = QStringLiteral("\u0001*");

// What each sheet should read back as: its name and rows, each number's cell its mark
// and value.
struct Expected {
    QStringList names;
    QList<Rows> sheets;
};

// Cells' rows as compared: empty cells at a row's end and empty rows at a sheet's end
// are nothing a reader can tell apart.
Rows trimmed(Rows rows) {
    for (QStringList& row : rows)
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QString numberCell(double value) {
    return NumberMark + QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A text of any UTF-16 units, a few of them often markup, spaces or line ends.
QString anyText(FuzzedDataProvider& input, size_t most) {
    const std::string bytes = input.ConsumeRandomLengthString(most);
    QString text;
    for (size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<uchar>(bytes[at]);
        if (byte < 0xF0 || at + 2 >= bytes.size()) {
            // Mostly the character of the byte, as Windows-1252 reads it: ASCII, Latin.
            text += QChar(char16_t(byte));
            continue;
        }
        text += QChar(
            char16_t(static_cast<uchar>(bytes[at + 1]) << 8 | static_cast<uchar>(bytes[at + 2])));
        at += 2;
    }
    return text;
}

// A sheet's name as a file reads it back: less what XML cannot carry.
QString carriedName(const QString& name) {
    LeftOutTally ignored;
    return XmlCarried(name, ignored);
}

// A text as a file reads it back: less what XML cannot carry, and each line end (CR LF,
// CR or LF) a line feed: an .ods file writes a paragraph a line, an .xlsx file line
// feeds.
QString carried(const QString& text) {
    QString kept = carriedName(text);
    kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return kept;
}

// The number formats of the .ods sample: a float with decimals, a percentage, a
// currency, a date, a time and a truth value, cells A1 to A6.
constexpr int SampleFormats = 6;
QString odsSample() {
    static const QString path = WriteFuzzFile(
        QStringLiteral("formats.fods"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">"
        "<office:automatic-styles>"
        "<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"2\"/>"
        "</number:number-style>"
        "<number:percentage-style style:name=\"N2\"><number:number/><number:text>%"
        "</number:text></number:percentage-style>"
        "<number:currency-style style:name=\"N3\"><number:number number:decimal-places=\"2\"/>"
        "<number:text> </number:text><number:currency-symbol>\xE2\x82\xAC"
        "</number:currency-symbol></number:currency-style>"
        "<number:date-style style:name=\"N4\"><number:year/><number:text>-</number:text>"
        "<number:month/></number:date-style>"
        "<number:time-style style:name=\"N5\"><number:hours/><number:text>:</number:text>"
        "<number:minutes/></number:time-style>"
        "<number:boolean-style style:name=\"N6\"><number:boolean/></number:boolean-style>"
        "<style:style style:name=\"c1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
        "<style:style style:name=\"c2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
        "<style:style style:name=\"c3\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>"
        "<style:style style:name=\"c4\" style:family=\"table-cell\" style:data-style-name=\"N4\"/>"
        "<style:style style:name=\"c5\" style:family=\"table-cell\" style:data-style-name=\"N5\"/>"
        "<style:style style:name=\"c6\" style:family=\"table-cell\" style:data-style-name=\"N6\"/>"
        "</office:automatic-styles><office:body><office:spreadsheet><table:table "
        "table:name=\"S\">"
        "<table:table-row><table:table-cell table:style-name=\"c1\" office:value-type=\"float\""
        " office:value=\"1\"/></table:table-row>"
        "<table:table-row><table:table-cell table:style-name=\"c2\""
        " office:value-type=\"percentage\" office:value=\"1\"/></table:table-row>"
        "<table:table-row><table:table-cell table:style-name=\"c3\" office:value-type=\"currency\""
        " office:currency=\"EUR\" office:value=\"1\"/></table:table-row>"
        "<table:table-row><table:table-cell table:style-name=\"c4\" office:value-type=\"date\""
        " office:date-value=\"2024-03-01\"/></table:table-row>"
        "<table:table-row><table:table-cell table:style-name=\"c5\" office:value-type=\"time\""
        " office:time-value=\"PT13H45M00S\"/></table:table-row>"
        "<table:table-row><table:table-cell table:style-name=\"c6\" office:value-type=\"boolean\""
        " office:boolean-value=\"true\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document>");
    return path;
}

// Writes the file the input describes, and what it should read back as.
Expected writeFile(FuzzedDataProvider& input, ResultFile& file, bool xlsx) {
    Expected expected;
    QList<int> formats;
    if (!xlsx && input.ConsumeBool()) {
        formats = file.addFormatsOf(odsSample(), SampleFormats);
        FUZZ_CHECK(formats.size() == SampleFormats, QString());
    }
    const int sheets = input.ConsumeIntegralInRange(1, 3);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // The .xlsx format takes only names that are short, unique and of some
        // characters: the join gives it such names, and so do these. (Kept by hand: a
        // regular expression matches nothing in a text holding half a surrogate pair.)
        QString safe;
        for (const QChar c : anyText(input, 8))
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                c == u' ')
                safe += c;
        const QString name =
            xlsx ? QStringLiteral("S%1 ").arg(sheet) + safe.left(20) : anyText(input, 40);
        file.addSheet(name);
        expected.names.append(carriedName(name));
        Rows rows;
        bool firstRowLeft = false;
        QStringList firstRow;
        if (input.ConsumeBool())
            file.setColumnWidths(
                {input.ConsumeIntegralInRange(0, 20000), input.ConsumeIntegralInRange(0, 20000)});
        if (!xlsx && input.ConsumeBool() && file.leaveFirstRow()) {
            firstRowLeft = true;
            rows.append(QStringList());
            firstRow = QStringList{anyText(input, 20), anyText(input, 20)};
        }
        const int count = input.ConsumeIntegralInRange(0, 8);
        for (int row = 0; row < count && input.remaining_bytes() > 0; ++row) {
            const int kind = input.ConsumeIntegralInRange(0, 3);
            if (kind == 0) {
                const qint64 empty = input.ConsumeIntegralInRange(1, 3);
                file.addEmptyRows(empty);
                rows.append(Rows(empty));
                continue;
            }
            const int cells = input.ConsumeIntegralInRange(0, 6);
            QStringList texts;
            QVariantList typed;
            QList<int> cellFormats;
            QStringList shown;
            for (int cell = 0; cell < cells; ++cell) {
                if (kind == 3 && input.ConsumeBool()) {
                    double value = input.ConsumeFloatingPoint<double>();
                    if (!std::isfinite(value)) // the join's numbers are finite
                        value = 0;
                    const int format = input.ConsumeIntegralInRange(0, SampleFormats);
                    typed.append(value);
                    cellFormats.append(format > 0 ? formats.value(format - 1) : 0);
                    // Dates, times and truth values are written as such, not as numbers;
                    // but a number too far out for a date or time stays a number.
                    const bool date = format == 4 && value >= -693593 && value < 2958466;
                    const bool time = format == 5 && std::abs(value) < 1e8;
                    shown.append(!formats.isEmpty() && (date || time || format == 6)
                                     ? ValueMark
                                     : numberCell(value));
                    continue;
                }
                const QString text = anyText(input, 30);
                texts.append(text);
                typed.append(text.isEmpty() ? QVariant() : QVariant(text));
                cellFormats.append(kind == 3 ? formats.value(input.ConsumeIntegralInRange(0, 5))
                                             : 0);
                shown.append(carried(text));
            }
            if (kind == 3)
                file.addTypedRow(typed, cellFormats);
            else
                file.addRow(texts);
            rows.append(shown);
        }
        if (firstRowLeft) {
            file.addFirstRow(firstRow);
            rows[0] = QStringList{carried(firstRow[0]), carried(firstRow[1])};
        }
        expected.sheets.append(trimmed(rows));
    }
    return expected;
}

// The members of a package, read whole through libzip, which checks each one's CRC and
// size against the zip's directory. strict: every local header is checked against the
// directory too, as libzip writes them (the .ods file); libxlsxwriter's zip writer puts
// sizes in data descriptors after the members, which that check takes for a fault.
std::map<QString, QByteArray> unpacked(const QString& path, bool strict, QStringList& order) {
    int error = 0;
    zip_t* package = zip_open(QFile::encodeName(path).constData(),
                              ZIP_RDONLY | (strict ? ZIP_CHECKCONS : 0), &error);
    FUZZ_CHECK(package, QStringLiteral("%1 does not open: libzip error %2").arg(path).arg(error));
    std::map<QString, QByteArray> members;
    const zip_int64_t count = zip_get_num_entries(package, 0);
    for (zip_int64_t at = 0; at < count; ++at) {
        zip_stat_t stat;
        FUZZ_CHECK(zip_stat_index(package, static_cast<zip_uint64_t>(at), 0, &stat) == 0,
                   QString());
        zip_file_t* member = zip_fopen_index(package, static_cast<zip_uint64_t>(at), 0);
        FUZZ_CHECK(member, QString::fromUtf8(stat.name));
        QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(member, bytes.data(), stat.size);
        FUZZ_CHECK(read == static_cast<zip_int64_t>(stat.size),
                   QStringLiteral("%1: %2").arg(QString::fromUtf8(stat.name),
                                                QString::fromUtf8(zip_file_strerror(member))));
        char more = 0;
        FUZZ_CHECK(zip_fread(member, &more, 1) == 0, QString::fromUtf8(stat.name));
        zip_fclose(member);
        members[QString::fromUtf8(stat.name)] = bytes;
        order.append(QString::fromUtf8(stat.name));
        if (at == 0 && order.last() == QStringLiteral("mimetype"))
            FUZZ_CHECK(stat.comp_method == ZIP_CM_STORE, QStringLiteral("mimetype compressed"));
    }
    zip_close(package);
    return members;
}

void checkWellFormed(const std::map<QString, QByteArray>& members) {
    for (const auto& [name, bytes] : members) {
        if (!name.endsWith(QStringLiteral(".xml")) && !name.endsWith(QStringLiteral(".rels")))
            continue;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            xml.readNext();
        FUZZ_CHECK(!xml.hasError(), QStringLiteral("%1 is not well-formed: %2 at line %3:%4")
                                        .arg(name, xml.errorString())
                                        .arg(xml.lineNumber())
                                        .arg(xml.columnNumber()));
    }
}

// An .ods file's sheets: each text cell's paragraphs, spaces and tabs; each number by
// its value; a date, time or truth value as "*".
Expected readOds(const QByteArray& content) {
    Expected read;
    QXmlStreamReader xml(content);
    const auto attribute = [&](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toString();
    };
    Rows* rows = nullptr;
    int rowRepeats = 1;
    bool inText = false; // in a text cell, whose characters are its text
    bool firstParagraph = true;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isCharacters() && inText) {
            rows->last().last() += xml.text();
        } else if (xml.isEndElement()) {
            if (name == u"table:table-row" && rows)
                for (int repeat = 1; repeat < rowRepeats; ++repeat)
                    rows->append(rows->last());
            if (name == u"table:table-cell")
                inText = false;
        } else if (!xml.isStartElement()) {
            continue;
        } else if (name == u"table:table") {
            read.names.append(attribute("table:name"));
            read.sheets.append(Rows());
            rows = &read.sheets.last();
        } else if (name == u"table:table-row" && rows) {
            const QString repeated = attribute("table:number-rows-repeated");
            rowRepeats = repeated.isEmpty() ? 1 : repeated.toInt();
            rows->append(QStringList());
        } else if (name == u"table:table-cell" && rows) {
            const QString repeated = attribute("table:number-columns-repeated");
            const int repeats = repeated.isEmpty() ? 1 : repeated.toInt();
            const QString type = attribute("office:value-type");
            QString shown;
            if (type == u"float" || type == u"percentage" || type == u"currency")
                shown = numberCell(attribute("office:value").toDouble());
            else if (!type.isEmpty() && type != u"string")
                shown = ValueMark;
            for (int repeat = 0; repeat < repeats; ++repeat)
                rows->last().append(shown);
            inText = type == u"string";
            firstParagraph = true;
        } else if (name == u"text:p" && inText) {
            if (!firstParagraph)
                rows->last().last() += u'\n';
            firstParagraph = false;
        } else if (name == u"text:s" && inText) {
            const QString count = attribute("text:c");
            rows->last().last() += QString(count.isEmpty() ? 1 : count.toInt(), u' ');
        } else if (name == u"text:tab" && inText) {
            rows->last().last() += u'\t';
        }
    }
    for (Rows& sheet : read.sheets)
        sheet = trimmed(sheet);
    return read;
}

// A text of an .xlsx file as a reader that decodes the format's escapes takes it:
// "_x" four hex digits "_" is the character of that number.
QString decodedEscapes(const QString& text) {
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    qsizetype from = 0;
    for (auto match = escape.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        decoded += QStringView(text).sliced(from, found.capturedStart() - from);
        decoded += QChar(char16_t(found.captured(1).toUInt(nullptr, 16)));
        from = found.capturedEnd();
    }
    return decoded + text.sliced(from);
}

// An .xlsx file's sheets, in the workbook's order: texts (each run's escapes decoded),
// and numbers as "#" (the value's digits are libxlsxwriter's).
Expected readXlsx(const std::map<QString, QByteArray>& members) {
    Expected read;
    QXmlStreamReader workbook(members.at(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd())
        if (workbook.readNext() == QXmlStreamReader::StartElement && workbook.name() == u"sheet")
            read.names.append(workbook.attributes().value(QLatin1String("name")).toString());
    for (qsizetype sheet = 0; sheet < read.names.size(); ++sheet) {
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet + 1);
        FUZZ_CHECK(members.count(part) == 1, part + QStringLiteral(" is missing"));
        QXmlStreamReader xml(members.at(part));
        Rows rows;
        qsizetype column = -1; // of the cell read, in the last row
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == u"row") {
                const int row = attributes.value(QLatin1String("r")).toInt();
                FUZZ_CHECK(row > rows.size(), QStringLiteral("row %1 again").arg(row));
                rows.resize(row);
                column = -1;
            } else if (xml.name() == u"c" && !rows.isEmpty()) {
                column = 0;
                for (const QChar c : attributes.value(QLatin1String("r")))
                    if (c.isUpper())
                        column = column * 26 + (c.unicode() - u'A' + 1);
                --column;
                FUZZ_CHECK(column >= rows.last().size(), QStringLiteral("a cell again"));
                rows.last().resize(column + 1);
                if (attributes.value(QLatin1String("t")).isEmpty())
                    rows.last()[column] = NumberMark;
            } else if (xml.name() == u"t" && column >= 0) {
                rows.last()[column] += decodedEscapes(xml.readElementText());
            }
        }
        read.sheets.append(trimmed(rows));
    }
    return read;
}

// Numbers of an .xlsx file are compared as being numbers: libxlsxwriter writes their
// digits, not this file.
Rows numbersOnly(Rows rows) {
    for (QStringList& row : rows)
        for (QString& cell : row)
            if (cell.startsWith(NumberMark))
                cell = NumberMark;
    return rows;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool xlsx = input.ConsumeBool();
    const QString work = FuzzFolder() + QStringLiteral("/work");
    QDir().mkpath(work);
    const QString path =
        FuzzFolder() + (xlsx ? QStringLiteral("/result.xlsx") : QStringLiteral("/result.ods"));
    QFile::remove(path);
    Expected expected;
    {
        const auto file =
            MakeResultFile(xlsx ? ResultFileFormat::Xlsx : ResultFileFormat::Ods, path, work);
        expected = writeFile(input, *file, xlsx);
        file->commit();
    }
    QStringList order;
    const std::map<QString, QByteArray> members = unpacked(path, !xlsx, order);
    checkWellFormed(members);
    if (!xlsx) {
        FUZZ_CHECK(order.value(0) == QStringLiteral("mimetype"), order.join(u' '));
        FUZZ_CHECK(members.count(QStringLiteral("mimetype")) == 1 &&
                       members.at(QStringLiteral("mimetype")) ==
                           "application/vnd.oasis.opendocument.spreadsheet",
                   QString());
        const Expected read = readOds(members.at(QStringLiteral("content.xml")));
        FUZZ_CHECK(read.names == expected.names,
                   read.names.join(u'|') + QStringLiteral(" against ") + expected.names.join(u'|'));
        for (qsizetype sheet = 0; sheet < read.sheets.size(); ++sheet)
            FUZZ_CHECK(read.sheets[sheet] == expected.sheets[sheet],
                       QStringLiteral("read back\n%1against\n%2")
                           .arg(ShownRows(read.sheets[sheet]), ShownRows(expected.sheets[sheet])));
    } else {
        const Expected read = readXlsx(members);
        FUZZ_CHECK(read.names == expected.names,
                   read.names.join(u'|') + QStringLiteral(" against ") + expected.names.join(u'|'));
        for (qsizetype sheet = 0; sheet < read.sheets.size(); ++sheet) {
            const Rows wanted = numbersOnly(expected.sheets[sheet]);
            FUZZ_CHECK(read.sheets[sheet] == wanted,
                       QStringLiteral("read back\n%1against\n%2")
                           .arg(ShownRows(read.sheets[sheet]), ShownRows(wanted)));
        }
    }
    return 0;
}
