/*
 * Tests the shared helper routines: path and extension splitting, character filtering, the random
 * draw, file existence and readability checks, quiet deletion and timed waiting. Most checks are
 * data-driven, with a *_data table feeding rows to a slot that fetches one row at a time.
 * randomUpTo pins the draw through SetRandomSource, and cleanup runs after every slot so no pinned
 * draw carries into later slots.
 */
#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <sys/stat.h>

class TestCommonRoutines : public QObject {
    Q_OBJECT
private slots:
    // Handing over an empty source after each slot keeps a fixed draw from randomUpTo from leaking
    // into randomUpToStaysInRange or any slot after it.
    void cleanup() { SetRandomSource({}); }

    void fileNameOf_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("full path") << "/data/Sales 2013.ods"
                                   << "Sales 2013.ods";
        QTest::newRow("bare name") << "book.ods"
                                   << "book.ods";
        // A path ending in the separator has an empty name, just like an empty path.
        QTest::newRow("folder") << "/data/"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        // Only the forward slash splits a path, so a backslash stays part of the name.
        QTest::newRow("backslash is no separator") << "a\\b.ods"
                                                   << "a\\b.ods";
    }
    void fileNameOf() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileNameOf(path), name);
    }

    void stripExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("full path") << "/data/Sales 2013.ods"
                                   << "/data/Sales 2013";
        QTest::newRow("last dot only") << "archive.tar.gz"
                                       << "archive.tar";
        QTest::newRow("dot first") << ".ods"
                                   << "";
        // The last dot anywhere is cut, even one inside a folder name, so "/my.dir/book" loses
        // ".dir/book" and becomes "/my".
        QTest::newRow("dot in folder") << "/my.dir/book"
                                       << "/my";
        QTest::newRow("report.final") << "/data/report.final.ods"
                                      << "/data/report.final";
    }
    void stripExtension() {
        QFETCH(QString, name);
        QFETCH(QString, stripped);
        QCOMPARE(StripExtension(name), stripped);
    }

    // With no dot at all, including the empty name, StripExtension throws instead of returning the
    // name unchanged.
    void stripExtensionFailsWithoutDot_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("book") << "book";
        QTest::newRow("empty") << "";
    }
    void stripExtensionFailsWithoutDot() {
        QFETCH(QString, name);
        try {
            StripExtension(name);
            QFAIL("no error");
        } catch (const OrrindaleError& e) {
            // The error is matched on its exact description text, so rewording that message breaks
            // this check.
            QCOMPARE(e.description(), QStringLiteral("Invalid procedure call or argument"));
        }
    }

    void filterChars_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("result");
        // An empty set keeps nothing when keeping and drops nothing when dropping.
        QTest::newRow("empty set, keep") << "abc"
                                         << "" << true << "";
        QTest::newRow("empty set, drop") << "abc"
                                         << "" << false << "abc";
        QTest::newRow("drop dots") << "a.b.c"
                                   << "." << false << "abc";
        // Kept characters come out in the text's order, not the set's: "c1b2a3" with set "abc"
        // gives "cba".
        QTest::newRow("keep in order") << "c1b2a3"
                                       << "abc" << true << "cba";
    }
    void filterChars() {
        QFETCH(QString, text);
        QFETCH(QString, set);
        QFETCH(bool, keep);
        QFETCH(QString, result);
        QCOMPARE(FilterChars(text, set, keep), result);
    }

    void keepAlphanumeric_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("space kept") << "Sales 2013.csv"
                                    << "Sales 2013csv";
        QTest::newRow("hyphen dropped") << "Q1-report.csv"
                                        << "Q1reportcsv";
        // The accented letter and the underscore are both dropped, while the first row shows a
        // space survives.
        QTest::newRow("accent and underscore") << QString::fromUtf8("Café_1") << "Caf1";
        QTest::newRow("nothing left but csv") << "$$$.csv"
                                              << "csv";
    }
    void keepAlphanumeric() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(KeepAlphanumeric(text), result);
    }

    void randomUpTo_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("draw");
        QTest::addColumn<int>("result");
        // The rows fit round-half-to-even of n times the draw, plus one: 0*0.9 rounds to 0, giving
        // 1; 2*0.25 = 0.5 rounds to 0, giving 1; 2*0.75 = 1.5 rounds to 2, giving 3;
        // 8000*0.99999999 rounds to 8000, giving 8001.
        QTest::newRow("zero") << 0 << 0.9 << 1;
        QTest::newRow("one, low") << 1 << 0.2 << 1;
        QTest::newRow("one, high") << 1 << 0.8 << 2;
        QTest::newRow("halfway rounds to even") << 2 << 0.25 << 1;     // 0.5 -> 0
        QTest::newRow("halfway rounds to even, up") << 2 << 0.75 << 3; // 1.5 -> 2
        QTest::newRow("top") << 8000 << 0.99999999 << 8001;
    }
    void randomUpTo() {
        QFETCH(int, n);
        QFETCH(double, draw);
        QFETCH(int, result);
        // The draw is captured by value, so the source holds its own copy of the fixed number.
        SetRandomSource([draw] { return draw; });
        QCOMPARE(RandomUpTo(n), result);
    }

    void randomUpToStaysInRange() {
        for (int i = 0; i < 2000; ++i) {
            const int r = RandomUpTo(10);
            // With n = 10 the result can reach 11, because rounding lets the top draws land on n +
            // 1.
            QVERIFY(r >= 1 && r <= 11);
        }
    }

    void fileExists() {
        QTemporaryDir dir;
        const QString file = dir.filePath("f.txt");
        TestFiles::write(file, "x");
        QVERIFY(FileExists(file));
        // A folder counts as existing, while a null path does not.
        QVERIFY(FileExists(dir.path()));
        QVERIFY(!FileExists(dir.filePath("missing.txt")));
        QVERIFY(!FileExists(QString()));
    }

    // Told by a file's permissions, a long list's inputs are what opening each would
    // tell, whoever runs the test (the superuser reads every file).
    void unreadableByModeAsByOpening_data() {
        QTest::addColumn<int>("mode");
        // Each mode becomes one row, named by its octal value, such as "0644".
        for (const int mode : {0644, 0600, 0400, 0040, 0004, 0200, 0000})
            QTest::addRow("%04o", mode) << mode;
    }
    void unreadableByModeAsByOpening() {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The file is created empty and then given the row's mode, so only the permission bits
        // differ between rows.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        QCOMPARE(UnreadableReason(path, UnreadableCheck::ByMode),
                 UnreadableReason(path, UnreadableCheck::ByOpening));
        // A missing path gives the system's no-such-file text, and a folder is refused as not a
        // regular file.
        QCOMPARE(UnreadableReason(dir.filePath("gone.csv"), UnreadableCheck::ByMode),
                 QStringLiteral("No such file or directory"));
        QCOMPARE(UnreadableReason(dir.path(), UnreadableCheck::ByMode),
                 QStringLiteral("not a regular file"));
    }

    void deleteFileQuietly() {
        QTemporaryDir dir;
        const QString file = dir.filePath("f.txt");
        TestFiles::write(file, "x");
        DeleteFileQuietly(file);
        QVERIFY(!QFile::exists(file));
        DeleteFileQuietly(dir.filePath("missing.txt")); // silently nothing
        DeleteFileQuietly(dir.path());                  // a folder is left alone
        QVERIFY(QFileInfo(dir.path()).isDir());
    }

    void waitSecondsZeroProcessesNoEvents() {
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        // A zero wait returns without running the event loop, so the zero-delay timer fires only
        // at the explicit processEvents below.
        WaitSeconds(0);
        QVERIFY(!ran);
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

    void waitSecondsProcessesEventsAndReturns() {
        bool ran = false;
        QTimer::singleShot(10, this, [&] { ran = true; });
        QElapsedTimer clock;
        clock.start();
        // The wait runs pending events, so the 10 ms timer fires inside it. The 290 ms floor
        // leaves a little slack for clock granularity.
        WaitSeconds(0.3);
        QVERIFY(ran);
        QVERIFY(clock.elapsed() >= 290);
    }
};

QTEST_GUILESS_MAIN(TestCommonRoutines)
#include "tst_commonroutines.moc"
