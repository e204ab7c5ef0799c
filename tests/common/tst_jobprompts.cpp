// Prompts of a job on another thread: shown on the thread that made them, in order,
// while the job waits; answered at once, unseen, once the program is ending.
#include "common/JobPrompts.h"
#include "support/ScriptedPrompts.h"

#include <QTest>
#include <QThread>
#include <atomic>

namespace {
// Notes on which thread each prompt was shown.
class ThreadNotingPrompts : public ScriptedPrompts {
public:
    void showMessage(const QString& text) override {
        threads.append(QThread::currentThread());
        ScriptedPrompts::showMessage(text);
    }
    bool askYesNo(const QString& text) override {
        threads.append(QThread::currentThread());
        return ScriptedPrompts::askYesNo(text);
    }
    QList<QThread*> threads;
};
} // namespace

class TestJobPrompts : public QObject {
    Q_OBJECT

private slots:
    void shownOnTheMakersThreadInOrderWhileTheJobWaits() {
        ThreadNotingPrompts target;
        target.nextYesNo = true;
        target.nextText = "typed";
        JobPrompts prompts(target);
        QStringList seenByJob;
        QThread* job = QThread::create([&] {
            prompts.showMessage("first");
            // The message was shown before the job goes on.
            seenByJob.append(QString::number(target.messages.size()));
            seenByJob.append(prompts.askYesNo("sure?") ? "yes" : "no");
            seenByJob.append(prompts.askText("name?", "x"));
            prompts.showMessage("last");
        });
        job->start();
        QTRY_VERIFY(job->isFinished());
        delete job;
        QCOMPARE(target.shown, (QStringList{"first", "last"}));
        QCOMPARE(target.questions, (QStringList{"sure?", "name?"}));
        QCOMPARE(seenByJob, (QStringList{"1", "yes", "typed"}));
        for (QThread* thread : target.threads)
            QCOMPARE(thread, QThread::currentThread());
    }

    void onTheMakersThreadItselfDirectly() {
        ThreadNotingPrompts target;
        JobPrompts prompts(target);
        prompts.showMessage("here");
        QCOMPARE(target.shown, QStringList{"here"}); // no event loop needed
    }

    void abandonedPromptsAnswerAtOnce() {
        ScriptedPrompts target;
        target.nextYesNo = true;
        JobPrompts prompts(target);
        std::atomic_bool asked{false};
        bool answer = true;
        QThread* job = QThread::create([&] {
            asked = true;
            answer = prompts.askYesNo("still there?");
        });
        job->start();
        // This thread does not turn its loop: the question waits, unshown, for it.
        while (!asked)
            QThread::msleep(1);
        QThread::msleep(50);
        prompts.abandon();
        QVERIFY(job->wait(5000));
        delete job;
        QVERIFY(!answer);
        prompts.showMessage("after the end");
        QTest::qWait(20); // the question queued earlier comes up now, and is dropped
        QCOMPARE(target.shown, QStringList());
        QCOMPARE(target.questions, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJobPrompts)
#include "tst_jobprompts.moc"
