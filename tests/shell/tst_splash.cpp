/*
 * Tests the splash window against a program folder in a temporary directory: the layout in twips,
 * a window sized from its picture, the "ShowAgain" setting deciding whether the splash shows at
 * all, which picture is chosen, the cases with nothing to show, and the check box storing at once.
 * Each test starts with the Splash folder and the settings cleared by init(). showAndWatch()
 * records the size of any visible top-level widget named "Splash" while SplashShow() runs, so a
 * test sees what was really on screen and not only what was loaded.
 */
#include "common/AppSettings.h"
#include "common/ProgramFolder.h"
#include "filelist/AddFolder.h"
#include "shell/Splash.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestSplash : public QObject {
    Q_OBJECT
    QTemporaryDir m_program;
    QSize m_seen; // the size of the splash while it was up; empty when none showed

    // Writes a solid PNG of the given pixel size into the program folder's Splash subfolder,
    // creating that folder first; a failed save fails the calling test.
    void picture(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QDir().mkpath(m_program.filePath("Splash"));
        QVERIFY(image.save(m_program.filePath("Splash/" + name), "PNG"));
    }

    // The watcher's timer can only fire while SplashShow() processes events, so m_seen is filled
    // only if the splash really was shown during that call.
    void showAndWatch() {
        // Cleared first so a size seen by an earlier test or row never counts as a showing.
        m_seen = QSize();
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "Splash" && top->isVisible())
                    m_seen = top->size();
        });
        // Polls every 5 ms, well inside the 0.1 s the splash stays up after initTestCase().
        watcher.start(5);
        SplashShow();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Settings of this program's own: test programs run side by side, and one that
        // clears the settings would change another's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_program.filePath("settings"));
        SetProgramFolder(m_program.path());
        // Short enough to keep the tests fast, yet long enough for several polls of the watcher.
        SetSplashSeconds(0.1);
    }
    void init() {
        QDir(m_program.filePath("Splash")).removeRecursively();
        // Clears any "ShowAgain" left by a previous row or by the check box test.
        QSettings("Velmora", "Velmora").clear();
    }
    // The listing hook captures a local of showAgainDecides() by reference; it must be dropped
    // before that local is gone and other tests list folders.
    void cleanup() { SetFolderListing({}); }

    void layoutInTwips() {
        const Splash::Layout layout = Splash::layoutFor(6000, 4000);
        QCOMPARE(layout.width, 6000);
        QCOMPARE(layout.height, 4300);
        QCOMPARE(layout.checkTop, 3905);
        QCOMPARE(layout.line3X, 5990);
        QCOMPARE(layout.line4Y, 4290);
    }

    void windowFollowsThePicture() {
        picture("p.png", QSize(400, 200));
        Splash splash;
        QVERIFY(splash.loadPicture(m_program.filePath("Splash/p.png")));
        // The expected pixels match 15 twips per pixel: the 300-twip strip adds 20 rows, so 200
        // becomes 220, and Line3 lands at 5990 / 15 ≈ 399.
        QCOMPARE(splash.size(), QSize(400, 220));
        auto* check = splash.findChild<QCheckBox*>("Check1");
        QCOMPARE(check->geometry(), QRect(8, 194, 281, 25));
        QCOMPARE(check->text(), QStringLiteral("Hide this at next startup"));
        QVERIFY(!check->isChecked());
        QCOMPARE(splash.findChild<QFrame*>("Line3")->geometry(), QRect(399, 0, 1, 220));
        QCOMPARE(splash.findChild<QFrame*>("Line4")->geometry(), QRect(0, 219, 400, 1));
        QCOMPARE(splash.windowTitle(), QStringLiteral("Orrindale"));
    }

    // Only a stored "1" hides the splash; nothing stored, "0" and text that is not a number all
    // show it.
    void showAgainDecides_data() {
        QTest::addColumn<QString>("stored"); // "-": nothing stored
        QTest::addColumn<bool>("shown");
        QTest::newRow("missing") << "-" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("not a number") << "yes please" << true;
    }
    void showAgainDecides() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        picture("p.png", QSize(300, 150));
        if (stored != "-")
            WriteSetting("ShowAgain", stored);
        bool looked = false;
        // Records whether the Splash folder was listed at all.
        SetFolderListing([&looked](const QString& folder) {
            looked = true;
            return DefaultFolderListing(folder);
        });
        showAndWatch();
        QCOMPARE(m_seen.isValid(), shown);
        QCOMPARE(looked, shown); // switched off: the folder is not even looked at
    }

    // a.png is written after b.png, yet its size plus the 20-pixel strip (300 × 170) is what
    // shows.
    void firstPictureOfSeveral() {
        picture("b.png", QSize(320, 100));
        picture("a.png", QSize(300, 150));
        showAndWatch();
        QCOMPARE(m_seen, QSize(300, 170));
    }

    // The rows are no Splash folder, an empty one, and one holding a file that is not a loadable
    // picture.
    void nothingToShow_data() {
        QTest::addColumn<QByteArray>("file"); // empty: an empty folder
        QTest::addColumn<bool>("folder");
        QTest::newRow("no folder") << QByteArray() << false;
        QTest::newRow("empty folder") << QByteArray() << true;
        QTest::newRow("damaged picture") << QByteArray("\x89PNG broken") << true;
    }
    void nothingToShow() {
        QFETCH(QByteArray, file);
        QFETCH(bool, folder);
        if (folder)
            QDir().mkpath(m_program.filePath("Splash"));
        if (!file.isEmpty())
            TestFiles::write(m_program.filePath("Splash/broken.png"), file);
        QElapsedTimer clock;
        clock.start();
        showAndWatch();
        QVERIFY(!m_seen.isValid());
        // Only the rows without any file are timed.
        if (file.isEmpty())
            QVERIFY(clock.elapsed() < 100); // no wait without a picture
    }

    void checkBoxStoresAtOnce() {
        picture("p.png", QSize(300, 150));
        Splash splash;
        QVERIFY(splash.loadPicture(m_program.filePath("Splash/p.png")));
        splash.show();
        auto* check = splash.findChild<QCheckBox*>("Check1");
        QTest::mouseClick(check, Qt::LeftButton);
        // The "?" default tells a missing setting apart from a stored one, so the value must be
        // written by the click itself.
        QCOMPARE(ReadSetting("ShowAgain", "?"), QStringLiteral("1"));
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(ReadSetting("ShowAgain", "?"), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
