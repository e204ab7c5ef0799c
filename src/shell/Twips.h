#pragma once

#include <QRect>
#include <cmath>

// Window layouts are given in twips; the screen has 15 twips to the pixel.
constexpr int TwipsPerPixel = 15;
inline int Px(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}
inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}
