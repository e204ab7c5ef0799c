#pragma once

#include "filelist/FileListModel.h"
#include "join/JoinJob.h"
#include "shell/WorkDonePrompts.h"

#include <QCursor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BackgroundTasks;
class EdgeAnchors;
class FileListView;
class HoverPointer;
class JoinOptionBoxes;
class ListUndo;
class Prompts;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
namespace Calc {
class Office;
}

// The main window: the file list, the seven buttons, the join options and the
// progress bar. It only wires events to the engine's operations.
class Form1 : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MousePointer READ mousePointer WRITE setMousePointer)
public:
    struct Services {
        Prompts& prompts;
        Calc::Office& office;
        // CheckOfficeInstalled's question: can the office be reached? It runs on a
        // thread of its own and may wait long; false only when the office is missing.
        std::function<bool()> officeReachable;
        // Makes a private office that reads inputs ahead of a join; none: no readers.
        OfficeFactory readerOffice = {};
    };

    explicit Form1(Services services, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence, run once before the window is shown.
    void load();
    // The program is asked to end from outside (a signal): every dialog open is
    // dismissed, nothing more is asked, and the window closes, stopping a running join.
    void closeForExit();

    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);
    bool hasHandPicture() const { return m_handCursor.has_value(); }
    bool skinApplied() const { return m_skinApplied; }

    FileListModel& fileList() { return m_list; }
    bool joinRunning() const { return m_join.isRunning(); }
    // Whether the office check or a folder walk still runs in the background.
    bool backgroundBusy() const;

    static const char* const HomePage;
    // The window's title, between joins.
    static inline const QString Title = QStringLiteral("Orrindale");

signals:
    // A join started from the window has ended (after its messages were shown).
    void joinFinished();

public slots:
    void addFiles();
    // Starts a join, or stops the one running (the button then reads "Stop Joining").
    void startJoin();
    void moveUp();
    void addFolder();
    void moveDown();
    void clearList();
    void loadSamples();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildListMenu();
    void updateUndo();
    void anchorControls(QSize base);
    void setJoinLocked(bool locked);
    void showProgress(const JoinProgress& progress);
    void showJoinAt(int index);
    void showFileReported(const QString& path);
    void showJoinDone();
    // The line under the bar: what the window says without asking; "" for nothing.
    void showStatus(const QString& text);
    void showHelp();
    // The frame and what sits in it: their background follows the window's.
    QList<QWidget*> frameSurfaces() const;
    void joinEnded(const JoinResult& result);
    void addDroppedPaths(const QStringList& paths);
    void showScanning(bool scanning);
    // For the window's end: whatever runs in the background is stopped and the join
    // waited for.
    void stopBackgroundWork();
    void showJoinIdle();
    void ApplySkin();
    void LoadHandPointer();
    void MaybeOpenHomePage();
    void CheckOfficeInstalled();

    Services m_services;
    FileListModel m_list;
    WorkDonePrompts m_joinPrompts; // before m_join, which asks them
    JoinJob m_join;
    QStringList m_joinPaths; // the list as the running join read it
    int m_joinAt = 0;        // the file the join is at, 1-based
    bool m_closing = false;
    BackgroundTasks* m_background = nullptr;
    int m_mousePointer = 0;
    std::optional<QCursor> m_handCursor;
    bool m_skinApplied = false;

    FileListView* m_listView = nullptr;
    ListUndo* m_undo = nullptr;
    QAction* m_undoAction = nullptr;
    QMenu* m_listMenu = nullptr;
    bool m_joinLocked = false;
    // The controls by what they do; each keeps the name the reports give it as its
    // object name (see ReportOrigins.h), as "Form1" is the window's.
    QPushButton* m_moveUpButton = nullptr;    // PushButton3
    QPushButton* m_moveDownButton = nullptr;  // PushButton5
    QPushButton* m_addFilesButton = nullptr;  // PushButton1
    QPushButton* m_addFolderButton = nullptr; // PushButton4
    QPushButton* m_clearButton = nullptr;     // PushButton6
    QPushButton* m_samplesButton = nullptr;   // PushButton7
    QPushButton* m_joinButton = nullptr;      // PushButton2
    QGroupBox* m_optionsFrame = nullptr;      // Frame2
    QRadioButton* m_oneSheetMode = nullptr;   // Option5
    QRadioButton* m_workbookMode = nullptr;   // Option6
    JoinOptionBoxes* m_joinOptions = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QList<QPushButton*> m_buttons;
    HoverPointer* m_hover = nullptr;
    std::unique_ptr<EdgeAnchors> m_anchors;
    std::unique_ptr<EdgeAnchors> m_frameAnchors; // the frame's own controls
};
