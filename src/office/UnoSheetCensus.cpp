// What a sheet holds, counted by the office without handing the cells over, and its
// copy from a file, values in place of formulas.

#include "office/UnoSheet.h"

Calc::SheetContent UnoSheet::content(qsizetype longerThan) {
    return call(QStringLiteral("What the sheet holds could not be counted"), [&] {
        Calc::SheetContent content;
        Reference<sheet::XCellRangesQuery> query(m_sheet, UNO_QUERY_THROW);
        const uno::Sequence<table::CellRangeAddress> filled =
            query
                ->queryContentCells(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME |
                                    sheet::CellFlags::STRING | sheet::CellFlags::FORMULA)
                ->getRangeAddresses();
        for (const table::CellRangeAddress& range : filled) {
            content.cells += static_cast<qint64>(range.EndRow - range.StartRow + 1) *
                             (range.EndColumn - range.StartColumn + 1);
            content.rows = std::max(content.rows, static_cast<int>(range.EndRow + 1));
            content.columns = std::max(content.columns, static_cast<int>(range.EndColumn + 1));
        }
        if (content.cells > 0)
            content.longTexts = textLengthsOver(query, longerThan);
        const uno::Sequence<table::CellRangeAddress> formulas =
            query->queryContentCells(sheet::CellFlags::FORMULA)->getRangeAddresses();
        for (const table::CellRangeAddress& at : formulas)
            content.formulaFormats += formatRanges(m_sheet->getCellRangeByPosition(
                at.StartColumn, at.StartRow, at.EndColumn, at.EndRow));
        content.dateOrigin = m_formats->dateOrigin();
        return content;
    });
}

// The lengths of the texts (typed or a formula's) longer than `longerThan`: the
// office finds them itself, so that the texts never travel.
QList<qsizetype> UnoSheet::textLengthsOver(const Reference<sheet::XCellRangesQuery>& query,
                                           qsizetype longerThan) {
    QList<qsizetype> lengths;
    Reference<util::XSearchable> texts(
        query->queryContentCells(sheet::CellFlags::STRING | sheet::CellFlags::FORMULA),
        UNO_QUERY_THROW);
    Reference<util::XSearchDescriptor> longer = texts->createSearchDescriptor();
    // "(?s)": a line break counts as a character too.
    longer->setSearchString(toOUString(QStringLiteral("(?s).{%1}").arg(longerThan + 1)));
    Reference<beans::XPropertySet> options(longer, UNO_QUERY_THROW);
    options->setPropertyValue(rtl::OUString("SearchRegularExpression"), uno::Any(true));
    options->setPropertyValue(rtl::OUString("SearchType"), uno::Any(sal_Int16(1))); // values
    Reference<container::XIndexAccess> found = texts->findAll(longer);
    for (sal_Int32 i = 0; found.is() && i < found->getCount(); ++i) {
        Reference<sheet::XCellRangeData> cells(found->getByIndex(i), UNO_QUERY_THROW);
        for (const uno::Sequence<uno::Any>& row : cells->getDataArray()) {
            for (const uno::Any& cell : row) {
                rtl::OUString text;
                if ((cell >>= text) && text.getLength() > longerThan)
                    lengths.append(text.getLength());
            }
        }
    }
    return lengths;
}

void UnoSheet::copyValuesOf(const FileSheet& source) {
    call(QStringLiteral("The sheet \"%1\" of %2 could not be copied")
             .arg(source.sheetName, source.url),
         [&] {
// XSheetLinkable is marked deprecated, but it is the office's one call that copies a
// sheet from a file with values in place of formulas, without opening it as a
// document of ours (copying from an open document made the office crash once that
// document was closed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
             Reference<sheet::XSheetLinkable> linkable(m_sheet, UNO_QUERY_THROW);
             linkable->link(toOUString(source.url), toOUString(source.sheetName),
                            toOUString(source.filterName), toOUString(source.filterOptions),
                            sheet::SheetLinkMode_VALUE);
             // The cells stay; the link to the file goes.
             linkable->setLinkMode(sheet::SheetLinkMode_NONE);
#pragma GCC diagnostic pop
             if (!source.formulaFormats.isEmpty())
                 m_formats->withoutFittingHeights(
                     [&] { setNumberFormats(0, 0, source.formulaFormats); });
             moveCopiedDates(m_formats->dateOrigin() - source.dateOrigin);
         });
}

// After a copy from a document of another date origin: the dates' numbers moved by
// days, so that each shows the date it showed there.
void UnoSheet::moveCopiedDates(int days) {
    if (days == 0)
        return;
    QList<table::CellRangeAddress> dates;
    formatRanges(usedRange(), &dates);
    for (const table::CellRangeAddress& at : std::as_const(dates)) {
        Reference<sheet::XCellRangeData> cells(
            m_sheet->getCellRangeByPosition(at.StartColumn, at.StartRow, at.EndColumn, at.EndRow),
            UNO_QUERY_THROW);
        uno::Sequence<uno::Sequence<uno::Any>> data = cells->getDataArray();
        uno::Sequence<uno::Any>* rows = data.getArray();
        for (sal_Int32 r = 0; r < data.getLength(); ++r) {
            uno::Any* values = rows[r].getArray();
            for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                double number = 0;
                if (values[c] >>= number)
                    values[c] <<= number - days;
            }
        }
        cells->setDataArray(data);
    }
}
