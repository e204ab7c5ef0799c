#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// Keeps a window's controls in their places relative to its edges as it is resized:
// each control's place at the window's starting size is its place at that size, and
// as the window grows by (dx, dy) the control grows or moves by what its anchors say.
class EdgeAnchors {
public:
    enum Anchor {
        GrowWidth = 1,    // its right edge follows the window's
        GrowHeight = 2,   // its bottom edge follows the window's
        FollowRight = 4,  // it moves with the window's right edge
        FollowBottom = 8, // it moves with the window's bottom edge
        LeftHalf = 16,    // of two side by side: it takes half of the new width
        RightHalf = 32,   // and this one the other half, moving to make room
    };

    // The window's size that the places given are for.
    explicit EdgeAnchors(QSize base) : m_base(base) {}
    // widget's geometry now is its place at the base size.
    void add(QWidget* widget, int anchors);
    // Places every control for the window's size now.
    void apply(QSize size) const;

private:
    struct Placed {
        QPointer<QWidget> widget;
        QRect base;
        int anchors;
    };
    QSize m_base;
    QList<Placed> m_placed;
};
