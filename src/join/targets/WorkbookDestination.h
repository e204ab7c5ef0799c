#pragma once

#include "calc/Calc.h"
#include "targets/ResultDestination.h"
#include "targets/WorkbookSheets.h"

#include <QStringList>
#include <memory>

class RowSink;

// Where a workbook result's sheets are made: a new document in the office, or a file
// the join writes itself. The workbook target names the sheets and fills each; what is
// particular to the place (making a sheet, the rows' way into it, taking a stopped
// file's sheets back, storing it) is the destination's alone. Typed, each sheet taken
// is copied whole by the office (a document only).
class WorkbookDestination : public ResultDestination {
public:
    // The most sheets the workbook holds.
    virtual int sheetLimit() = 0;
    // Whether a sheet of a name stands already (see WorkbookSheets::TakenRule); none:
    // the names given so far are the ones taken.
    virtual WorkbookSheets::TakenRule nameTaken() { return {}; }
    // A new sheet of this name after the sheets made before it: false when it could not
    // be made (reported).
    virtual bool addSheet(const QString& name) = 0;
    // The sheet added last: where its rows go, and the limits of what it holds.
    virtual RowSink& rows() = 0;
    virtual Calc::Sheet::Limits limits() const = 0;
    // The sheet added last, in the office, for a copy of an input's sheet; nullptr for a
    // file.
    virtual std::shared_ptr<Calc::Sheet> officeSheet() { return nullptr; }
    // The join stopped inside a file: the sheets made for it go again (a document keeps
    // whole files only). A file is not kept after a stop: there is nothing to take back.
    virtual void takeBack(const QStringList& names) { Q_UNUSED(names); }

protected:
    using ResultDestination::ResultDestination;
};
