/*
 * Tests FileListModel and the MoveSelectedUp, MoveSelectedDown and RemoveSelected operations on
 * it. Positions are 1-based, and 0 means nothing is selected. Entries keep ids (idAt, positionOf),
 * so two entries with the same path move and are removed independently. Each move emits
 * focusRequested, and emits visibleRequested with the new position when the selection moved or was
 * set.
 */
#include "filelist/FileListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
// Every list is watched by Qt's model tester from the start, so each insert, move and
// removal is checked against the item model's rules as it happens.
FileListModel* listOf(const QStringList& texts, int selected, QObject* parent) {
    // Parented to the test object, so each list is deleted along with it.
    auto* list = new FileListModel(parent);
    // The tester is owned by the list and reports through QtTest, so a model rule broken by any
    // insert, move or removal fails the running test.
    new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 list);
    for (const QString& text : texts)
        list->AddEntry(text);
    // Selecting 0 leaves the list without a selection.
    list->select(selected);
    return list;
}
} // namespace

class TestFileListModel : public QObject {
    Q_OBJECT
private slots:
    void moves_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("madeVisible"); // -1: none asked for
        const QStringList abc{"A", "B", "C"};
        QTest::newRow("up from 2") << abc << 2 << true << QStringList{"B", "A", "C"} << 1 << 1;
        // Moving the top entry up changes nothing and asks for nothing to be made visible.
        QTest::newRow("up from top") << abc << 1 << true << abc << 1 << -1;
        // Moving up with nothing selected leaves both the order and the selection unchanged.
        QTest::newRow("up, none selected") << abc << 0 << true << abc << 0 << -1;
        // B at position 2 goes down to 3, and the selection follows it there.
        QTest::newRow("down last but one")
            << abc << 2 << false << QStringList{"A", "C", "B"} << 3 << 3;
        QTest::newRow("down from bottom") << abc << 3 << false << abc << 3 << -1;
        // Moving down with nothing selected moves no entry; it selects the first one and asks for
        // it to be shown.
        QTest::newRow("down, none selected") << abc << 0 << false << abc << 1 << 1;
        QTest::newRow("down in empty list")
            << QStringList{} << 0 << false << QStringList{} << 0 << -1;
        QTest::newRow("up in empty list") << QStringList{} << 0 << true << QStringList{} << 0 << -1;
        // The selected X at position 3 swaps with A. The other X at the top is left alone.
        QTest::newRow("twins: only the selected moves")
            << QStringList{"X", "A", "X"} << 3 << true << QStringList{"X", "X", "A"} << 2 << 2;
    }
    void moves() {
        QFETCH(QStringList, before);
        QFETCH(int, selected);
        QFETCH(bool, up);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        QFETCH(int, madeVisible);
        FileListModel* list = listOf(before, selected, this);
        QSignalSpy focus(list, &FileListModel::focusRequested);
        QSignalSpy visible(list, &FileListModel::visibleRequested);
        up ? MoveSelectedUp(*list) : MoveSelectedDown(*list);
        QCOMPARE(list->paths(), after);
        QCOMPARE(list->selectedPosition(), selectedAfter);
        // focusRequested is emitted exactly once in every row, including those where nothing
        // moves.
        QCOMPARE(focus.size(), 1);
        if (madeVisible < 0)
            QCOMPARE(visible.size(), 0);
        else
            QCOMPARE(visible.last().first().toInt(), madeVisible);
    }

    void twinMovesByPositionNotText() {
        FileListModel* list = listOf({"X", "A", "X"}, 1, this);
        // Takes the id of the second X before the first one moves.
        const auto twin = list->idAt(3);
        MoveSelectedDown(*list);
        QCOMPARE(list->paths(), (QStringList{"A", "X", "X"}));
        // The first X swapped places with A. The id taken at position 3 is still there, so the
        // twin was not moved.
        QCOMPARE(list->positionOf(twin), 3); // the other X was never touched
    }

    void removeSelected_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("middle") << QStringList{"A", "B", "C"} << 2 << QStringList{"A", "C"};
        QTest::newRow("none selected") << QStringList{"A", "B"} << 0 << QStringList{"A", "B"};
        QTest::newRow("empty list") << QStringList{} << 0 << QStringList{};
        // Only the selected twin is removed.
        QTest::newRow("twin") << QStringList{"X", "X"} << 2 << QStringList{"X"};
    }
    void removeSelected() {
        QFETCH(QStringList, before);
        QFETCH(int, selected);
        QFETCH(QStringList, after);
        FileListModel* list = listOf(before, selected, this);
        RemoveSelected(*list);
        QCOMPARE(list->paths(), after);
    }

    // AddEntry neither drops duplicates nor checks that the text is a path.
    void addEntryAcceptsAnything() {
        FileListModel* list = listOf({"/a.ods"}, 0, this);
        list->AddEntry("/a.ods");
        list->AddEntry("not even a path");
        QCOMPARE(list->paths(), (QStringList{"/a.ods", "/a.ods", "not even a path"}));
    }

    void selectionFollowsInsertAndRemove() {
        FileListModel* list = listOf({"A", "B", "C"}, 2, this);
        // Inserting before the selected B moves the selection to 3. Removing that insertion brings
        // it back to 2, and removing the selected entry itself leaves nothing selected.
        list->insertAt(1, "Z");
        QCOMPARE(list->selectedPosition(), 3);
        list->removeAt(1);
        QCOMPARE(list->selectedPosition(), 2);
        list->removeAt(2);
        QCOMPARE(list->selectedPosition(), 0);
    }

    // The list has one column. Its header text is set through setHeaderText, and each row shows
    // its path.
    void showsOneColumnWithItsHeader() {
        FileListModel* list = listOf({"/x.ods"}, 0, this);
        list->setHeaderText("Calc File(s)");
        QCOMPARE(list->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Calc File(s)"));
        QCOMPARE(list->data(list->index(0), Qt::DisplayRole).toString(), QStringLiteral("/x.ods"));
        QCOMPARE(list->rowCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"
