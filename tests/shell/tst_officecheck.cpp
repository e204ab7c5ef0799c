// The window's start-up check against a LibreOffice that takes 25 s to start: the
// window is there at once, no warning comes, and a join started meanwhile waits for
// that same office and then works.
#include "common/ProgramFolder.h"
#include "office/OfficeConnection.h"
#include "office/OfficeProcess.h"
#include "shell/Form1.h"
#include "shell/Splash.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestOfficeCheck : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

    // The office processes (soffice.bin) that this test program started.
    static int officesRunning() {
        const QByteArray marker = QStringLiteral("orrindale_headless_%1_")
                                      .arg(QCoreApplication::applicationPid())
                                      .toUtf8();
        int count = 0;
        for (const pid_t pid : ProcessesWith(QString::fromUtf8(marker))) {
            QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "soffice.bin")
                ++count;
        }
        return count;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Settings of this program's own: test programs run side by side, and one that
        // clears the settings would change another's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_temp.filePath("settings"));
        qputenv("TMPDIR", QFile::encodeName(m_temp.filePath("tmp")));
        QDir().mkpath(m_temp.filePath("tmp"));
        QDir().mkpath(m_temp.filePath("program"));
        SetProgramFolder(m_temp.filePath("program")); // no splash, no samples
        SetSplashSeconds(0.05);
    }

    void slowOfficeIsWaitedForNotMissing() {
        const QString real = OfficeProcess::program();
        QVERIFY2(!real.isEmpty(), "LibreOffice is needed for this test");
        const QString slow = m_temp.filePath("slow-soffice");
        TestFiles::write(slow, "#!/bin/sh\nsleep 25\nexec '" + real.toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ORRINDALE_SOFFICE", QFile::encodeName(slow));
        const QString input = m_temp.filePath("in/a.csv");
        TestFiles::write(input, "x,y\n1,2\n");

        std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKind::Headless);
        ScriptedPrompts prompts;
        {
            Form1 window(
                Form1::Services{prompts, *office, [&office] { return OfficeNotMissing(*office); }});
            QElapsedTimer clock;
            clock.start();
            window.load();
            window.show();
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(window.backgroundBusy()); // still waiting for the office

            // A join started meanwhile waits for the same office.
            window.fileList().AddEntry(input);
            QTest::mouseClick(window.findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
            QVERIFY(window.joinRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!window.joinRunning() && !window.backgroundBusy(), 120000);
            QTest::qWait(50);
            QVERIFY2(prompts.messages.value(0).startsWith("Done: 1 file joined into one sheet"),
                     qPrintable(prompts.messages.value(0)));
            QVERIFY2(prompts.reports.isEmpty(), qPrintable(prompts.reports.join("\n")));
            QCOMPARE(officesRunning(), 1);
        }
        office.reset();
        qunsetenv("ORRINDALE_SOFFICE");
        QCOMPARE(officesRunning(), 0);
    }
};

QTEST_MAIN(TestOfficeCheck)
#include "tst_officecheck.moc"
