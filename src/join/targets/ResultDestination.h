#pragma once

#include <QtGlobal>

class ResultDocument;

// Where a result is made: a document in the office, or a file the join writes itself.
// What every kind of result asks of its place; the kinds add what they write into it
// (see SheetDestination, WorkbookDestination).
class ResultDestination {
public:
    Q_DISABLE_COPY(ResultDestination)
    virtual ~ResultDestination() = default;

    // The cells keep their types: typed values with their number formats, not texts as
    // the inputs showed them.
    bool typed() const { return m_typed; }

    // Readies the result before the first file, and again once the office is back after
    // it went away with the result: false when nothing can be stored, and the join ends.
    virtual bool begin() = 0;
    // A write failed and nothing can be stored.
    virtual bool failed() const { return false; }
    // The join is whole and its writing done: the place is made the result.
    virtual void finish() = 0;

    // The result document in the office, for a result held there; nullptr for a file.
    virtual ResultDocument* document() { return nullptr; }
    // The result file is written whole.
    virtual bool fileWritten() const { return false; }

protected:
    explicit ResultDestination(bool typed) : m_typed(typed) {}

private:
    const bool m_typed;
};
