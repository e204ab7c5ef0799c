#include "resultfile/XlsxFile.h"

#include "common/Errors.h"

#include <sys/resource.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {
// The longest text a cell of the format holds: a result with a longer one is refused
// before it is stored (see OutputFile), so what is cut here is never seen.
constexpr qsizetype MaxCellLength = 32767;
// The height of a line of the default font (Calibri, 11 points), in points.
constexpr double LineHeight = 15.0;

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

[[noreturn]] void fail(const QString& what, lxw_error error, int systemError) {
    // The library's own words where the system gave none.
    const QString reason =
        systemError != 0 ? SystemReason(systemError) : QString::fromUtf8(lxw_strerror(error));
    throw OrrindaleError(QStringLiteral("%1: %2").arg(what, reason));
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
    m_wrap = workbook_add_format(m_workbook);
    format_set_text_wrap(m_wrap);
}

XlsxFile::~XlsxFile() {
    if (m_workbook)
        lxw_workbook_free(m_workbook); // not committed: its files in the work folder go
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

void XlsxFile::addRow(const QStringList& cells) {
    if (!m_sheet) // libxlsxwriter takes no row without one
        throw OrrindaleError(
            QStringLiteral("Row %1 could not be written: its sheet could not be added.")
                .arg(m_row + 1));
    QStringList texts;
    texts.reserve(cells.size());
    LeftOutTally leftOut;
    // A reader sizes rows by the heights the file gives, not by their texts: a row
    // whose texts have several lines is given room for all of them.
    qsizetype lines = 1;
    for (const QString& cell : cells) {
        // A character XML cannot carry is left out here: libxlsxwriter would write
        // U+FFFE and U+FFFF raw, end a text at a NUL and turn other controls into
        // escapes, which the .ods file leaves out.
        texts.append(withLineFeeds(XmlCarried(cell, leftOut)));
        lines = std::max(lines, texts.last().count(u'\n') + 1);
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
    for (qsizetype column = 0; column < texts.size(); ++column) {
        QString& text = texts[column];
        if (text.isEmpty())
            continue;
        // Cut within a sheet's cell, never between the halves of a pair.
        if (text.size() > MaxCellLength)
            text.truncate(text[MaxCellLength - 1].isHighSurrogate() ? MaxCellLength - 1
                                                                    : MaxCellLength);
        writeCell(static_cast<lxw_col_t>(column), text);
    }
    ++m_row;
}

// A text that holds an escape lookalike goes in pieces, none holding one, as a text of
// several runs: every reader reads the runs one after another, as they are, whether it
// decodes escapes or not. Runs cost markup within libxlsxwriter's limit of an XML text,
// so a long one is written whole with its underscores escaped instead, which readers
// that never decode escapes show as written.
void XlsxFile::writeCell(lxw_col_t column, const QString& text) {
    lxw_format* format = text.contains(u'\n') ? m_wrap : nullptr;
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
    errno = 0;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        fail(QStringLiteral("The .xlsx file could not be written"), error, errno);
}

int XlsxFile::sheetsWithinOpenFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    // Room for the program's own files, the office's connection and the package.
    constexpr rlim_t Reserved = 128;
    return limit.rlim_cur > Reserved ? static_cast<int>(limit.rlim_cur - Reserved) : 0;
}
