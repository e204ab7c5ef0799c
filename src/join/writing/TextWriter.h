#pragma once

#include "calc/Calc.h"
#include "calc/CsvRows.h"
#include "common/Errors.h"
#include "common/ReportOrigins.h"
#include "reading/SheetExport.h"
#include "resultfile/ResultFile.h"
#include "writing/SheetWriter.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class StepRunner;

// Where a text writer's rows go: a sheet of the result document, or a file the join
// writes itself.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Rows from firstRow on, one below another, each no wider than it holds cells; let
    // go of as they are written.
    // Throws OrrindaleError when they cannot be written.
    virtual void write(int firstRow, CsvRows rows) = 0;
    // Sets the widths of the first columns (see Calc::Sheet::setColumnWidths); a file
    // has none.
    virtual void setColumnWidths(const QList<int>& widths) { Q_UNUSED(widths); }
    // Takes back the rows written from firstRow on. A file written by the join is not
    // kept when the join stops, so there is nothing to take back from it.
    virtual void dropRowsFrom(int firstRow) { Q_UNUSED(firstRow); }
};

// A sheet of the result document, its rows written by the office.
class SheetRows : public RowSink {
public:
    explicit SheetRows(std::shared_ptr<Calc::Sheet> sheet) : m_sheet(std::move(sheet)) {}
    void write(int firstRow, CsvRows rows) override {
        m_sheet->setCellTexts(firstRow, std::move(rows));
    }
    void setColumnWidths(const QList<int>& widths) override { m_sheet->setColumnWidths(widths); }
    void dropRowsFrom(int firstRow) override { m_sheet->removeRowsFrom(firstRow); }

private:
    std::shared_ptr<Calc::Sheet> m_sheet;
};

// A sheet of a result file: rows below the last, gaps as rows without cells.
class FileSheetRows : public RowSink {
public:
    // firstRowLeft: the sheet's first row is left to be given last (see
    // ResultFile::leaveFirstRow), and the rows start below it.
    explicit FileSheetRows(ResultFile& file, bool firstRowLeft = false)
        : m_file(file), m_nextRow(firstRowLeft ? 1 : 0), m_firstRowLeft(firstRowLeft) {}
    void write(int firstRow, CsvRows rows) override {
        try {
            if (firstRow == 0 && m_firstRowLeft && !rows.isEmpty()) {
                m_file.addFirstRow(rows.first());
                m_firstRowLeft = false;
                return;
            }
            m_file.addEmptyRows(firstRow - m_nextRow);
            for (QStringList& row : rows) {
                m_file.addRow(row);
                row = QStringList();
            }
        } catch (const OrrindaleError&) {
            m_failed = true;
            throw;
        }
        m_nextRow = firstRow + static_cast<int>(rows.size());
    }
    // A write failed and was reported: the file cannot be stored.
    bool failed() const { return m_failed; }

private:
    ResultFile& m_file;
    int m_nextRow = 0;
    bool m_firstRowLeft;
    bool m_failed = false;
};

// Writes the exported text of one file after another into one sheet, each file's
// rows below the previous file's, placed by the layout: each sheet's text is cut into
// rows once, and the rows go to the sink a block at a time, a block spanning files
// when they are small. Rows and cells past the sheet's limits are left out, and
// reported by finish().
class TextWriter : public SheetWriter {
public:
    struct Settings {
        ReportStep step;              // writing a block, and the losses
        Calc::Sheet::Limits limits;   // of the sheet written
        int firstRow;                 // the row the first file's rows go to
        bool everySheetPlaced = true; // see RowPlacer
    };
    // stopped: asked before every row. progress: the share of the file being
    // written so far, 0..1.
    TextWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent, RowSink& sink,
               Settings settings, std::function<bool()> stopped,
               std::function<void(double)> progress);

    // The sheets of one file, as exported: a file begins (see beginFile()). The file's
    // last rows may wait in the block for the next file's: see flush().
    void write(const QString& input, QList<SheetText> sheets);
    void writeFile(const QString& input, InputRead& read) override;
    void flush() override;
    void writeHeader(ReportStep step, QStringList header) override;
    // Widens the source columns to their names too.
    void finish() override;

    // A block holds at most this many characters, so long texts pass a few at a time.
    static constexpr qsizetype MaxCharsPerBlock = 4 << 20;

protected:
    void takeBackFrom(qint64 row, bool handedOver) override;

private:
    void writeSheets(const QString& input, QList<SheetText> sheets);
    void add(QStringList cells, const std::function<QString()>& where);

    RowSink& m_sink;
    Settings m_settings;
    std::function<bool()> m_stopped;
    std::function<void(double)> m_progress;
    CsvRows m_block;
    int m_blockFirstRow = 0;
    qsizetype m_blockWidth = 0;
    qsizetype m_blockChars = 0;
    double m_share = 0; // of the file being written, when the block is handed over
};
