// The office process and the UNO bridge, each on its own and then together, against
// the real LibreOffice and against programs that are no office at all; and a document
// of the office once it is closed.
#include "calc/Calc.h"
#include "common/Errors.h"
#include "office/OfficeConnection.h"
#include "office/OfficeProcess.h"
#include "office/UnoBridge.h"
#include "support/OfficeFixture.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

class TestOfficeProcess : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    int m_pipes = 0;

    QString pipeName() {
        return QStringLiteral("orrindale_test_%1_%2").arg(getpid()).arg(++m_pipes);
    }

    // A program standing in for soffice.
    QString script(const QString& name, const QByteArray& body) {
        const QString path = m_temp.filePath(name);
        TestFiles::write(path, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // What checkLauncher says within a few seconds; "" when it never throws.
    static QString launcherVerdict(const OfficeProcess& process) {
        QString verdict;
        for (int i = 0; i < 50 && verdict.isEmpty(); ++i) {
            try {
                process.checkLauncher();
            } catch (const OrrindaleError& e) {
                verdict = e.description();
            }
            QTest::qWait(100);
        }
        return verdict;
    }

private slots:
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(m_temp.path())); }
    void cleanup() { qunsetenv("ORRINDALE_SOFFICE"); }
    void cleanupTestCase() { ShutdownTestOffice(); }

    void programChoice() {
        qputenv("ORRINDALE_SOFFICE", "/nonexistent/soffice");
        QCOMPARE(OfficeProcess::program(), QString());
        QVERIFY(!OfficeProgramInstalled());
        OfficeProcess process(OfficeKind::Headless, pipeName());
        QVERIFY_THROWS_EXCEPTION(OrrindaleError, process.start());
        QVERIFY(!process.started());

        // A wrapper elsewhere: the bridge keeps the configured office's libraries.
        const QString wrapper = script("wrapper", "exit 0");
        qputenv("ORRINDALE_SOFFICE", QFile::encodeName(wrapper));
        QCOMPARE(OfficeProcess::program(), wrapper);
        QVERIFY(QFileInfo::exists(OfficeProcess::programFolder() + "/fundamentalrc"));
        QVERIFY(OfficeProcess::programFolder() != m_temp.path());
    }

    void launcherExitStatus_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("ends with an error") << QByteArray("exit 81") << "exit status 81";
        QTest::newRow("hands over to a running office") << QByteArray("exit 0") << "";
    }
    void launcherExitStatus() {
        QFETCH(QByteArray, body);
        QFETCH(QString, verdict);
        const QString program = script("launcher", body);
        qputenv("ORRINDALE_SOFFICE", QFile::encodeName(program));
        OfficeProcess process(OfficeKind::Headless, pipeName());
        process.start();
        QVERIFY(process.started());
        const QString said = launcherVerdict(process);
        if (verdict.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(verdict) && said.contains(program), qPrintable(said));
    }

    void bridgeWithNobodyListening() {
        UnoBridge bridge(OfficeProcess::programFolder(), pipeName());
        QVERIFY(!bridge.resolve());
        QVERIFY(!bridge.lastError().isEmpty());
        QVERIFY(!bridge.alive());
        QVERIFY_THROWS_EXCEPTION(OfficeAwayError, bridge.serviceManager());
        int tries = 0;
        QVERIFY(!bridge.resolveWithin(QDeadlineTimer(400), [&] { ++tries; }));
        QVERIFY(tries >= 2);
    }

    void officeThatNeverAnswersIsToldWithTheLastError() {
        // Started, alive, but never listening: the message names the bridge's last words.
        qputenv("ORRINDALE_SOFFICE",
                QFile::encodeName(script("silent", "while :; do sleep 1; done")));
        std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKind::Headless);
        try {
            office->connect(1500);
            QFAIL("a silent office was reached");
        } catch (const OrrindaleError& e) {
            QVERIFY2(e.description().startsWith("LibreOffice did not answer within 1 seconds (the "
                                                "last attempt: "),
                     qPrintable(e.description()));
        }
        QVERIFY(!ProcessesWith(m_temp.filePath("silent")).isEmpty());
        // The join's next files do not wait the whole time again each.
        for (const int seconds : {2, 2}) {
            try {
                office->serviceManager();
                QFAIL("a silent office was reached");
            } catch (const OrrindaleError& e) {
                QVERIFY2(e.description().startsWith(
                             QStringLiteral("LibreOffice did not answer within %1 seconds")
                                 .arg(seconds)),
                         qPrintable(e.description()));
            }
        }
        office.reset(); // the silent program is ended with the connection
        QVERIFY(ProcessesWith(m_temp.filePath("silent")).isEmpty());
    }

    void officeThatStopsAnsweringIsEndedAndStartedAgain() {
        // An office of ours answered, then went away while its processes run on (told
        // to quit, an office may stay without windows and never answer again): the next
        // reach ends them and starts a new office, instead of waiting for them at every
        // file.
        std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKind::Headless);
        office->connect(60000);
        QVERIFY(office->serviceManager()->createDesktop());
        const QString ours = QStringLiteral("orrindale_headless_%1_").arg(getpid());
        QList<pid_t> held;
        for (const pid_t pid : ProcessesWith(ours)) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            QVERIFY(comm.open(QIODevice::ReadOnly));
            const QByteArray name = comm.readAll().trimmed();
            if (name == "oosplash") {
                ::kill(pid, SIGSTOP); // hangs: it neither answers nor ends
                held.append(pid);
            }
        }
        QCOMPARE(held.size(), 1);
        for (const pid_t pid : ProcessesWith(ours)) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "soffice.bin")
                ::kill(pid, SIGKILL);
        }
        QVERIFY(office->serviceManager()->createDesktop());
        QVERIFY(!ProcessesWith(ours).contains(held.first())); // the hung one was ended
        office.reset();
        QVERIFY(ProcessesWith(ours).isEmpty());
    }

    void pipeSocketsAreNamedAsTheOfficeNamesThem() {
        // Measured: an office started with this profile made these sockets in /tmp.
        const QString prefix = QStringLiteral("/tmp/OSL_PIPE_%1_").arg(getuid());
        QCOMPARE(PipeSockets("hashtest_pipe", "file:///tmp/hashtest/profile"),
                 (QStringList{prefix + "hashtest_pipe",
                              prefix + "SingleOfficeIPC_a9e6c57548a8113cb5b4332b383120d5"}));
    }

    void processAndBridgeTogether() {
        const QString pipe = pipeName();
        OfficeProcess process(OfficeKind::Headless, pipe);
        UnoBridge bridge(OfficeProcess::programFolder(), pipe);
        process.start();
        QVERIFY2(bridge.resolveWithin(QDeadlineTimer(60000), [&] { process.checkLauncher(); }),
                 qPrintable(bridge.lastError()));
        QVERIFY(bridge.alive());
        QVERIFY(bridge.lastError().isEmpty());
        std::shared_ptr<Calc::Desktop> desktop = bridge.serviceManager()->createDesktop();
        QVERIFY(desktop);
        QVERIFY(!ProcessesWith(QStringLiteral("pipe,name=%1;").arg(pipe)).isEmpty());

        // Ended at once, as the program ends it: a call over the broken pipe afterwards is
        // an error, never SIGPIPE, which would end this test without a word.
        const QStringList sockets = QDir("/tmp").entryList({"OSL_PIPE_*"}, QDir::System);
        QVERIFY(sockets.contains(QFileInfo(PipeSockets(pipe, "").first()).fileName()));
        process.stop(1000);
        QVERIFY(ProcessesWith(QStringLiteral("pipe,name=%1;").arg(pipe)).isEmpty());
        // Its pipe's socket went with it.
        QVERIFY(!QDir("/tmp")
                     .entryList({"OSL_PIPE_*"}, QDir::System)
                     .contains(QFileInfo(PipeSockets(pipe, "").first()).fileName()));
        struct sigaction pipeAction = {};
        QCOMPARE(::sigaction(SIGPIPE, nullptr, &pipeAction), 0);
        QVERIFY(pipeAction.sa_handler == SIG_IGN);
        QVERIFY_THROWS_EXCEPTION(OrrindaleError, desktop->loadComponentFromURL(
                                                     "private:factory/scalc", "_blank", 0, {}));
        QVERIFY(!bridge.alive());
        QCOMPARE(QDir(m_temp.path()).entryList({"orrindale-*"}, QDir::Dirs).size(), 1);
        QCOMPARE(QDir(m_temp.path() + "/" +
                      QDir(m_temp.path()).entryList({"orrindale-*"}, QDir::Dirs).first())
                     .entryList({"office-*"}, QDir::Dirs),
                 QStringList());
    }

    void closedDocumentRefusesItsCalls_data() {
        QTest::addColumn<QString>("call");
        QTest::newRow("the document's sheets") << "names";
        QTest::newRow("its title") << "title";
        QTest::newRow("a sheet taken before, read") << "read";
        QTest::newRow("a sheet taken before, written") << "write";
        QTest::newRow("a sheet taken before, rows removed") << "remove";
    }
    void closedDocumentRefusesItsCalls() {
        // The office hands a closed document's objects out as null ones, on which a call
        // would end the program: a call is refused here, in words, before it goes to the
        // office. Closed again, it stays closed without a word.
        QFETCH(QString, call);
        const std::shared_ptr<Calc::Document> document =
            TestOffice().serviceManager()->createDesktop()->loadComponentFromURL(
                "private:factory/scalc", "_blank", 0, {Calc::NewPropertyValue("Hidden", true)});
        QVERIFY(document);
        const std::shared_ptr<Calc::Sheet> sheet = document->getByIndex(0);
        sheet->setCellTexts(0, CsvRows{{"a"}, {"b"}});
        document->close();
        QString refused;
        try {
            if (call == "names")
                document->getElementNames();
            else if (call == "title")
                document->title();
            else if (call == "read")
                sheet->usedCells();
            else if (call == "write")
                sheet->setCellTexts(2, CsvRows{{"c"}});
            else
                sheet->removeRowsFrom(1);
        } catch (const StopRequestedError&) {
            QFAIL("refused as if the program's end had closed it");
        } catch (const OrrindaleError& e) {
            refused = e.description();
        }
        QVERIFY2(refused.endsWith(": the document was closed."), qPrintable(refused));
        document->close();
    }
};

QTEST_GUILESS_MAIN(TestOfficeProcess)
#include "tst_officeprocess.moc"
