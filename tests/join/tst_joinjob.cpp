// The join as a job on its own thread, against a real headless LibreOffice: the
// starting thread's event loop keeps turning while rows are written, and a stop in
// each phase ends the join with nothing left behind.
#include "join/JoinJob.h"
#include "support/OfficeFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestJoinJob : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    QString m_big;

    struct Run {
        JoinResult result;
        int writingEvents = 0;
        qint64 writingMs = 0;    // from the first rows written to the end
        qint64 longestGapMs = 0; // between two ticks of a 100 ms timer while writing
        qint64 stopToEndMs = -1;
    };

    // Runs a join as a job and turns this thread's event loop meanwhile. stopWhen
    // decides, at each progress, whether to ask the job to stop.
    Run runJob(ScriptedPrompts& prompts, const QStringList& paths, JoinMode mode,
               const std::function<bool(const JoinProgress&)>& stopWhen = {}) {
        Run run;
        JoinJob job(TestOffice(), prompts);
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 firstWrite = -1, lastTick = -1, stoppedAt = -1;
        QTimer ticks;
        ticks.setInterval(100);
        connect(&ticks, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.elapsed();
            if (firstWrite >= 0 && lastTick >= firstWrite)
                run.longestGapMs = std::max(run.longestGapMs, now - lastTick);
            lastTick = now;
        });
        connect(&job, &JoinJob::progressed, &loop, [&](const JoinProgress& p) {
            if (p.writing) {
                ++run.writingEvents;
                if (firstWrite < 0)
                    firstWrite = clock.elapsed();
            }
            if (stoppedAt < 0 && stopWhen && stopWhen(p)) {
                stoppedAt = clock.elapsed();
                job.requestStop();
            }
        });
        connect(&job, &JoinJob::finished, &loop, [&](const JoinResult& result) {
            run.result = result;
            loop.quit();
        });
        ticks.start();
        job.start({.paths = paths, .mode = mode});
        loop.exec();
        if (firstWrite >= 0)
            run.writingMs = clock.elapsed() - firstWrite;
        if (stoppedAt >= 0)
            run.stopToEndMs = clock.elapsed() - stoppedAt;
        return run;
    }

    static void closeResult(Run& run) {
        if (run.result.document)
            run.result.document->close();
    }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // Enough rows that writing them takes the office a good part of a second or more.
        CsvRows rows;
        for (int r = 0; r < 40000; ++r) {
            QStringList cells;
            for (int c = 0; c < 10; ++c)
                cells.append(QStringLiteral("r%1c%2").arg(r).arg(c));
            rows.append(cells);
        }
        m_big = m_temp.filePath("in/big.ods");
        MakeSpreadsheet(m_big, {{"Big", rows}});
        MakeSpreadsheet(m_temp.filePath("in/small.ods"), {{"S", {{"small"}}}});
    }
    void cleanupTestCase() { ShutdownTestOffice(); }
    void cleanup() { QCOMPARE(TestFiles::leftoversInTemp(), QStringList()); }

    void eventLoopTurnsWhileRowsAreWritten() {
        ScriptedPrompts prompts;
        Run run = runJob(prompts, {m_big}, JoinMode::OneSheet);
        QCOMPARE(
            prompts.shown,
            QStringList{
                "Done: 1 file joined into one sheet, 40,000 rows, in Untitled 1 (not saved yet)."});
        QVERIFY2(run.writingEvents >= 3, qPrintable(QString::number(run.writingEvents)));
        // Not frozen: no pause of the timer comes near the length of the writing.
        QVERIFY2(run.longestGapMs < std::max<qint64>(1000, run.writingMs / 2),
                 qPrintable(QStringLiteral("longest gap %1 ms while writing for %2 ms")
                                .arg(run.longestGapMs)
                                .arg(run.writingMs)));
        QCOMPARE(run.result.extent.cellsWritten, 400000);
        qInfo("longest pause of a 100 ms timer: %lld ms, while rows were written for %lld ms",
              static_cast<long long>(run.longestGapMs), static_cast<long long>(run.writingMs));
        closeResult(run);
    }

    void stopInEachPhase_data() {
        QTest::addColumn<bool>("whileWriting");
        QTest::addColumn<int>("mode");
        QTest::newRow("reading, one sheet") << false << int(JoinMode::OneSheet);
        QTest::newRow("writing, one sheet") << true << int(JoinMode::OneSheet);
        QTest::newRow("reading, workbook") << false << int(JoinMode::Workbook);
        QTest::newRow("writing, workbook") << true << int(JoinMode::Workbook);
    }
    void stopInEachPhase() {
        QFETCH(bool, whileWriting);
        QFETCH(int, mode);
        ScriptedPrompts prompts;
        const QStringList paths{m_temp.filePath("in/small.ods"), m_big, m_big, m_big};
        Run run = runJob(prompts, paths, JoinMode(mode), [&](const JoinProgress& p) {
            // Reading: as soon as the first file is done; writing: at the big file's rows.
            return whileWriting ? p.writing && p.percent > 0 && p.fileIndex >= 2
                                : p.fileIndex == 1 && !p.writing;
        });
        QVERIFY(run.result.stopped);
        QVERIFY(!prompts.messages.contains("Done."));
        QVERIFY2(prompts.reports.isEmpty(), qPrintable(prompts.reports.join("\n")));
        // Generous: a stop waits for the office call under way, never for the rest.
        QVERIFY2(run.stopToEndMs >= 0 && run.stopToEndMs < 5000,
                 qPrintable(QString::number(run.stopToEndMs)));
        if (whileWriting && JoinMode(mode) == JoinMode::OneSheet)
            QVERIFY(run.result.extent.cellsWritten <
                    3 * 400000 + 1); // every file read, not all written
        else
            QVERIFY(run.result.filesDone < paths.size());
        closeResult(run);
    }
};

QTEST_GUILESS_MAIN(TestJoinJob)
#include "tst_joinjob.moc"
