#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;

// The start-up picture: a borderless window showing the first picture of the
// program folder's Splash/ for a few seconds, with "Hide this at next startup".
class Splash : public QWidget {
    Q_OBJECT
public:
    // The layout for a picture, in twips.
    struct Layout {
        int width = 0;
        int height = 0; // the picture's height plus the check box's band
        int checkTop = 0;
        int line3X = 0;
        int line4Y = 0;
    };
    static Layout layoutFor(int pictureWidthTwips, int pictureHeightTwips);

    explicit Splash(QWidget* parent = nullptr);

    // Loads the picture and lays the window out; false when it cannot be loaded.
    bool loadPicture(const QString& path);

private:
    QLabel* m_image;
    QCheckBox* m_check;
    QFrame* m_lines[4];
};

// Shows the splash for its time and hides it again, or returns at once when it is
// switched off or there is no usable picture.
void SplashShow();
// How long the splash stays up; tests shorten it.
void SetSplashSeconds(double seconds);
