#pragma once

#include "common/ErrorReport.h"
#include "reading/InputRead.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <optional>

class StopFlag;
namespace Calc {
class Office;
}

// Reader offices: private headless offices that export the input files ahead of the
// join, in parallel with each other and with the join's own office, each reader on a
// thread of its own. The join takes the files in list order: a file a reader has
// exported (with the reports of its failed steps, to be shown in their place), or
// the right to export it itself (see Reading::joinReadsEvery). A reader never runs
// more than a few files ahead, so the texts waiting stay few. A reader whose office
// dies hands its file back.
class ReadAhead {
public:
    using OfficeFactory = std::function<std::unique_ptr<Calc::Office>()>;

    // What the readers read: each file's CSV export, or its cells as the office holds
    // them (for a join that keeps the cells' types).
    struct Reading {
        bool typed = false;
        InputSheets sheets{};
        bool counted = false; // typed: the sheets are counted, their cells not read
        // The join's own office reads every joinReadsEvery-th file (the first, ...) while
        // the readers read the others, so it reads rather than waits for them; 0: the
        // readers read every file they can.
        int joinReadsEvery = 0;
    };

    struct ReadFile {
        InputRead outcome;
        QList<StepFailure> failures; // in the order they happened
    };

    // folder: a private folder the readers keep their export files in. The readers'
    // offices are started at once, in parallel; they end with this object.
    ReadAhead(const QStringList& paths, int readers, const OfficeFactory& makeOffice,
              const QString& folder, const StopFlag& stop, Reading reading);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // File `index` (0-based, taken in order): what a reader exported, waiting for it
    // if a reader is at it; nothing when the caller is to export it itself (no reader
    // took it, or the reader's office died).
    std::optional<ReadFile> take(int index);

    // How many readers the join should start for this many files on a machine of this
    // many cores: none for a few files, where starting an office costs more than it
    // saves, and one core left to the join's own office. ORRINDALE_READERS sets it,
    // within the files, the cores and a small maximum.
    static int ReadersFor(int files, int cores = QThread::idealThreadCount());
    // The readers a join of these inputs starts: text inputs are read without an office,
    // only the others call for readers.
    static int ReadersForInputs(const QStringList& paths);

private:
    enum class State { Waiting, Reading, Done, HandedBack, Taken };
    void readerLoop(int reader, const OfficeFactory& makeOffice);
    static constexpr int NoFile = -2;
    int nextForReader() const;

    const QStringList m_paths;
    const int m_readers;
    const QString m_folder;
    const StopFlag& m_stop;
    const Reading m_reading;
    // Files too large to be held whole: read typed, the join reads them a block at a
    // time itself (see ReadCalcCells).
    QList<bool> m_tooLargeToHold;
    QMutex m_mutex;
    QWaitCondition m_changed;
    QList<State> m_states;
    QList<ReadFile> m_files;
    int m_consumed = 0; // the files the join has taken so far
    bool m_ending = false;
    QList<QThread*> m_threads;
};
