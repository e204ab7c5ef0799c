/*
 * Builds the main window and ties its controls to the file list, the undo, the join and the
 * background tasks. Start-up runs in two steps: the constructor builds and wires every control,
 * then load() places the window, applies the optional skin and hand pointer, and starts the office
 * check. Folder walks, dropped folders and the office check run through m_background, and their
 * results come back as callbacks on the window. m_closing is shared by the shutdown path: once
 * set, the close question and the missing-office warning are skipped. On closing, the window's
 * size is saved and background work is stopped before the window goes.
 */
#include "shell/Form1.h"

#include "calc/Calc.h"
#include "common/AppSettings.h"
#include "common/BackgroundTasks.h"
#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "common/MousePointer.h"
#include "common/ProgramFolder.h"
#include "common/Prompts.h"
#include "filelist/AddFolder.h"
#include "filelist/ListOperations.h"
#include "shell/EdgeAnchors.h"
#include "shell/FileListView.h"
#include "shell/HoverPointer.h"
#include "shell/IconCaptionButton.h"
#include "shell/JoinOptionBoxes.h"
#include "shell/ListUndo.h"
#include "shell/Splash.h"
#include "shell/Twips.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

const char* const Form1::HomePage = "https://www.velmora.example/orrindale";

namespace {
QFont arialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

void setBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// The hot spot of a .cur file's first picture; the picture's corner when unknown.
QPoint cursorHotSpot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(14);
    // Only the low byte of the type word is checked.
    if (head.size() < 14 || head[2] != 2) // type 2: a cursor
        return {};
    auto word = [&](int at) { return int(uchar(head[at])) | int(uchar(head[at + 1])) << 8; };
    return QPoint(word(10), word(12));
}
} // namespace

Form1::Form1(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_services(services),
      m_joinPrompts(services.prompts,
                    {.beforeWorkDone = [this] { showJoinDone(); },
                     .fileReported = [this](const QString& path) { showFileReported(path); },
                     .notice = [this](const QString& text) { showStatus(text); }}),
      m_join(services.office, m_joinPrompts), m_background(new BackgroundTasks(this)) {
    setObjectName(QStringLiteral("Form1"));
    // Pairs with StopFolderWalks in stopBackgroundWork, which this window calls when it ends.
    ResumeFolderWalks();
    buildControls();
    connect(&m_join, &JoinJob::progressed, this, &Form1::showProgress);
    connect(&m_join, &JoinJob::finished, this, &Form1::joinEnded);
    // Esc stops a running join, as the button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With no join running the key does nothing, so Esc never closes or clears anything.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_join.isRunning())
            m_join.requestStop();
    });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &Form1::showHelp);
}

Form1::~Form1() {
    // Whatever still runs in the background is asked to end and waited for.
    stopBackgroundWork();
    // m_background is deleted explicitly, after everything has been told to stop, rather than left
    // to QWidget's clean-up of its children. Its result callbacks capture this.
    delete m_background;
}

void Form1::stopBackgroundWork() {
    // A running join stops after its current office call (its questions are no longer
    // shown), a folder walk after the folder it is reading, and a wait for the office
    // at once.
    m_closing = true;
    m_join.requestStop();
    StopFolderWalks();
    m_services.office.stopWaiting();
    // The join is waited for last, after the folder walks and the office wait have also been told
    // to stop.
    m_join.stopAndWait();
}

bool Form1::backgroundBusy() const {
    return m_background->busy();
}

void Form1::buildControls() {
    // The window starts at this size, and is never smaller.
    const QSize base(Px(8040), Px(6975));
    // The minimum and starting size are the same base size. EdgeAnchors measures every later size
    // against it.
    setMinimumSize(base);
    resize(base);
    setFont(arialBold(9));
    setBackground(this, Qt::white);

    m_hover = new HoverPointer([this] { return m_mousePointer; },
                               [this](int pointer) { setMousePointer(pointer); }, this);
    m_hover->watchSurface(this);

    m_listView = new FileListView(m_list, m_services.prompts, this);
    // A drop goes to addDroppedPaths, which walks the dropped folders in the background, instead
    // of the view adding the paths at once.
    m_listView->setDropHandler([this](const QStringList& paths) { addDroppedPaths(paths); });
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_listView->setGeometry(TwipsRect(120, 120, 6855, 2535));
    m_listView->setFont(arialBold(9));
    m_listView->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Point at a name to see it "
        "whole. Press Delete to remove the selected item, Ctrl+Z to put back what was removed "
        "or cleared."));
    m_listView->setHoverRule([this] { m_hover->surfaceMoved(); });
    m_listView->setDragIconFolder(ProgramFolder());
    m_undo = new ListUndo(m_list, m_services.prompts, this);
    // Delete and double-click go through ListUndo, so Ctrl+Z can put back the removed entry.
    m_listView->setRemoveHandler([this] { m_undo->removeSelected(); });

    struct ButtonLayout {
        // A pointer to the Form1 member that receives the created button. The loop stores each
        // button there with this->*button.
        QPushButton* Form1::*button;
        const char* reportName; // its name in the reports
        const char* caption;
        QRect place;
        void (Form1::*handler)();
    };
    const ButtonLayout layouts[] = {
        // "&" marks each caption's Alt shortcut letter; no two share one.
        {&Form1::m_moveUpButton, "PushButton3", "Move &Up", TwipsRect(7065, 120, 855, 1200),
         &Form1::moveUp},
        {&Form1::m_moveDownButton, "PushButton5", "Move &Down", TwipsRect(7065, 1440, 855, 1200),
         &Form1::moveDown},
        {&Form1::m_addFilesButton, "PushButton1", "&Add Calc File(s)",
         TwipsRect(120, 2760, 3840, 405), &Form1::addFiles},
        {&Form1::m_addFolderButton, "PushButton4", "Add All File(s) In &Folder",
         TwipsRect(4080, 2760, 3840, 405), &Form1::addFolder},
        {&Form1::m_clearButton, "PushButton6", "&Clear List", TwipsRect(120, 3270, 3840, 405),
         &Form1::clearList},
        {&Form1::m_samplesButton, "PushButton7", "Load &Sample/Example Files",
         TwipsRect(4080, 3270, 3840, 405), &Form1::loadSamples},
        {&Form1::m_joinButton, "PushButton2", "Start &Joining", TwipsRect(120, 5355, 7800, 405),
         &Form1::startJoin},
    };
    for (const ButtonLayout& layout : layouts) {
        // Only the Move Up and Move Down places are taller than 405 twips, so only those two
        // become IconCaptionButton with an icon. The other five buttons are plain QPushButton.
        const bool withIcon = layout.place.height() > Px(405);
        QPushButton* button = withIcon
                                  ? new IconCaptionButton(QString::fromUtf8(layout.caption), this)
                                  : new QPushButton(QString::fromUtf8(layout.caption), this);
        button->setObjectName(QString::fromUtf8(layout.reportName));
        button->setGeometry(layout.place);
        button->setFont(arialBold(11.25));
        connect(button, &QPushButton::clicked, this, layout.handler);
        button->installEventFilter(this); // Enter presses it, as Space does
        m_hover->watchButton(button);
        m_buttons.append(button);
        // m_buttons keeps the buttons in the order of layouts, not in tab order.
        this->*layout.button = button;
    }
    for (QPushButton* arrow : {m_moveUpButton, m_moveDownButton}) {
        arrow->setIcon(QIcon(arrow == m_moveUpButton ? QStringLiteral(":/icons/move-up.png")
                                                     : QStringLiteral(":/icons/move-down.png")));
        arrow->setIconSize(QSize(32, 32));
    }
    m_clearButton->setToolTip(QStringLiteral("Empties the list; Ctrl+Z puts the entries back."));

    m_optionsFrame = new QGroupBox(QStringLiteral("Join Options"), this);
    m_optionsFrame->setObjectName(QStringLiteral("Frame2"));
    m_optionsFrame->setGeometry(TwipsRect(120, 3735, 7800, 1485));
    setBackground(m_optionsFrame, Qt::white);
    m_oneSheetMode =
        new QRadioButton(QStringLiteral("Combine all files to one new s&heet"), m_optionsFrame);
    m_oneSheetMode->setObjectName(QStringLiteral("Option5"));
    m_oneSheetMode->setGeometry(TwipsRect(240, 300, 5655, 255));
    m_workbookMode = new QRadioButton(
        QStringLiteral("Combine all files to one new &workbook (multiple sheets)"), m_optionsFrame);
    m_workbookMode->setObjectName(QStringLiteral("Option6"));
    m_workbookMode->setGeometry(TwipsRect(240, 650, 5775, 255));
    m_oneSheetMode->setChecked(true);
    m_joinOptions = new JoinOptionBoxes(m_optionsFrame, m_oneSheetMode, m_services.prompts);
    // Each surface gets the window's white and is watched by the hover rule. ApplySkin later
    // repaints this same list in the skin's button colour.
    for (QWidget* surface : frameSurfaces()) {
        setBackground(surface, Qt::white);
        m_hover->watchSurface(surface);
    }

    buildListMenu();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setGeometry(TwipsRect(120, 5895, 7800, 405));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false); // "File 46 of 100" while a join runs
    m_progress->setAlignment(Qt::AlignCenter);

    // What the window says without asking: room for two lines, the whole text on hover.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    m_status->setGeometry(TwipsRect(120, 6375, 7800, 480));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setFont(arialBold(9));
    // anchorControls needs every anchored control to exist already, so it runs after the status
    // label is built.
    anchorControls(base);

    const QList<QCheckBox*> boxes = m_joinOptions->boxes();
    // This sets the Tab order; it does not follow the order in which the controls were built. It
    // expects boxes() to return at least three check boxes.
    QWidget* order[] = {m_listView,
                        m_oneSheetMode,
                        m_workbookMode,
                        boxes[0],
                        boxes[1],
                        boxes[2],
                        m_joinOptions->sheetsChoice(),
                        m_moveUpButton,
                        m_moveDownButton,
                        m_addFilesButton,
                        m_addFolderButton,
                        m_joinButton,
                        m_clearButton,
                        m_samplesButton};
    // Each setTabOrder call links one pair. For example, i = 1 makes m_oneSheetMode follow
    // m_listView.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Undo where desktop users look for it: Ctrl+Z anywhere in the window, and at the head
// of the list's menu, naming what it puts back; the menu also removes and clears.
void Form1::buildListMenu() {
    m_undoAction = new QAction(this);
    m_undoAction->setObjectName(QStringLiteral("UndoAction"));
    m_undoAction->setShortcut(QKeySequence::Undo);
    // WindowShortcut makes Ctrl+Z work from any control in the window, not only from the list.
    m_undoAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_undoAction);
    connect(m_undoAction, &QAction::triggered, m_undo, &ListUndo::undo);
    // Delete is the list's own key: the menu only names it.
    auto* remove = new QAction(QStringLiteral("&Remove\tDel"), this);
    remove->setObjectName(QStringLiteral("RemoveAction"));
    connect(remove, &QAction::triggered, m_undo, &ListUndo::removeSelected);
    auto* clear = new QAction(QStringLiteral("&Clear List"), this);
    clear->setObjectName(QStringLiteral("ClearAction"));
    connect(clear, &QAction::triggered, this, &Form1::clearList);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("ListMenu"));
    m_listMenu->addAction(m_undoAction);
    m_listMenu->addSeparator();
    m_listMenu->addAction(remove);
    m_listMenu->addAction(clear);
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The Remove and Clear enabled states are worked out each time the menu opens, because the
    // menu is not told when the list or the lock changes. A selectedPosition of 0 means no entry
    // is selected, since positions start at 1.
    connect(m_listView, &QWidget::customContextMenuRequested, this,
            [this, remove, clear](const QPoint& at) {
                remove->setEnabled(!m_joinLocked && m_list.selectedPosition() > 0);
                clear->setEnabled(!m_joinLocked && m_list.count() > 0);
                m_listMenu->popup(m_listView->viewport()->mapToGlobal(at));
            });
    // Each undoable change shows the text ListUndo reports and renames the Undo action to match.
    connect(m_undo, &ListUndo::changed, this, [this](const QString& said) {
        showStatus(said);
        updateUndo();
    });
    // This call gives the action its first text and state, before ListUndo has sent any change.
    updateUndo();
}

void Form1::updateUndo() {
    const QString change = m_undo->nextUndo();
    // For example, a nextUndo of "Clear List" gives "&Undo Clear List". An empty one gives the
    // plain "&Undo".
    m_undoAction->setText(change.isEmpty() ? QStringLiteral("&Undo")
                                           : QStringLiteral("&Undo %1").arg(change));
    // Undo stays off while m_joinLocked holds, even when there is something to undo.
    m_undoAction->setEnabled(m_undo->canUndo() && !m_joinLocked);
}

QList<QWidget*> Form1::frameSurfaces() const {
    QList<QWidget*> surfaces{m_optionsFrame, m_oneSheetMode, m_workbookMode,
                             m_joinOptions->sheetsLabel()};
    for (QCheckBox* box : m_joinOptions->boxes())
        surfaces.append(box);
    return surfaces;
}

// As the window is resized, the list grows with it; the buttons beside the list follow
// its right edge, the rows below it its bottom edge, sharing the new width.
void Form1::anchorControls(QSize base) {
    // Every anchor is measured from base, the window's starting size. The frame's anchors are
    // measured from the frame's size at the time this runs.
    m_anchors = std::make_unique<EdgeAnchors>(base);
    using A = EdgeAnchors;
    m_anchors->add(m_listView, A::GrowWidth | A::GrowHeight);
    m_anchors->add(m_moveUpButton, A::FollowRight);
    m_anchors->add(m_moveDownButton, A::FollowRight);
    m_anchors->add(m_addFilesButton, A::FollowBottom | A::LeftHalf);
    m_anchors->add(m_clearButton, A::FollowBottom | A::LeftHalf);
    m_anchors->add(m_addFolderButton, A::FollowBottom | A::RightHalf);
    m_anchors->add(m_samplesButton, A::FollowBottom | A::RightHalf);
    for (QWidget* row : {static_cast<QWidget*>(m_optionsFrame), static_cast<QWidget*>(m_joinButton),
                         static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_status)})
        m_anchors->add(row, A::FollowBottom | A::GrowWidth);
    // In the frame, the mode buttons keep to its left edge and the option boxes to its
    // right one, beside the captions they complete.
    m_frameAnchors = std::make_unique<EdgeAnchors>(m_optionsFrame->size());
    for (QCheckBox* box : m_joinOptions->boxes())
        m_frameAnchors->add(box, A::FollowRight);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The checks cover resize events that arrive before anchorControls has created the anchors.
    // The window's anchors run first, so the frame already has its new size when its own anchors
    // are applied.
    if (m_anchors)
        m_anchors->apply(size());
    if (m_frameAnchors)
        m_frameAnchors->apply(m_optionsFrame->size());
}

// Enter and Return press the focused button, as Space does.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        // Only keys sent to the watched push buttons are handled here. Returning true keeps the
        // button itself from also getting the Enter key.
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::showStatus(const QString& text) {
    m_status->setText(text);
    // The label has room for two lines, so the tooltip carries the whole text when it is longer
    // than that.
    m_status->setToolTip(text);
}

void Form1::showHelp() {
    m_services.prompts.showMessage(
        QStringLiteral(
            "Orrindale %1\n\n"
            "Joins many spreadsheet files into one new spreadsheet document, left open in "
            "LibreOffice for you to inspect and save. List the files, put them in order "
            "(Move Up, Move Down, or drag an entry), choose a mode and press Start Joining.\n\n"
            "Combine all files to one new sheet: every row of every sheet of every file, block "
            "after block in list order, in the first sheet of a new document.\n"
            "Combine all files to one new workbook: one sheet per file, in list order, named "
            "after the file, holding that file's last sheet.\n\n"
            "Keep types: numbers, dates, times, percentages, currencies and booleans keep their "
            "type, value and number format; text stays text.\n"
            "One header: the first row of each sheet is its header; the result has one header "
            "row, each column under the column of the same header text.\n"
            "File, sheet: two columns at the left name where each row came from.\n\n"
            "Delete removes the selected entry; Ctrl+Z (or Undo in the list's menu) puts back "
            "what Clear List and removals took, the last first; Esc stops a running join; Alt "
            "and the underlined letter presses a button.")
            .arg(QStringLiteral(ORRINDALE_VERSION)));
}

void Form1::load() {
    // The window is centred first. A saved geometry, written in closeEvent as base64, then
    // replaces that position. An empty or missing setting leaves the window centred.
    CenterOnScreen(this);
    // The size and place the window had when it was last closed.
    const QByteArray geometry =
        QByteArray::fromBase64(ReadSetting(QStringLiteral("WindowGeometry"), QString()).toLatin1());
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // The skin is applied after buildControls, because it recolours surfaces that buildControls
    // created.
    ApplySkin();
    LoadHandPointer();
    MaybeOpenHomePage();
    SplashShow();
    setWindowTitle(Title);
    setWindowIcon(QIcon(QStringLiteral(":/icons/orrindale.png")));
    m_list.setHeaderText(QStringLiteral("Calc File(s)"));
    CheckOfficeInstalled();
}

void Form1::ApplySkin() {
    QFile skin(ProgramFolder() + QStringLiteral("/x/o.cjs"));
    if (!skin.exists() || !skin.open(QIODevice::ReadOnly))
        return; // no skin: the window keeps its white
    // The stylesheet is applied first so that palette() reports the skin's button colour. The
    // window and the frame surfaces are then filled with that colour instead of white.
    setStyleSheet(QString::fromUtf8(skin.readAll()));
    const QColor buttonFace = palette().color(QPalette::Button);
    setBackground(this, buttonFace);
    for (QWidget* surface : frameSurfaces())
        setBackground(surface, buttonFace);
    m_skinApplied = true;
}

void Form1::LoadHandPointer() {
    const QString path = ProgramFolder() + QStringLiteral("/HAND-M.CUR");
    // With no file, or one that QPixmap cannot read, m_handCursor stays empty. setMousePointer
    // then shows the arrow for PointerHand.
    if (!FileExists(path))
        return;
    const QPixmap picture(path);
    if (picture.isNull())
        return; // a damaged cursor file leaves the ordinary pointer
    const QPoint hotSpot = cursorHotSpot(path);
    m_handCursor = QCursor(picture, hotSpot.x(), hotSpot.y());
}

void Form1::MaybeOpenHomePage() {
    // The draw is scaled to a whole number and offset by one. The home page opens only when it
    // equals 7; for example, a fraction of 0.065 gives int(6.5) + 1 = 7.
    const int drawn = static_cast<int>(DrawRandomFraction() * 100) + 1;
    if (drawn == 7)
        m_services.prompts.openUrl(QUrl(QString::fromUtf8(HomePage)));
}

void Form1::CheckOfficeInstalled() {
    // The office may take long to start: it is waited for in the background, and the
    // warning comes only when the office is missing.
    m_background->run<bool>(
        [check = m_services.officeReachable] {
            try {
                return check && check();
            } catch (...) {
                qCInfo(lcWindow) << "the office check failed:" << DescribeCurrentException();
                return false;
            }
        },
        [this](const bool& reachable) {
            // The warning is shown on the window's thread. It is skipped once the window is
            // closing.
            if (!reachable && !m_closing)
                m_services.prompts.showMessage(QStringLiteral(
                    "OpenOffice is not installed on this computer. You need to have it installed "
                    "to use this software."));
        });
}

void Form1::setMousePointer(int pointer) {
    m_mousePointer = pointer;
    // The number is stored even when it selects no special pointer. Any value other than
    // PointerBusy, and PointerHand without a hand picture, shows the arrow.
    if (pointer == PointerBusy)
        setCursor(Qt::WaitCursor);
    else if (pointer == PointerHand && m_handCursor)
        setCursor(*m_handCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void Form1::addFiles() {
    AddFilesWithDialog(m_list, m_services.prompts);
}

void Form1::moveUp() {
    MoveSelectedUp(m_list);
}

void Form1::addFolder() {
    const PointerSink pointer = [this](int shape) { setMousePointer(shape); };
    // An empty result ends here without touching the list or the progress bar.
    const std::optional<FolderScan> scan = AskForFolderScan(m_services.prompts, pointer);
    if (!scan)
        return;
    showScanning(true);
    // The request is copied into the task for the walk. The list is only changed in the result
    // callback, via FinishFolderScan on the window's thread.
    m_background->run<FolderScan>([request = *scan] { return WalkFolderScan(request); },
                                  [this, pointer](const FolderScan& found) {
                                      showScanning(false);
                                      FinishFolderScan(m_list, m_services.prompts, found, pointer);
                                  });
}

void Form1::addDroppedPaths(const QStringList& paths) {
    showScanning(true);
    // The paths are copied into the task. The files found are added only when the walk ends, after
    // the bar stops moving.
    m_background->run<DroppedFiles>([paths] { return WalkDroppedPaths(paths); },
                                    [this](const DroppedFiles& dropped) {
                                        showScanning(false);
                                        AddDroppedFiles(m_list, m_services.prompts, dropped);
                                    });
}

void Form1::showScanning(bool scanning) {
    // A folder walk has no known length: the bar moves to show it is under way.
    if (m_join.isRunning())
        return;
    // A range of (0, 0) makes QProgressBar show a busy bar with no known end. While a join runs,
    // both the start and the stop of a walk are skipped, so the join's own bar is left alone.
    m_progress->setRange(0, scanning ? 0 : 100);
}

void Form1::moveDown() {
    MoveSelectedDown(m_list);
}

void Form1::clearList() {
    // ListUndo empties the list and keeps its entries, so Ctrl+Z can bring them back.
    m_undo->clearAll();
}

void Form1::loadSamples() {
    LoadSampleFiles(m_list, m_services.prompts);
}

void Form1::closeForExit() {
    // Because m_closing is set before close(), closeEvent skips its question about a running join.
    m_closing = true; // no question: the window closes
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Open dialogs are rejected so their event loops end before the window closes.
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            dialog->reject();
    }
    close();
}

void Form1::closeEvent(QCloseEvent* event) {
    // A join closed by accident would leave a part of the result that looks whole.
    if (m_join.isRunning() && !m_closing &&
        !m_services.prompts.askYesNo(
            QStringLiteral("A join is running. Stop it and close Orrindale?"))) {
        event->ignore();
        return;
    }
    // The geometry is saved only when the close goes ahead, so load() restores the window as it
    // was last shown.
    WriteSetting(QStringLiteral("WindowGeometry"), QString::fromLatin1(saveGeometry().toBase64()));
    stopBackgroundWork(); // the program then ends
    event->accept();
}
