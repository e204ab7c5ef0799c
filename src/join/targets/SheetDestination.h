#pragma once

#include "calc/Calc.h"

class ResultDocument;
class RowSink;
class TypedSink;

// Where a one-sheet result's rows go: a sheet of a new document in the office, a sheet
// file the join writes itself, or rows kept for a CSV file. A writer of either kind
// (see SheetWriter) writes into it, and the one-sheet target joins the two; what is
// particular to the place (making it, its limits, whether a stopped join's rows stay,
// storing it) is the destination's alone.
class SheetDestination {
public:
    virtual ~SheetDestination() = default;

    // The cells the writer gives: texts as the inputs showed them, or typed values with
    // their number formats.
    bool typed() const { return m_typed; }

    // Readies the sheet before the first file, and again once the office is back after
    // it went away with the sheet: false when nothing can be stored, and the join ends.
    virtual bool begin() = 0;
    // Where the writer's rows go, for the kind of cells given: nullptr when the sheet
    // could not be had, and nothing is written.
    virtual RowSink* textRows() = 0;
    virtual TypedSink* typedRows() = 0;
    virtual Calc::Sheet::Limits limits() const = 0;

    // A write failed and nothing can be stored.
    virtual bool failed() const { return false; }
    // A stopped join's rows stay, as far as they are whole files (a document left open);
    // else nothing is kept after a stop, and there is nothing to take back.
    virtual bool keepsStoppedRows() const { return false; }
    // The writer is done and the join whole: the sheet is made the result.
    virtual void finish() = 0;

    // The result document in the office, for a sheet held there; nullptr for a file.
    virtual ResultDocument* document() { return nullptr; }
    // The result file is written whole.
    virtual bool fileWritten() const { return false; }

protected:
    explicit SheetDestination(bool typed) : m_typed(typed) {}

private:
    const bool m_typed;
};
