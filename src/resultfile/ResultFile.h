#pragma once

#include "resultfile/XmlCharacters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class StepRunner;
struct ReportStep;

// The characters left out of a result file since its format cannot hold them (see
// XmlCharacters.h), and where the first of them was.
struct LeftOutCharacters {
    qint64 count = 0;
    char16_t first = 0;
    QString sheet;  // as the file names it
    qint64 row = 0; // from 1; 0 when it was in the sheet's name
};

// A spreadsheet file written by the join itself, row after row, sheet after sheet: no
// office document is made for it and no office stores it. Every cell is a text cell
// holding exactly its text but for the characters the format cannot hold, which are
// left out and counted; an empty text is an empty cell. Memory stays bounded by a row:
// what is written goes to files in the work folder at once.
class ResultFile {
public:
    virtual ~ResultFile() = default;

    // Starts the next sheet; rows go into it until the next one starts.
    virtual void addSheet(const QString& name) = 0;
    // The current sheet's next row.
    virtual void addRow(const QStringList& cells) = 0;
    // Rows without cells below the last one written.
    virtual void addEmptyRows(qint64 count) = 0;
    // Leaves the sheet's first row (a header known only once every row is in) to be given
    // last by addFirstRow(), before any other row of the sheet; the rows added from now
    // on go below it, and a first row never given is a row without cells. False, and
    // nothing changes, for a format whose rows go to the file in order only.
    virtual bool leaveFirstRow() { return false; }
    virtual void addFirstRow(const QStringList& cells) { Q_UNUSED(cells); }

    // Typed cells. A number format is written as the office writes it in this file's
    // format: the office stores a sample file of cells of the formats, with the filter
    // sampleFilter() names, into a path ending in sampleSuffix(), and the file takes from
    // it what its format makes of each. Nothing is parsed or translated by the join.
    virtual QString sampleFilter() const = 0;
    virtual QString sampleSuffix() const = 0;
    // The formats of the cells A1 to A`count` of the sample's first sheet, each a number
    // for addTypedRow(). The sample is read, not kept. Throws OrrindaleError when it
    // cannot be read or holds fewer.
    virtual QList<int> addFormatsOf(const QString& sample, int count) = 0;
    // The current sheet's next row: numbers (double), texts (QString) and nothing (an
    // invalid QVariant), cell c in the format numbered formats[c] (0 or none: the
    // default). A number shows as its format has it (a date, a time, a boolean, a
    // percentage); an empty text is an empty cell.
    virtual void addTypedRow(const QVariantList& cells, const QList<int>& formats) = 0;
    // The widths of the current sheet's first columns, in hundredths of a millimetre; a
    // column of width 0 keeps the default. Called again, the last widths stand.
    virtual void setColumnWidths(const QList<int>& widths) = 0;
    // Writes the file at the path it was made for. Every failure throws OrrindaleError
    // with the system's reason; so does a commit after a sheet or row failed, since the
    // file would look whole without it.
    virtual void commit() = 0;

    // The characters left out of the sheet names and texts written so far.
    const LeftOutCharacters& leftOut() const { return m_leftOut; }

protected:
    // Notes the characters a sheet's name (row 0) or a row left out.
    void noteLeftOut(const LeftOutTally& tally, const QString& sheet, qint64 row);

private:
    LeftOutCharacters m_leftOut;
};

enum class ResultFileFormat { Ods, Xlsx };

// Tells the characters left out of a file of format, once the file is written, as a
// report of the step at line: one sentence for the whole file, nothing when none were.
void ReportLeftOutCharacters(StepRunner& steps, ReportStep step, ResultFileFormat format,
                             const ResultFile& file);

// A result file that is written to path on commit(); its parts wait in workFolder,
// a private folder, until then.
std::unique_ptr<ResultFile> MakeResultFile(ResultFileFormat format, const QString& path,
                                           const QString& workFolder);
