// Where each sheet's columns go under one header row and the source columns, and how
// number formats follow the cells they belong to.
#include "reading/TypedRead.h"
#include "writing/SheetLayout.h"

#include <QTest>

using Calc::NumberFormatRange;
using Headers = QList<QStringList>;
using Columns = QList<QList<int>>;

namespace {
// Builds a format range with the code "0.00" unless one is given, always in the "en"/"US" locale,
// so each case states only the corners that matter.
NumberFormatRange range(int firstRow, int firstColumn, int lastRow, int lastColumn,
                        const QString& code = QStringLiteral("0.00")) {
    return NumberFormatRange{firstRow, firstColumn, lastRow, lastColumn, code, "en", "US", {}};
}
using Ranges = QList<NumberFormatRange>;
// Renders each range as "firstRow,firstColumn-lastRow,lastColumn code" and joins them with "; ",
// so a whole list compares as one string and a failed comparison prints readably.
QString text(const Ranges& ranges) {
    QStringList parts;
    for (const NumberFormatRange& r : ranges)
        parts.append(QStringLiteral("%1,%2-%3,%4 %5")
                         .arg(r.firstRow)
                         .arg(r.firstColumn)
                         .arg(r.lastRow)
                         .arg(r.lastColumn)
                         .arg(r.code));
    return parts.join(QStringLiteral("; "));
}
} // namespace

// Checks SheetLayout's column mapping, rewinding, source naming and placing of values, and the
// free functions that cut and move number formats.
class TestSheetLayout : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the first rows and widths of the sheets in turn, the columns each one is
    // expected to get, and the header as it stands after the last one.
    void columnsUnderTheirHeaders_data() {
        QTest::addColumn<bool>("sourceColumns");
        QTest::addColumn<Headers>("headers"); // each sheet's first row
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<QStringList>("header");
        QTest::newRow("the same header stacks as it is")
            << false << Headers{{"a", "b"}, {"a", "b"}} << QList<int>{2, 2}
            << Columns{{0, 1}, {0, 1}} << QStringList{"a", "b"};
        // The second sheet maps "b" to 1 and " a " to 0, matched with the spaces ignored; "c" is
        // new and takes 2.
        QTest::newRow("another order, spaces around, a new text")
            << false << Headers{{"a", "b"}, {"b", " a ", "c"}} << QList<int>{2, 3}
            << Columns{{0, 1}, {1, 0, 2}} << QStringList{"a", "b", "c"};
        // The second sheet's first "x" takes column 0 and "y" takes the new column 2; the next "x"
        // takes the unused column 1, and the last "x" has none left, so it adds column 3.
        QTest::newRow("a text twice goes under its columns in turn")
            << false << Headers{{"x", "x"}, {"x", "y", "x", "x"}} << QList<int>{2, 4}
            << Columns{{0, 1}, {0, 2, 1, 3}} << QStringList{"x", "x", "y", "x"};
        // A width of 3 against a one-text header adds columns 1 and 2 with empty header texts; the
        // narrower second sheet reuses 0 and 1.
        QTest::newRow("rows wider than the header: empty header texts")
            << false << Headers{{"a"}, {"a"}} << QList<int>{3, 2} << Columns{{0, 1, 2}, {0, 1}}
            << QStringList{"a", "", ""};
        // "File" and "Sheet" hold columns 0 and 1, so "a" takes 2 and the later "b" takes 3.
        QTest::newRow("source columns come first")
            << true << Headers{{"a"}, {"b", "a"}} << QList<int>{1, 2} << Columns{{2}, {3, 2}}
            << QStringList{"File", "Sheet", "a", "b"};
        // "a " matches " a", but the header keeps the text of the first sheet that brought it.
        QTest::newRow("the header shows as the sheet that brought it")
            << false << Headers{{" a"}, {"a "}} << QList<int>{1, 1} << Columns{{0}, {0}}
            << QStringList{" a"};
    }
    void columnsUnderTheirHeaders() {
        QFETCH(bool, sourceColumns);
        QFETCH(Headers, headers);
        QFETCH(QList<int>, widths);
        QFETCH(Columns, columns);
        QFETCH(QStringList, header);
        // The first argument is false in the tests where each sheet's columns are kept in order
        // after the source columns and the header holds only those.
        SheetLayout layout(true, sourceColumns);
        for (qsizetype i = 0; i < headers.size(); ++i)
            QCOMPARE(layout.columnsOf(headers[i], widths[i]), columns[i]);
        QCOMPARE(layout.header(), header);
    }

    // Sheet after sheet with the same header takes the columns it took before; a rewind
    // (a file taken back) takes the columns it added away, and the header that added
    // them adds them again.
    void theSameHeaderAgain_data() {
        // "mark" and "rewind" are commands; any other step is comma-separated texts, a slash, and
        // the width.
        QTest::addColumn<QStringList>("steps"); // "a,b/2": a first row and its width
        QTest::addColumn<Columns>("columns");   // of each first row, in turn
        QTest::addColumn<QStringList>("header");
        QTest::newRow("the same header three times")
            << QStringList{"a,b/2", "a,b/2", "a,b/2"} << Columns{{0, 1}, {0, 1}, {0, 1}}
            << QStringList{"a", "b"};
        QTest::newRow("the same header, a row wider")
            << QStringList{"a,b/2", "a,b/3", "a,b/2"} << Columns{{0, 1}, {0, 1, 2}, {0, 1}}
            << QStringList{"a", "b", ""};
        QTest::newRow("another header between")
            << QStringList{"a,b/2", "b,c/2", "a,b/2"} << Columns{{0, 1}, {1, 2}, {0, 1}}
            << QStringList{"a", "b", "c"};
        QTest::newRow("taken back whole, then again")
            << QStringList{"mark", "a,b/2", "rewind", "a,b/2"} << Columns{{0, 1}, {0, 1}}
            << QStringList{"a", "b"};
        // "a,c" adds "c" as column 2. The rewind takes it back, and the same header then gets
        // column 2 again, while "b" keeps column 1.
        QTest::newRow("its new column taken back, then again")
            << QStringList{"a,b/2", "mark", "a,c/2", "rewind", "a,c/2"}
            << Columns{{0, 1}, {0, 2}, {0, 2}} << QStringList{"a", "b", "c"};
        // The rewind empties the layout, so "b" now takes column 0 and "a" is added after it as
        // column 1.
        QTest::newRow("taken back, then another header first")
            << QStringList{"mark", "a,b/2", "rewind", "b/1", "a,b/2"}
            << Columns{{0, 1}, {0}, {1, 0}} << QStringList{"b", "a"};
    }
    void theSameHeaderAgain() {
        QFETCH(QStringList, steps);
        QFETCH(Columns, columns);
        QFETCH(QStringList, header);
        SheetLayout layout(true, false);
        // A mark taken before any step means that a rewind coming before any "mark" step goes back
        // to the empty layout.
        SheetLayout::Mark mark = layout.mark();
        Columns given;
        for (const QString& step : steps) {
            if (step == "mark") {
                mark = layout.mark();
            } else if (step == "rewind") {
                layout.rewind(mark);
            } else {
                const QStringList parts = step.split('/');
                given.append(layout.columnsOf(parts[0].split(','), parts[1].toInt()));
            }
        }
        QCOMPARE(given, columns);
        QCOMPARE(layout.header(), header);
    }

    // A name is bare unless another file has it. Same-named files show the part of their path
    // below the folder they share, as with "/in/sub/deep/same.csv" giving "sub/deep/same.csv". The
    // same path given twice stays bare.
    void sourceNamesTellSameNamedFilesApart_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("names of their own")
            << QStringList{"/d1/a.csv", "/d2/b.csv"} << QStringList{"a.csv", "b.csv"};
        QTest::newRow("the same name in two folders")
            << QStringList{"/in/d1/same.csv", "/in/d2/same.csv", "/in/d2/other.csv"}
            << QStringList{"d1/same.csv", "d2/same.csv", "other.csv"};
        QTest::newRow("one deeper than the other")
            << QStringList{"/in/same.csv", "/in/sub/deep/same.csv"}
            << QStringList{"same.csv", "sub/deep/same.csv"};
        QTest::newRow("the same file twice")
            << QStringList{"/in/a.csv", "/in/a.csv"} << QStringList{"a.csv", "a.csv"};
        QTest::newRow("nothing in common but the root")
            << QStringList{"/a/x.ods", "/b/x.ods"} << QStringList{"a/x.ods", "b/x.ods"};
    }
    void sourceNamesTellSameNamedFilesApart() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, names);
        // nameSources sees all the paths first, since one path's name depends on the others.
        SheetLayout layout(false, true);
        layout.nameSources(paths);
        QStringList given;
        for (const QString& path : paths)
            given.append(layout.sourceName(path));
        QCOMPARE(given, names);
    }

    void withoutOneHeaderEveryColumnStays() {
        SheetLayout layout(false, true);
        // Without one header, the header texts play no part: the three columns follow straight
        // after File and Sheet, at 2, 3 and 4.
        QCOMPARE(layout.columnsOf({"b", "a"}, 3), (QList<int>{2, 3, 4}));
        QCOMPARE(layout.header(), (QStringList{"File", "Sheet"}));
        const QList<int> columns = layout.columnsOf({"x"}, 2);
        // arrange puts the file and sheet names first, then each value at its column.
        QCOMPARE(layout.arrange(QStringList{"1", "2"}, columns, "f.ods", "S"),
                 (QStringList{"f.ods", "S", "1", "2"}));
        // An empty row still yields its file and sheet names.
        QCOMPARE(layout.arrange(QStringList{}, columns, "f.ods", "S"), (QStringList{"f.ods", "S"}));
    }

    void arrangeLeavesGapsEmpty() {
        SheetLayout layout(true, false);
        layout.columnsOf({"a", "b", "c"}, 3);
        // Against a, b, c, the second sheet's "c" and "a" map to columns 2 and 0.
        const QList<int> columns = layout.columnsOf({"c", "a"}, 2);
        const QVariantList placed =
            layout.arrange(QVariantList{3.5, QStringLiteral("x")}, columns, "f", "s");
        // The row runs to the highest column plus one: 3.5 goes to column 2 and "x" to column 0,
        // and column 1 stays an invalid QVariant.
        QCOMPARE(placed.size(), 3);
        QCOMPARE(placed[0], QVariant(QStringLiteral("x")));
        QVERIFY(!placed[1].isValid());
        QCOMPARE(placed[2], QVariant(3.5));
    }

    void formatsOfABlockOfRows_data() {
        QTest::addColumn<Ranges>("formats");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<int>("columnLimit");
        QTest::addColumn<QString>("block");
        // Ranges are cut to rows firstRow..lastRow and moved up by firstRow, and columns at or
        // past columnLimit are dropped.
        QTest::newRow("inside") << Ranges{range(2, 0, 3, 1)} << 0 << 9 << 100 << "2,0-3,1 0.00";
        // Rows 0 to 99 cut to the block 10 to 19 become 0 to 9; the range on rows 5 to 6 lies
        // outside the block and disappears.
        QTest::newRow("cut to the block, moved up")
            << Ranges{range(0, 0, 99, 0), range(5, 1, 6, 1, "0%")} << 10 << 19 << 100
            << "0,0-9,0 0.00";
        // Rows 8 to 12 are cut to 10 to 12, then moved up to 0 to 2.
        QTest::newRow("overlapping the start")
            << Ranges{range(8, 2, 12, 2, "0%")} << 10 << 19 << 100 << "0,2-2,2 0%";
        // With a limit of 4, columns 0 to 5 are cut to 0 to 3, and the range at 6 to 9 is dropped
        // whole.
        QTest::newRow("beyond the column limit")
            << Ranges{range(0, 0, 5, 5), range(0, 6, 5, 9)} << 0 << 5 << 4 << "0,0-5,3 0.00";
    }
    void formatsOfABlockOfRows() {
        QFETCH(Ranges, formats);
        QFETCH(int, firstRow);
        QFETCH(int, lastRow);
        QFETCH(int, columnLimit);
        QFETCH(QString, block);
        QCOMPARE(text(FormatsOfRows(formats, firstRow, lastRow, columnLimit)), block);
    }

    void formatsFollowTheirColumns_data() {
        QTest::addColumn<Ranges>("formats");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("placed");
        // Source column c moves to columns[c]. Columns that stay next to each other stay one
        // range, as with 0, 1 and 2 moving to 2, 3 and 4.
        QTest::newRow("shifted by the source columns, kept whole")
            << Ranges{range(1, 0, 4, 2)} << QList<int>{2, 3, 4} << "1,2-4,4 0.00";
        // Swapped columns are no longer in order, so the range splits and is listed in source
        // column order.
        QTest::newRow("columns swapped")
            << Ranges{range(1, 0, 4, 1)} << QList<int>{1, 0} << "1,1-4,1 0.00; 1,0-4,0 0.00";
        // Columns 0 and 1 stay together, but column 2 lands on 5, which breaks the range in two.
        QTest::newRow("a gap splits the range")
            << Ranges{range(0, 0, 0, 2, "0%")} << QList<int>{0, 1, 5} << "0,0-0,1 0%; 0,5-0,5 0%";
    }
    void formatsFollowTheirColumns() {
        QFETCH(Ranges, formats);
        QFETCH(QList<int>, columns);
        QFETCH(QString, placed);
        QCOMPARE(text(PlaceFormats(formats, columns)), placed);
    }
};

// Runs the slots in order without a GUI application object.
QTEST_GUILESS_MAIN(TestSheetLayout)
#include "tst_sheetlayout.moc"
