#pragma once

#include "office/UnoSupport.h"

// A sheet of a document in the office. Its parts live in files of their own: its used
// area and format blocks (UnoSheetArea.cpp), which the others read; text cells
// (UnoSheetText.cpp); typed cells and dates (UnoSheetTyped.cpp); what it holds and
// its copy from a file (UnoSheetCensus.cpp).
class UnoSheet : public Calc::Sheet {
public:
    // document: its document's, whose closing ends the sheet's calls.
    UnoSheet(Reference<sheet::XSpreadsheet> sheet, sal_Int32 textFormat,
             std::shared_ptr<NumberFormatKeys> formats, std::shared_ptr<DocumentState> document)
        : m_sheet(std::move(sheet)), m_textFormat(textFormat), m_formats(std::move(formats)),
          m_document(std::move(document)) {}

    QString name() override;
    void setCellTexts(int firstRow, CsvRows rows) override;
    Contents usedCells() override;
    Limits limits() override;
    int rowHeight(int row) override;
    Calc::TypedCells typedCells(int firstRow, int rowCount) override;
    Extent usedExtent() override;
    void setTypedCells(int firstRow, int firstColumn, const Calc::TypedCells& given) override;
    void copyValuesOf(const FileSheet& source) override;
    Calc::SheetContent content(qsizetype longerThan) override;
    void setColumnWidths(const QList<int>& widths) override;
    void removeRowsFrom(int firstRow) override;

private:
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

    // Every range of one format gets it in one call: a call per range would cost more
    // than the values themselves when formats change from cell to cell.
    void setNumberFormats(int firstRow, int firstColumn,
                          const QList<Calc::NumberFormatRange>& formats);

    // The lengths of the texts (typed or a formula's) longer than `longerThan`: the
    // office finds them itself, so that the texts never travel.
    QList<qsizetype> textLengthsOver(const Reference<sheet::XCellRangesQuery>& query,
                                     qsizetype longerThan);

    // From the first cell to the end of the used area.
    // A sheet without content reports its first cell as its used area.
    Extent usedExtentOf();

    Reference<table::XCellRange> usedRange();

    // Cells to be written in this document: their dates counted from its origin.
    Calc::TypedCells inThisDocumentsDates(const Calc::TypedCells& cells);

    // After a copy from a document of another date origin: the dates' numbers moved by
    // days, so that each shows the date it showed there.
    void moveCopiedDates(int days);

    // The range's blocks of one format each, but for those of the default format. The
    // office hands them over a format at a time, with all its blocks in one call. The
    // blocks of date formats are added to dates, when given.
    QList<Calc::NumberFormatRange> formatRanges(const Reference<table::XCellRange>& range,
                                                QList<table::CellRangeAddress>* dates = nullptr);

    // What the cell in row 0 of data, read from range, shows.
    static QString firstRowText(const uno::Sequence<uno::Sequence<uno::Any>>& data,
                                const QList<Calc::NumberFormatRange>& formats,
                                const Reference<table::XCellRange>& range, sal_Int32 column);

    Reference<table::XTableRows> rowsOf(int firstRow, int lastRow);

    // One office call on the sheet, unless its document was closed.
    template <typename Call> auto call(const QString& what, Call&& body) -> decltype(body()) {
        return m_document->call(what, std::forward<Call>(body));
    }

    Reference<sheet::XSpreadsheet> m_sheet;
    sal_Int32 m_textFormat;
    std::shared_ptr<NumberFormatKeys> m_formats;
    std::shared_ptr<DocumentState> m_document;
};
