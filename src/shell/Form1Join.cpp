// The window's join: started with what the window shows, followed on the bar and in
// the title, told when it was stopped.

#include "shell/Form1.h"

#include "common/MousePointer.h"
#include "common/Prompts.h"
#include "shell/FileListView.h"
#include "shell/JoinOptionBoxes.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

void Form1::startJoin() {
    if (m_join.isRunning()) {
        m_join.requestStop();
        return;
    }
    const QStringList paths = m_list.paths();
    if (paths.isEmpty()) {
        m_services.prompts.showMessage(QStringLiteral("No files added."));
        return;
    }
    const JoinRequest request{.paths = paths,
                              .mode = m_oneSheetMode->isChecked() ? JoinMode::OneSheet
                                                                  : JoinMode::Workbook,
                              .options = m_joinOptions->options(),
                              .readerOffice = m_services.readerOffice,
                              // The end message offers it, sheet by sheet.
                              .accountEverySheet = true};
    m_joinPaths = paths;
    m_joinPrompts.joinStarts();
    showStatus(QString());
    if (m_join.start(request)) {
        setMousePointer(PointerBusy);
        m_joinButton->setText(QStringLiteral("Stop &Joining"));
        setJoinLocked(true);
        showJoinAt(1); // the first file may take long to read: it is named at once
    }
}

// While a join runs, whatever would change what it does is disabled: the list it reads,
// the mode and the option boxes (a mode changed mid-join would change nothing in the
// join, but the window would show it as the join's when it ended). Stop Joining stays.
void Form1::setJoinLocked(bool locked) {
    for (QPushButton* button : std::as_const(m_buttons)) {
        if (button != m_joinButton)
            button->setEnabled(!locked);
    }
    m_listView->setLocked(locked);
    m_oneSheetMode->setEnabled(!locked);
    m_workbookMode->setEnabled(!locked);
    m_joinOptions->setJoinRunning(locked);
    m_joinLocked = locked;
    updateUndo(); // Ctrl+Z would change the list too
}

// The bar says which file the join is at, and so does the window's title: two windows
// joining at once are told apart, and so is a minimised one.
void Form1::showJoinAt(int index) {
    m_joinAt = index;
    const auto count = m_joinPaths.size();
    m_progress->setFormat(QStringLiteral("File %1 of %2").arg(index).arg(count));
    m_progress->setTextVisible(true);
    setWindowTitle(QStringLiteral("%1 — %2 of %3").arg(Title).arg(index).arg(count));
}

// The join reports a file's share of the bar as its rows are written, and each file
// when it is done with it. Done with file k, it is at file k + 1, which may take long
// to read, or fail and be reported, before anything more is reported: the title names
// k + 1 from then on, not the file already behind it.
void Form1::showProgress(const JoinProgress& progress) {
    m_progress->setValue(static_cast<int>(progress.percent));
    if (progress.fileIndex <= 0 || !m_join.isRunning()) {
        m_progress->setTextVisible(false);
        setWindowTitle(Title);
        return;
    }
    const int next = progress.writing ? progress.fileIndex
                                      : std::min(progress.fileIndex + 1, progress.fileCount);
    showJoinAt(next);
}

// A file's report is about to be shown: the title names that file while it is up.
// The same path may be listed twice; the one at or after the file the join is at is
// the one reported.
void Form1::showFileReported(const QString& path) {
    qsizetype at = m_joinPaths.indexOf(path, std::max(0, m_joinAt - 1));
    if (at < 0)
        at = m_joinPaths.indexOf(path);
    if (at >= 0)
        showJoinAt(static_cast<int>(at) + 1);
}

// The join is over, whatever it skipped: the bar is full behind its end message.
void Form1::showJoinDone() {
    m_progress->setValue(m_progress->maximum());
    showJoinIdle();
}

// The window as it is between joins: what a join changed of it is back.
void Form1::showJoinIdle() {
    m_joinButton->setText(QStringLiteral("Start &Joining"));
    setJoinLocked(false);
    m_progress->setTextVisible(false);
    setWindowTitle(Title);
    showStatus(QString()); // what it said, its last message repeats
    setMousePointer(PointerDefault);
}

namespace {
// Which files a stopped join's document holds: files 1 to k, or, when files before the
// stop gave nothing or went with the office, how many and which.
QString WhatTheResultHolds(const QList<int>& files) {
    if (files.isEmpty())
        return QStringLiteral("no file's rows");
    if (files.size() == 1)
        return QStringLiteral("what file %1 gave").arg(files.first());
    if (files.first() == 1 && files.last() == files.size())
        return QStringLiteral("what files 1 to %1 gave").arg(files.size());
    if (files.size() > 10)
        return QStringLiteral("what %1 of files %2 to %3 gave")
            .arg(files.size())
            .arg(files.first())
            .arg(files.last());
    QStringList numbers;
    for (const int file : files)
        numbers.append(QString::number(file));
    return QStringLiteral("what files %1 gave").arg(numbers.join(QStringLiteral(", ")));
}
} // namespace

void Form1::joinEnded(const JoinResult& result) {
    showJoinIdle();
    // What was made so far stays open in the office: it is the user's to keep or close.
    if (result.stopped && !m_closing) {
        m_progress->setValue(0);
        QString said = QStringLiteral("The join was stopped after file %1 of %2.")
                           .arg(result.filesDone)
                           .arg(m_joinPaths.size());
        // What the document holds, by the title it now shows: never a finished result.
        if (result.document && !result.documentTitle.isEmpty())
            said += QStringLiteral("\n\n\"%1\" in LibreOffice holds %2; it is not saved yet.")
                        .arg(result.documentTitle, WhatTheResultHolds(result.inResult));
        m_services.prompts.showWorkDoneWithDetails(
            m_joinPrompts.withNotices(said),
            SheetReportDetails(result.sheetFates, QStringLiteral("stopped")));
    }
    emit joinFinished();
}
