#include "reading/ReadAhead.h"

#include "calc/Calc.h"
#include "common/Logging.h"
#include "common/Prompts.h"
#include "common/StopFlag.h"
#include "reading/IntermediateFiles.h"
#include "reading/TextInput.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace {
// Files a reader may run ahead of the join, per reader.
constexpr int AheadPerReader = 2;
// Below this many files no reader is started: a reader's office takes seconds to start,
// which a join of fewer small files does not win back (20 files of 400 rows were slower
// with a reader than without).
constexpr int FilesForAReader = 30;
constexpr int MostReaders = 3;
// However many are asked for: each reader is an office of a few hundred MiB.
constexpr int MostChosenReaders = 8;
// How long a reader's office may take to start.
constexpr int ReaderStartMs = 60000;

// The prompts of a reader: its step failures are kept, to be reported by the join in
// their place; nothing else is ever asked while a file is exported.
class RecordingPrompts : public Prompts {
public:
    void reportStepFailure(const StepFailure& failure) override { failures.append(failure); }
    void showErrorReport(const QString&) override {}
    void showMessage(const QString&) override {}
    QList<StepFailure> failures;
};
} // namespace

int ReadAhead::ReadersFor(int files, int cores) {
    cores = std::max(1, cores);
    bool given = false;
    const int chosen = qEnvironmentVariableIntValue("ORRINDALE_READERS", &given);
    if (given) {
        // More readers than files, or than cores to run them, only cost their start.
        return std::clamp(chosen, 0, std::min({files, cores, MostChosenReaders}));
    }
    if (files < FilesForAReader)
        return 0;
    // The join's own office reads too and writes the result: a reader needs a core of
    // its own besides it. What ran a minute ago says nothing of the minute to come, so
    // the machine's load does not count.
    return std::clamp(cores - 1, 0, std::min(MostReaders, files / FilesForAReader));
}

int ReadAhead::ReadersForInputs(const QStringList& paths) {
    return ReadersFor(
        static_cast<int>(std::count_if(paths.cbegin(), paths.cend(), [](const QString& path) {
            return !HasTextInputName(path);
        })));
}

ReadAhead::ReadAhead(const QStringList& paths, int readers, const OfficeFactory& makeOffice,
                     const QString& folder, const StopFlag& stop, Reading reading)
    : m_paths(paths), m_readers(readers), m_folder(folder), m_stop(stop), m_reading(reading) {
    m_states.fill(State::Waiting, paths.size());
    // A reader holds a typed file's cells whole until the join takes them: a large one
    // is left to the join, which writes it as it reads it.
    constexpr qint64 LargestTypedInput = 16 << 20; // bytes of the file
    for (const QString& path : paths)
        m_tooLargeToHold.append(reading.typed && !reading.counted &&
                                QFileInfo(path).size() > LargestTypedInput);
    m_files.resize(paths.size());
    for (int reader = 1; reader <= readers; ++reader) {
        QThread* thread =
            QThread::create([this, reader, makeOffice] { readerLoop(reader, makeOffice); });
        m_threads.append(thread);
        thread->start();
    }
}

ReadAhead::~ReadAhead() {
    {
        const QMutexLocker lock(&m_mutex);
        m_ending = true;
        m_changed.wakeAll();
    }
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void ReadAhead::readerLoop(int reader, const OfficeFactory& makeOffice) {
    std::unique_ptr<Calc::Office> office;
    try {
        office = makeOffice();
        office->watchStopFlag(&m_stop);
        office->connect(ReaderStartMs);
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "reader" << reader << "did not start:" << e.description();
        return; // the join reads the files this reader would have read
    }
    const QString folder = m_folder + QStringLiteral("/reader-%1").arg(reader);
    QDir().mkpath(folder);
    const IntermediateFiles files(folder);
    while (true) {
        int index = -1;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_ending && !m_stop.requested() && (index = nextForReader()) == NoFile &&
                   m_consumed < m_paths.size())
                m_changed.wait(&m_mutex, 100);
            if (m_ending || m_stop.requested() || index < 0)
                break;
            m_states[index] = State::Reading;
        }
        RecordingPrompts recorded;
        ReadFile read;
        if (m_reading.typed)
            read.outcome = ReadCalcCells(*office, recorded, m_paths[index], m_reading.sheets,
                                         m_reading.counted, &m_stop);
        else
            read.outcome =
                SaveCalcToCSV(*office, recorded, files, m_paths[index], m_reading.sheets, &m_stop);
        const bool away = read.outcome.officeAway();
        const bool stopped = read.outcome.stopped();
        const QMutexLocker lock(&m_mutex);
        if (away || stopped) {
            // The file goes back to the join, which reads it itself; this reader is done.
            m_states[index] = State::HandedBack;
            if (away)
                qCInfo(lcJoin) << "reader" << reader << "saw its office go away at"
                               << m_paths[index];
            m_changed.wakeAll();
            office->watchStopFlag(nullptr);
            return;
        }
        read.failures = std::move(recorded.failures);
        m_files[index] = std::move(read);
        m_states[index] = State::Done;
        m_changed.wakeAll();
    }
    office->watchStopFlag(nullptr);
}

// The file a reader reads next: the first no one has taken, a few files ahead of the
// join at most, and not one of the join's share when it reads one. NoFile when there
// is none now; -1 when every file is taken.
int ReadAhead::nextForReader() const {
    const int end = std::min<int>(static_cast<int>(m_paths.size()),
                                  m_consumed + AheadPerReader * m_readers + 1);
    for (int index = m_consumed; index < static_cast<int>(m_paths.size()); ++index) {
        if (m_states[index] != State::Waiting)
            continue;
        // Past the window, a file waits for the join to come nearer: the rest of a long
        // list is not looked through at every file.
        if (index >= end)
            return NoFile;
        const bool joins =
            (m_reading.joinReadsEvery > 0 && index % m_reading.joinReadsEvery == 0) ||
            m_tooLargeToHold[index];
        if (!joins)
            return index;
    }
    return -1;
}

std::optional<ReadAhead::ReadFile> ReadAhead::take(int index) {
    QMutexLocker lock(&m_mutex);
    m_consumed = std::max(m_consumed, index + 1);
    m_changed.wakeAll();
    // Not taken by a reader: the join's own office reads it (and the readers move on).
    if (m_states[index] == State::Waiting) {
        m_states[index] = State::Taken;
        return std::nullopt;
    }
    while (m_states[index] == State::Reading && !m_stop.requested())
        m_changed.wait(&m_mutex, 100);
    if (m_states[index] != State::Done)
        return std::nullopt; // handed back, or the join is stopping
    m_states[index] = State::Taken;
    return std::move(m_files[index]);
}
