#pragma once

#include "common/RunState.h"
#include "reading/InputRead.h"
#include "reading/InputReader.h"
#include "targets/WorkbookSheets.h"
#include "writing/RowPlacer.h"

#include <QString>
#include <functional>
#include <memory>

class ResultDocument;
class SheetLayout;
class StepRunner;
struct JoinExtent;

// What every target uses of the run it writes for: the run's steps and state, the
// layout of the rows, the extent of what was written and the bar's progress. (A
// destination in the office is given the office, a file the run's folder.)
struct TargetContext {
    StepRunner& steps;
    RunState& state;
    SheetLayout& layout;
    JoinExtent& extent;
    // The share (0..1) of file `index` (1-based) written so far.
    std::function<void(int index, double share)> progress;
    // The sheets of each file the join takes (resolved for the mode).
    InputSheets sheets{};
    // Where every sheet's rows went is kept, for an account of every sheet; else only
    // the last's, so a one-sheet join keeps nothing per file.
    bool everySheetPlaced = true;

    // What a writer asks before each row or block: the run is stopped, or its office
    // went away with the rows.
    std::function<bool()> stopWriting() const {
        return [&run = state] { return !run.running(); };
    }
};

// One kind of result: where the join writes what it read of each file. The run reads
// the files in list order and hands each to its target, which writes it; what the file
// gave the result the run reads off the extent (see JoinExtent::contributions()).
class JoinTarget {
public:
    virtual ~JoinTarget() = default;

    // How the files are read for this result.
    virtual InputReading reading() const = 0;
    // Readies the result before the first file, and, for a result held in the office,
    // again once the office is back after it went away with the result: false when
    // nothing can be stored, and the join ends.
    virtual bool begin() = 0;

    // File `index` (1-based) at `input` is about to be read: a typed sheet's blocks as
    // they are read, when the target takes them so (see ReadCalcCells). None by default:
    // the sheets come whole to write().
    virtual TypedBlockSink blockSink(int index, const QString& input) {
        Q_UNUSED(index);
        Q_UNUSED(input);
        return {};
    }
    // Writes what was read of file `index` at `input`; sheetSource: the name its sheet is
    // made from (see the run's name check). False when the result has no room left for
    // the file (a workbook past its last sheet).
    virtual bool write(int index, const QString& input, const QString& sheetSource,
                       InputRead& read) = 0;
    // A write failed and nothing can be stored: the join does not read on for it.
    virtual bool failed() const { return false; }
    // The join stopped inside file `index`, while it was read or written: what it gave
    // the result is taken back, so that the result holds whole files only. A file the
    // join writes itself is not kept after a stop, and has nothing to take back.
    virtual void abandon(int index) { Q_UNUSED(index); }
    // Stopped or not, after the last file the join reached: the result made whole as far
    // as the run says it may be (RunState::mayFinish(), asked first by every target).
    virtual void finish() = 0;

    // The result document in the office, for a result held there; it goes with the
    // office when the office goes away. nullptr for a result written to a file.
    virtual ResultDocument* document() { return nullptr; }
    // What the document holds, for the words when it goes: "rows" or "sheets".
    virtual const char* heldInDocument() const { return "rows"; }
    // The result file is written whole.
    virtual bool fileWritten() const { return false; }
    // The sheets whose names were shortened to fit the result's format.
    virtual QList<ShortenedSheet> shortenedSheets() const { return {}; }
    // Where the rows of each input sheet written went, in the order they were written;
    // those of a file taken back are gone.
    virtual QList<PlacedSheet> placedSheets() const = 0;
};

// A kind of result made in a destination of its kind (see ResultDestination), which
// answers for the place: whether it failed, its document, whether its file is written.
template <typename Destination> class DestinationTarget : public JoinTarget {
public:
    bool failed() const override { return m_destination->failed(); }
    ResultDocument* document() override { return m_destination->document(); }
    bool fileWritten() const override { return m_destination->fileWritten(); }

protected:
    DestinationTarget(const TargetContext& run, std::unique_ptr<Destination> destination)
        : m_run(run), m_destination(std::move(destination)) {}

    TargetContext m_run;
    std::unique_ptr<Destination> m_destination;
};
