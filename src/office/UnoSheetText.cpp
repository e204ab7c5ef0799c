// A sheet's text cells: written a block at a time, read back as they show, with the
// widths of its columns and the heights of its rows.

#include "office/UnoSheet.h"

QString UnoSheet::name() {
    return call(QStringLiteral("The sheet's name could not be read"), [&] {
        return toQString(Reference<container::XNamed>(m_sheet, UNO_QUERY_THROW)->getName());
    });
}

void UnoSheet::setCellTexts(int firstRow, CsvRows rows) {
    qsizetype width = 0;
    for (const QStringList& row : rows)
        width = std::max(width, row.size());
    if (width == 0 || rows.isEmpty())
        return;
    uno::Sequence<uno::Sequence<uno::Any>> data(static_cast<sal_Int32>(rows.size()));
    uno::Sequence<uno::Any>* outRows = data.getArray();
    bool lineBreaks = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        uno::Sequence<uno::Any> cells(static_cast<sal_Int32>(width));
        uno::Any* out = cells.getArray();
        const QStringList& row = rows[r];
        for (qsizetype c = 0; c < width; ++c) {
            if (c < row.size()) {
                lineBreaks = lineBreaks || holdsLineBreak(row[c]);
                out[c] <<= toOUString(row[c]);
            } else {
                out[c] <<= rtl::OUString();
            }
        }
        outRows[r] = std::move(cells);
        rows[r] = QStringList(); // its texts are in the office's form now
    }
    const QString what = QStringLiteral("Rows %1 to %2 could not be written into the sheet")
                             .arg(firstRow + 1)
                             .arg(firstRow + rows.size());
    call(what, [&] {
        Reference<table::XCellRange> range =
            m_sheet->getCellRangeByPosition(0, firstRow, static_cast<sal_Int32>(width - 1),
                                            static_cast<sal_Int32>(firstRow + rows.size() - 1));
        withHeightsFittedIf(lineBreaks, [&] {
            // Text-formatted cells take text values as they are; otherwise the office
            // tests every value for a number and formats the number-like ones as text
            // one by one, which costs more than the writing itself.
            Reference<beans::XPropertySet>(range, UNO_QUERY_THROW)
                ->setPropertyValue(rtl::OUString("NumberFormat"), uno::Any(m_textFormat));
            Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        });
    });
}

Calc::Sheet::Contents UnoSheet::usedCells() {
    return call(QStringLiteral("The sheet's cells could not be read"), [&] {
        Contents contents;
        Reference<table::XCellRange> range = usedRange();
        const uno::Sequence<uno::Sequence<uno::Any>> data =
            Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        for (const uno::Sequence<uno::Any>& row : data) {
            QStringList cells;
            for (const uno::Any& cell : row) {
                rtl::OUString text;
                double number = 0;
                if (cell >>= text) {
                    cells.append(toQString(text));
                } else if (cell >>= number) {
                    cells.append(QString::number(number, 'g', 17));
                    ++contents.numberCells;
                } else {
                    cells.append(QString());
                }
            }
            contents.rows.append(cells);
        }
        // A sheet without content reports its first cell as the used area.
        if (contents.rows.size() == 1 && contents.rows[0] == QStringList{QString()})
            contents.rows.clear();
        return contents;
    });
}

int UnoSheet::rowHeight(int row) {
    return call(QStringLiteral("The height of row %1 could not be read").arg(row + 1), [&] {
        sal_Int32 height = 0;
        Reference<beans::XPropertySet>(rowsOf(row, row), UNO_QUERY_THROW)
            ->getPropertyValue(rtl::OUString("Height")) >>= height;
        return static_cast<int>(height);
    });
}

void UnoSheet::setColumnWidths(const QList<int>& widths) {
    if (widths.isEmpty())
        return;
    call(QStringLiteral("The columns' widths could not be set"), [&] {
        Reference<table::XTableColumns> columns =
            Reference<table::XColumnRowRange>(
                m_sheet->getCellRangeByPosition(0, 0, static_cast<sal_Int32>(widths.size() - 1), 0),
                UNO_QUERY_THROW)
                ->getColumns();
        for (qsizetype c = 0; c < widths.size(); ++c) {
            if (widths[c] <= 0)
                continue; // no width given: a width of 0 would hide the column
            Reference<beans::XPropertySet>(columns->getByIndex(static_cast<sal_Int32>(c)),
                                           UNO_QUERY_THROW)
                ->setPropertyValue(rtl::OUString("Width"),
                                   uno::Any(static_cast<sal_Int32>(widths[c])));
        }
    });
}

Reference<table::XTableRows> UnoSheet::rowsOf(int firstRow, int lastRow) {
    return Reference<table::XColumnRowRange>(
               m_sheet->getCellRangeByPosition(0, firstRow, 0, lastRow), UNO_QUERY_THROW)
        ->getRows();
}
