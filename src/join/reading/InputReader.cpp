#include "reading/InputReader.h"

#include "common/ErrorReport.h"
#include "common/Prompts.h"
#include "common/RunState.h"
#include "reading/IntermediateFiles.h"

namespace {
// How much less the join's office reads when it writes the result too.
constexpr int JoinReadsLessWriting = 3;
} // namespace

InputReader::InputReader(Calc::Office& office, Prompts& prompts, StepRunner& steps, RunState& state,
                         const IntermediateFiles& files, const QStringList& paths)
    : m_office(office), m_prompts(prompts), m_steps(steps), m_state(state), m_files(files),
      m_paths(paths) {}

InputReader::~InputReader() = default;

void InputReader::startReaders(const ReadAhead::OfficeFactory& makeReader, InputReading reading,
                               bool writesFile) {
    if (!makeReader || !m_state.stopFlag())
        return;
    const int readers = ReadAhead::ReadersForInputs(m_paths);
    if (readers == 0)
        return;
    // The join's office reads a share of the files too: an equal one when it has nothing
    // else to do, a smaller one when it writes the rows.
    const ReadAhead::Reading ahead{reading.typed, reading.sheets, reading.counted,
                                   writesFile ? readers + 1 : readers + JoinReadsLessWriting};
    m_readAhead.emplace(m_paths, readers, makeReader, m_files.folder(), *m_state.stopFlag(), ahead);
}

InputRead InputReader::read(ReportStep step, int index, InputReading reading,
                            const TypedBlockSink& sink) {
    const QString path = m_paths[index - 1];
    const StopFlag* stop = m_state.stopFlag();
    if (reading.typed)
        return readInput<TypedReadOutcome>(step, index, [&] {
            return ReadCalcCells(m_office, m_prompts, path, reading.sheets, reading.counted, stop,
                                 sink);
        });
    return readInput<ExportOutcome>(step, index, [&] {
        return SaveCalcToCSV(m_office, m_prompts, m_files, path, reading.sheets, stop);
    });
}

// A reader's reports are shown in their place, and what it read is handed over.
template <typename Outcome>
InputRead InputReader::readInput(ReportStep step, int index,
                                 const std::function<Outcome()>& readHere) {
    if (m_readAhead) {
        if (std::optional<ReadAhead::ReadFile> ahead = m_readAhead->take(index - 1)) {
            for (const StepFailure& failure : std::as_const(ahead->failures))
                m_prompts.reportStepFailure(failure);
            m_failedSteps += ahead->outcome.failedSteps();
            return std::move(ahead->outcome);
        }
    }
    Outcome outcome;
    if (m_readAhead && m_state.stopped()) {
        outcome.stopped = true;
        return outcome;
    }
    m_steps.step(step, [&] { outcome = readHere(); });
    if (outcome.stopped)
        m_state.stop();
    m_failedSteps += outcome.failedSteps;
    if (outcome.officeAway)
        m_state.officeAway();
    return outcome;
}
