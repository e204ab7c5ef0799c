/*
 * Shows a picture from the program's Splash folder at startup, in a frameless, always-on-top white
 * window. A "Hide this at next startup" box sits near the bottom, and a one-pixel black line runs
 * along each edge. SplashShow checks the ShowAgain setting, then takes the first listed file whose
 * name does not start with a dot. loadPicture sizes the window and places its parts from the
 * picture, through layoutFor in twips. The window is then shown centred for the seconds set by
 * SetSplashSeconds and hidden again.
 */
#include "shell/Splash.h"

#include "common/AppSettings.h"
#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "common/FolderListing.h"
#include "common/Logging.h"
#include "common/ProgramFolder.h"
#include "shell/Twips.h"
#include "shell/WindowRoutines.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace {
// A function-local static read by SplashShow: 4 seconds unless SetSplashSeconds changes it first.
double& splashSeconds() {
    static double seconds = 4;
    return seconds;
}
// Sizes in twips, turned into pixels by Px when placed.
constexpr int CheckLeft = 120;
constexpr int CheckWidth = 4215;
constexpr int CheckHeight = 375;
constexpr int BandHeight = 300;
constexpr int LineLength = 10000;
} // namespace

void SetSplashSeconds(double seconds) {
    splashSeconds() = seconds;
}

// Adds a 300-twip band under the picture. A 6000 by 4500 twip picture gives a 6000 by 4800 window,
// the check box top at 4800 − 375 − 20 = 4405, the right line at x 5990 and the bottom line at y
// 4790.
Splash::Layout Splash::layoutFor(int pictureWidthTwips, int pictureHeightTwips) {
    Layout layout;
    layout.width = pictureWidthTwips;
    layout.height = pictureHeightTwips + BandHeight;
    layout.checkTop = layout.height - CheckHeight - 20;
    layout.line3X = layout.width - 10;
    layout.line4Y = layout.height - 10;
    return layout;
}

Splash::Splash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Splash"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_check = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    m_check->setObjectName(QStringLiteral("Check1"));
    m_check->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    m_check->setAutoFillBackground(true);
    m_check->setPalette(white);
    m_check->setStyleSheet(QStringLiteral("QCheckBox { background: white; }"));
    // Only the user's clicks write the setting. A check stores "1", which makes the next
    // SplashShow return before looking for a picture.
    connect(m_check, &QCheckBox::clicked, this, [](bool checked) {
        WriteSetting(QStringLiteral("ShowAgain"),
                     checked ? QStringLiteral("1") : QStringLiteral("0"));
    });

    for (int i = 0; i < 4; ++i) {
        m_lines[i] = new QFrame(this);
        m_lines[i]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        m_lines[i]->setFrameShape(QFrame::NoFrame);
        m_lines[i]->setAutoFillBackground(true);
        QPalette black = m_lines[i]->palette();
        black.setColor(QPalette::Window, Qt::black);
        m_lines[i]->setPalette(black);
    }
}

bool Splash::loadPicture(const QString& path) {
    const QPixmap picture(path);
    if (picture.isNull())
        return false; // a damaged picture only costs the splash, never the start
    setWindowTitle(QStringLiteral("Orrindale"));
    const Layout layout =
        layoutFor(picture.width() * TwipsPerPixel, picture.height() * TwipsPerPixel);
    m_image->setPixmap(picture);
    // The label spans the whole window height, band included, and the white palette fills the area
    // below the picture.
    m_image->setGeometry(0, 0, picture.width(), Px(layout.height));
    setFixedSize(Px(layout.width), Px(layout.height));
    m_check->setGeometry(Px(CheckLeft), Px(layout.checkTop), Px(CheckWidth), Px(CheckHeight));
    // Lines longer than the window are cut at its edge.
    m_lines[0]->setGeometry(0, 0, 1, std::min(height(), Px(LineLength)));
    m_lines[1]->setGeometry(0, 0, std::min(width(), Px(LineLength)), 1);
    m_lines[2]->setGeometry(Px(layout.line3X), 0, 1, std::min(height(), Px(LineLength)));
    m_lines[3]->setGeometry(0, Px(layout.line4Y), std::min(width(), Px(LineLength)), 1);
    return true;
}

void SplashShow() {
    bool isNumber = false;
    // The default "0" shows the splash. Only a stored number other than 0 hides it.
    const int showAgain =
        ReadSetting(QStringLiteral("ShowAgain"), QStringLiteral("0")).toInt(&isNumber);
    // A value that is not a number counts as "show".
    if (isNumber && showAgain != 0)
        return;
    const QString folder = ProgramFolder() + QStringLiteral("/Splash");
    QStringList pictures;
    try {
        pictures = ListFolderFiles(folder, QStringLiteral("*.*"));
        // Hidden files whose names begin with a dot are skipped. The first remaining name, in the
        // order ListFolderFiles returns, is the picture.
        pictures.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    } catch (const OrrindaleError& e) {
        qCInfo(lcWindow) << "no splash:" << e.description();
        return; // no folder, no splash
    }
    if (pictures.isEmpty() || !FileExists(folder + QLatin1Char('/') + pictures.first()))
        return;
    // The splash is a local window: it is hidden after the wait and destroyed when the function
    // returns.
    Splash splash;
    if (!splash.loadPicture(folder + QLatin1Char('/') + pictures.first()))
        return;
    splash.show();
    CenterOnScreen(&splash);
    WaitSeconds(splashSeconds());
    splash.hide();
}
