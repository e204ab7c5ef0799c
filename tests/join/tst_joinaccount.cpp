// The words a join ends with: the account of the files not joined and what was made.
#include "common/ErrorReport.h"
#include "join/JoinAccount.h"
#include "support/ScriptedPrompts.h"

#include <QTest>

class TestJoinAccount : public QObject {
    Q_OBJECT

private slots:
    // Each row gives how many of 12 files were not joined, the line that says what was made, and
    // the whole message expected; with no such line the message opens with a plain "Done.".
    void endMessage_data() {
        QTest::addColumn<int>("notJoined");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("message");
        QTest::newRow("all joined, nothing to name") << 0 << QString() << "Done.";
        QTest::newRow("all joined") << 0 << "Done: made."
                                    << "Done: made.";
        // The count is out of 12, the total passed to EndMessage, and each file is named by its
        // file name alone: "/in/f1.ods" becomes "f1.ods".
        QTest::newRow("one not joined")
            << 1 << QString() << "Done.\n\nNot joined: 1 of 12 files\nf1.ods — reason 1";
        // Holds ten lines only: with 12 files not joined, ten are named and the other two are
        // counted in the last line.
        QList<QString> eleven;
        for (int i = 1; i <= 10; ++i)
            eleven.append(QStringLiteral("f%1.ods — reason %1").arg(i));
        QTest::newRow("ten at most, then a count")
            << 12 << "Done: made."
            << "Done: made.\n\nNot joined: 12 of 12 files\n" + QStringList(eleven).join('\n') +
                   "\n… and 2 more";
    }
    void endMessage() {
        QFETCH(int, notJoined);
        QFETCH(QString, made);
        QFETCH(QString, message);
        QList<NotJoined> files;
        // File i gets path "/in/fi.ods" and reason "reason i", the same names and reasons the rows
        // expect.
        for (int i = 1; i <= notJoined; ++i)
            files.append(
                {QStringLiteral("/in/f%1.ods").arg(i), QStringLiteral("reason %1").arg(i)});
        QCOMPARE(EndMessage(files, 12, made), message);
    }

    void whatWasMade_data() {
        QTest::addColumn<int>("joined");
        QTest::addColumn<bool>("oneSheet");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("one of each") << 1 << true << qint64(1)
                                     << "Done: 1 file joined into one sheet, 1 row, in Doc "
                                        "(not saved yet).";
        // Counts get thousands separators, so 1200 becomes "1,200" and 2000000 becomes
        // "2,000,000"; without oneSheet, the sheet count 3 given to WhatWasMade is named.
        QTest::newRow("thousands") << 1200 << false << qint64(2000000)
                                   << "Done: 1,200 files joined into 3 sheets, 2,000,000 rows, "
                                      "in Doc (not saved yet).";
    }
    void whatWasMade() {
        QFETCH(int, joined);
        QFETCH(bool, oneSheet);
        QFETCH(qint64, rows);
        QFETCH(QString, text);
        QCOMPARE(WhatWasMade(joined, oneSheet, rows, 3, "Doc"), text);
    }

    // A file's first failure is its reason, in plain words where a step gave them.
    void firstFailureIsTheReason() {
        ScriptedPrompts shown;
        FailureRecorder recorder(shown);
        StepFailure failure;
        failure.subject = "/in/a.ods";
        // The trailing full stop and space are dropped when this becomes the file's reason, as the
        // first check shows.
        failure.description = "The file could not be read. ";
        recorder.reportStepFailure(failure);
        // Same subject again: this later failure must not replace a.ods's reason.
        failure.description = "A later failure.";
        recorder.reportStepFailure(failure);
        failure.subject = "/in/b.ods";
        // Where a plain reason is given, it wins over the description.
        failure.plainReason = "not a spreadsheet";
        recorder.reportStepFailure(failure);
        failure.subject.clear(); // a failure of no file
        // With no subject, no file's reason is set, but the failure still reaches the prompts.
        recorder.reportStepFailure(failure);
        QCOMPARE(recorder.firstFailure("/in/a.ods"), QStringLiteral("The file could not be read"));
        QCOMPARE(recorder.firstFailure("/in/b.ods"), QStringLiteral("not a spreadsheet"));
        QCOMPARE(recorder.firstFailure("/in/c.ods"), QString());
        QCOMPARE(shown.reports.size(), 4); // every failure is still shown
    }
};

QTEST_GUILESS_MAIN(TestJoinAccount)
#include "tst_joinaccount.moc"
