#pragma once

#include "calc/Calc.h"
#include "common/ReportOrigins.h"
#include "reading/TypedRead.h"
#include "resultfile/ResultFile.h"
#include "writing/SheetWriter.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class StepRunner;

// Where a typed writer's rows go: a sheet of the result document, or a file the join
// writes itself.
class TypedSink {
public:
    virtual ~TypedSink() = default;
    // Rows from (0, firstRow) on with their formats, in the block's own rows (see
    // Calc::Sheet::setTypedCells). Throws OrrindaleError when they cannot be written.
    virtual void write(int firstRow, const Calc::TypedCells& block) = 0;
    // The widths of the first columns (see Calc::Sheet::setColumnWidths).
    virtual void setColumnWidths(const QList<int>& widths) = 0;
    // The header row, in row 0 above the rows written.
    virtual void writeHeader(const QStringList& header) = 0;
    // Takes back the rows written from firstRow on.
    virtual void dropRowsFrom(int firstRow) = 0;
};

// A sheet of the result document, its cells written by the office.
class SheetTypedRows : public TypedSink {
public:
    explicit SheetTypedRows(std::shared_ptr<Calc::Sheet> sheet) : m_sheet(std::move(sheet)) {}
    void write(int firstRow, const Calc::TypedCells& block) override {
        m_sheet->setTypedCells(firstRow, 0, block);
    }
    void setColumnWidths(const QList<int>& widths) override { m_sheet->setColumnWidths(widths); }
    void writeHeader(const QStringList& header) override { m_sheet->setCellTexts(0, {header}); }
    void dropRowsFrom(int firstRow) override { m_sheet->removeRowsFrom(firstRow); }

private:
    std::shared_ptr<Calc::Sheet> m_sheet;
};

// A sheet of a result file the join writes itself, rows below the last, gaps as rows
// without cells. The number formats of each block that the file has not seen yet are
// made the file's by formatsOf (their numbers in the file, in order; see
// ResultFile::addFormatsOf), and a column of no width gets defaultWidth(). When a header
// is to go above them (waiting names a file of the private folder), the rows wait there
// until it comes.
class FileTypedRows : public TypedSink {
public:
    using FormatsOf = std::function<QList<int>(const QList<Calc::NumberFormatRange>& formats)>;
    FileTypedRows(ResultFile& file, FormatsOf formatsOf, std::function<int()> defaultWidth,
                  const QString& waiting);
    ~FileTypedRows() override;
    FileTypedRows(const FileTypedRows&) = delete;
    FileTypedRows& operator=(const FileTypedRows&) = delete;

    void write(int firstRow, const Calc::TypedCells& block) override;
    void setColumnWidths(const QList<int>& widths) override;
    void writeHeader(const QStringList& header) override;
    // A file is not kept when the join stops: there is nothing to take back.
    void dropRowsFrom(int firstRow) override { Q_UNUSED(firstRow); }
    // Gives every column up to the widest row its width: the widest any file gave it,
    // or defaultWidth(). Once all rows are written.
    void finishWidths();
    // A write failed and was reported: the file cannot be stored.
    bool failed() const { return m_failed; }

private:
    template <typename Work> void unlessFailed(const Work& work);
    QList<QList<int>> formatsOfRows(const Calc::TypedCells& block);
    void addRows(qint64 emptyAbove, const QList<QVariantList>& rows,
                 const QList<QList<int>>& formats);

    ResultFile& m_file;
    FormatsOf m_formatsOf;
    std::function<int()> m_defaultWidth;
    QHash<QString, int> m_formats; // the file's number of each format seen
    QList<int> m_widths;           // as the writer last gave them
    qsizetype m_widest = 0;        // the widest row written
    QFile m_waiting;               // the rows below a header to come
    QDataStream m_waitingRows;
    qint64 m_nextRow = 0;
    bool m_failed = false;
};

// Writes sheets read with their types into one sheet of the result, each below the
// one before, placed by the layout: the values a block of rows at a time, each block
// with its number formats; each column is as wide as the widest of its sheets'. Rows and
// cells past the sheet's limits are left out, and reported by finish().
class TypedWriter : public SheetWriter {
public:
    struct Steps {
        ReportStep rows;   // writing a block, and the losses
        ReportStep widths; // the columns' widths
    };

    // firstRow: the row the first sheet's rows go to. stopped: asked before every block.
    // No sheet (one that could not be made): nothing is written.
    // everySheetPlaced: see RowPlacer.
    TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                std::shared_ptr<Calc::Sheet> sheet, int firstRow, Steps at,
                std::function<bool()> stopped, bool everySheetPlaced = true);
    // The same into a sink of the given limits.
    TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent, TypedSink& sink,
                Calc::Sheet::Limits limits, int firstRow, Steps at, std::function<bool()> stopped,
                bool everySheetPlaced = true);

    void write(const QString& input, const TypedSheet& sheet);
    // The same a block at a time, as a sheet is read: beginSheet() with the block that
    // starts at its row 0 (its first row's texts, its columns' widths) and the used
    // area's width, then writeBlock() with every block, in order, from row 0 on.
    void beginSheet(const QString& input, const QString& sheetName, const Calc::TypedCells& first,
                    qsizetype width);
    void writeBlock(const Calc::TypedCells& cells, qsizetype sheetRow);

    // Read by the office, a sheet goes to the result a block of rows at a time as it is
    // read, whatever its size; a reader hands over its sheets whole, to writeFile().
    TypedBlockSink blockSink(const QString& input) override;
    void writeFile(const QString& input, InputRead& read) override;
    void writeHeader(ReportStep step, QStringList header) override;
    void finish() override;

protected:
    void takeBackFrom(qint64 row, bool handedOver) override;

private:
    void widenColumns(const QList<int>& columns, const QList<int>& widths);

    std::unique_ptr<TypedSink> m_ownSink; // a sheet's
    TypedSink* m_sheet;                   // where the cells go; nullptr: nowhere
    Steps m_at;
    std::function<bool()> m_stopped;
    QList<int> m_widths; // of the result's columns so far; 0: as the office makes it
    // The sheet being written: where it came from and where its columns go.
    QString m_input;
    QString m_sheetName;
    QList<int> m_columns;
};
