/*
 * Writes typed sheets, cells with their values and number formats, into one result sheet, file
 * after file, either to an office sheet through a sink it makes itself or to a sink given to it,
 * such as a result file. beginSheet takes a sheet's result columns from the layout and widens
 * those columns; writeBlock then arranges each row, places it and hands the rows to the sink in
 * blocks bounded by MaxCellsPerBlock. FileTypedRows is the sink for a result file: it turns
 * formats into the file's own numbers and, when the header is written last, keeps the rows in a
 * waiting file until writeHeader writes the header and then replays them below it.
 */
#include "writing/TypedWriter.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"

#include <algorithm>

using namespace Calc;

// With no sheet, no sink is made and m_sheet is null: sheets are still begun in the placer, but
// every write below returns early.
TypedWriter::TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                         std::shared_ptr<Sheet> sheet, int firstRow, Steps at,
                         std::function<bool()> stopped, bool everySheetPlaced)
    : SheetWriter(steps, layout, extent, sheet ? LimitsOf(*sheet) : Sheet::Limits{}, firstRow,
                  everySheetPlaced),
      m_ownSink(sheet ? std::make_unique<SheetTypedRows>(sheet) : nullptr),
      m_sheet(m_ownSink.get()), m_at(at), m_stopped(std::move(stopped)) {}

// Only a pointer to the sink is kept, so the sink must outlive the writer; m_ownSink stays empty.
TypedWriter::TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                         TypedSink& sink, Sheet::Limits limits, int firstRow, Steps at,
                         std::function<bool()> stopped, bool everySheetPlaced)
    : SheetWriter(steps, layout, extent, limits, firstRow, everySheetPlaced), m_sheet(&sink),
      m_at(at), m_stopped(std::move(stopped)) {}

// Each column is as wide as the widest any file gives it, so no value shows as "###"
// for a later file's wider column: widths[c] is wanted for the result's column columns[c].
void TypedWriter::widenColumns(const QList<int>& columns, const QList<int>& widths) {
    bool wider = false;
    for (qsizetype column = 0; column < columns.size(); ++column) {
        // A column past the widths the file gives counts as 0, so it never widens anything.
        const int width = widths.value(column);
        const int to = columns[column];
        if (m_widths.size() <= to)
            m_widths.resize(to + 1);
        if (width > m_widths[to]) {
            m_widths[to] = width;
            wider = true;
        }
    }
    // The sheet is told only when a column widened, and then gets every width so far, so sheets
    // with the same widths cost no call.
    if (wider)
        m_steps.step(m_at.widths, [&] { m_sheet->setColumnWidths(m_widths); });
}

void TypedWriter::write(const QString& input, const TypedSheet& sheet) {
    // The widest row sets how many columns the layout maps: rows of 3, 5 and 4 cells map 5
    // columns.
    qsizetype width = 0;
    for (const QVariantList& row : sheet.cells.rows)
        width = std::max(width, row.size());
    beginSheet(input, sheet.name, sheet.cells, width);
    // A whole sheet is a single block that starts at the sheet's row 0.
    writeBlock(sheet.cells, 0);
}

void TypedWriter::beginSheet(const QString& input, const QString& sheetName,
                             const TypedCells& first, qsizetype width) {
    m_input = input;
    m_sheetName = sheetName;
    m_placer.beginSheet(input, sheetName);
    // Without a sheet, m_columns is left as it was and no width is noted.
    if (!m_sheet)
        return;
    // With one header row this can add result columns for header texts not seen before.
    m_columns = m_layout.columnsOf(first.firstRowTexts, width);
    // Noted even without source columns, for which sourceColumnWidths then returns nothing.
    m_layout.noteSource(m_layout.sourceName(input), sheetName);
    widenColumns(m_columns, first.columnWidths);
}

// cells: rows of the sheet from its row sheetRow on, formats in their own rows.
void TypedWriter::writeBlock(const TypedCells& cells, qsizetype sheetRow) {
    if (!m_sheet)
        return;
    // m_columns comes from beginSheet, so a block must follow the beginSheet of its own sheet.
    const qsizetype width = m_columns.size();
    const QList<NumberFormatRange> formats = PlaceFormats(cells.formats, m_columns);
    // With 8 columns and 2 source columns, a block holds MaxCellsPerBlock / 10 rows, and never
    // fewer than one.
    const qsizetype rowsPerBlock = std::max<qsizetype>(
        1, MaxCellsPerBlock / std::max<qsizetype>(1, width + m_layout.leadingColumns()));
    const QString file = m_layout.sourceName(m_input);
    // The header row, with One header, is the sheet's row 0.
    qsizetype from = m_layout.headerOnce() && sheetRow == 0 ? 1 : 0;
    // The header row is handed to the placer rather than written, and only in the sheet's first
    // block.
    if (from == 1 && !cells.rows.isEmpty())
        m_placer.noteSheetHeader(cells.rows.first());
    while (from < cells.rows.size() && !m_stopped()) {
        const qsizetype to = std::min(cells.rows.size(), from + rowsPerBlock);
        TypedCells block;
        int firstRow = -1;
        for (qsizetype row = from; row < to; ++row) {
            QVariantList placed = m_layout.arrange(cells.rows[row], m_columns, file, m_sheetName);
            // A negative row means the placer left this row out, so it is skipped; the row
            // reported is counted from 1 within the sheet.
            const int at = m_placer.place(placed, [&] {
                return QStringLiteral("row %1 of %2").arg(sheetRow + row + 1).arg(m_input);
            });
            if (at < 0)
                continue;
            if (firstRow < 0)
                firstRow = at;
            block.rows.append(std::move(placed));
        }
        // Formats are cut to this block's rows, counted in the sheet's rows of cells, and to the
        // sheet's column limit.
        block.formats = FormatsOfRows(formats, static_cast<int>(from),
                                      static_cast<int>(from + block.rows.size() - 1),
                                      m_placer.limits().columns);
        if (!block.rows.isEmpty()) {
            // Noted before the rows are written, so that dropFile knows the sheet now holds rows
            // of this file that must be taken back.
            handingOver(firstRow + block.rows.size() - 1);
            m_steps.step(m_at.rows, [&] { m_sheet->write(firstRow, block); });
        }
        from = to;
    }
}

TypedBlockSink TypedWriter::blockSink(const QString& input) {
    return [this, input](const QString& sheetName, const TypedCells& block, qsizetype sheetRow,
                         qsizetype width) {
        // A stop skips the whole block; for a first block, that includes beginSheet.
        if (m_stopped())
            return;
        // Only a sheet's first block begins the sheet; later blocks reuse the columns and names it
        // set.
        if (sheetRow == 0)
            beginSheet(input, sheetName, block, width);
        writeBlock(block, sheetRow);
    };
}

void TypedWriter::writeFile(const QString& input, InputRead& read) {
    // Checked before each sheet; a stop inside a sheet is caught by writeBlock between blocks.
    for (const TypedSheet& sheet : std::as_const(read.typedCells().sheets)) {
        if (m_stopped())
            break;
        write(input, sheet);
    }
}

void TypedWriter::takeBackFrom(qint64 row, bool handedOver) {
    // Rows still with the placer are rewound by dropFile itself, so only rows already handed to
    // the sheet need removing.
    if (m_sheet && handedOver)
        m_steps.step(m_at.rows, [&] { m_sheet->dropRowsFrom(static_cast<int>(row)); });
}

void TypedWriter::writeHeader(ReportStep step, QStringList header) {
    if (!m_sheet)
        return;
    m_placer.noteHeader(header);
    // The header goes out whole, empty cells at its end included.
    m_steps.step(step, [&] { m_sheet->writeHeader(header); });
}

void TypedWriter::finish() {
    // The File and Sheet columns are as wide as their longest names, at the least.
    if (m_sheet)
        widenColumns({0, 1}, m_layout.sourceColumnWidths());
    m_placer.finish(m_steps, m_at.rows);
}

namespace {
[[noreturn]] void WaitingFailed(const QFile& file) {
    // The reason given is the waiting file's own error.
    throw OrrindaleError(QStringLiteral("The rows below the header could not be kept: %1")
                             .arg(FileErrorReason(file)));
}
} // namespace

FileTypedRows::FileTypedRows(ResultFile& file, FormatsOf formatsOf,
                             std::function<int()> defaultWidth, const QString& waiting)
    : m_file(file), m_formatsOf(std::move(formatsOf)), m_defaultWidth(std::move(defaultWidth)),
      m_waiting(waiting) {
    // With no waiting path, rows go straight into the file, and any header must come first.
    if (waiting.isEmpty())
        return;
    // Row 0 is the header's.
    m_nextRow = 1;
    // Truncate empties whatever the waiting path already held.
    if (!m_waiting.open(QIODevice::ReadWrite | QIODevice::Truncate))
        WaitingFailed(m_waiting);
    m_waitingRows.setDevice(&m_waiting);
}

FileTypedRows::~FileTypedRows() {
    // Still open only when the header never came; writeHeader closes and removes it otherwise.
    if (m_waiting.isOpen()) {
        m_waiting.close();
        m_waiting.remove();
    }
}

template <typename Work> void FileTypedRows::unlessFailed(const Work& work) {
    // Once a write has failed, every later one fails too, because the file already lacks rows.
    if (m_failed)
        throw OrrindaleError(QStringLiteral("Rows written before could not be kept."));
    try {
        work();
    } catch (const OrrindaleError&) {
        m_failed = true;
        throw;
    }
}

// The file's number of the format of every cell of the block, the formats not seen yet
// made the file's first, all in one go. A sheet's ranges of one format come one after
// another, often thousands (a date in every few cells), so a range of the same format
// as the one before it takes its number without a lookup.
QList<QList<int>> FileTypedRows::formatsOfRows(const TypedCells& block) {
    QList<NumberFormatRange> unseen;
    QStringList unseenKeys;
    for (qsizetype i = 0; i < block.formats.size(); ++i) {
        const NumberFormatRange& format = block.formats[i];
        if (i > 0 && format.sameFormat(block.formats[i - 1]))
            continue;
        const QString key = format.formatId();
        // Each format not yet known is collected once and asked for together with the others, in a
        // single m_formatsOf call per block.
        if (!m_formats.contains(key) && !unseenKeys.contains(key)) {
            unseen.append(format);
            unseenKeys.append(key);
        }
    }
    if (!unseen.isEmpty()) {
        // Numbers come back in the order of unseen; a missing number becomes 0, which leaves its
        // cells without a format below.
        const QList<int> numbers = m_formatsOf(unseen);
        for (qsizetype i = 0; i < unseenKeys.size(); ++i)
            m_formats.insert(unseenKeys[i], numbers.value(i));
    }
    QList<QList<int>> formats(block.rows.size());
    int number = 0;
    for (qsizetype i = 0; i < block.formats.size(); ++i) {
        const NumberFormatRange& format = block.formats[i];
        if (i == 0 || !format.sameFormat(block.formats[i - 1]))
            number = m_formats.value(format.formatId());
        if (number == 0)
            continue;
        // Ranges are clamped to the block's rows and to each row's width: columns 2..9 on a row of
        // 5 cells fill cells 2..4.
        const int last = std::min(format.lastRow, static_cast<int>(block.rows.size()) - 1);
        for (int row = std::max(format.firstRow, 0); row <= last; ++row) {
            QList<int>& cells = formats[row];
            const int width = static_cast<int>(block.rows[row].size());
            const int lastColumn = std::min(format.lastColumn, width - 1);
            if (lastColumn < format.firstColumn)
                continue;
            if (cells.isEmpty()) // once a row, at its width: formats come in any order
                cells.resize(width);
            std::fill(cells.begin() + format.firstColumn, cells.begin() + lastColumn + 1, number);
        }
    }
    return formats;
}

void FileTypedRows::addRows(qint64 emptyAbove, const QList<QVariantList>& rows,
                            const QList<QList<int>>& formats) {
    m_file.addEmptyRows(emptyAbove);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // m_widest lets finishWidths give every written column a width.
        m_widest = std::max(m_widest, rows[row].size());
        m_file.addTypedRow(rows[row], formats.value(row));
    }
}

void FileTypedRows::write(int firstRow, const TypedCells& block) {
    unlessFailed([&] {
        const QList<QList<int>> formats = formatsOfRows(block);
        // The gap since the last row is kept as a count of empty rows: after rows 1..4, a block at
        // row 7 leaves 2 empty rows.
        const qint64 emptyAbove = firstRow - m_nextRow;
        m_nextRow = firstRow + block.rows.size();
        // While the header is pending, each block is appended to the waiting file as its gap, rows
        // and formats, in the same order writeHeader reads them back.
        if (!m_waiting.isOpen()) {
            addRows(emptyAbove, block.rows, formats);
            return;
        }
        m_waitingRows << emptyAbove << block.rows << formats;
        if (m_waitingRows.status() != QDataStream::Ok)
            WaitingFailed(m_waiting);
    });
}

void FileTypedRows::writeHeader(const QStringList& header) {
    unlessFailed([&] {
        // The header becomes the file's first row, and the waiting rows follow it in the order
        // they came.
        m_file.addRow(header);
        m_widest = std::max(m_widest, header.size());
        if (!m_waiting.isOpen())
            return;
        // Flushed and rewound so the stream can read from the start what it wrote.
        if (!m_waiting.flush() || !m_waiting.seek(0))
            WaitingFailed(m_waiting);
        m_waitingRows.resetStatus();
        while (!m_waitingRows.atEnd()) {
            qint64 emptyAbove = 0;
            QList<QVariantList> rows;
            QList<QList<int>> formats;
            m_waitingRows >> emptyAbove >> rows >> formats;
            if (m_waitingRows.status() != QDataStream::Ok)
                WaitingFailed(m_waiting);
            addRows(emptyAbove, rows, formats);
        }
        // Once removed, later writes go straight into the file and the destructor has nothing left
        // to remove.
        m_waiting.close();
        m_waiting.remove();
    });
}

void FileTypedRows::setColumnWidths(const QList<int>& widths) {
    // Widths are only kept here; finishWidths applies them, so it must come after the last row.
    m_widths = widths;
}

void FileTypedRows::finishWidths() {
    unlessFailed([&] {
        QList<int> widths = m_widths;
        // Columns past the widths given, up to the widest row, get the default width, as does any
        // width of 0 or less.
        widths.resize(std::max(widths.size(), m_widest));
        for (int& width : widths)
            if (width <= 0)
                width = m_defaultWidth();
        m_file.setColumnWidths(widths);
    });
}
