// A sheet's used area and its blocks of one number format, which its text, typed and
// census parts all read.

#include "office/UnoSheet.h"

Calc::Sheet::Limits UnoSheet::limits() {
    return call(QStringLiteral("The sheet's size could not be read"), [&] {
        // A sheet is a cell range over everything it can hold.
        const table::CellRangeAddress whole =
            Reference<sheet::XCellRangeAddressable>(m_sheet, UNO_QUERY_THROW)->getRangeAddress();
        // A document holds at most 10,000 sheets (the office's MAXTAB + 1, which its API
        // does not tell).
        return Limits{whole.EndRow + 1, whole.EndColumn + 1, 10000};
    });
}

Calc::Sheet::Extent UnoSheet::usedExtent() {
    return call(QStringLiteral("The sheet's used area could not be found"),
                [&] { return usedExtentOf(); });
}

// From the first cell to the end of the used area.
// A sheet without content reports its first cell as its used area.
Calc::Sheet::Extent UnoSheet::usedExtentOf() {
    Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
    Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    const table::CellRangeAddress end =
        Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    if (end.EndRow == 0 && end.EndColumn == 0) {
        const Reference<table::XCellRange> corner = m_sheet->getCellRangeByPosition(0, 0, 0, 0);
        const uno::Sequence<uno::Sequence<uno::Any>> first =
            Reference<sheet::XCellRangeData>(corner, UNO_QUERY_THROW)->getDataArray();
        // A sheet whose document went meanwhile gives no cell at all: nothing is used.
        if (first.getLength() == 0 || first[0].getLength() == 0 ||
            !heldValue(first[0][0], corner, 0, 0).isValid())
            return Extent{};
    }
    return Extent{end.EndRow + 1, end.EndColumn + 1};
}

void UnoSheet::removeRowsFrom(int firstRow) {
    call(QStringLiteral("The rows of the file stopped inside could not be removed"), [&] {
        const Extent used = usedExtentOf();
        if (used.rows > firstRow)
            Reference<table::XColumnRowRange>(m_sheet, UNO_QUERY_THROW)
                ->getRows()
                ->removeByIndex(firstRow, used.rows - firstRow);
    });
}

Reference<table::XCellRange> UnoSheet::usedRange() {
    Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
    Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    const table::CellRangeAddress end =
        Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    return m_sheet->getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow);
}

// The range's blocks of one format each, but for those of the default format. The
// office hands them over a format at a time, with all its blocks in one call. The
// blocks of date formats are added to dates, when given.
QList<Calc::NumberFormatRange> UnoSheet::formatRanges(const Reference<table::XCellRange>& range,
                                                      QList<table::CellRangeAddress>* dates) {
    QList<Calc::NumberFormatRange> result;
    Reference<container::XIndexAccess> formats =
        Reference<sheet::XUniqueCellFormatRangesSupplier>(range, UNO_QUERY_THROW)
            ->getUniqueCellFormatRanges();
    for (sal_Int32 i = 0; i < formats->getCount(); ++i) {
        Reference<sheet::XSheetCellRanges> blocks(formats->getByIndex(i), UNO_QUERY_THROW);
        sal_Int32 key = 0;
        Reference<beans::XPropertySet>(blocks, UNO_QUERY_THROW)
            ->getPropertyValue(rtl::OUString("NumberFormat")) >>= key;
        if (key == 0)
            continue;
        Calc::NumberFormatRange format;
        m_formats->describe(key, format);
        const bool date = dates && m_formats->isDate(key);
        for (const table::CellRangeAddress& at : blocks->getRangeAddresses()) {
            if (date)
                dates->append(at);
            format.firstRow = at.StartRow;
            format.firstColumn = at.StartColumn;
            format.lastRow = at.EndRow;
            format.lastColumn = at.EndColumn;
            result.append(format);
        }
    }
    return result;
}

// Every range of one format gets it in one call: a call per range would cost more
// than the values themselves when formats change from cell to cell.
void UnoSheet::setNumberFormats(int firstRow, int firstColumn,
                                const QList<Calc::NumberFormatRange>& formats) {
    const sal_Int16 sheetIndex =
        Reference<sheet::XCellRangeAddressable>(m_sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    QHash<QString, QList<qsizetype>> byFormat;
    QStringList order;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const QString id = formats[i].formatId();
        if (!byFormat.contains(id))
            order.append(id);
        byFormat[id].append(i);
    }
    for (const QString& id : std::as_const(order)) {
        const QList<qsizetype>& members = byFormat[id];
        uno::Sequence<table::CellRangeAddress> addresses(static_cast<sal_Int32>(members.size()));
        table::CellRangeAddress* out = addresses.getArray();
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Calc::NumberFormatRange& f = formats[members[i]];
            out[i] = table::CellRangeAddress(sheetIndex, firstColumn + f.firstColumn,
                                             firstRow + f.firstRow, firstColumn + f.lastColumn,
                                             firstRow + f.lastRow);
        }
        Reference<sheet::XSheetCellRangeContainer> ranges = m_formats->newRanges();
        ranges->addRangeAddresses(addresses, false);
        Reference<beans::XPropertySet>(ranges, UNO_QUERY_THROW)
            ->setPropertyValue(rtl::OUString("NumberFormat"),
                               uno::Any(m_formats->keyOf(formats[members[0]])));
    }
}
