/*
 * Tests DragReorder, which moves the pressed entry of a FileListModel as the mouse passes over
 * other entries. A drag is armed only when itemClick comes before mouseDown, and mouseUp ends it.
 * mouseMove takes a 1-based position, with 0 for the empty area below the entries, and a Band. It
 * returns whether the list changed, and Top and Bottom ask for a neighbouring entry to be scrolled
 * into view.
 */
#include "filelist/DragReorder.h"

#include <QSignalSpy>
#include <QTest>

using Band = DragReorder::Band;

class TestDragReorder : public QObject {
    Q_OBJECT

    FileListModel m_list;

    void fill(const QStringList& texts) {
        m_list.clear();
        for (const QString& text : texts)
            m_list.AddEntry(text);
    }

    // A press on an entry: the list selects it, the entry click arms the drag.
    void pressOn(DragReorder& drag, int position) {
        m_list.select(position);
        drag.itemClick();
        drag.mouseDown();
    }

private slots:
    // Moving one entry at a time swaps the dragged entry with each neighbour, so A walks to the
    // bottom and stays selected.
    void slowWalkDown() {
        fill({"A", "B", "C", "D"});
        DragReorder drag(m_list);
        pressOn(drag, 1);
        // Hovering over the dragged entry itself changes nothing.
        QVERIFY(!drag.mouseMove(1, Band::Middle)); // still over A
        const QList<QStringList> expected{
            {"B", "A", "C", "D"}, {"B", "C", "A", "D"}, {"B", "C", "D", "A"}};
        for (int step = 0; step < 3; ++step) {
            QVERIFY(drag.mouseMove(step + 2, Band::Middle));
            QCOMPARE(m_list.paths(), expected[step]);
            QCOMPARE(m_list.textAt(m_list.selectedPosition()), QStringLiteral("A"));
        }
    }

    // Jumping from position 1 to 4 swaps just those two; B and C stay where they were.
    void jumpExchangesOnlyTwo() {
        fill({"A", "B", "C", "D"});
        DragReorder drag(m_list);
        pressOn(drag, 1);
        QVERIFY(drag.mouseMove(4, Band::Middle));
        QCOMPARE(m_list.paths(), (QStringList{"D", "B", "C", "A"}));
    }

    void nothingWithoutAnEntryOrAfterRelease() {
        fill({"A", "B", "X", "X"});
        DragReorder drag(m_list);
        pressOn(drag, 3);
        QVERIFY(!drag.mouseMove(0, Band::Middle)); // empty area below the entries
        // Hovering over another entry with the same path as the dragged one gives no change.
        QVERIFY(!drag.mouseMove(4, Band::Middle)); // the twin holds the same path
        drag.mouseUp();
        // After mouseUp the drag is over, so moves do nothing until it is armed again.
        QVERIFY(!drag.mouseMove(1, Band::Middle));
        QCOMPARE(m_list.paths(), (QStringList{"A", "B", "X", "X"}));
    }

    void dragItemGoneMovesNothing_data() {
        QTest::addColumn<int>("change"); // 0 remove, 1 clear+refill, 2 move up
        QTest::newRow("removed") << 0;
        QTest::newRow("cleared") << 1;
        QTest::newRow("re-created by Move Up") << 2;
    }
    // After the drag entry is removed, the list refilled, or the entry moved by MoveSelectedUp, a
    // new mouseDown without itemClick must not pick up the old entry again.
    void dragItemGoneMovesNothing() {
        QFETCH(int, change);
        fill({"A", "B", "C"});
        DragReorder drag(m_list);
        pressOn(drag, 2);
        drag.mouseUp();
        if (change == 0)
            m_list.removeAt(2);
        else if (change == 1)
            fill({"A", "B", "C"});
        else
            MoveSelectedUp(m_list);
        const QStringList before = m_list.paths();
        drag.mouseDown(); // a press that is not on an entry: no entry click
        QVERIFY(!drag.mouseMove(1, Band::Middle));
        QCOMPARE(m_list.paths(), before);
    }

    void scrollsNearTheEdges_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("visible"); // -1 none
        QTest::newRow("top band: the entry above") << int(Band::Top) << 2;
        QTest::newRow("bottom band: the entry below") << int(Band::Bottom) << 4;
        QTest::newRow("middle: no scrolling") << int(Band::Middle) << -1;
    }
    // Hovering at position 3 in the Top band asks for entry 2 to be made visible, and in the
    // Bottom band entry 4. The Middle band asks for nothing.
    void scrollsNearTheEdges() {
        QFETCH(int, band);
        QFETCH(int, visible);
        fill({"A", "B", "C", "D"});
        DragReorder drag(m_list);
        pressOn(drag, 1);
        QSignalSpy spy(&m_list, &FileListModel::visibleRequested);
        QVERIFY(drag.mouseMove(3, Band(band)));
        if (visible < 0)
            QCOMPARE(spy.size(), 0);
        else
            QCOMPARE(spy.last().first().toInt(), visible);
    }
};

QTEST_GUILESS_MAIN(TestDragReorder)
#include "tst_dragreorder.moc"
