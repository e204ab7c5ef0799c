#include "resultfile/XlsxFile.h"

#include "common/Errors.h"

#include <QFile>
#include <QXmlStreamReader>
#include <sys/resource.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {
// The longest text a cell of the format holds: a result with a longer one is refused
// before it is stored (see OutputFile), so what is cut here is never seen.
constexpr qsizetype MaxCellLength = 32767;
// The file's font is the office's own default, Arial 10 (Liberation Sans where Arial is
// not installed, of the same measures), as in the .xlsx files the office stores: a reader
// measures the columns' widths in its digits, and the office reads them as it wrote them.
constexpr char FontName[] = "Arial";
constexpr double FontSize = 10.0;
// The height of a line of that font, in points.
constexpr double LineHeight = 12.8;

// A line ends at a line feed in a cell of the office's, also where the text had a
// carriage return, alone or before a line feed.
QString withLineFeeds(const QString& text) {
    if (!text.contains(u'\r'))
        return text;
    QString fed = text;
    fed.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return fed;
}

// An .xlsx reader takes "_x", four hex digits and an underscore in a text for the
// character of that number ("_x000D_" is a carriage return), LibreOffice one to four
// digits: whether the underscore at `at` begins such a sequence, which the text means as
// it stands. An upper-case X too, lest a reader take it so.
bool beginsEscapeLookalike(QStringView text, qsizetype at) {
    if (at + 3 >= text.size() || text[at] != u'_' || (text[at + 1] != u'x' && text[at + 1] != u'X'))
        return false;
    const auto isHexDigit = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    for (qsizetype digit = at + 2; digit < std::min(at + 7, text.size()); ++digit) {
        if (text[digit] == u'_')
            return digit > at + 2;
        if (!isHexDigit(text[digit].unicode()))
            return false;
    }
    return false;
}

// Where a text is cut so that no piece holds an escape lookalike: after each
// underscore that begins one (they may overlap, as in "_x005F_x000D_").
QList<qsizetype> lookalikeCuts(QStringView text) {
    QList<qsizetype> cuts;
    for (qsizetype at = text.indexOf(u'_'); at >= 0; at = text.indexOf(u'_', at + 1))
        if (beginsEscapeLookalike(text, at))
            cuts.append(at + 1);
    return cuts;
}

// The format's own escape of an underscore, "_x005F_", in place of each one that
// begins a lookalike: readers that decode escapes read the text back as it was.
QString withEscapedUnderscores(const QString& text, const QList<qsizetype>& cuts) {
    QString escaped;
    escaped.reserve(text.size() + 6 * cuts.size());
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        escaped.append(QStringView(text).sliced(from, cut - 1 - from));
        escaped.append(QStringLiteral("_x005F_"));
        from = cut;
    }
    escaped.append(QStringView(text).sliced(from));
    return escaped;
}

// The first number format of the workbook's own; those below are built in (Excel's
// numbers 1 to 49), which a file may use without a code.
constexpr int FirstOwnFormat = 164;
// The longest format code libxlsxwriter keeps (its LXW_FORMAT_FIELD_LEN, the NUL
// aside), in UTF-8 bytes.
constexpr qsizetype MaxFormatCode = 127;
// Hundredths of a millimetre per unit of an .xlsx column's width (a digit of the font),
// as the office reads it.
constexpr double WidthUnit = 195.75;
// What libxlsxwriter adds to a width it is given (its padding of 5 pixels, of digits of
// 7), which the file's width then holds.
constexpr double WidthPadding = 5.0 / 7.0;

void InOfficeLook(lxw_format* format) {
    format_set_font_name(format, FontName);
    format_set_font_size(format, FontSize);
}

// A member of a zip package, whole.
QByteArray zipMember(const QString& path, const char* name) {
    const QString what = QStringLiteral("The office's sample of number formats could not be read");
    int error = 0;
    zip_t* package = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!package)
        throw OrrindaleError(QStringLiteral("%1: error %2 opening it").arg(what).arg(error));
    zip_file_t* member = zip_fopen(package, name, 0);
    if (!member) {
        const QString reason = QString::fromUtf8(zip_strerror(package));
        zip_discard(package);
        throw OrrindaleError(QStringLiteral("%1: %2").arg(what, reason));
    }
    QByteArray bytes;
    char buffer[1 << 16];
    zip_int64_t read = 0;
    while ((read = zip_fread(member, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(read));
    zip_fclose(member);
    zip_discard(package);
    if (read < 0)
        throw OrrindaleError(
            QStringLiteral("%1: %2 is damaged").arg(what, QString::fromUtf8(name)));
    return bytes;
}

[[noreturn]] void fail(const QString& what, lxw_error error, int systemError) {
    // The library's own words where the system gave none.
    const QString reason =
        systemError != 0 ? SystemReason(systemError) : QString::fromUtf8(lxw_strerror(error));
    throw OrrindaleError(QStringLiteral("%1: %2").arg(what, reason));
}

// libxlsxwriter (1.1.4) keeps each sheet's rows in a temporary file of the work folder,
// deleted at once, which it closes only once it copied the rows into the package: a sheet
// without a row, and every sheet of a workbook freed unwritten, keep theirs open, and
// its disk space taken, until the program ends (a process writing many files runs out
// of them). Those are closed here; nothing reads them again.
void CloseRowFiles(lxw_workbook* workbook, bool rowlessOnly) {
    lxw_worksheet* sheet = nullptr;
    STAILQ_FOREACH(sheet, workbook->worksheets, list_pointers) {
        if (!sheet->optimize_tmpfile || (rowlessOnly && sheet->dim_rowmin != LXW_ROW_MAX))
            continue;
        std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
    }
}
} // namespace

XlsxFile::XlsxFile(const QString& path, const QString& workFolder)
    : m_path(path.toUtf8()), m_workFolder(workFolder.toUtf8()) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_workFolder.data();
    options.use_zip64 = LXW_TRUE; // a part past 4 GB stays readable
    errno = 0;
    m_workbook = workbook_new_opt(m_path.constData(), &options);
    if (!m_workbook)
        fail(QStringLiteral("The .xlsx file could not be started"), LXW_ERROR_MEMORY_MALLOC_FAILED,
             errno);
    // The workbook's first format is every cell's look but for the formats added.
    InOfficeLook(STAILQ_FIRST(m_workbook->formats));
    m_wrap = workbook_add_format(m_workbook);
    InOfficeLook(m_wrap);
    format_set_text_wrap(m_wrap);
}

XlsxFile::~XlsxFile() {
    if (!m_workbook)
        return;
    // Not committed: its files in the work folder go.
    CloseRowFiles(m_workbook, false);
    lxw_workbook_free(m_workbook);
}

void XlsxFile::addSheet(const QString& name) {
    // libxlsxwriter writes a name as it is given, whatever XML cannot carry.
    LeftOutTally leftOut;
    m_sheetName = XmlCarried(name, leftOut);
    noteLeftOut(leftOut, m_sheetName, 0);
    const QByteArray bytes = m_sheetName.toUtf8();
    const lxw_error refused = workbook_validate_sheet_name(m_workbook, bytes.constData());
    errno = 0;
    m_sheet =
        refused == LXW_NO_ERROR ? workbook_add_worksheet(m_workbook, bytes.constData()) : nullptr;
    if (!m_sheet) {
        m_failed = true;
        fail(QStringLiteral("The sheet \"%1\" could not be added").arg(m_sheetName),
             refused != LXW_NO_ERROR ? refused : LXW_ERROR_CREATING_TMPFILE, errno);
    }
    m_row = 0;
}

void XlsxFile::needSheet() const {
    if (!m_sheet) // libxlsxwriter takes no row without one
        throw OrrindaleError(
            QStringLiteral("Row %1 could not be written: its sheet could not be added.")
                .arg(m_row + 1));
}

// A character XML cannot carry is left out here: libxlsxwriter would write U+FFFE and
// U+FFFF raw, end a text at a NUL and turn other controls into escapes, which the .ods
// file leaves out. A reader sizes rows by the heights the file gives, not by their
// texts: a row whose texts have several lines is given room for all of them.
void XlsxFile::beginRow(QStringList& texts) {
    LeftOutTally leftOut;
    qsizetype lines = 1;
    for (QString& text : texts) {
        if (text.isEmpty())
            continue;
        text = withLineFeeds(XmlCarried(text, leftOut));
        lines = std::max(lines, text.count(u'\n') + 1);
    }
    noteLeftOut(leftOut, m_sheetName, m_row + 1);
    errno = 0;
    const lxw_error heightRefused =
        lines > 1
            ? worksheet_set_row(m_sheet, m_row, LineHeight * static_cast<double>(lines), nullptr)
            : LXW_NO_ERROR;
    if (heightRefused != LXW_NO_ERROR) {
        m_failed = true;
        fail(QStringLiteral("Row %1 could not be written").arg(m_row + 1), heightRefused, errno);
    }
}

void XlsxFile::writeText(quint16 column, QString& text, const CellFormat* format) {
    if (text.isEmpty())
        return;
    // Cut within a sheet's cell, never between the halves of a pair.
    if (text.size() > MaxCellLength)
        text.truncate(text[MaxCellLength - 1].isHighSurrogate() ? MaxCellLength - 1
                                                                : MaxCellLength);
    writeCell(static_cast<lxw_col_t>(column), text, format ? format->plain : nullptr,
              format ? format->wrapped : m_wrap);
}

void XlsxFile::addRow(const QStringList& cells) {
    needSheet();
    QStringList texts = cells;
    beginRow(texts);
    for (qsizetype column = 0; column < texts.size(); ++column)
        writeText(static_cast<quint16>(column), texts[column], nullptr);
    ++m_row;
}

void XlsxFile::addTypedRow(const QVariantList& cells, const QList<int>& formats) {
    needSheet();
    QStringList texts(cells.size());
    for (qsizetype column = 0; column < cells.size(); ++column)
        if (cells[column].typeId() == QMetaType::QString)
            texts[column] = cells[column].toString();
    beginRow(texts);
    for (qsizetype column = 0; column < cells.size(); ++column) {
        const int number = formats.value(column);
        const CellFormat* format = number > 0 && number <= static_cast<int>(m_formats.size())
                                       ? &m_formats[number - 1]
                                       : nullptr;
        if (cells[column].typeId() != QMetaType::Double) {
            writeText(static_cast<quint16>(column), texts[column], format);
            continue;
        }
        const double value = cells[column].toDouble();
        const auto at = static_cast<lxw_col_t>(column);
        errno = 0;
        const lxw_error error =
            format && format->boolean
                ? worksheet_write_boolean(m_sheet, m_row, at, value != 0 ? 1 : 0, format->plain)
                : worksheet_write_number(m_sheet, m_row, at, value,
                                         format ? format->plain : nullptr);
        if (error != LXW_NO_ERROR) {
            m_failed = true;
            fail(QStringLiteral("Row %1 could not be written").arg(m_row + 1), error, errno);
        }
    }
    ++m_row;
}

// A text that holds an escape lookalike goes in pieces, none holding one, as a text of
// several runs: every reader reads the runs one after another, as they are, whether it
// decodes escapes or not. Runs cost markup within libxlsxwriter's limit of an XML text,
// so a long one is written whole with its underscores escaped instead, which readers
// that never decode escapes show as written.
void XlsxFile::writeCell(lxw_col_t column, const QString& text, lxw_format* plain,
                         lxw_format* wrapped) {
    lxw_format* format = text.contains(u'\n') ? wrapped : plain;
    const QList<qsizetype> cuts = lookalikeCuts(text);
    errno = 0;
    lxw_error error = LXW_NO_ERROR;
    if (cuts.isEmpty()) {
        error = worksheet_write_string(m_sheet, m_row, column, text.toUtf8().constData(), format);
    } else {
        QList<QByteArray> pieces;
        qsizetype from = 0;
        for (const qsizetype cut : cuts) {
            pieces.append(QStringView(text).sliced(from, cut - from).toUtf8());
            from = cut;
        }
        // Never empty: a lookalike goes on three characters at least past its cut.
        pieces.append(QStringView(text).sliced(from).toUtf8());
        std::vector<lxw_rich_string_tuple> runs;
        runs.reserve(pieces.size());
        for (QByteArray& piece : pieces)
            runs.push_back(lxw_rich_string_tuple{nullptr, piece.data()});
        std::vector<lxw_rich_string_tuple*> listed;
        for (lxw_rich_string_tuple& run : runs)
            listed.push_back(&run);
        listed.push_back(nullptr);
        // libxlsxwriter counts a text's runs in a byte: past 253 it refuses them, past
        // 254 it never returns. A text of that many lookalikes is escaped instead.
        constexpr qsizetype MostRuns = 200;
        error = pieces.size() > MostRuns
                    ? LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED
                    : worksheet_write_rich_string(m_sheet, m_row, column, listed.data(), format);
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            error = worksheet_write_string(m_sheet, m_row, column,
                                           withEscapedUnderscores(text, cuts).toUtf8().constData(),
                                           format);
    }
    if (error == LXW_NO_ERROR)
        return;
    m_failed = true;
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        throw OrrindaleError(
            QStringLiteral("Row %1 could not be written: the text in its column %2 grows past "
                           "the %3 characters of an .xlsx cell when the underscores of its "
                           "\"_x\" sequences are escaped, so that no reader takes them for "
                           "other characters.")
                .arg(m_row + 1)
                .arg(column + 1)
                .arg(MaxCellLength));
    fail(QStringLiteral("Row %1 could not be written").arg(m_row + 1), error, errno);
}

void XlsxFile::addEmptyRows(qint64 count) {
    m_row += static_cast<quint32>(count);
}

void XlsxFile::commit() {
    // A sheet or cell that failed is not in the workbook, which would look whole.
    if (m_failed)
        throw OrrindaleError(
            QStringLiteral("The .xlsx file could not be written: a sheet or row before it "
                           "could not be written."));
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr; // closed and freed whatever the outcome
    CloseRowFiles(workbook, true);
    errno = 0;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        fail(QStringLiteral("The .xlsx file could not be written"), error, errno);
}

QString XlsxFile::sampleFilter() const {
    return QStringLiteral("Calc Office Open XML");
}

QString XlsxFile::sampleSuffix() const {
    return QStringLiteral(".xlsx");
}

// The cell A1 of the sample holds the first format, A2 the second, and so on: each
// cell's style gives its number format (a code of the workbook's, or a built-in one),
// and a boolean is a cell of its own type.
QList<int> XlsxFile::addFormatsOf(const QString& sample, int count) {
    QHash<int, QString> codes;
    QList<int> styleFormats; // the number format of each cell style
    QXmlStreamReader styles(zipMember(sample, "xl/styles.xml"));
    bool inCellStyles = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement()) {
            const QXmlStreamAttributes attributes = styles.attributes();
            if (styles.name() == QLatin1String("numFmt"))
                codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                             attributes.value(QLatin1String("formatCode")).toString());
            else if (styles.name() == QLatin1String("cellXfs"))
                inCellStyles = true;
            else if (inCellStyles && styles.name() == QLatin1String("xf"))
                styleFormats.append(attributes.value(QLatin1String("numFmtId")).toInt());
        } else if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs")) {
            inCellStyles = false;
        }
    }
    struct Cell {
        int style = 0;
        bool boolean = false;
    };
    QHash<int, Cell> cells; // of column A, by row
    QXmlStreamReader sheet(zipMember(sample, "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement() || sheet.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes attributes = sheet.attributes();
        const QStringView at = attributes.value(QLatin1String("r"));
        bool isRow = false;
        const int row = at.startsWith(u'A') ? at.sliced(1).toInt(&isRow) : 0;
        if (isRow)
            cells.insert(row, Cell{attributes.value(QLatin1String("s")).toInt(),
                                   attributes.value(QLatin1String("t")) == QLatin1String("b")});
    }
    if (styles.hasError() || sheet.hasError())
        throw OrrindaleError(
            QStringLiteral("The office's sample of number formats could not be "
                           "read: %1")
                .arg(styles.hasError() ? styles.errorString() : sheet.errorString()));
    QList<int> numbers;
    for (int row = 1; row <= count; ++row) {
        const Cell cell = cells.value(row);
        const int builtIn = styleFormats.value(cell.style);
        numbers.append(formatFor(builtIn, codes.value(builtIn), cell.boolean));
    }
    return numbers;
}

int XlsxFile::formatFor(int builtIn, const QString& code, bool boolean) {
    const bool general = code.isEmpty()
                             ? builtIn == 0
                             : code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    if (general && !boolean)
        return 0;
    const QString key = QStringLiteral("%1 %2 %3").arg(builtIn).arg(boolean).arg(code);
    if (const auto known = m_formatNumbers.constFind(key); known != m_formatNumbers.constEnd())
        return *known;
    const QByteArray bytes = code.toUtf8();
    if (bytes.size() > MaxFormatCode)
        throw OrrindaleError(QStringLiteral("The number format \"%1\" is longer than the %2 "
                                            "bytes of a format code this program writes into "
                                            "an .xlsx file; an .ods file keeps it.")
                                 .arg(code)
                                 .arg(MaxFormatCode));
    CellFormat format;
    format.boolean = boolean;
    for (lxw_format** made : {&format.plain, &format.wrapped}) {
        *made = workbook_add_format(m_workbook);
        if (!*made)
            fail(QStringLiteral("A number format could not be added"),
                 LXW_ERROR_MEMORY_MALLOC_FAILED, 0);
        InOfficeLook(*made);
        if (!code.isEmpty() && !general)
            format_set_num_format(*made, bytes.constData());
        else if (builtIn > 0 && builtIn < FirstOwnFormat)
            format_set_num_format_index(*made, static_cast<uint8_t>(builtIn));
    }
    format_set_text_wrap(format.wrapped);
    m_formats.push_back(format);
    const int number = static_cast<int>(m_formats.size());
    m_formatNumbers.insert(key, number);
    return number;
}

void XlsxFile::setColumnWidths(const QList<int>& widths) {
    needSheet();
    for (qsizetype column = 0; column < widths.size(); ++column) {
        if (widths[column] <= 0)
            continue;
        const auto at = static_cast<lxw_col_t>(column);
        const lxw_error error = worksheet_set_column(
            m_sheet, at, at, std::max(1.0, widths[column] / WidthUnit - WidthPadding), nullptr);
        if (error != LXW_NO_ERROR) {
            m_failed = true;
            fail(QStringLiteral("The width of column %1 could not be set").arg(column + 1), error,
                 0);
        }
    }
}

int XlsxFile::sheetsWithinOpenFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    // Room for the program's own files, the office's connection and the package.
    constexpr rlim_t Reserved = 128;
    return limit.rlim_cur > Reserved ? static_cast<int>(limit.rlim_cur - Reserved) : 0;
}
