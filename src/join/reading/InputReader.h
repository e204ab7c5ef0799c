#pragma once

#include "reading/ReadAhead.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class IntermediateFiles;
class Prompts;
class RunState;
class StepRunner;

// What reading a file is for: its CSV export, or its cells with their types or only
// counted, of the sheets asked for.
struct InputReading {
    bool typed = false;
    InputSheets sheets{};
    bool counted = false; // typed: what the sheets hold is counted, their cells not read
};

// The inputs of a join, each read once, in list order: taken from a reader office that
// read it ahead, or read here by the join's own office under the join's step. The
// failures of either are reported in their place; a stop and an office that went away count for
// the join's state.
class InputReader {
public:
    InputReader(Calc::Office& office, Prompts& prompts, StepRunner& steps, RunState& state,
                const IntermediateFiles& files, const QStringList& paths);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Starts reader offices when there are enough files for them. writesFile: the join
    // writes a file itself rather than rows into an office document, so its own office
    // can read as many files as each reader.
    void startReaders(const ReadAhead::OfficeFactory& makeReader, InputReading reading,
                      bool writesFile);

    // File `index` (1-based) read under step `line`; sink (typed, every sheet, read here):
    // a sheet's blocks as they are read, which the outcome then does not hold.
    InputRead read(ReportStep step, int index, InputReading reading,
                   const TypedBlockSink& sink = {});

    // The failed steps of the reading done here, and of the readers, so far.
    int failedSteps() const { return m_failedSteps; }

private:
    template <typename Outcome>
    InputRead readInput(ReportStep step, int index, const std::function<Outcome()>& readHere);

    Calc::Office& m_office;
    Prompts& m_prompts;
    StepRunner& m_steps;
    RunState& m_state;
    const IntermediateFiles& m_files;
    const QStringList m_paths;
    std::optional<ReadAhead> m_readAhead;
    int m_failedSteps = 0;
};
