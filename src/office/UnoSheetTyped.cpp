// A sheet's cells with their types: values, number formats and dates, read and
// written a block at a time.

#include "office/UnoSheet.h"

// Reads at most rowCount rows from firstRow, cut off at the used area. For example, with 100 used
// rows, firstRow 90 and rowCount 50, lastRow is min(99, 139) = 99, so 10 rows come back. An empty
// sheet, a start past the used rows, or a count of zero or less gives empty cells.
Calc::TypedCells UnoSheet::typedCells(int firstRow, int rowCount) {
    return call(QStringLiteral("The sheet's cells could not be read"), [&] {
        Calc::TypedCells cells;
        const Extent used = usedExtentOf();
        if (used.rows == 0 || firstRow >= used.rows || rowCount <= 0)
            return cells;
        // The sum is taken in qint64 so that a huge rowCount, such as INT_MAX, cannot overflow
        // before min() clips it.
        const int lastRow =
            static_cast<int>(std::min<qint64>(used.rows - 1, qint64(firstRow) + rowCount - 1));
        Reference<table::XCellRange> range =
            m_sheet->getCellRangeByPosition(0, firstRow, used.columns - 1, lastRow);
        const uno::Sequence<uno::Sequence<uno::Any>> data =
            Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        for (sal_Int32 r = 0; r < data.getLength(); ++r) {
            QVariantList row;
            const uno::Sequence<uno::Any>& values = data[r];
            for (sal_Int32 c = 0; c < values.getLength(); ++c)
                row.append(heldValue(values[c], range, c, r));
            cells.rows.append(row);
        }
        // The office gives the formats in the sheet's rows: moved to the block's.
        QList<table::CellRangeAddress> dates;
        // The formats come back in sheet rows. The blocks of date formats are also collected, for
        // MoveDates below.
        cells.formats = formatRanges(range, &dates);
        // Only the block that starts the sheet carries its header texts and column widths, one of
        // each per used column. This runs before the shift below, which is zero here anyway.
        if (firstRow == 0) {
            for (sal_Int32 c = 0; c < used.columns; ++c)
                cells.firstRowTexts.append(firstRowText(data, cells.formats, range, c));
            Reference<table::XTableColumns> columns =
                Reference<table::XColumnRowRange>(range, UNO_QUERY_THROW)->getColumns();
            for (sal_Int32 c = 0; c < used.columns; ++c) {
                sal_Int32 columnWidth = 0;
                Reference<beans::XPropertySet>(columns->getByIndex(c), UNO_QUERY_THROW)
                    ->getPropertyValue(rtl::OUString("Width")) >>= columnWidth;
                cells.columnWidths.append(static_cast<int>(columnWidth));
            }
        }
        // The formats are shifted to rows relative to the block. With firstRow 90, a format on
        // sheet row 95 becomes row 5.
        for (Calc::NumberFormatRange& format : cells.formats) {
            format.firstRow -= firstRow;
            format.lastRow -= firstRow;
        }
        // The date blocks get the same shift, since MoveDates indexes cells.rows, whose row 0 is
        // sheet row firstRow.
        for (table::CellRangeAddress& at : dates) {
            at.StartRow -= firstRow;
            at.EndRow -= firstRow;
        }
        // The dates are moved by the document's origin. This is the reverse of
        // inThisDocumentsDates, which moves them by -origin before writing.
        MoveDates(cells.rows, dates, m_formats->dateOrigin());
        return cells;
    });
}

// What a cell of the sheet's first row shows. A text in the default format shows as it
// is, so only the other cells are asked for: each one asked costs three calls to the
// office, and most first rows are headers of plain texts.
QString UnoSheet::firstRowText(const uno::Sequence<uno::Sequence<uno::Any>>& data,
                               const QList<Calc::NumberFormatRange>& formats,
                               const Reference<table::XCellRange>& range, sal_Int32 column) {
    rtl::OUString text;
    // A cell counts as plain only when it holds text and no block of a non-default format reaches
    // it in row 0. formatRanges leaves out blocks of key 0, so such a text needs no further office
    // call.
    const bool plain = data.getLength() > 0 && column < data[0].getLength() &&
                       (data[0][column] >>= text) &&
                       std::none_of(formats.begin(), formats.end(), [&](const auto& format) {
                           return format.firstRow == 0 && format.firstColumn <= column &&
                                  column <= format.lastColumn;
                       });
    return plain ? toQString(text) : shownText(range, column, 0);
}

// Each row is padded to the longest row's width, so the block written is a full rectangle.
void UnoSheet::setTypedCells(int firstRow, int firstColumn, const Calc::TypedCells& given) {
    qsizetype width = 0;
    for (const QVariantList& row : given.rows)
        width = std::max(width, row.size());
    // When every row is empty, nothing is written, and the formats are not set either.
    if (width == 0)
        return;
    // The copy that comes back by value is bound to a const reference, which keeps it alive for
    // the rest of the function.
    const Calc::TypedCells& cells = inThisDocumentsDates(given);
    bool lineBreaks = false;
    uno::Sequence<uno::Sequence<uno::Any>> data(static_cast<sal_Int32>(cells.rows.size()));
    uno::Sequence<uno::Any>* outRows = data.getArray();
    for (qsizetype r = 0; r < cells.rows.size(); ++r) {
        uno::Sequence<uno::Any> values(static_cast<sal_Int32>(width));
        uno::Any* out = values.getArray();
        const QVariantList& row = cells.rows[r];
        for (qsizetype c = 0; c < width; ++c) {
            // value() gives an invalid QVariant past the end of a short row. Its toString() is an
            // empty text, which makes an empty cell.
            const QVariant value = row.value(c);
            // Only doubles are written as numbers. Every other type, ints included, is written as
            // the text of toString().
            if (value.typeId() == QMetaType::Double) {
                out[c] <<= value.toDouble();
            } else { // an empty text makes an empty cell, an empty value "#N/A"
                const QString text = value.toString();
                lineBreaks = lineBreaks || holdsLineBreak(text);
                out[c] <<= toOUString(text);
            }
        }
        outRows[r] = std::move(values);
    }
    const QString what = QStringLiteral("Rows %1 to %2 could not be written into the sheet")
                             .arg(firstRow + 1)
                             .arg(firstRow + cells.rows.size());
    call(what, [&] {
        Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(
            firstColumn, firstRow, static_cast<sal_Int32>(firstColumn + width - 1),
            static_cast<sal_Int32>(firstRow + cells.rows.size() - 1));
        withHeightsFittedIf(lineBreaks, [&] {
            Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        });
        // The number formats are set after the values, without fitting the row heights. Their
        // positions are offset by firstRow and firstColumn.
        if (!cells.formats.isEmpty())
            m_formats->withoutFittingHeights(
                [&] { setNumberFormats(firstRow, firstColumn, cells.formats); });
    });
}

// Cells to be written in this document: their dates counted from its origin.
Calc::TypedCells UnoSheet::inThisDocumentsDates(const Calc::TypedCells& cells) {
    const int origin = m_formats->dateOrigin();
    // With an origin of 0, nothing moves, and the cells are returned unchanged.
    if (origin == 0)
        return cells;
    Calc::TypedCells moved = cells;
    QList<table::CellRangeAddress> dates;
    for (const Calc::NumberFormatRange& f : cells.formats) {
        // The date blocks are taken from the given formats, which are in rows relative to the
        // block, the same rows MoveDates reads.
        if (m_formats->isDate(m_formats->keyOf(f)))
            dates.append(
                table::CellRangeAddress(0, f.firstColumn, f.firstRow, f.lastColumn, f.lastRow));
    }
    // The shift is -origin, the reverse of the move typedCells makes when it reads.
    MoveDates(moved.rows, dates, -origin);
    return moved;
}
