#pragma once

#include "targets/SheetDestination.h"
#include "writing/CsvResult.h"

class IntermediateFiles;
class StepRunner;

// A CSV file the join writes itself, without a result document: its rows wait on disk
// until every file is read (see CsvResult), so that a header can go above them, and a
// CSV file holds every row and every field: nothing is cut to a sheet's size. Its
// cells are texts only. A failed write ends the join, since nothing can be stored then.
class CsvFileDestination : public SheetDestination {
public:
    // files: the run's, where the rows wait; path: where the file is made.
    CsvFileDestination(StepRunner& steps, const IntermediateFiles& files, const QString& path);

    bool begin() override { return true; }
    RowSink* textRows() override { return &m_rows; }
    TypedSink* typedRows() override { return nullptr; }
    Calc::Sheet::Limits limits() const override;
    bool failed() const override { return m_rows.failed(); }
    void finish() override;
    bool fileWritten() const override { return m_written; }

private:
    StepRunner& m_steps;
    const QString m_path;
    CsvResult m_rows;
    bool m_written = false;
};
