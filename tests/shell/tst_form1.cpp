// The main window on the offscreen platform, with scripted prompts and an office in memory.
#include "common/AppSettings.h"
#include "common/CommonRoutines.h"
#include "common/MousePointer.h"
#include "common/ProgramFolder.h"
#include "join/SheetReport.h"
#include "shell/Form1.h"
#include "shell/Splash.h"
#include "shell/WidgetPrompts.h"
#include "support/FakeOffice.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPaintEngine>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <atomic>

// A paint device that keeps the texts drawn on it, as they were drawn.
class DrawnTexts : public QPaintDevice {
public:
    // m_size is the only state the metrics read: the width and height of the page painted on.
    explicit DrawnTexts(QSize size) : m_size(size) {}
    // Returns the same mutable engine on every call, so every painter opened on this device writes
    // into one texts list, in the order the texts are drawn.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    // QPainter asks the device for its width, height, depth and pixel ratio before it paints;
    // these give it a page of the given size at a ratio of 1, and any other metric falls back to
    // QPaintDevice's default.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is the ratio times devicePixelRatioFScale(); with a ratio of 1 that
            // is the scale factor itself.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // The engine claims AllFeatures, so QPainter emulates nothing and hands each text run to
    // drawTextItem as text; pixmaps, paths and polygons are accepted and dropped.
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Keeps the item's text rather than its glyphs, so an elided row is recorded as the string
        // with its ellipsis, as it was drawn.
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            texts.append(item.text());
        }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize m_size;
    // paintEngine() is const but must hand out an engine that records, hence mutable.
    mutable Engine m_engine;
};

// The scripted prompts, with a look at the window as each report is shown.
class WatchedPrompts : public ScriptedPrompts {
public:
    // The hook runs before the base records the report, so onReport sees the bar and title as they
    // are when the window raises the report; titleAndBarFollowTheFileWhateverIsSkipped relies on
    // this.
    void showErrorReport(const QString& text) override {
        if (onReport)
            onReport(text);
        ScriptedPrompts::showErrorReport(text);
    }
    // Empty by default; the base behaviour alone runs until a test sets it, and init resets it by
    // assigning a new WatchedPrompts.
    std::function<void(const QString&)> onReport;
};

class TestForm1 : public QObject {
    Q_OBJECT
    QTemporaryDir m_program;              // stands in for the program folder
    QTemporaryDir m_temp;                 // stands in for the system temporary folder
    std::unique_ptr<FakeOffice> m_office; // new for each test: a closed window ends its waits
    // One set of prompts for the whole test object; init assigns a fresh one before each test, so
    // the recorded messages, scripted answers and hooks of one test do not reach the next.
    WatchedPrompts m_prompts;
    // What the office check in makeForm answers; init puts it back to true, and only
    // missingOfficeWarnsOnceAfterTheSplash sets it false.
    bool m_officeAnswers = true;
    // Events in the order they were first noted, each once; init empties the list.
    QStringList m_events;

    QMutex m_eventsLock; // the office check notes its event from its own thread

    // Only the first occurrence is kept, so a splash seen on many timer ticks is noted once and
    // the list gives the order of first appearance: {"splash", "probe"} means the splash was up
    // before the check ran.
    void note(const QString& event) {
        const QMutexLocker lock(&m_eventsLock);
        if (!m_events.contains(event))
            m_events.append(event);
    }

    // Each window gets the shared prompts, the current office and an office check that notes
    // "probe" and answers m_officeAnswers. load() runs before the window is returned, so the
    // window has already started its background check when the test receives it.
    std::unique_ptr<Form1> makeForm() {
        auto form = std::make_unique<Form1>(Form1::Services{m_prompts, *m_office, [this] {
                                                                note("probe");
                                                                return m_officeAnswers;
                                                            }});
        form->load();
        return form;
    }

    // Waits for the office check and any folder walk to end, and a join to finish.
    static void settle(Form1& form) {
        // QTRY_VERIFY keeps the event loop turning while it polls, which the window needs in order
        // to take back the background results at all; if the condition never holds, the test fails
        // after QTRY_VERIFY's default timeout.
        QTRY_VERIFY(!form.backgroundBusy() && !form.joinRunning());
        QTest::qWait(10); // their results are handed over on the window's thread
    }

    // Set by the office's load hook while the join holds a file, and polled by the test while the
    // window keeps answering clicks, so the hook does not run on the test's thread; hence atomic.
    std::atomic_bool m_held{false};

    // The documents the office opened from input files, and the join's result.
    QList<std::shared_ptr<FakeOffice::FakeDocument>> inputsOpened() const {
        // The result is the document opened from private:factory/scalc, a new empty spreadsheet;
        // every other document counts as an input file.
        QList<std::shared_ptr<FakeOffice::FakeDocument>> inputs;
        for (const auto& doc : m_office->documents)
            if (doc->url != "private:factory/scalc")
                inputs.append(doc);
        return inputs;
    }
    // Returns the first document opened from the factory URL. Every caller clears the office's
    // documents before its join, so this is that join's result.
    const FakeOffice::FakeDocument& result() const {
        for (const auto& doc : m_office->documents)
            if (doc->url == "private:factory/scalc")
                return *doc;
        // qFatal ends the run and never returns, so the function needs no return value after it.
        qFatal("no result document");
    }

    // A join held while its first input is read, until it is asked to stop.
    void holdTheFirstFileUntilStopped(Form1& form, int files) {
        // Reset before the join starts, so a wait on m_held sees this join's hold and not an
        // earlier one.
        m_held = false;
        for (int i = 1; i <= files; ++i) {
            const QString path = QStringLiteral("/in/%1.ods").arg(i);
            // Each file holds one sheet whose single row is the file's own path, which is what the
            // joined rows are later compared with.
            m_office->addFile(path, {FakeOffice::FakeSheet{"s", {{path}}}});
            form.fileList().AddEntry(path);
        }
        // Documents opened before, such as an earlier result, are forgotten, so inputsOpened()
        // counts only what the next join opens.
        m_office->documents.clear();
        // Runs as each document is opened. For the result and for every input after the first it
        // returns at once; on the first input it sets m_held and sleeps until the window asks the
        // office to stop, at most 20 seconds so that a window that never stops cannot hang the
        // run. The hook is not cleared here, so callers reset onLoad after the join.
        m_office->onLoad = [this] {
            if (m_office->documents.last()->url == "private:factory/scalc" ||
                inputsOpened().size() != 1)
                return;
            m_held = true;
            QDeadlineTimer deadline(20000);
            while (!m_office->stopAsked() && !deadline.hasExpired())
                QThread::msleep(5);
        };
    }

    // Chooses an entry of a drop-down as a user does: its list open, the entry taken.
    static void choose(QComboBox* combo, int index) {
        // The entry is taken from the open popup with Return, as a user would take it, so the
        // combo emits activated as well, which setCurrentIndex on the combo alone would not emit.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        view->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        // The popup closes through the event loop, so the wait lets the choice's handling finish
        // before the test reads the combo.
        QTRY_VERIFY(!view->isVisible());
    }

    // Files of several sheets for the sheet choice: a.ods Jan, Feb (empty), Data;
    // b.ods Data, Notes.
    void addSheetFiles(Form1& form) {
        // Feb has no rows, so a join that takes every sheet meets an empty sheet; both files have
        // a sheet named Data, which the named choice relies on.
        m_office->addFile("/in/a.ods", {FakeOffice::FakeSheet{"Jan", {{"a1"}, {"a2"}}},
                                        FakeOffice::FakeSheet{"Feb", {}},
                                        FakeOffice::FakeSheet{"Data", {{"a3"}}}});
        m_office->addFile("/in/b.ods", {FakeOffice::FakeSheet{"Data", {{"b1"}}},
                                        FakeOffice::FakeSheet{"Notes", {{"b2"}}}});
        form.fileList().AddEntry("/in/a.ods");
        form.fileList().AddEntry("/in/b.ods");
        // Documents that were opened before are forgotten, so result() finds the next join's
        // result.
        m_office->documents.clear();
    }
    // Each sheet of the result, its rows' first cells joined by spaces.
    QStringList resultSheets() const {
        // An empty sheet gives an empty string, which is why the expected list {"a1 a2", "", "a3",
        // "b1", "b2"} has an empty entry for Feb.
        QStringList sheets;
        for (const FakeOffice::FakeSheet& sheet : result().sheets) {
            QStringList cells;
            for (const QStringList& row : sheet.rows)
                cells.append(row.value(0));
            sheets.append(cells.join(' '));
        }
        return sheets;
    }

    // Sends a buttonless move at (3, 3) in the widget's own coordinates, with the matching global
    // point, straight to the widget; the pointer tests then read what the window made of it.
    static void moveOver(QWidget* widget) {
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // Removing and re-creating the folder takes away a skin, cursor or splash file written by an
    // earlier test, while the path given once to SetProgramFolder stays valid.
    void resetProgramFolder() {
        QDir(m_program.path()).removeRecursively();
        QDir().mkpath(m_program.path());
    }

private slots:
    void initTestCase() {
        // Test mode points QStandardPaths at locations kept apart from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Settings of this program's own: test programs run side by side, and one that
        // clears the settings would change another's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_temp.filePath("settings"));
        // QDir::tempPath reads TMPDIR on Unix, so temporary files made during the run land in
        // m_temp.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // Set once for the whole run; each test makes new windows, which read them.
        SetProgramFolder(m_program.path());
        SetSplashSeconds(0.05);
    }
    void init() {
        // Runs before every test function and every data row, so each starts with an empty program
        // folder, empty settings, fresh prompts and a new office.
        resetProgramFolder();
        // Emptying the settings store means that options, window size and sheet choices remembered
        // by one test start unset in the next.
        QSettings("Velmora", "Velmora").clear();
        m_prompts = WatchedPrompts();
        m_office = std::make_unique<FakeOffice>();
        m_events.clear();
        m_officeAnswers = true;
        // A fixed draw makes each window's random choice the same in every run;
        // homePageOnlyOnSeven sets its own source, and cleanup removes the source again.
        SetRandomSource([] { return 0.5; });
    }
    void cleanup() { SetRandomSource({}); }

    void controlsStandWhereTheyBelong_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place"); // pixels, 15 twips each
        QTest::addColumn<double>("points");
        // Rows of option boxes, radio buttons and the sheets drop-down are children of Frame2, so
        // their rectangles are relative to the frame, not the window. Buttons are 11.25 points and
        // everything else 9.
        QTest::newRow("ListView1") << "ListView1"
                                   << "" << QRect(8, 8, 457, 169) << 9.0;
        QTest::newRow("PushButton3") << "PushButton3"
                                     << "Move Up" << QRect(471, 8, 57, 80) << 11.25;
        QTest::newRow("PushButton5") << "PushButton5"
                                     << "Move Down" << QRect(471, 96, 57, 80) << 11.25;
        QTest::newRow("PushButton1") << "PushButton1"
                                     << "Add Calc File(s)" << QRect(8, 184, 256, 27) << 11.25;
        QTest::newRow("PushButton4")
            << "PushButton4"
            << "Add All File(s) In Folder" << QRect(272, 184, 256, 27) << 11.25;
        QTest::newRow("PushButton6") << "PushButton6"
                                     << "Clear List" << QRect(8, 218, 256, 27) << 11.25;
        QTest::newRow("PushButton7")
            << "PushButton7"
            << "Load Sample/Example Files" << QRect(272, 218, 256, 27) << 11.25;
        QTest::newRow("Frame2") << "Frame2"
                                << "Join Options" << QRect(8, 249, 520, 99) << 9.0;
        QTest::newRow("Option5") << "Option5"
                                 << "Combine all files to one new sheet" << QRect(16, 20, 377, 17)
                                 << 9.0;
        QTest::newRow("Option6") << "Option6"
                                 << "Combine all files to one new workbook (multiple sheets)"
                                 << QRect(16, 43, 385, 17) << 9.0;
        QTest::newRow("KeepTypes") << "KeepTypes"
                                   << "Keep types" << QRect(405, 14, 111, 17) << 9.0;
        QTest::newRow("HeaderOnce") << "HeaderOnce"
                                    << "One header" << QRect(405, 32, 111, 17) << 9.0;
        QTest::newRow("SourceColumns") << "SourceColumns"
                                       << "File, sheet" << QRect(405, 50, 111, 17) << 9.0;
        QTest::newRow("InputSheetsLabel")
            << "InputSheetsLabel"
            << "Sheets of each file:" << QRect(16, 73, 117, 17) << 9.0;
        QTest::newRow("InputSheets") << "InputSheets"
                                     << "" << QRect(134, 70, 193, 22) << 9.0;
        QTest::newRow("PushButton2") << "PushButton2"
                                     << "Start Joining" << QRect(8, 357, 520, 27) << 11.25;
        QTest::newRow("ProgressBar1") << "ProgressBar1"
                                      << "" << QRect(8, 393, 520, 27) << 9.0;
        QTest::newRow("StatusLabel") << "StatusLabel"
                                     << "" << QRect(8, 425, 520, 32) << 9.0;
    }
    // Each row checks one control's rectangle, font family, boldness and size, and for buttons,
    // frames and captioned labels the text shown.
    void controlsStandWhereTheyBelong() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(double, points);
        auto form = makeForm();
        auto* widget = form->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), place);
        QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
        QVERIFY(widget->font().bold());
        QCOMPARE(widget->font().pointSizeF(), points);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(QString(button->text()).remove('&'), caption); // "&" marks the Alt key
        if (auto* frame = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(frame->title(), caption);
        // Only labels with a caption are compared, so the text of the status label is left to the
        // tests that drive it.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !caption.isEmpty())
            QCOMPARE(label->text().remove('&'), caption);
    }

    void startsAsTheWindowOfAFreshRun() {
        auto form = makeForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Orrindale"));
        QCOMPARE(form->size(), QSize(536, 465));
        QCOMPARE(form->minimumSize(), QSize(536, 465)); // and no maximum
        QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(form->findChild<QRadioButton*>("Option5")->isChecked());
        QVERIFY(!form->findChild<QRadioButton*>("Option6")->isChecked());
        QCOMPARE(form->findChild<QProgressBar*>("ProgressBar1")->value(), 0);
        auto* list = form->findChild<QTreeView*>("ListView1");
        form->show(); // laid out: the column takes the list's width
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(list->model()->columnCount(), 1);
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Calc File(s)"));
        // The single column fills the viewport exactly, so no horizontal scrolling is needed for
        // the list.
        QCOMPARE(list->header()->sectionSize(0), list->viewport()->width());
        QVERIFY(list->toolTip().startsWith("Drag and drop files here."));
        // The pointer value starts at 0, the value the hover tests return to when the pointer
        // leaves a button.
        QCOMPARE(form->mousePointer(), 0);
    }

    void tabOrder() {
        auto form = makeForm();
        QStringList chain;
        QWidget* widget = form->findChild<QWidget*>("ListView1");
        // Walks the focus chain from the list, skipping widgets that take no focus or have no
        // object name, such as inner parts of composite widgets. The list itself is taken first,
        // so the 14 names are the list and the 13 named controls that follow it.
        for (int i = 0; i < 14; ++i) {
            chain.append(widget->objectName());
            widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty())
                widget = widget->nextInFocusChain();
        }
        QCOMPARE(chain, (QStringList{"ListView1", "Option5", "Option6", "KeepTypes", "HeaderOnce",
                                     "SourceColumns", "InputSheets", "PushButton3", "PushButton5",
                                     "PushButton1", "PushButton4", "PushButton2", "PushButton6",
                                     "PushButton7"}));
    }

    void skin_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("no skin file") << false;
        QTest::newRow("skin file") << true;
    }
    void skin() {
        QFETCH(bool, present);
        // The style sheet is written to x/o.cjs under the program folder before the window is
        // made, so load() finds it.
        if (present)
            TestFiles::write(m_program.filePath("x/o.cjs"), "QPushButton { color: #1b5e20; }");
        auto form = makeForm();
        QCOMPARE(form->skinApplied(), present);
        // With a skin, the frame, both option buttons and the window are expected to take the
        // window's Button color as their Window color; the test does not fix that color, only that
        // they all match it. Without a skin they are white.
        const QColor expected =
            present ? form->palette().color(QPalette::Button) : QColor(Qt::white);
        for (const char* name : {"Frame2", "Option5", "Option6"})
            QCOMPARE(form->findChild<QWidget*>(name)->palette().color(QPalette::Window), expected);
        QCOMPARE(form->palette().color(QPalette::Window), expected);
    }

    void handPointer_data() {
        QTest::addColumn<QByteArray>("cursorFile"); // empty: no file
        QTest::addColumn<bool>("hand");
        QTest::newRow("no cursor file") << QByteArray() << false;
        QTest::newRow("damaged cursor file") << QByteArray("not a cursor at all") << false;
        // The cursor file from the built-in resources, read through the ORRINDALE_RESOURCES path.
        QTest::newRow("our cursor")
            << TestFiles::read(QStringLiteral(ORRINDALE_RESOURCES "/HAND-M.CUR")) << true;
    }
    void handPointer() {
        QFETCH(QByteArray, cursorFile);
        QFETCH(bool, hand);
        if (!cursorFile.isEmpty())
            TestFiles::write(m_program.filePath("HAND-M.CUR"), cursorFile);
        auto form = makeForm();
        QCOMPARE(form->hasHandPicture(), hand);
        moveOver(form->findChild<QWidget*>("PushButton2"));
        // Over Start Joining the pointer value becomes 99 in every row; the shape is a bitmap only
        // when the picture loaded, and falls back to the arrow otherwise.
        QCOMPARE(form->mousePointer(), 99);
        QCOMPARE(form->cursor().shape(), hand ? Qt::BitmapCursor : Qt::ArrowCursor);
    }

    void hoverRule() {
        auto form = makeForm();
        // Over each of the two buttons the value becomes 99, and moving over the frame brings it
        // back to 0; moving onto the bare window does the same.
        for (const char* button : {"PushButton1", "PushButton7"}) {
            moveOver(form->findChild<QWidget*>(button));
            QCOMPARE(form->mousePointer(), 99);
            moveOver(form->findChild<QWidget*>("Frame2"));
            QCOMPARE(form->mousePointer(), 0);
        }
        moveOver(form->findChild<QWidget*>("PushButton1"));
        moveOver(form.get());
        QCOMPARE(form->mousePointer(), 0);
        // Once 11 is set, moves over a button, an option and the list's viewport all leave it, and
        // the wait shape, as they are.
        form->setMousePointer(11);
        moveOver(form->findChild<QWidget*>("PushButton3"));
        moveOver(form->findChild<QWidget*>("Option6"));
        moveOver(form->findChild<QTreeView*>("ListView1")->viewport());
        QCOMPARE(form->mousePointer(), 11);
        QCOMPARE(form->cursor().shape(), Qt::WaitCursor);
    }

    void homePageOnlyOnSeven_data() {
        QTest::addColumn<double>("draw");
        QTest::addColumn<bool>("opened");
        // Each row pairs a name with a draw between 0 and 1. Only the 0.065 draw opens the home
        // page, and its neighbours 0.055 and 0.075 open nothing, which pins the opening case on
        // both sides.
        QTest::newRow("1") << 0.0 << false;
        QTest::newRow("6") << 0.055 << false;
        QTest::newRow("7") << 0.065 << true;
        QTest::newRow("8") << 0.075 << false;
        QTest::newRow("100") << 0.999 << false;
    }
    void homePageOnlyOnSeven() {
        QFETCH(double, draw);
        QFETCH(bool, opened);
        SetRandomSource([draw] { return draw; });
        auto form = makeForm();
        // openedUrls holds what the window asked the prompts to open; the window opens it while it
        // is made, without being shown.
        QCOMPARE(m_prompts.openedUrls, opened ? QList<QUrl>{QUrl(Form1::HomePage)} : QList<QUrl>{});
    }

    void missingOfficeWarnsOnceAfterTheSplash() {
        // A splash picture under Splash/ in the program folder gives the splash window something
        // to show.
        TestFiles::write(m_program.filePath("Splash/s.png"),
                         TestFiles::read(QStringLiteral(ORRINDALE_RESOURCES "/Splash/splash.png")));
        m_officeAnswers = false;
        QTimer watcher;
        // Every 5 ms the timer looks for a visible top-level widget named Splash; it fires only
        // while the event loop turns, which settle provides.
        connect(&watcher, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "Splash" && top->isVisible())
                    note("splash");
        });
        watcher.start(5);
        auto form = makeForm();
        settle(*form);
        // Both events were noted once, the splash before the check, and the missing office was
        // warned of once, in a message.
        QCOMPARE(m_events, (QStringList{"splash", "probe"}));
        QCOMPARE(m_prompts.messages,
                 QStringList{"OpenOffice is not installed on this computer. You need to have it "
                             "installed to use this software."});
    }

    void officeFoundGivesNoWarning() {
        auto form = makeForm();
        settle(*form);
        // With the office answering, the check runs once and no prompt of any kind is shown.
        QCOMPARE(m_events, QStringList{"probe"});
        QVERIFY(m_prompts.shown.isEmpty());
    }

    void slowOfficeCheckKeepsTheWindowAlive() {
        // The check waits in the background: the window is there, and answers, meanwhile.
        std::atomic_bool release{false};
        // The check waits for release; makeForm is not used because its check returns at once.
        auto form = std::make_unique<Form1>(Form1::Services{m_prompts, *m_office, [&release] {
                                                                while (!release)
                                                                    QThread::msleep(5);
                                                                return true;
                                                            }});
        form->load();
        form->show();
        // Right after load() the check is still waiting, so the window reports background work.
        QVERIFY(form->backgroundBusy());
        m_prompts.nextFileNames = {"/d/a.ods"};
        // The click is handled and the list updated while the check still waits, so the check does
        // not hold the window's thread.
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton1"), Qt::LeftButton);
        QCOMPARE(form->fileList().paths(), QStringList{"/d/a.ods"});
        // Releasing the check lets settle see the background work end.
        release = true;
        settle(*form);
        QVERIFY(m_prompts.shown.isEmpty());
    }

    void buttonsRunTheirOperations() {
        auto form = makeForm();
        // nextFileNames is what the next file dialog answers, here three files at once.
        m_prompts.nextFileNames = {"/d/a.ods", "/d/b.ods", "/d/c.ods"};
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton1"), Qt::LeftButton);
        FileListModel& list = form->fileList();
        QCOMPARE(list.count(), 3);
        // With position 3 (c.ods) selected, Move Up gives a c b and Move Down then gives a b c
        // back, so the selection followed the entry it moved.
        list.select(3);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton3"), Qt::LeftButton);
        QCOMPARE(list.paths(), (QStringList{"/d/a.ods", "/d/c.ods", "/d/b.ods"}));
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton5"), Qt::LeftButton);
        QCOMPARE(list.paths(), (QStringList{"/d/a.ods", "/d/b.ods", "/d/c.ods"}));
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton6"), Qt::LeftButton);
        QCOMPARE(list.count(), 0);
    }

    void startJoining_data() {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("one sheet") << false;
        QTest::newRow("workbook") << true;
    }
    void startJoining() {
        QFETCH(bool, workbook);
        auto form = makeForm();
        settle(*form);
        // With an empty list the click only gives "No files added." and starts no join.
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        QCOMPARE(m_prompts.messages, QStringList{"No files added."});

        m_office->addFile("/in/a.ods", {FakeOffice::FakeSheet{"s", {{"a"}}}});
        m_office->addFile("/in/b.ods", {FakeOffice::FakeSheet{"s", {{"b"}}}});
        form->fileList().AddEntry("/in/a.ods");
        form->fileList().AddEntry("/in/b.ods");
        if (workbook)
            QTest::mouseClick(form->findChild<QRadioButton*>("Option6"), Qt::LeftButton);
        // Documents opened before are forgotten, so result() finds this join's result.
        m_office->documents.clear();
        auto* button = form->findChild<QPushButton*>("PushButton2");
        auto* bar = form->findChild<QProgressBar*>("ProgressBar1");
        QList<int> values;
        QList<int> pointers; // the window's, while the join reports its progress
        // Each change of the bar records its value and the window's pointer at that moment.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            values.append(value);
            pointers.append(form->mousePointer());
        });
        QString buttonBehindDone;
        // Records the button's caption as the end message is shown: it already reads Start
        // &Joining, so the button is reset before the message, not after it.
        m_prompts.onMessage = [&](const QString&) { buttonBehindDone = button->text(); };
        QTest::mouseClick(button, Qt::LeftButton);
        settle(*form);
        // The hook captures locals of this function, so it is removed before they go.
        m_prompts.onMessage = {};
        // What was made, and that it is not saved yet.
        QCOMPARE(
            m_prompts.messages,
            (QStringList{"No files added.",
                         workbook ? "Done: 2 files joined into 2 sheets, 2 rows, in Untitled 1 "
                                    "(not saved yet)."
                                  : "Done: 2 files joined into one sheet, 2 rows, in "
                                    "Untitled 1 (not saved yet)."}));
        QCOMPARE(buttonBehindDone, QStringLiteral("Start &Joining"));
        QCOMPARE(bar->value(), 0);
        // Forward only while the join runs, full at its end, then empty again.
        QVERIFY(values.size() >= 3);
        // The last change empties the bar, the one before fills it to 100, and every value before
        // those goes forward; on failure the whole sequence is printed.
        QCOMPARE(values.takeLast(), 0);
        QCOMPARE(values.last(), 100);
        QStringList shown;
        for (const int value : std::as_const(values))
            shown.append(QString::number(value));
        QVERIFY2(std::is_sorted(values.cbegin(), values.cend()), qPrintable(shown.join(' ')));
        // Busy while the join runs, back to the arrow when it ends.
        QCOMPARE(pointers.first(), int(PointerBusy));
        QCOMPARE(form->mousePointer(), int(PointerDefault));
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(result().sheets.size(), workbook ? 2 : 1);
    }

    void endMessageAccountsForEveryFile_data() {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("one sheet") << false;
        QTest::newRow("workbook") << true;
    }
    void endMessageAccountsForEveryFile() {
        QFETCH(bool, workbook);
        auto form = makeForm();
        settle(*form);
        if (workbook)
            QTest::mouseClick(form->findChild<QRadioButton*>("Option6"), Qt::LeftButton);
        QTemporaryDir folder;
        // Five entries: a readable one-sheet file, an empty file on disk, a path that does not
        // exist, a text file that type detection rejects, and an office file whose only sheet has
        // no rows.
        const QString empty = folder.filePath("empty.ods");
        const QString notes = folder.filePath("notes.doc");
        TestFiles::write(empty, "");
        TestFiles::write(notes, "a shopping list, not a spreadsheet");
        m_office->addFile("/in/a.ods", {FakeOffice::FakeSheet{"s", {{"a"}}}});
        m_office->addFile("/in/blank.ods", {FakeOffice::FakeSheet{"s", {}}});
        for (const QString& path : {QStringLiteral("/in/a.ods"), empty, folder.filePath("gone.ods"),
                                    notes, QStringLiteral("/in/blank.ods")})
            form->fileList().AddEntry(path);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        // Only a.ods gives a row; the workbook message counts 5 sheets all the same, and the test
        // pins that count as the message states it.
        const QString made = workbook ? "Done: 1 file joined into 5 sheets, 1 row, in Untitled 1 "
                                        "(not saved yet).\n\n"
                                      : "Done: 1 file joined into one sheet, 1 row, in Untitled 1 "
                                        "(not saved yet).\n\n";
        // The files that were not joined are listed in list order by file name, each with its
        // reason; blank.ods is reported as empty, just like the empty file on disk.
        QCOMPARE(m_prompts.messages, QStringList{made + "Not joined: 4 of 5 files\n"
                                                        "empty.ods — empty\n"
                                                        "gone.ods — No such file or directory\n"
                                                        "notes.doc — type detection failed\n"
                                                        "blank.ods — empty"});
        // Each failed file was reported as it was read, too.
        for (const char* said :
             {"empty.ods is empty", "gone.ods cannot be read", "type detection failed"})
            QVERIFY2(!m_prompts.reports.filter(said).isEmpty(), said);
    }

    void messageBoxesShowTheirTitle() {
        // However short the text, the box is wide enough for its title to be read.
        WidgetPrompts prompts;
        int width = 0;
        QString title;
        // singleShot(0) fires inside the modal loop that showMessage starts, which is how the test
        // reads and closes the box; without accept() the call would not return.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            title = box->windowTitle();
            box->accept();
        });
        prompts.showMessage("Done.");
        QCOMPARE(title, QStringLiteral("Orrindale"));
        // The box must be at least as wide as the title in the application font plus 100 pixels.
        QVERIFY2(width >= QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100,
                 qPrintable(QString::number(width)));
    }

    // Off at first; the header and source boxes only in the one-sheet mode; what is
    // ticked is remembered, reaches the join, and cannot change while a join runs.
    void joinOptionBoxes() {
        auto form = makeForm();
        settle(*form);
        auto box = [&](const char* name) { return form->findChild<QCheckBox*>(name); };
        for (const char* name : {"KeepTypes", "HeaderOnce", "SourceColumns"}) {
            QVERIFY(!box(name)->isChecked());
            QVERIFY(box(name)->isEnabled());
        }
        QTest::mouseClick(form->findChild<QRadioButton*>("Option6"), Qt::LeftButton);
        QVERIFY(box("KeepTypes")->isEnabled());
        QVERIFY(!box("HeaderOnce")->isEnabled());
        QVERIFY(!box("SourceColumns")->isEnabled());
        QTest::mouseClick(form->findChild<QRadioButton*>("Option5"), Qt::LeftButton);
        QVERIFY(box("HeaderOnce")->isEnabled());
        // Ticked through setChecked, which the window must still pick up, both for the join and
        // for what it remembers.
        box("HeaderOnce")->setChecked(true);
        box("SourceColumns")->setChecked(true);

        m_office->addFile("/in/a.ods", {FakeOffice::FakeSheet{"s", {{"h"}, {"a"}}}});
        m_office->addFile("/in/b.ods", {FakeOffice::FakeSheet{"t", {{"h"}, {"b"}}}});
        form->fileList().AddEntry("/in/a.ods");
        form->fileList().AddEntry("/in/b.ods");
        m_office->documents.clear();
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        // One header row, with File and Sheet in front of it, then each file's row with its file
        // name and sheet name.
        QCOMPARE(result().sheets.first().rows,
                 (CsvRows{{"File", "Sheet", "h"}, {"a.ods", "s", "a"}, {"b.ods", "t", "b"}}));

        // A second window, made while the first is still open, reads the ticks back from the
        // settings: KeepTypes stays off, the two ticked boxes stay on.
        auto again = makeForm();
        settle(*again);
        QVERIFY(!again->findChild<QCheckBox*>("KeepTypes")->isChecked());
        QVERIFY(again->findChild<QCheckBox*>("HeaderOnce")->isChecked());
        QVERIFY(again->findChild<QCheckBox*>("SourceColumns")->isChecked());

        // Emptied so that the held join runs over 1.ods and 2.ods alone.
        form->fileList().clear();
        holdTheFirstFileUntilStopped(*form, 2);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        QTRY_VERIFY(m_held);
        for (const char* name : {"KeepTypes", "HeaderOnce", "SourceColumns"})
            QVERIFY(!box(name)->isEnabled());
        auto* sheets = form->findChild<QComboBox*>("InputSheets");
        QVERIFY(!sheets->isEnabled());
        // A second click on the same button while the join runs asks it to stop, which releases
        // the hold in onLoad.
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        for (const char* name : {"KeepTypes", "HeaderOnce", "SourceColumns"})
            QVERIFY(box(name)->isEnabled());
        QVERIFY(sheets->isEnabled());
    }

    // The drop-down shows the mode's own choice until another is chosen; the choice
    // reaches the join, is remembered (as the command line's --input-sheets words it,
    // nothing for the mode's own) and shown by the next window.
    void sheetsOfEachFile_data() {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<int>("entry");     // chosen in the drop-down; -1: untouched
        QTest::addColumn<QString>("names"); // typed for "Sheets named…"
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");     // "unset": never written
        QTest::addColumn<QString>("otherMode");  // shown after the mode is switched
        QTest::addColumn<QStringList>("joined"); // the result's sheets
        // Untouched, the one-sheet mode shows Every sheet and joins all five rows, a1 to b2, into
        // one sheet; the workbook mode shows Last sheet instead.
        QTest::newRow("one sheet, untouched") << false << -1 << ""
                                              << "Every sheet"
                                              << "unset"
                                              << "Last sheet" << QStringList{"a1 a2 a3 b1 b2"};
        QTest::newRow("workbook, untouched") << true << -1 << ""
                                             << "Last sheet"
                                             << "unset"
                                             << "Every sheet" << QStringList{"a3", "b2"};
        // Entries are drop-down indexes: the rows show 0 as Last sheet, 1 Every sheet, 2 First
        // sheet and 3 Sheets named. First sheet takes Jan from a.ods (a1 a2) and Data from b.ods
        // (b1), giving "a1 a2 b1".
        QTest::newRow("one sheet, first") << false << 2 << ""
                                          << "First sheet"
                                          << "first"
                                          << "First sheet" << QStringList{"a1 a2 b1"};
        QTest::newRow("one sheet, last") << false << 0 << ""
                                         << "Last sheet"
                                         << "last"
                                         << "Last sheet" << QStringList{"a3 b2"};
        // Every sheet in a workbook gives one result sheet per input sheet, Feb's empty one
        // included.
        QTest::newRow("workbook, every")
            << true << 1 << ""
            << "Every sheet"
            << "every"
            << "Every sheet" << QStringList{"a1 a2", "", "a3", "b1", "b2"};
        // Choosing the mode's own entry writes an empty string, not nothing, so the row expects ""
        // where the untouched rows expect "unset".
        QTest::newRow("workbook, its own last again") << true << 0 << ""
                                                      << "Last sheet"
                                                      << ""
                                                      << "Every sheet" << QStringList{"a3", "b2"};
        // Names are trimmed and empty ones dropped, so " data , Notes,," is stored as data,Notes;
        // the match ignores case, so a.ods's Data (a3) and b.ods's Data and Notes (b1 b2) are
        // joined.
        QTest::newRow("one sheet, named") << false << 3 << " data , Notes,,"
                                          << "Sheets named data, Notes"
                                          << "data,Notes"
                                          << "Sheets named data, Notes" << QStringList{"a3 b1 b2"};
        QTest::newRow("workbook, named")
            << true << 3 << "NOTES"
            << "Sheets named NOTES"
            << "NOTES"
            << "Sheets named NOTES"
            << QStringList{"b2"}; // a.ods has no such sheet: it is not joined
        // Typed there, a choice's word is a sheet's name too, kept in quotes.
        QTest::newRow("named like a choice")
            << false << 3 << "Last"
            << "Sheets named \"Last\""
            << "\"Last\""
            << "Sheets named \"Last\"" << QStringList{""}; // no file has such a sheet
        // With an empty answer to the names question, the drop-down stays at the mode's own entry
        // and nothing is written.
        QTest::newRow("names cancelled") << false << 3 << ""
                                         << "Every sheet"
                                         << "unset"
                                         << "Last sheet" << QStringList{"a1 a2 a3 b1 b2"};
    }
    void sheetsOfEachFile() {
        QFETCH(bool, workbook);
        QFETCH(int, entry);
        QFETCH(QString, names);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, otherMode);
        QFETCH(QStringList, joined);
        {
            auto form = makeForm();
            settle(*form);
            if (workbook)
                QTest::mouseClick(form->findChild<QRadioButton*>("Option6"), Qt::LeftButton);
            auto* sheets = form->findChild<QComboBox*>("InputSheets");
            // The scripted answer is read only by the names question, which entry 3 alone asks.
            m_prompts.nextText = names;
            if (entry >= 0)
                choose(sheets, entry);
            QCOMPARE(sheets->currentText(), shown);
            QCOMPARE(m_prompts.questions.size(), entry == 3 ? 1 : 0);
            // The "unset" default tells a setting never written apart from one written as an empty
            // string.
            QCOMPARE(ReadSetting("InputSheets", "unset"), stored);
        }
        // The next window shows it, following its mode, and its join takes it.
        auto form = makeForm();
        settle(*form);
        auto* sheets = form->findChild<QComboBox*>("InputSheets");
        auto* mode = form->findChild<QRadioButton*>(workbook ? "Option6" : "Option5");
        auto* other = form->findChild<QRadioButton*>(workbook ? "Option5" : "Option6");
        // Switching to the other mode and back shows that the drop-down follows the mode and still
        // brings back the stored choice for this one.
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(sheets->currentText(), otherMode);
        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(sheets->currentText(), shown);
        addSheetFiles(*form);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        QCOMPARE(resultSheets(), joined);
    }

    // The end message offers its account, sheet by sheet: the table, and the report in
    // the file the user names (CSV, JSON for .json) whose lines are the result's.
    void endMessageOffersTheAccountOfEverySheet_data() {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QString>("saveAs"); // "": the save dialog cancelled
        QTest::addColumn<QList<QStringList>>("table");
        // The reason given for every sheet that a workbook join passes over.
        const QString lastOnly = "a workbook join takes each file's last sheet";
        // In the one-sheet result the fifth column is a row range: 1-2 for Jan's two rows, 3 for
        // Data, then 4 and 5 for b.ods; the missing file, and Feb as empty, hold none.
        QTest::newRow("one sheet, CSV")
            << false << "report.csv"
            << QList<QStringList>{{"/in/a.ods", "Jan", "joined", "2", "1-2", ""},
                                  {"/in/a.ods", "Feb", "not joined", "", "", "empty"},
                                  {"/in/a.ods", "Data", "joined", "1", "3", ""},
                                  {"GONE", "", "not joined", "", "", "No such file or directory"},
                                  {"/in/b.ods", "Data", "joined", "1", "4", ""},
                                  {"/in/b.ods", "Notes", "joined", "1", "5", ""}};
        // In a workbook result the fifth column holds the result sheet and its row count as the
        // rows spell them, such as acsv: 1.
        QTest::newRow("workbook, JSON")
            << true << "report.json"
            << QList<QStringList>{{"/in/a.ods", "Jan", "not asked for", "", "", lastOnly},
                                  {"/in/a.ods", "Feb", "not asked for", "", "", lastOnly},
                                  {"/in/a.ods", "Data", "joined", "1", "acsv: 1", ""},
                                  {"GONE", "", "not joined", "", "", "No such file or directory"},
                                  {"/in/b.ods", "Data", "not asked for", "", "", lastOnly},
                                  {"/in/b.ods", "Notes", "joined", "1", "bcsv: 1", ""}};
        QTest::newRow("save cancelled") << false << "" << QList<QStringList>();
    }
    void endMessageOffersTheAccountOfEverySheet() {
        QFETCH(bool, workbook);
        QFETCH(QString, saveAs);
        QFETCH(QList<QStringList>, table);
        auto form = makeForm();
        settle(*form);
        if (workbook)
            QTest::mouseClick(form->findChild<QRadioButton*>("Option6"), Qt::LeftButton);
        QTemporaryDir folder;
        const QString gone = folder.filePath("gone.ods");
        addSheetFiles(*form);
        // addSheetFiles provides the office files; its list entries are cleared so the list can be
        // rebuilt with the missing file between a.ods and b.ods.
        form->fileList().clear();
        for (const QString& path : {QStringLiteral("/in/a.ods"), gone, QStringLiteral("/in/b.ods")})
            form->fileList().AddEntry(path);
        QTemporaryDir saved;
        // saveReport makes the scripted prompts take the report's save; an empty file name answers
        // the save dialog as cancelled.
        m_prompts.saveReport = true;
        m_prompts.nextSaveFileName = saveAs.isEmpty() ? QString() : saved.filePath(saveAs);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        QCOMPARE(m_prompts.messages.size(), 1);
        QVERIFY(m_prompts.messages.first().startsWith("Done: 2 files joined"));
        QCOMPARE(m_prompts.workDetails.size(), 1); // behind the end message
        const WorkDetails& details = m_prompts.workDetails.first();
        QCOMPARE(m_prompts.lastTitle, QStringLiteral("Save Report"));
        // A cancelled save writes no file, and nothing more is checked.
        if (saveAs.isEmpty()) {
            QCOMPARE(QDir(saved.path()).entryList(QDir::Files), QStringList());
            return;
        }
        QCOMPARE(details.columns,
                 (QStringList{"File", "Sheet", "Status", "Rows", "In the result", "Reason"}));
        // GONE in the data rows is replaced by the missing file's path, known only at run time.
        for (QStringList& row : table)
            row.replaceInStrings("GONE", gone);
        QCOMPARE(details.rows, table);

        // The file holds a line per sheet, and each joined sheet's rows are where it says
        // in the result.
        QFile file(saved.filePath(saveAs));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        struct Line {
            QString file, sheet, status, resultSheet;
            qint64 rows = 0, first = 0, last = 0;
        };
        QList<Line> lines;
        if (saveAs.endsWith(".json")) {
            const QJsonObject report = QJsonDocument::fromJson(bytes).object();
            QCOMPARE(report.value("result").toString(), QStringLiteral("complete"));
            for (const QJsonValue& sheet : report.value("sheets").toArray()) {
                const QJsonObject o = sheet.toObject();
                lines.append(Line{o["file"].toString(), o["sheet"].toString(),
                                  o["status"].toString(), o["result_sheet"].toString(),
                                  o["rows"].toInteger(), o["first_row"].toInteger(),
                                  o["last_row"].toInteger()});
            }
        } else {
            // Lines end in CRLF, so splitting leaves an empty piece after the last line, which is
            // taken off and checked after the header.
            QStringList text = QString::fromUtf8(bytes).split("\r\n");
            QCOMPARE(text.takeFirst(), QStringLiteral("file,sheet,status,rows,result_sheet,"
                                                      "result_rows,reason"));
            QCOMPARE(text.takeLast(), QString());
            for (const QString& csv : std::as_const(text)) {
                const QStringList f = csv.split(',');
                QCOMPARE(f.size(), 7);
                // result_rows is first-last, or a single number for a one-row sheet; "3" splits
                // into one part, and first and last both read it, 3 and 3.
                const QStringList range = f[5].split('-');
                lines.append(Line{f[0], f[1], f[2], f[4], f[3].toLongLong(),
                                  range.first().toLongLong(), range.last().toLongLong()});
            }
        }
        QCOMPARE(lines.size(), table.size());
        for (int at = 0; at < lines.size(); ++at) {
            const Line& line = lines[at];
            QCOMPARE(line.file, table[at][0]);
            QCOMPARE(line.sheet, table[at][1]);
            QCOMPARE(line.status, table[at][2]);
            if (line.status != "joined")
                continue;
            CsvRows input;
            // The office's files are keyed by the URL string of each local path, so the line's
            // file is turned back into that URL to find its sheets.
            for (const FakeOffice::FakeSheet& sheet :
                 m_office->files.value(QUrl::fromLocalFile(line.file).toString()))
                if (sheet.name == line.sheet)
                    input = sheet.rows;
            // In a workbook the result sheet is found by the name the line gives; in the one-sheet
            // mode the first result sheet is taken.
            const auto into =
                std::find_if(result().sheets.cbegin(), result().sheets.cend(),
                             [&](const FakeOffice::FakeSheet& sheet) {
                                 return workbook ? sheet.name == line.resultSheet : true;
                             });
            QVERIFY2(into != result().sheets.cend(), qPrintable(line.resultSheet));
            QCOMPARE(line.rows, qint64(input.size()));
            // The result's rows from first to last, counted from 1, must equal the input sheet's
            // rows: for a line saying 3 to 3, mid(2, 1) gives the one row.
            QCOMPARE(into->rows.mid(line.first - 1, line.last - line.first + 1), input);
        }
    }

    // The box behind a window's end message: "Show Details…" shows the table and
    // "Save Report…" writes the file named, and the box stays until OK.
    void detailsAndReportButtons() {
        QTemporaryDir saved;
        // Real message boxes, with only the save-file question answered, by the fixed path set
        // below.
        class SaveTo : public WidgetPrompts {
        public:
            QString path;
            QString askSaveFileName(const QString&, const QStringList&) override { return path; }
        } prompts;
        prompts.path = saved.filePath("sheets.csv");
        // Jan is joined with 2 rows at result rows 1 to 2; Feb is not joined and carries the
        // reason "empty".
        const QList<SheetFate> fates{
            SheetFate{"/in/a.ods", "Jan", SheetFate::Fate::Joined, 2, {}, 1, 2, {}},
            SheetFate{"/in/a.ods", "Feb", SheetFate::Fate::NotJoined, 0, {}, 0, 0, "empty"}};
        QStringList steps;
        QList<QStringList> table;
        QTimer driver;
        // Every 20 ms the driver looks at the active modal widget and takes one step; the number
        // of steps done tells it which dialog to expect, so a tick that finds nothing new does
        // nothing.
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* box = qobject_cast<QMessageBox*>(modal);
            auto button = [&](const char* name) { return box->findChild<QPushButton*>(name); };
            if (box && steps.isEmpty()) {
                steps.append("details");
                // Show Details opens the details dialog inside the box's modal loop, so the next
                // tick finds that dialog active.
                button("ShowDetails")->click();
            } else if (modal && modal->objectName() == "DetailsDialog" && steps.size() == 1) {
                auto* shown = modal->findChild<QTableWidget*>("DetailsTable");
                for (int row = 0; row < shown->rowCount(); ++row) {
                    QStringList cells;
                    for (int column = 0; column < shown->columnCount(); ++column)
                        cells.append(shown->item(row, column)->text());
                    table.append(cells);
                }
                steps.append("closed");
                // Rejecting the dialog returns to the box, which must still be open for the next
                // step.
                static_cast<QDialog*>(modal)->reject();
            } else if (box && steps.size() == 2) {
                steps.append("save");
                button("SaveReport")->click();
            } else if (box && steps.size() == 3) {
                // The box stays after Save Report, and the step records whether the file exists
                // before OK ends the box.
                steps.append(QFile::exists(prompts.path) ? "saved" : "not saved");
                box->button(QMessageBox::Ok)->click();
            }
        });
        driver.start(20);
        // Blocks in the box's modal loop until the driver presses OK.
        prompts.showWorkDoneWithDetails("Done.", SheetReportDetails(fates, "complete"));
        driver.stop();
        QCOMPARE(steps, (QStringList{"details", "closed", "save", "saved"}));
        QCOMPARE(table, (QList<QStringList>{{"/in/a.ods", "Jan", "joined", "2", "1-2", ""},
                                            {"/in/a.ods", "Feb", "not joined", "", "", "empty"}}));
        QFile file(prompts.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes match SheetReportCsv for the same sheets, so the box saves what that
        // function writes.
        QCOMPARE(file.readAll(), SheetReportCsv(fates));
    }

    void closingDuringAJoinAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: the join stops and the window closes") << true;
        QTest::newRow("no: the join goes on") << false;
    }
    void closingDuringAJoinAsksFirst() {
        QFETCH(bool, yes);
        auto form = makeForm();
        form->show();
        for (const char* path : {"/in/a.ods", "/in/b.ods", "/in/c.ods"}) {
            m_office->addFile(path, {FakeOffice::FakeSheet{"s", {{path}}}});
            form->fileList().AddEntry(path);
        }
        m_office->documents.clear();
        // nextYesNo answers the question the close asks.
        m_prompts.nextYesNo = yes;
        // The user closes the window while the first file is being exported; the file is
        // read until the close has asked the join to stop.
        std::atomic_bool closed{false};
        // The result is opened first and skipped. On the first input the hook queues close() on
        // the window, so the close runs in the window's event loop and not inside the join; with
        // yes it then holds the file until the stop is asked, with no it returns at once and the
        // join goes on. `closed` makes it fire once.
        m_office->onLoad = [this, &form, &closed, yes] {
            if (m_office->documents.last()->url == "private:factory/scalc" || closed)
                return; // the result, made first
            closed = true;
            QMetaObject::invokeMethod(form.get(), "close", Qt::QueuedConnection);
            QDeadlineTimer deadline(20000);
            while (yes && !m_office->stopAsked() && !deadline.hasExpired())
                QThread::msleep(5);
        };
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        if (yes) {
            QTRY_VERIFY(!form->isVisible());
            QVERIFY(!form->joinRunning()); // closing waited for the join to end
        } else {
            settle(*form);
            QVERIFY(form->isVisible());
        }
        // The hook captures locals of this function, so it is removed before they go.
        m_office->onLoad = {};
        QCOMPARE(m_prompts.questions,
                 QStringList{"A join is running. Stop it and close Orrindale?"});
        // Stopped, no "Done." and no further file; or the whole join.
        QCOMPARE(
            m_prompts.messages,
            yes ? QStringList()
                : QStringList{"Done: 3 files joined into one sheet, 3 rows, in Untitled 1 (not "
                              "saved yet)."});
        // With yes only a.ods was opened, with no all three; either way the first input was
        // closed, and no file was left in the temporary folder.
        QCOMPARE(inputsOpened().size(), yes ? 1 : 3);
        QVERIFY(inputsOpened().first()->closed);
        QCOMPARE(TestFiles::leftoversInTemp(), QStringList());
    }

    void badFilesAreReportedOnceEach_data() {
        QTest::addColumn<int>("endOnlyAt"); // the report whose check box is ticked; 0: none
        QTest::newRow("every file's first failure") << 0;
        QTest::newRow("the other files at the end only") << 1;
    }
    void badFilesAreReportedOnceEach() {
        QFETCH(int, endOnlyAt);
        auto form = makeForm();
        settle(*form);
        QTemporaryDir folder;
        const QString empty = folder.filePath("empty.ods");
        const QString notes = folder.filePath("notes.doc");
        TestFiles::write(empty, "");
        TestFiles::write(notes, "a shopping list");
        m_office->addFile("/in/a.ods", {FakeOffice::FakeSheet{"s", {{"a"}}}});
        const QStringList bad{empty, folder.filePath("gone.ods"), notes};
        for (const QString& path : bad + QStringList{"/in/a.ods"})
            form->fileList().AddEntry(path);
        // endOnlyAtReport ticks the box on that report: with 1, the first report asks that later
        // failures wait for the end, so only one report is shown.
        m_prompts.endOnlyAtReport = endOnlyAt;
        auto* start = form->findChild<QPushButton*>("PushButton2");
        QTest::mouseClick(start, Qt::LeftButton);
        settle(*form);
        // One report per bad file (none of the steps that could not run for it), or
        // only the first once the box was ticked; the account names them all.
        QCOMPARE(m_prompts.reports.size(), endOnlyAt == 1 ? 1 : 3);
        QVERIFY(m_prompts.reports[0].contains(empty));
        if (endOnlyAt == 0)
            QVERIFY(m_prompts.reports[1].contains(bad[1]));
        QVERIFY(m_prompts.messages.value(0).contains("Not joined: 3 of 4 files"));
        // The next join reports its files again.
        m_prompts.reports.clear();
        m_prompts.endOnlyAtReport = 0;
        QTest::mouseClick(start, Qt::LeftButton);
        settle(*form);
        // The ticked box lasts one join: the next run shows all three reports again.
        QCOMPARE(m_prompts.reports.size(), 3);
    }

    void officeGoneIsSaidOnce() {
        auto form = makeForm();
        settle(*form);
        for (const char* name : {"a", "b", "c"}) {
            const QString path = QStringLiteral("/in/%1.ods").arg(name);
            m_office->addFile(path, {FakeOffice::FakeSheet{"s", {{name}}}});
            form->fileList().AddEntry(path);
        }
        int loads = 0;
        // loads counts every document opened, the result included; from the third on, away makes
        // the office gone.
        m_office->onLoad = [&] {
            if (++loads == 3) // the result, a.ods, then b.ods: LibreOffice quits
                m_office->away = true;
        };
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        m_office->onLoad = {};
        // The step that met the office gone is not shown, and what went is said in the
        // window, not in a box; the end message says it again, then claims only what the
        // new document holds.
        QCOMPARE(m_prompts.reports, QStringList());
        QCOMPARE(m_prompts.messages.size(), 1);
        const QString end = m_prompts.messages.value(0);
        QVERIFY2(end.startsWith("LibreOffice ended during the join: the rows of files 1 to 2 went "
                                "with it. The join goes on in a new document as soon as "
                                "LibreOffice answers again.\n\nDone: 1 file joined into one "
                                "sheet, 1 row, in ") &&
                     end.contains("a.ods — went with LibreOffice"),
                 qPrintable(end));
        QString title; // of the new document, which says it holds less than the list
        for (const auto& doc : m_office->documents)
            if (doc->url == "private:factory/scalc")
                title = doc->title;
        // The new document's title gives how many of the listed files it holds and why.
        QCOMPARE(title, QStringLiteral("Joined 1 of 3 files — LibreOffice ended during the join"));
    }

    // LibreOffice ending during a join asks nothing: the window says so under the bar
    // while the join goes on at once, until the join's last message, which repeats it.
    void officeEndedIsSaidWithoutHoldingTheJoin_data() {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<bool>("stopped"); // by the user, after the office was back
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("last"); // how the last message goes on
        QTest::newRow("one sheet")
            << false << false << "LibreOffice ended during the join: the rows of files 1 to 2"
            << "Done: 1 file joined into one sheet";
        QTest::newRow("workbook") << true << false
                                  << "LibreOffice ended during the join: the sheets of files 1 to 2"
                                  << "Done: 1 file joined into 1 sheet";
        QTest::newRow("stopped afterwards")
            << false << true << "LibreOffice ended during the join: the rows of files 1 to 2"
            << "The join was stopped after file 2 of 3.";
    }
    void officeEndedIsSaidWithoutHoldingTheJoin() {
        QFETCH(bool, workbook);
        QFETCH(bool, stopped);
        QFETCH(QString, said);
        QFETCH(QString, last);
        auto form = makeForm();
        form->show();
        settle(*form);
        // Set directly rather than clicked, since only the mode matters here.
        form->findChild<QRadioButton*>(workbook ? "Option6" : "Option5")->setChecked(true);
        for (const char* name : {"a", "b", "c"}) {
            const QString path = QStringLiteral("/in/%1.ods").arg(name);
            m_office->addFile(path, {FakeOffice::FakeSheet{"s", {{name}}}});
            form->fileList().AddEntry(path);
        }
        // b.ods takes LibreOffice with it; the join, in a new office, opens c.ods and is
        // held there until the window has been looked at.
        std::atomic_bool atNextFile{false};
        std::atomic_bool seen{false};
        // b.ods's load makes the office go away; c.ods's load, reached in the new office, sets
        // atNextFile and holds until the test has read the window, a stop is asked, or 20 seconds
        // pass.
        m_office->onLoad = [&] {
            const QString url = m_office->documents.last()->url;
            if (url.endsWith("b.ods")) {
                m_office->away = true;
            } else if (url.endsWith("c.ods")) {
                atNextFile = true;
                QDeadlineTimer deadline(20000);
                while (!seen && !m_office->stopAsked() && !deadline.hasExpired())
                    QThread::msleep(5);
            }
        };
        auto* status = form->findChild<QLabel*>("StatusLabel");
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        QTRY_VERIFY(atNextFile);
        // Nothing was asked, nothing waits for an answer: the join is at the next file.
        QVERIFY2(status->text().startsWith(said), qPrintable(status->text()));
        // The tooltip repeats the notice, so a notice too long for the label can still be read
        // whole.
        QCOMPARE(status->toolTip(), status->text());
        QVERIFY(form->joinRunning());
        QCOMPARE(m_prompts.shown, QStringList());
        QCOMPARE(form->windowTitle(), QStringLiteral("Orrindale — 3 of 3"));
        // Kept to check that the last message opens with the same words.
        const QString notice = status->text();
        if (stopped)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        seen = true;
        settle(*form);
        m_office->onLoad = {};
        QCOMPARE(m_prompts.reports, QStringList());
        QCOMPARE(m_prompts.messages.size(), 1);
        // The last message begins with the notice, a blank line, then the row's own continuation.
        QVERIFY2(m_prompts.messages[0].startsWith(notice + "\n\n" + last),
                 qPrintable(m_prompts.messages[0]));
        // Stopped inside c.ods, with a.ods and b.ods gone with the office: the new
        // document holds nothing, whatever the number of files read.
        if (stopped)
            QVERIFY2(m_prompts.messages[0].endsWith("holds no file's rows; it is not saved yet."),
                     qPrintable(m_prompts.messages[0]));
        // The notice leaves the status line once the join has ended.
        QCOMPARE(status->text(), QString());
    }

    void endingFromOutsideAsksNothing() {
        // A signal closes the window whatever is on screen: open dialogs are dismissed,
        // a running join stops, and no question is asked.
        auto form = makeForm();
        form->show();
        settle(*form);
        holdTheFirstFileUntilStopped(*form, 3);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        QTRY_VERIFY(m_held);
        // A box owned by the window and opened without a modal loop of its own, so the test goes
        // on with it on screen.
        auto* box =
            new QMessageBox(QMessageBox::NoIcon, "Orrindale", "Done.", QMessageBox::Ok, form.get());
        box->open();
        QVERIFY(box->isVisible());
        // The checks that follow run with no wait, so closeForExit has closed the box and the
        // window and ended the join by the time it returns.
        form->closeForExit();
        QVERIFY(!box->isVisible());
        QVERIFY(!form->isVisible());
        QVERIFY(!form->joinRunning());
        QCOMPARE(m_prompts.questions, QStringList());
        QVERIFY(inputsOpened().first()->closed);
    }

    void windowResizesAroundItsList() {
        auto form = makeForm();
        form->show();
        auto place = [&](const char* name) { return form->findChild<QWidget*>(name)->geometry(); };
        const QRect list = place("ListView1"), up = place("PushButton3"),
                    add = place("PushButton1"), folder = place("PushButton4"),
                    start = place("PushButton2"), bar = place("ProgressBar1");
        // Grown by 200 by 100: the list takes all of both; the buttons beside it move 200 right;
        // the two rows of wide buttons move 100 down, each button 100 wider, the right one also
        // 100 right; Start and the bar move down and widen by 200.
        form->resize(536 + 200, 465 + 100);
        QCOMPARE(place("ListView1"), list.adjusted(0, 0, 200, 100));
        QCOMPARE(place("PushButton3"), up.translated(200, 0));
        QCOMPARE(place("PushButton1"), add.translated(0, 100).adjusted(0, 0, 100, 0));
        QCOMPARE(place("PushButton4"), folder.translated(100, 100).adjusted(0, 0, 100, 0));
        QCOMPARE(place("PushButton2"), start.translated(0, 100).adjusted(0, 0, 200, 0));
        QCOMPARE(place("ProgressBar1"), bar.translated(0, 100).adjusted(0, 0, 200, 0));
        // Closed at that size, the next window starts at it.
        form->close();
        auto next = makeForm();
        // 736 by 565 is 536 + 200 by 465 + 100, the size the first window had when it was closed.
        QCOMPARE(next->size(), QSize(736, 565));
    }

    // The list's one column takes the width the window gives it; a name too long for it
    // keeps its start and its end, cut in the middle, and shows whole when pointed at.
    void longNamesAreCutInTheMiddleAndShownWhole_data() {
        QTest::addColumn<QSize>("size"); // the window's; none: its smallest
        QTest::addColumn<bool>("cut");
        QTest::newRow("smallest") << QSize() << true;
        QTest::newRow("wide") << QSize(1600, 900) << false;
    }
    void longNamesAreCutInTheMiddleAndShownWhole() {
        QFETCH(QSize, size);
        QFETCH(bool, cut);
        const QString name = "Quarterly sales and stock figures of the northern district branch "
                             "offices, as their area managers reported them.ods";
        // The length is pinned so the name stays too long for the smallest window's row.
        QCOMPARE(name.size(), 115);
        const QString path = "/home/ann/Reports/2024/" + name;
        auto form = makeForm();
        form->show();
        if (size.isValid())
            form->resize(size);
        form->fileList().AddEntry("/in/short.ods");
        form->fileList().AddEntry(path);
        auto* list = form->findChild<QTreeView*>("ListView1");
        QCOMPARE(list->header()->sectionSize(0), list->viewport()->width());
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QCOMPARE(row.width(), list->viewport()->width());

        // Paints the viewport into DrawnTexts; texts come in draw order, so entry 0 is the short
        // first row and entry 1 the long one.
        DrawnTexts drawn(list->viewport()->size());
        list->viewport()->render(&drawn);
        const QString shown = drawn.texts().value(1);
        if (cut) {
            // U+2026 is the horizontal ellipsis, put where the middle of the path was cut.
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(shown.startsWith("/home/ann/Reports/2024/Quarterly"), qPrintable(shown));
            QVERIFY2(shown.endsWith("managers reported them.ods"), qPrintable(shown));
            // Even with the ellipsis, the cut text fits in the row's width.
            QVERIFY(QFontMetrics(list->font()).horizontalAdvance(shown) <= row.width());
        } else {
            QCOMPARE(shown, path);
        }
        QCOMPARE(drawn.texts().value(0), QStringLiteral("/in/short.ods"));

        // A tooltip event at the long row's centre shows the full path, whether or not the row was
        // cut.
        QHelpEvent pointedAt(QEvent::ToolTip, row.center(),
                             list->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(list->viewport(), &pointedAt);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), path);
        QToolTip::hideText();
    }

    // The option boxes keep to the frame's right edge, as the buttons beside the list keep
    // to the window's; the mode buttons to its left one.
    void frameKeepsItsControlsToTheirEdges_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("right");
        QTest::newRow("Keep types") << "KeepTypes" << true;
        QTest::newRow("One header") << "HeaderOnce" << true;
        QTest::newRow("File, sheet") << "SourceColumns" << true;
        QTest::newRow("sheet mode") << "Option5" << false;
        QTest::newRow("workbook mode") << "Option6" << false;
        QTest::newRow("sheets of each file") << "InputSheets" << false;
    }
    void frameKeepsItsControlsToTheirEdges() {
        QFETCH(QString, name);
        QFETCH(bool, right);
        auto form = makeForm();
        form->show();
        auto* frame = form->findChild<QGroupBox*>("Frame2");
        auto* control = form->findChild<QWidget*>(name);
        const QRect first = control->geometry();
        // The distance from the control's right edge to the frame's, measured at the first size.
        const int rightMargin = frame->width() - first.right();
        // The smallest size comes last, so shrinking back must keep the same rule.
        for (const QSize size : {QSize(900, 500), QSize(1920, 1080), QSize(536, 465)}) {
            form->resize(size);
            const QRect place = control->geometry();
            QCOMPARE(place.size(), first.size());
            QCOMPARE(place.top(), first.top());
            if (right)
                QCOMPARE(frame->width() - place.right(), rightMargin);
            else
                QCOMPARE(place.left(), first.left());
        }
    }

    // Clear List and each removal (Delete, a double-click, Remove in the list's menu) are
    // undone by Ctrl+Z, the last first, each entry back in its place and its order.
    void undoPutsBackWhatWasTaken_data() {
        QTest::addColumn<QStringList>("done"); // on A B C D E
        QTest::addColumn<int>("undos");        // Ctrl+Z pressed after
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selected");
        const QStringList all{"A", "B", "C", "D", "E"};
        // `selected` is the position selected after the undos, counted from 1; 0 means nothing is
        // selected.
        QTest::newRow("Delete") << QStringList{"select 2", "Delete"} << 1 << all << 2;
        QTest::newRow("double-click") << QStringList{"select 4", "double-click"} << 1 << all << 4;
        QTest::newRow("the menu's Remove")
            << QStringList{"select 5", "menu Remove"} << 1 << all << 5;
        QTest::newRow("Clear List") << QStringList{"select 3", "Clear List"} << 1 << all << 3;
        QTest::newRow("Clear List, nothing selected") << QStringList{"Clear List"} << 1 << all << 0;
        QTest::newRow("the menu's Clear List")
            << QStringList{"select 1", "menu Clear List"} << 1 << all << 1;
        const QStringList three{"select 2", "Delete", "select 1", "Delete", "Clear List"};
        // A removal leaves the next entry selected: C when Clear List took the rest.
        QTest::newRow("three changes, one undone") << three << 1 << QStringList{"C", "D", "E"} << 1;
        // A B C D E: deleting B selects C; deleting A selects C again; Clear List takes C D E. One
        // undo gives C D E with C at 1, two give A C D E with A at 1, three give all five with B
        // at 2.
        QTest::newRow("three changes, two undone")
            << three << 2 << QStringList{"A", "C", "D", "E"} << 1;
        QTest::newRow("three changes, all undone") << three << 3 << all << 2;
        QTest::newRow("more undos than changes")
            << QStringList{"select 2", "Delete"} << 4 << all << 2;
        // F, added after the clear, stays after the entries put back; nothing is selected.
        QTest::newRow("entries added since stay after")
            << QStringList{"Clear List", "add F"} << 1 << (all + QStringList{"F"}) << 0;
        // E is deleted, then A moved down, giving B A C D; the undo puts E back at position 5,
        // after the moved entries, and selects it.
        QTest::newRow("a removal after moves")
            << QStringList{"select 5", "Delete", "select 1", "Move Down"} << 1
            << QStringList{"B", "A", "C", "D", "E"} << 5;
        // No Ctrl+Z: the menu's Undo Remove puts C back on its own.
        QTest::newRow("by the menu's Undo")
            << QStringList{"select 3", "Delete", "menu Undo Remove"} << 0 << all << 3;
        QTest::newRow("nothing to undo") << QStringList{} << 1 << all << 0;
    }
    void undoPutsBackWhatWasTaken() {
        QFETCH(QStringList, done);
        QFETCH(int, undos);
        QFETCH(QStringList, after);
        QFETCH(int, selected);
        auto form = makeForm();
        form->show();
        // The window must be active for the Ctrl+Z shortcut to reach it.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        settle(*form);
        FileListModel& list = form->fileList();
        for (const char* name : {"A", "B", "C", "D", "E"})
            list.AddEntry(name);
        auto* view = form->findChild<QTreeView*>("ListView1");
        auto* menu = form->findChild<QMenu*>("ListMenu");
        for (const QString& step : std::as_const(done)) {
            // section(' ', 1) keeps every word after the first, so "menu Clear List" gives "Clear
            // List".
            const QString what = step.section(' ', 1);
            if (step.startsWith("select ")) {
                list.select(what.toInt());
            } else if (step == "Delete") {
                QTest::keyClick(view, Qt::Key_Delete);
            } else if (step == "double-click") {
                const QRect row =
                    view->visualRect(view->model()->index(list.selectedPosition() - 1, 0));
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
            } else if (step.startsWith("menu ")) {
                // With nothing selected, selectedPosition is 0; max keeps the index at the first
                // row.
                const QRect row = view->visualRect(
                    view->model()->index(std::max(0, list.selectedPosition() - 1), 0));
                QContextMenuEvent asked(QContextMenuEvent::Mouse, row.center(),
                                        view->viewport()->mapToGlobal(row.center()));
                QApplication::sendEvent(view->viewport(), &asked);
                QTRY_VERIFY(menu->isVisible());
                QAction* chosen = nullptr;
                // The action's text is compared without its & and without the shortcut text after
                // a tab.
                for (QAction* action : menu->actions())
                    if (QString(action->text()).remove('&').section('\t', 0, 0) == what)
                        chosen = action;
                QVERIFY2(chosen && chosen->isEnabled(), qPrintable(what));
                // The menu is hidden first and the action triggered directly, not clicked inside
                // the popup.
                menu->hide();
                chosen->trigger();
            } else if (step == "Clear List") {
                QTest::mouseClick(form->findChild<QPushButton*>("PushButton6"), Qt::LeftButton);
            } else if (step == "Move Down") {
                QTest::mouseClick(form->findChild<QPushButton*>("PushButton5"), Qt::LeftButton);
            } else if (step.startsWith("add ")) {
                m_prompts.nextFileNames = {what};
                QTest::mouseClick(form->findChild<QPushButton*>("PushButton1"), Qt::LeftButton);
            } else {
                QFAIL(qPrintable("no such step: " + step));
            }
        }
        for (int i = 0; i < undos; ++i)
            QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(list.paths(), after);
        QCOMPARE(list.selectedPosition(), selected);
        QCOMPARE(m_prompts.shown, QStringList()); // no question before a removal
    }

    // Undo is where desktop users look: the list's menu names what it puts back, the
    // line under the bar says how; a join locks it with the list.
    void undoIsFoundAndLockedWhileJoining() {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        settle(*form);
        auto* undo = form->findChild<QAction*>("UndoAction");
        auto* status = form->findChild<QLabel*>("StatusLabel");
        auto* menu = form->findChild<QMenu*>("ListMenu");
        QCOMPARE(menu->actions().first(), undo);
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(!undo->isEnabled());
        // The three files are listed before the clear, so the later join runs over them and is
        // held on the first.
        holdTheFirstFileUntilStopped(*form, 3);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton6"), Qt::LeftButton);
        QCOMPARE(form->fileList().count(), 0);
        QCOMPARE(status->text(), QStringLiteral("Cleared 3 entries. Ctrl+Z puts them back."));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Clear List"));
        QVERIFY(undo->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->fileList().count(), 3);
        QCOMPARE(status->text(), QStringLiteral("Put back 3 entries."));
        form->fileList().select(2);
        QTest::keyClick(form->findChild<QTreeView*>("ListView1"), Qt::Key_Delete);
        // The status line names the removed entry by its file name, not its full path.
        QCOMPARE(status->text(), QStringLiteral("Removed 2.ods. Ctrl+Z puts it back."));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Remove"));

        // While the join reads the list, Ctrl+Z changes nothing.
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        QTRY_VERIFY(m_held);
        QVERIFY(!undo->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        // 2.ods stays out while the join runs, since Ctrl+Z is locked with the list.
        QCOMPARE(form->fileList().paths(), (QStringList{"/in/1.ods", "/in/3.ods"}));
        QTest::keyClick(form.get(), Qt::Key_Escape);
        settle(*form);
        m_office->onLoad = {};
        QVERIFY(undo->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->fileList().paths(), (QStringList{"/in/1.ods", "/in/2.ods", "/in/3.ods"}));
        // With both changes put back, there is nothing left to undo.
        QVERIFY(!undo->isEnabled());
    }

    void keysWorkAsOnAnyDesktop() {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        settle(*form);
        // Every button and option has an Alt letter of its own.
        QMap<QChar, QString> letters;
        // Every QAbstractButton in the window must have an & in its text, and the letter after the
        // first & must be unused so far, compared in lower case.
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
            const qsizetype amp = button->text().indexOf('&');
            QVERIFY2(amp >= 0, qPrintable(button->objectName()));
            const QChar letter = button->text()[amp + 1].toLower();
            QVERIFY2(!letters.contains(letter),
                     qPrintable(button->text() + " / " + letters[letter]));
            letters.insert(letter, button->text());
        }
        // Twelve letters: seven push buttons, two mode buttons and three check boxes.
        QCOMPARE(letters.size(), 12);
        // Enter presses the focused button, as Space does.
        form->fileList().AddEntry("/in/a.ods");
        auto* clear = form->findChild<QPushButton*>("PushButton6");
        clear->setFocus();
        QTest::keyClick(clear, Qt::Key_Return);
        QTRY_COMPARE(form->fileList().count(), 0);
        // Alt and a letter presses its button.
        m_prompts.nextFileNames = {"/d/by-key.ods"};
        // Alt+A presses Add Calc File(s), which adds the scripted file.
        QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(form->fileList().paths(), QStringList{"/d/by-key.ods"});
        // F1 tells what the modes and options do, and the version.
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(m_prompts.messages.size(), 1);
        // The F1 message names the version, the modes, the three options and the Delete key.
        for (const char* said : {ORRINDALE_VERSION, "one new sheet", "Keep types", "One header",
                                 "File, sheet", "Delete"})
            QVERIFY2(m_prompts.messages[0].contains(said), said);
        QVERIFY(form->findChild<QWidget*>("ListView1")->toolTip().contains("Delete"));
    }

    void whileJoiningTheListStaysAsItIs() {
        auto form = makeForm();
        form->show();
        settle(*form);
        auto* bar = form->findChild<QProgressBar*>("ProgressBar1");
        holdTheFirstFileUntilStopped(*form, 3);
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        QTRY_VERIFY(m_held);
        for (const char* name : {"PushButton1", "PushButton3", "PushButton4", "PushButton5",
                                 "PushButton6", "PushButton7"})
            QVERIFY2(!form->findChild<QPushButton*>(name)->isEnabled(), name);
        // The start button stays enabled, since it now stops the join.
        QVERIFY(form->findChild<QPushButton*>("PushButton2")->isEnabled());
        // Delete changes nothing while the join reads the list.
        form->fileList().select(1);
        QTest::keyClick(form->findChild<QWidget*>("ListView1"), Qt::Key_Delete);
        QCOMPARE(form->fileList().count(), 3);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        settle(*form);
        for (const char* name : {"PushButton1", "PushButton6"})
            QVERIFY(form->findChild<QPushButton*>(name)->isEnabled());
        QCOMPARE(form->windowTitle(), QStringLiteral("Orrindale"));
        // The bar's text, shown while a file is joined, is hidden again after.
        QVERIFY(!bar->isTextVisible());
    }

    // Whatever would change the join is locked while it runs, its Alt key included, and
    // is back when the join ends; the window then still shows what the join was asked.
    void controlsThatWouldChangeTheJoinAreLocked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key"); // with Alt
        QTest::addColumn<bool>("workbook");
        // In the sheet-mode row the workbook mode is set first, so Option5 is the button that
        // would change the mode if it acted.
        QTest::newRow("workbook mode") << "Option6" << int(Qt::Key_W) << false;
        QTest::newRow("sheet mode") << "Option5" << int(Qt::Key_H) << true;
        QTest::newRow("Keep types") << "KeepTypes" << int(Qt::Key_K) << false;
        QTest::newRow("One header") << "HeaderOnce" << int(Qt::Key_O) << false;
        QTest::newRow("File, sheet") << "SourceColumns" << int(Qt::Key_I) << false;
        QTest::newRow("Add Calc File(s)") << "PushButton1" << int(Qt::Key_A) << false;
        QTest::newRow("Add All File(s) In Folder") << "PushButton4" << int(Qt::Key_F) << false;
        QTest::newRow("Move Up") << "PushButton3" << int(Qt::Key_U) << false;
        QTest::newRow("Move Down") << "PushButton5" << int(Qt::Key_D) << false;
        QTest::newRow("Clear List") << "PushButton6" << int(Qt::Key_C) << false;
        QTest::newRow("Load Sample/Example Files") << "PushButton7" << int(Qt::Key_S) << false;
    }
    void controlsThatWouldChangeTheJoinAreLocked() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(bool, workbook);
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        settle(*form);
        if (workbook)
            form->findChild<QRadioButton*>("Option6")->setChecked(true);
        holdTheFirstFileUntilStopped(*form, 3);
        form->fileList().select(2);
        m_prompts.nextFileNames = {"/d/late.ods"};
        // What the window shows of the join it starts: the list, the mode, the options,
        // and no question asked.
        auto shown = [&] {
            QStringList state = form->fileList().paths();
            for (QAbstractButton* option :
                 form->findChild<QGroupBox*>("Frame2")->findChildren<QAbstractButton*>())
                state.append(option->objectName() + (option->isChecked() ? " on" : " off"));
            return state + m_prompts.questions;
        };
        const QStringList before = shown();
        auto* control = form->findChild<QAbstractButton*>(name);
        QVERIFY(control->isEnabled());
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        QTRY_VERIFY(m_held);
        QVERIFY(!control->isEnabled());
        // Both the Alt key and a click on the locked control must leave everything as it was.
        QTest::keyClick(form.get(), Qt::Key(key), Qt::AltModifier);
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(shown(), before);
        QVERIFY(form->findChild<QPushButton*>("PushButton2")->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_Escape);
        settle(*form);
        m_office->onLoad = {};
        QVERIFY(control->isEnabled());
        QCOMPARE(shown(), before);
    }

    void barAndTitleSayTheFile() {
        auto form = makeForm();
        settle(*form);
        for (const char* path : {"/in/a.ods", "/in/b.ods"}) {
            m_office->addFile(path, {FakeOffice::FakeSheet{"s", {{path}}}});
            form->fileList().AddEntry(path);
        }
        auto* bar = form->findChild<QProgressBar*>("ProgressBar1");
        QStringList seen;
        // Recorded only while the bar shows text, with the window title at the same moment.
        connect(bar, &QProgressBar::valueChanged, this, [&] {
            if (bar->isTextVisible())
                seen.append(bar->text() + " | " + form->windowTitle());
        });
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        QVERIFY2(seen.contains("File 2 of 2 | Orrindale — 2 of 2"), qPrintable(seen.join(", ")));
        QCOMPARE(form->windowTitle(), QStringLiteral("Orrindale"));
    }

    // Whatever files are skipped, the title names the file each report is up for, and
    // the bar is full behind the end message (then empty again).
    void titleAndBarFollowTheFileWhateverIsSkipped_data() {
        QTest::addColumn<QList<int>>("bad"); // positions, of 7
        QTest::newRow("the third") << QList<int>{3};
        QTest::newRow("the first") << QList<int>{1};
        QTest::newRow("four, the last among them") << QList<int>{2, 4, 6, 7};
        QTest::newRow("two after another") << QList<int>{5, 6};
        QTest::newRow("every one") << QList<int>{1, 2, 3, 4, 5, 6, 7};
    }
    void titleAndBarFollowTheFileWhateverIsSkipped() {
        QFETCH(QList<int>, bad);
        auto form = makeForm();
        settle(*form);
        QTemporaryDir folder;
        for (int i = 1; i <= 7; ++i) {
            // Bad positions name files in an empty temporary folder, so they are missing on disk
            // and unknown to the office.
            const QString path = bad.contains(i)
                                     ? folder.filePath(QStringLiteral("gone%1.ods").arg(i))
                                     : QStringLiteral("/in/%1.ods").arg(i);
            if (!bad.contains(i))
                m_office->addFile(path, {FakeOffice::FakeSheet{"s", {{path}}}});
            form->fileList().AddEntry(path);
        }
        auto* bar = form->findChild<QProgressBar*>("ProgressBar1");
        QStringList reported; // the file each report named, and the window meanwhile
        m_prompts.onReport = [&](const QString& text) {
            // The report's first word is the file's path; its file name is kept with the bar's
            // text and the title at that moment.
            const QString name = QFileInfo(text.section(' ', 0, 0)).fileName();
            reported.append(name + " | " + bar->text() + " | " + form->windowTitle());
        };
        int valueAtEnd = -1;
        QString titleAtEnd;
        m_prompts.onMessage = [&](const QString&) {
            valueAtEnd = bar->value();
            titleAtEnd = form->windowTitle();
        };
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        settle(*form);
        QStringList expected;
        // For bad position 3 the expected line is "gone3.ods | File 3 of 7 | Orrindale — 3 of 7".
        for (const int i : std::as_const(bad))
            expected.append(
                QStringLiteral("gone%1.ods | File %1 of 7 | Orrindale — %1 of 7").arg(i));
        QCOMPARE(reported, expected);
        QCOMPARE(m_prompts.messages.size(), 1);
        QCOMPARE(valueAtEnd, 100);
        QCOMPARE(titleAtEnd, QStringLiteral("Orrindale"));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(form->windowTitle(), QStringLiteral("Orrindale"));
    }

    void stopJoining_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Stop Joining") << false;
        QTest::newRow("Esc") << true;
    }
    void stopJoining() {
        QFETCH(bool, byEscape);
        auto form = makeForm();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        settle(*form);
        auto* button = form->findChild<QPushButton*>("PushButton2");
        holdTheFirstFileUntilStopped(*form, 3);
        QTest::mouseClick(button, Qt::LeftButton);
        // The caption changes as soon as the click is handled.
        QCOMPARE(button->text(), QStringLiteral("Stop &Joining"));
        QVERIFY(form->joinRunning());
        QTRY_VERIFY(m_held);
        // The window answers while the join runs; the list it reads stays as it is.
        m_prompts.nextFileNames = {"/d/late.ods"};
        // Add is locked while the join runs, so the list keeps its three entries.
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton1"), Qt::LeftButton);
        QCOMPARE(form->fileList().count(), 3);
        // F1 still answers during the join; its message is then cleared before the stop.
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(m_prompts.messages.size(), 1);
        m_prompts.messages.clear();
        if (byEscape)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        settle(*form);
        m_office->onLoad = {};
        // The stop says what the document holds, by the title it now shows.
        QCOMPARE(m_prompts.messages,
                 QStringList{"The join was stopped after file 0 of 3.\n\n\"Joined 0 of 3 files "
                             "— stopped\" in LibreOffice holds no file's rows; it is not saved "
                             "yet."});
        QCOMPARE(result().title, QStringLiteral("Joined 0 of 3 files — stopped"));
        // Its account says why each file is not in the document.
        QCOMPARE(m_prompts.workDetails.size(), 1);
        QStringList reasons;
        for (const QStringList& row : std::as_const(m_prompts.workDetails.first().rows))
            reasons.append(row[2] + ": " + row[5]);
        QCOMPARE(reasons, (QStringList{"not joined: stopped while it was being joined",
                                       "not joined: the join was stopped before it",
                                       "not joined: the join was stopped before it"}));
        const QJsonObject report =
            QJsonDocument::fromJson(m_prompts.workDetails.first().report("sheets.json")).object();
        QCOMPARE(report.value("result").toString(), QStringLiteral("stopped"));
        QCOMPARE(report.value("sheets").toArray().size(), 3);
        QCOMPARE(button->text(), QStringLiteral("Start &Joining"));
        QCOMPARE(form->mousePointer(), 0);
        QCOMPARE(inputsOpened().size(), 1); // no file after the first was opened
        QVERIFY(inputsOpened().first()->closed);
        QCOMPARE(TestFiles::leftoversInTemp(), QStringList());

        // The next join runs to its end.
        m_prompts.messages.clear();
        // The list is rebuilt with one file; the hook is already cleared, so this join is not
        // held.
        form->fileList().clear();
        form->fileList().AddEntry("/in/1.ods");
        QTest::mouseClick(button, Qt::LeftButton);
        settle(*form);
        QCOMPARE(m_prompts.messages,
                 QStringList{"Done: 1 file joined into one sheet, 1 row, in Untitled 1 (not saved "
                             "yet)."});
    }

    void folderScanRunsInTheBackground() {
        auto form = makeForm();
        settle(*form);
        QTemporaryDir tree;
        TestFiles::write(tree.filePath("b.ods"), "b");
        TestFiles::write(tree.filePath("sub/a.ods"), "a");
        TestFiles::write(tree.filePath("sub/notes.txt"), "n");
        // Answered with ods, the walk keeps b.ods and sub/a.ods, in that order, and leaves
        // notes.txt out.
        m_prompts.nextText = "ods";
        m_prompts.nextFolder = tree.path();
        QTest::mouseClick(form->findChild<QPushButton*>("PushButton4"), Qt::LeftButton);
        settle(*form);
        QCOMPARE(form->fileList().paths(),
                 (QStringList{tree.filePath("b.ods"), tree.filePath("sub/a.ods")}));
        // After the walk the bar's maximum is back at 100, and the pointer at 0.
        QCOMPARE(form->findChild<QProgressBar*>("ProgressBar1")->maximum(), 100);
        QCOMPARE(form->mousePointer(), 0);
    }
};

// Creates the QApplication the window needs, then runs every private slot, each data row with init
// before and cleanup after.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
