#pragma once

#include "calc/Calc.h"
#include "targets/ResultDestination.h"

class RowSink;
class TypedSink;

// Where a one-sheet result's rows go: a sheet of a new document in the office, a sheet
// file the join writes itself, or rows kept for a CSV file. A writer of either kind
// (see SheetWriter) writes into it, and the one-sheet target joins the two; what is
// particular to the place (making it, its limits, whether a stopped join's rows stay,
// storing it) is the destination's alone.
class SheetDestination : public ResultDestination {
public:
    // Where the writer's rows go, for the kind of cells given: nullptr when the sheet
    // could not be had, and nothing is written.
    virtual RowSink* textRows() = 0;
    virtual TypedSink* typedRows() = 0;
    virtual Calc::Sheet::Limits limits() const = 0;
    // A stopped join's rows stay, as far as they are whole files (a document left open);
    // else nothing is kept after a stop, and there is nothing to take back.
    virtual bool keepsStoppedRows() const { return false; }

protected:
    using ResultDestination::ResultDestination;
};
