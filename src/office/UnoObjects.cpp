#include "office/UnoObjects.h"

#include "common/Logging.h"
#include "office/NumberFormatKeys.h"
#include "office/PackageCheck.h"
#include "office/UnoText.h"

#include <QUrl>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/SheetLinkMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetLinkable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QHash>
#include <optional>

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

uno::Sequence<beans::PropertyValue> toUno(const Calc::PropertyList& list) {
    uno::Sequence<beans::PropertyValue> result(static_cast<sal_Int32>(list.size()));
    beans::PropertyValue* out = result.getArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        out[i].Name = toOUString(list[i].name);
        const QVariant& value = list[i].value;
        switch (value.typeId()) {
        case QMetaType::Bool:
            out[i].Value <<= value.toBool();
            break;
        case QMetaType::Short:
            out[i].Value <<= static_cast<sal_Int16>(value.value<short>());
            break;
        case QMetaType::Int:
            out[i].Value <<= static_cast<sal_Int32>(value.toInt());
            break;
        default:
            out[i].Value <<= toOUString(value.toString());
        }
    }
    return result;
}

// Closes a document without storing it.
void closeComponent(const Reference<lang::XComponent>& component) {
    Reference<util::XCloseable> closeable(component, UNO_QUERY);
    if (closeable.is())
        closeable->close(true); // whoever vetoes takes over closing it
    else
        component->dispose();
}

class UnoFrame : public Calc::Frame {
public:
    explicit UnoFrame(Reference<frame::XFrame> xFrame) : frame(std::move(xFrame)) {}
    Reference<frame::XFrame> frame;
};

// What a cell shows: its text as the office formats it.
QString shownText(const Reference<table::XCellRange>& range, sal_Int32 column, sal_Int32 row) {
    return toQString(Reference<text::XText>(range->getCellByPosition(column, row), UNO_QUERY_THROW)
                         ->getString());
}

// A value of getDataArray as the join holds it. An error result comes as nothing at
// all: it is kept as the text it shows ("#DIV/0!"), since the office would write an
// empty value back as "#N/A".
QVariant heldValue(const uno::Any& cell, const Reference<table::XCellRange>& range,
                   sal_Int32 column, sal_Int32 row) {
    rtl::OUString text;
    double number = 0;
    if (cell >>= text)
        return text.isEmpty() ? QVariant() : QVariant(toQString(text));
    if (cell >>= number)
        return number;
    return shownText(range, column, row);
}

class UnoSheet : public Calc::Sheet {
public:
    UnoSheet(Reference<sheet::XSpreadsheet> sheet, sal_Int32 textFormat,
             std::shared_ptr<NumberFormatKeys> formats)
        : m_sheet(std::move(sheet)), m_textFormat(textFormat), m_formats(std::move(formats)) {}

    // Writes the cells with the office fitting each row's height to its text only when
    // a cell holds a line break: the fitting costs more than half of the writing, and a
    // row of single lines keeps the height it has. Rows are written once, so no row
    // written without the fitting is ever written again with it (which costs minutes).
    template <typename Write> void withHeightsFittedIf(bool lineBreaks, Write&& write) {
        if (lineBreaks)
            write();
        else
            m_formats->withoutFittingHeights(write);
    }
    static bool holdsLineBreak(const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    }

    QString name() override {
        return officeCall(QStringLiteral("The sheet's name could not be read"), [&] {
            return toQString(Reference<container::XNamed>(m_sheet, UNO_QUERY_THROW)->getName());
        });
    }

    void setCellTexts(int firstRow, CsvRows rows) override {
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
        officeCall(what, [&] {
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

    Contents usedCells() override {
        return officeCall(QStringLiteral("The sheet's cells could not be read"), [&] {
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

    Limits limits() override {
        return officeCall(QStringLiteral("The sheet's size could not be read"), [&] {
            // A sheet is a cell range over everything it can hold.
            const table::CellRangeAddress whole =
                Reference<sheet::XCellRangeAddressable>(m_sheet, UNO_QUERY_THROW)
                    ->getRangeAddress();
            // A document holds at most 10,000 sheets (the office's MAXTAB + 1, which its API
            // does not tell).
            return Limits{whole.EndRow + 1, whole.EndColumn + 1, 10000};
        });
    }

    int rowHeight(int row) override {
        return officeCall(QStringLiteral("The height of row %1 could not be read").arg(row + 1),
                          [&] {
                              sal_Int32 height = 0;
                              Reference<beans::XPropertySet>(rowsOf(row, row), UNO_QUERY_THROW)
                                  ->getPropertyValue(rtl::OUString("Height")) >>= height;
                              return static_cast<int>(height);
                          });
    }

    Calc::TypedCells typedCells(int firstRow, int rowCount) override {
        return officeCall(QStringLiteral("The sheet's cells could not be read"), [&] {
            Calc::TypedCells cells;
            const Extent used = usedExtentOf();
            if (used.rows == 0 || firstRow >= used.rows || rowCount <= 0)
                return cells;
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
            if (firstRow == 0) {
                for (sal_Int32 c = 0; c < used.columns; ++c)
                    cells.firstRowTexts.append(shownText(range, c, 0));
                Reference<table::XTableColumns> columns =
                    Reference<table::XColumnRowRange>(range, UNO_QUERY_THROW)->getColumns();
                for (sal_Int32 c = 0; c < used.columns; ++c) {
                    sal_Int32 columnWidth = 0;
                    Reference<beans::XPropertySet>(columns->getByIndex(c), UNO_QUERY_THROW)
                        ->getPropertyValue(rtl::OUString("Width")) >>= columnWidth;
                    cells.columnWidths.append(static_cast<int>(columnWidth));
                }
            }
            // The office gives the formats in the sheet's rows: moved to the block's.
            QList<table::CellRangeAddress> dates;
            cells.formats = formatRanges(range, &dates);
            for (Calc::NumberFormatRange& format : cells.formats) {
                format.firstRow -= firstRow;
                format.lastRow -= firstRow;
            }
            for (table::CellRangeAddress& at : dates) {
                at.StartRow -= firstRow;
                at.EndRow -= firstRow;
            }
            MoveDates(cells.rows, dates, m_formats->dateOrigin());
            return cells;
        });
    }

    Extent usedExtent() override {
        return officeCall(QStringLiteral("The sheet's used area could not be found"),
                          [&] { return usedExtentOf(); });
    }

    void setTypedCells(int firstRow, int firstColumn, const Calc::TypedCells& given) override {
        qsizetype width = 0;
        for (const QVariantList& row : given.rows)
            width = std::max(width, row.size());
        if (width == 0)
            return;
        const Calc::TypedCells& cells = inThisDocumentsDates(given);
        bool lineBreaks = false;
        uno::Sequence<uno::Sequence<uno::Any>> data(static_cast<sal_Int32>(cells.rows.size()));
        uno::Sequence<uno::Any>* outRows = data.getArray();
        for (qsizetype r = 0; r < cells.rows.size(); ++r) {
            uno::Sequence<uno::Any> values(static_cast<sal_Int32>(width));
            uno::Any* out = values.getArray();
            const QVariantList& row = cells.rows[r];
            for (qsizetype c = 0; c < width; ++c) {
                const QVariant value = row.value(c);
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
        officeCall(what, [&] {
            Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(
                firstColumn, firstRow, static_cast<sal_Int32>(firstColumn + width - 1),
                static_cast<sal_Int32>(firstRow + cells.rows.size() - 1));
            withHeightsFittedIf(lineBreaks, [&] {
                Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
            });
            if (!cells.formats.isEmpty())
                m_formats->withoutFittingHeights(
                    [&] { setNumberFormats(firstRow, firstColumn, cells.formats); });
        });
    }

    void copyValuesOf(const FileSheet& source) override {
        officeCall(QStringLiteral("The sheet \"%1\" of %2 could not be copied")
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
                                      toOUString(source.filterName),
                                      toOUString(source.filterOptions), sheet::SheetLinkMode_VALUE);
                       // The cells stay; the link to the file goes.
                       linkable->setLinkMode(sheet::SheetLinkMode_NONE);
#pragma GCC diagnostic pop
                       if (!source.formulaFormats.isEmpty())
                           m_formats->withoutFittingHeights(
                               [&] { setNumberFormats(0, 0, source.formulaFormats); });
                       moveCopiedDates(m_formats->dateOrigin() - source.dateOrigin);
                   });
    }

    Calc::SheetContent content(qsizetype longerThan) override {
        return officeCall(QStringLiteral("What the sheet holds could not be counted"), [&] {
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

    void setColumnWidths(const QList<int>& widths) override {
        if (widths.isEmpty())
            return;
        officeCall(QStringLiteral("The columns' widths could not be set"), [&] {
            Reference<table::XTableColumns> columns =
                Reference<table::XColumnRowRange>(
                    m_sheet->getCellRangeByPosition(0, 0, static_cast<sal_Int32>(widths.size() - 1),
                                                    0),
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

private:
    // Every range of one format gets it in one call: a call per range would cost more
    // than the values themselves when formats change from cell to cell.
    void setNumberFormats(int firstRow, int firstColumn,
                          const QList<Calc::NumberFormatRange>& formats) {
        const sal_Int16 sheetIndex =
            Reference<sheet::XCellRangeAddressable>(m_sheet, UNO_QUERY_THROW)
                ->getRangeAddress()
                .Sheet;
        QHash<QString, QList<qsizetype>> byFormat;
        QStringList order;
        for (qsizetype i = 0; i < formats.size(); ++i) {
            const QString id = FormatId(formats[i]);
            if (!byFormat.contains(id))
                order.append(id);
            byFormat[id].append(i);
        }
        for (const QString& id : std::as_const(order)) {
            const QList<qsizetype>& members = byFormat[id];
            uno::Sequence<table::CellRangeAddress> addresses(
                static_cast<sal_Int32>(members.size()));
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

    // The lengths of the texts (typed or a formula's) longer than `longerThan`: the
    // office finds them itself, so that the texts never travel.
    QList<qsizetype> textLengthsOver(const Reference<sheet::XCellRangesQuery>& query,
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

    // From the first cell to the end of the used area.
    // A sheet without content reports its first cell as its used area.
    Extent usedExtentOf() {
        Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const table::CellRangeAddress end =
            Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        if (end.EndRow == 0 && end.EndColumn == 0) {
            const Reference<table::XCellRange> corner = m_sheet->getCellRangeByPosition(0, 0, 0, 0);
            const uno::Sequence<uno::Sequence<uno::Any>> first =
                Reference<sheet::XCellRangeData>(corner, UNO_QUERY_THROW)->getDataArray();
            if (!heldValue(first[0][0], corner, 0, 0).isValid())
                return Extent{};
        }
        return Extent{end.EndRow + 1, end.EndColumn + 1};
    }

    Reference<table::XCellRange> usedRange() {
        Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const table::CellRangeAddress end =
            Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        return m_sheet->getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow);
    }

    // Cells to be written in this document: their dates counted from its origin.
    Calc::TypedCells inThisDocumentsDates(const Calc::TypedCells& cells) {
        const int origin = m_formats->dateOrigin();
        if (origin == 0)
            return cells;
        Calc::TypedCells moved = cells;
        QList<table::CellRangeAddress> dates;
        for (const Calc::NumberFormatRange& f : cells.formats) {
            if (m_formats->isDate(m_formats->keyOf(f)))
                dates.append(
                    table::CellRangeAddress(0, f.firstColumn, f.firstRow, f.lastColumn, f.lastRow));
        }
        MoveDates(moved.rows, dates, -origin);
        return moved;
    }

    // After a copy from a document of another date origin: the dates' numbers moved by
    // days, so that each shows the date it showed there.
    void moveCopiedDates(int days) {
        if (days == 0)
            return;
        QList<table::CellRangeAddress> dates;
        formatRanges(usedRange(), &dates);
        for (const table::CellRangeAddress& at : std::as_const(dates)) {
            Reference<sheet::XCellRangeData> cells(
                m_sheet->getCellRangeByPosition(at.StartColumn, at.StartRow, at.EndColumn,
                                                at.EndRow),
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

    // The range's blocks of one format each, but for those of the default format. The
    // office hands them over a format at a time, with all its blocks in one call. The
    // blocks of date formats are added to dates, when given.
    QList<Calc::NumberFormatRange> formatRanges(const Reference<table::XCellRange>& range,
                                                QList<table::CellRangeAddress>* dates = nullptr) {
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

    Reference<table::XTableRows> rowsOf(int firstRow, int lastRow) {
        return Reference<table::XColumnRowRange>(
                   m_sheet->getCellRangeByPosition(0, firstRow, 0, lastRow), UNO_QUERY_THROW)
            ->getRows();
    }

    Reference<sheet::XSpreadsheet> m_sheet;
    sal_Int32 m_textFormat;
    std::shared_ptr<NumberFormatKeys> m_formats;
};

class UnoDocument : public Calc::Document {
public:
    explicit UnoDocument(Reference<lang::XComponent> component, bool readWhole = true)
        : m_readWhole(readWhole), m_component(std::move(component)),
          m_spreadsheet(m_component, UNO_QUERY_THROW), m_sheets(m_spreadsheet->getSheets()) {}

    void getCurrentController() override { controller(); }

    std::shared_ptr<Calc::Frame> getFrame() override {
        Reference<frame::XController> current = controller();
        return officeCall(QStringLiteral("The document's window frame could not be found"), [&] {
            Reference<frame::XFrame> frame = current->getFrame();
            if (!frame.is())
                throw OrrindaleError(QStringLiteral("The document has no window frame."));
            return std::make_shared<UnoFrame>(frame);
        });
    }

    int getCount() override {
        return officeCall(QStringLiteral("The number of sheets could not be read"), [&] {
            return static_cast<int>(
                Reference<container::XIndexAccess>(m_sheets, UNO_QUERY_THROW)->getCount());
        });
    }

    std::shared_ptr<Calc::Sheet> getByIndex(int index) override {
        return officeCall(QStringLiteral("Sheet %1 could not be found").arg(index + 1), [&] {
            Reference<sheet::XSpreadsheet> sheet(
                Reference<container::XIndexAccess>(m_sheets, UNO_QUERY_THROW)->getByIndex(index),
                UNO_QUERY_THROW);
            return std::make_shared<UnoSheet>(sheet, textFormat(), numberFormats());
        });
    }

    std::shared_ptr<Calc::Sheet> getByName(const QString& name) override {
        return officeCall(QStringLiteral("The sheet \"%1\" could not be found").arg(name), [&] {
            Reference<sheet::XSpreadsheet> sheet(m_sheets->getByName(toOUString(name)),
                                                 UNO_QUERY_THROW);
            return std::make_shared<UnoSheet>(sheet, textFormat(), numberFormats());
        });
    }

    QStringList getElementNames() override {
        return officeCall(QStringLiteral("The sheets' names could not be read"), [&] {
            QStringList names;
            for (const rtl::OUString& name : m_sheets->getElementNames())
                names.append(toQString(name));
            return names;
        });
    }

    QPair<QString, QString> filter() override {
        return officeCall(QStringLiteral("The document's filter could not be read"), [&] {
            QPair<QString, QString> found;
            const uno::Sequence<beans::PropertyValue> arguments =
                Reference<frame::XModel>(m_component, UNO_QUERY_THROW)->getArgs();
            for (const beans::PropertyValue& argument : arguments) {
                rtl::OUString text;
                if (argument.Name == "FilterName" && (argument.Value >>= text))
                    found.first = toQString(text);
                else if (argument.Name == "FilterOptions" && (argument.Value >>= text))
                    found.second = toQString(text);
            }
            return found;
        });
    }

    bool readWhole() override { return m_readWhole; }

    void moveByName(const QString& name, int position) override {
        officeCall(QStringLiteral("The sheet \"%1\" could not be moved").arg(name), [&] {
            m_sheets->moveByName(toOUString(name), static_cast<sal_Int16>(position));
        });
    }

    void insertNewByName(const QString& name, int position) override {
        officeCall(QStringLiteral("A sheet named \"%1\" could not be added").arg(name), [&] {
            m_sheets->insertNewByName(toOUString(name), static_cast<sal_Int16>(position));
        });
    }

    void removeByName(const QString& name) override {
        officeCall(QStringLiteral("The sheet \"%1\" could not be removed").arg(name),
                   [&] { m_sheets->removeByName(toOUString(name)); });
    }

    void setUndoEnabled(bool enabled) override {
        officeCall(QStringLiteral("The document's undo could not be switched"), [&] {
            Reference<beans::XPropertySet>(m_component, UNO_QUERY_THROW)
                ->setPropertyValue(rtl::OUString("IsUndoEnabled"), uno::Any(enabled));
        });
    }

    void storeToURL(const QString& url, const Calc::PropertyList& arguments) override {
        officeCall(QStringLiteral("The document could not be stored to %1").arg(url), [&] {
            Reference<frame::XStorable>(m_component, UNO_QUERY_THROW)
                ->storeToURL(toOUString(url), toUno(arguments));
        });
    }

    void close() override {
        officeCall(QStringLiteral("The document could not be closed"),
                   [&] { closeComponent(m_component); });
    }

private:
    // The document's own key of the plain text format "@".
    sal_Int32 textFormat() {
        if (!m_textFormat) {
            Reference<util::XNumberFormatTypes> types(
                Reference<util::XNumberFormatsSupplier>(m_component, UNO_QUERY_THROW)
                    ->getNumberFormats(),
                UNO_QUERY_THROW);
            m_textFormat = types->getStandardFormat(util::NumberFormat::TEXT, lang::Locale());
        }
        return *m_textFormat;
    }

    std::shared_ptr<NumberFormatKeys> numberFormats() {
        if (!m_numberFormats)
            m_numberFormats = std::make_shared<NumberFormatKeys>(
                Reference<util::XNumberFormatsSupplier>(m_component, UNO_QUERY_THROW));
        return m_numberFormats;
    }

    void activateFirstSheet() override {
        Reference<frame::XController> current = controller();
        officeCall(QStringLiteral("The first sheet could not be made the active one"), [&] {
            Reference<sheet::XSpreadsheet> first(
                Reference<container::XIndexAccess>(m_sheets, UNO_QUERY_THROW)->getByIndex(0),
                UNO_QUERY_THROW);
            Reference<sheet::XSpreadsheetView>(current, UNO_QUERY_THROW)->setActiveSheet(first);
        });
    }

    void show() override {
        Reference<frame::XController> current = controller();
        officeCall(QStringLiteral("The document's window could not be shown"), [&] {
            Reference<awt::XWindow> window = current->getFrame()->getContainerWindow();
            window->setVisible(true);
            // Shown hidden first, a window does not always come to the front by itself.
            if (Reference<awt::XTopWindow> top{window, UNO_QUERY}; top.is())
                top->toFront();
        });
    }

    QString title() override {
        return officeCall(QStringLiteral("The document's title could not be read"), [&] {
            return toQString(Reference<frame::XTitle>(m_component, UNO_QUERY_THROW)->getTitle());
        });
    }

    void setTitle(const QString& title) override {
        officeCall(QStringLiteral("The document's title could not be set"), [&] {
            Reference<frame::XTitle>(m_component, UNO_QUERY_THROW)->setTitle(toOUString(title));
        });
    }

    Reference<frame::XController> controller() {
        return officeCall(QStringLiteral("The document's view could not be found"), [&] {
            Reference<frame::XController> current =
                Reference<frame::XModel>(m_component, UNO_QUERY_THROW)->getCurrentController();
            if (!current.is())
                throw OrrindaleError(QStringLiteral("The document has no view."));
            return current;
        });
    }

    bool m_readWhole;
    Reference<lang::XComponent> m_component;
    Reference<sheet::XSpreadsheetDocument> m_spreadsheet;
    Reference<sheet::XSpreadsheets> m_sheets;
    std::optional<sal_Int32> m_textFormat;
    std::shared_ptr<NumberFormatKeys> m_numberFormats;
};

class UnoDispatchHelper : public Calc::DispatchHelper {
public:
    explicit UnoDispatchHelper(Reference<frame::XDispatchHelper> helper)
        : m_helper(std::move(helper)) {}

    void executeDispatch(Calc::Frame& frame, const QString& command, const QString& target,
                         int searchFlags, const Calc::PropertyList& arguments) override {
        officeCall(QStringLiteral("The command %1 failed").arg(command), [&] {
            Reference<frame::XDispatchProvider> provider(static_cast<UnoFrame&>(frame).frame,
                                                         UNO_QUERY_THROW);
            m_helper->executeDispatch(provider, toOUString(command), toOUString(target),
                                      searchFlags, toUno(arguments));
        });
    }

private:
    Reference<frame::XDispatchHelper> m_helper;
};

// Answers every question the office would ask while it loads a file hidden (there is
// nobody to answer it) by cancelling, and notes whether it asked for a password.
class LoadQuestions : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    bool passwordAsked = false;

    void SAL_CALL handle(const Reference<task::XInteractionRequest>& request) override {
        if (request->getRequest().isExtractableTo(cppu::UnoType<task::PasswordRequest>::get()))
            passwordAsked = true;
        for (const Reference<task::XInteractionContinuation>& choice :
             request->getContinuations()) {
            Reference<task::XInteractionAbort> abort(choice, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }
};

class UnoDesktop : public Calc::Desktop {
public:
    explicit UnoDesktop(Reference<frame::XDesktop2> desktop) : m_desktop(std::move(desktop)) {}

    std::shared_ptr<Calc::Document>
    loadComponentFromURL(const QString& url, const QString& target, int searchFlags,
                         const Calc::PropertyList& arguments) override {
        Reference<lang::XComponent> component;
        try {
            component = officeCall(QStringLiteral("The office could not open %1").arg(url), [&] {
                return m_desktop->loadComponentFromURL(toOUString(url), toOUString(target),
                                                       searchFlags, toUno(arguments));
            });
        } catch (const OfficeLostError&) {
            throw;
        } catch (const OrrindaleError&) {
            if (askedForPassword(url, target, searchFlags, arguments))
                throw passwordProtected(url);
            throw;
        }
        if (!component.is()) {
            if (askedForPassword(url, target, searchFlags, arguments))
                throw passwordProtected(url);
            return nullptr;
        }
        if (!Reference<sheet::XSpreadsheetDocument>(component, UNO_QUERY).is()) {
            // Opened as something else (a text document, a drawing): not ours to keep open.
            try {
                closeComponent(component);
            } catch (const uno::Exception& e) {
                qCInfo(lcOffice) << "a document that is no spreadsheet stayed open:"
                                 << officeMessage(e);
            }
            return nullptr;
        }
        // Checked here, in the thread that asked for the file (a reader's, often).
        const QString path = QUrl(url).toLocalFile();
        const bool whole = path.isEmpty() || PackageIsWhole(path);
        return officeCall(QStringLiteral("The document opened from %1 has no sheets").arg(url),
                          [&] { return std::make_shared<UnoDocument>(component, whole); });
    }

private:
    // A file the office would not open: tried once more with someone to answer its
    // questions, to tell whether it wanted a password. Only then: a handler must answer
    // every question, and the first load should take the office's own defaults (the
    // import options of a .csv file, for one).
    bool askedForPassword(const QString& url, const QString& target, int searchFlags,
                          const Calc::PropertyList& arguments) {
        rtl::Reference<LoadQuestions> questions(new LoadQuestions);
        uno::Sequence<beans::PropertyValue> properties = toUno(arguments);
        properties.realloc(properties.getLength() + 1);
        properties.getArray()[properties.getLength() - 1] =
            beans::PropertyValue(rtl::OUString("InteractionHandler"), 0,
                                 uno::Any(Reference<task::XInteractionHandler>(questions.get())),
                                 beans::PropertyState_DIRECT_VALUE);
        try {
            Reference<lang::XComponent> component = m_desktop->loadComponentFromURL(
                toOUString(url), toOUString(target), searchFlags, properties);
            if (component.is())
                closeComponent(component);
        } catch (const uno::Exception& e) {
            // The first attempt's failure is the one reported.
            qCInfo(lcOffice) << "the second load failed as well:" << officeMessage(e);
        }
        return questions->passwordAsked;
    }

    static UnusableInputError passwordProtected(const QString& url) {
        return UnusableInputError(
            QStringLiteral("%1 is protected by a password and cannot be opened without it.")
                .arg(QUrl(url).toLocalFile()),
            QStringLiteral("password-protected"));
    }

    Reference<frame::XDesktop2> m_desktop;
};

class UnoServiceManager : public Calc::ServiceManager {
public:
    explicit UnoServiceManager(Reference<uno::XComponentContext> context)
        : m_context(std::move(context)) {}

    std::shared_ptr<Calc::Desktop> createDesktop() override {
        return officeCall(QStringLiteral("The office's desktop could not be created"), [&] {
            return std::make_shared<UnoDesktop>(frame::Desktop::create(m_context));
        });
    }

    std::shared_ptr<Calc::DispatchHelper> createDispatchHelper() override {
        return officeCall(QStringLiteral("The office's dispatch helper could not be created"), [&] {
            return std::make_shared<UnoDispatchHelper>(frame::DispatchHelper::create(m_context));
        });
    }

private:
    Reference<uno::XComponentContext> m_context;
};

} // namespace

std::shared_ptr<Calc::ServiceManager>
MakeUnoServiceManager(const Reference<uno::XComponentContext>& context) {
    return std::make_shared<UnoServiceManager>(context);
}
