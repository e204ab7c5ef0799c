/*
 * Tests FileListView against a FileListModel with synthetic input: Delete and double-click remove
 * the selected entry, a click selects, a left press carried across rows reorders, and dropped
 * local files and folders are added. Each test builds a Fixture, which fills the model in order
 * and shows the view at a fixed size so that rows have rectangles. The model's select and
 * selectedPosition and the Fixture's rowCenter count positions from 1, while the view's indexes
 * count from 0. Drops reach the view's handler through DroppableView, which only makes dropEvent
 * public.
 */
#include "filelist/FileListModel.h"
#include "shell/FileListView.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

// A synthetic drop cannot pass through the application's event dispatch without a
// real drag under way, so the drop is handed to the view's handler directly.
class DroppableView : public FileListView {
public:
    using FileListView::dropEvent;
    using FileListView::FileListView;
};

// The folder lasts as long as the test object and is removed with it, so files written by
// dropAddsFilesAndFolderTrees need no cleanup.
class TestFileListView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Members are built in declaration order, so list and prompts exist before the view that takes
    // them by reference, and the view is destroyed before them.
    struct Fixture {
        FileListModel list;
        ScriptedPrompts prompts;
        DroppableView view{list, prompts};
        explicit Fixture(const QStringList& texts) {
            for (const QString& text : texts)
                list.AddEntry(text);
            // The view is sized and shown so that visualRect and the events sent to the viewport
            // refer to laid-out rows of a visible widget.
            view.resize(400, 200);
            view.show();
        }
        QPoint rowCenter(int position) {
            // Turns a position counted from 1 into the model's row counted from 0: rowCenter(2)
            // asks for index(1), the second row.
            return view.visualRect(list.index(position - 1)).center();
        }
        void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held,
                   Qt::MouseButton pressed = Qt::LeftButton) {
            // A move event reports no button of its own, only the buttons held, so a move gets
            // NoButton and `held` alone says whether the left button is down.
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : pressed;
            QMouseEvent event(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), button,
                              held, Qt::NoModifier);
            // Sent straight to the viewport, which receives an item view's mouse input, so the
            // press, each move and the release arrive as separate events with the held buttons the
            // test chooses.
            QApplication::sendEvent(view.viewport(), &event);
        }
    };

    // The events only point at their mime data, so the data is returned in a unique_ptr that the
    // caller keeps alive while the event is in use.
    static std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }

private slots:
    void deleteAndDoubleClickRemoveTheSelected() {
        Fixture f({"A", "B", "C"});
        QTest::keyClick(&f.view, Qt::Key_Delete); // nothing selected: nothing happens
        QCOMPARE(f.list.count(), 3);
        f.list.select(2);
        // Shift held with Delete still removes the selected entry: B at position 2 goes and A C
        // remain.
        QTest::keyClick(&f.view, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(f.list.paths(), (QStringList{"A", "C"}));
        f.list.select(1);
        // Position 1 is selected before row 2 is double-clicked; the test checks only that the
        // count falls to 1, not which entry was removed.
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.rowCenter(2));
        QCOMPARE(f.list.count(), 1);
    }

    void clickSelectsInTheModel() {
        Fixture f({"A", "B"});
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.rowCenter(2));
        QCOMPARE(f.list.selectedPosition(), 2);
    }

    void dragWithTheMouseReorders() {
        Fixture f({"A", "B", "C", "D"});
        // A is pressed at row 1 and carried over rows 2, 3 and 4 with the left button held; it
        // ends last, B C D A, and stays selected at its new position 4.
        f.mouse(QEvent::MouseButtonPress, f.rowCenter(1), Qt::LeftButton);
        for (int row = 2; row <= 4; ++row)
            f.mouse(QEvent::MouseMove, f.rowCenter(row), Qt::LeftButton);
        f.mouse(QEvent::MouseButtonRelease, f.rowCenter(4), Qt::NoButton);
        QCOMPARE(f.list.paths(), (QStringList{"B", "C", "D", "A"}));
        QCOMPARE(f.list.selectedPosition(), 4);
        f.mouse(QEvent::MouseMove, f.rowCenter(1), Qt::NoButton); // released: no change
        QCOMPARE(f.list.paths(), (QStringList{"B", "C", "D", "A"}));
    }

    // A press of another button than the left one holds no entry: its release may go to
    // the menu it opened, and the pointer passing over the list then moves nothing.
    void onlyTheLeftButtonDrags_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("left") << int(Qt::LeftButton) << QStringList{"B", "C", "D", "A"};
        QTest::newRow("right") << int(Qt::RightButton) << QStringList{"A", "B", "C", "D"};
        QTest::newRow("middle") << int(Qt::MiddleButton) << QStringList{"A", "B", "C", "D"};
    }
    void onlyTheLeftButtonDrags() {
        QFETCH(int, button);
        QFETCH(QStringList, after);
        Fixture f({"A", "B", "C", "D"});
        const auto pressed = Qt::MouseButton(button);
        // The moves that follow carry no held button, yet in the left row A still travels to the
        // end; the view goes by the press it remembered, and a right or middle press is never
        // taken as the start of a drag.
        f.mouse(QEvent::MouseButtonPress, f.rowCenter(1), pressed, pressed);
        for (int row = 2; row <= 4; ++row)
            f.mouse(QEvent::MouseMove, f.rowCenter(row), Qt::NoButton);
        QCOMPARE(f.list.paths(), after);
    }

    void dropsAcceptOnlyLocalFiles_data() {
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("files") << true << true;
        QTest::newRow("text") << false << false;
    }
    void dropsAcceptOnlyLocalFiles() {
        QFETCH(bool, files);
        QFETCH(bool, accepted);
        // An empty list is enough, since only whether the enter event is accepted is read.
        Fixture f({});
        std::unique_ptr<QMimeData> data;
        if (files) {
            data = urls({QUrl::fromLocalFile("/x/a.ods")});
        } else {
            data = std::make_unique<QMimeData>();
            data->setText("/x/a.ods");
        }
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(f.view.viewport(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // acceptsDrop is static and checked directly: an https URL ending in .ods is refused, so
        // only local files count.
        QVERIFY(!FileListView::acceptsDrop(urls({QUrl("https://example.org/a.ods")}).get()));
    }

    // The expected list keeps dir/two.txt and leaves out dir/~skip.ods, so the folder walk does
    // not filter by the .ods suffix; the tilde name is skipped, and the dropped file comes before
    // the folder's files, with dir's own file before its subfolder's.
    void dropAddsFilesAndFolderTrees() {
        for (const char* file :
             {"drop/one.ods", "drop/dir/two.txt", "drop/dir/~skip.ods", "drop/dir/sub/three.ods"})
            TestFiles::write(m_dir.filePath(file), "x");
        Fixture f({"existing"});
        auto data = urls({QUrl::fromLocalFile(m_dir.filePath("drop/one.ods")),
                          QUrl::fromLocalFile(m_dir.filePath("drop/dir"))});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The drop event's accept flag is not checked; only the paths added to the model after
        // "existing" are compared.
        f.view.dropEvent(&drop);
        QCOMPARE(f.list.paths(), (QStringList{"existing", m_dir.filePath("drop/one.ods"),
                                              m_dir.filePath("drop/dir/two.txt"),
                                              m_dir.filePath("drop/dir/sub/three.ods")}));
    }
};

// Creates the QApplication that the shown widgets need, then runs every private slot.
QTEST_MAIN(TestFileListView)
#include "tst_filelistview.moc"
