/*
 * Records each widget's geometry at the base size and, on each resize, rebuilds every place from
 * that base by its anchors' share of the growth.
 */
#include "shell/EdgeAnchors.h"

#include <algorithm>

void EdgeAnchors::add(QWidget* widget, int anchors) {
    m_placed.append(Placed{widget, widget->geometry(), anchors});
}

void EdgeAnchors::apply(QSize size) const {
    // Never smaller than the base: the window's minimum size is its base size.
    const int dx = std::max(0, size.width() - m_base.width());
    const int dy = std::max(0, size.height() - m_base.height());
    for (const Placed& placed : m_placed) {
        // QPointer turns null once its widget is destroyed, so controls that are gone are skipped.
        if (!placed.widget)
            continue;
        QRect place = placed.base;
        if (placed.anchors & GrowWidth)
            place.setWidth(place.width() + dx);
        if (placed.anchors & GrowHeight)
            place.setHeight(place.height() + dy);
        if (placed.anchors & FollowRight)
            place.moveLeft(place.left() + dx);
        if (placed.anchors & FollowBottom)
            place.moveTop(place.top() + dy);
        if (placed.anchors & LeftHalf)
            place.setWidth(place.width() + dx / 2);
        if (placed.anchors & RightHalf) {
            place.moveLeft(place.left() + dx / 2);
            // Takes the remainder of an odd growth so the two halves fill it exactly: a dx of 7
            // gives the left 3 and the right 4.
            place.setWidth(place.width() + dx - dx / 2);
        }
        placed.widget->setGeometry(place);
    }
}
