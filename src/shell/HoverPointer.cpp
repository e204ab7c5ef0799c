/*
 * Sets the mouse pointer as it moves over watched widgets. Each watched widget carries a property
 * naming the pointer it wants: the hand for buttons, the ordinary pointer for surfaces. One event
 * filter reads that property on enter and move events. The pointer is read and set only through
 * the two functions given at construction, so a busy pointer is never replaced.
 */
#include "shell/HoverPointer.h"

#include "common/MousePointer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {
// The property that marks a widget as watched; its value is the pointer kind, stored as an int.
const char* const HoverKind = "orrindaleHoverKind";
}

HoverPointer::HoverPointer(std::function<int()> current, std::function<void(int)> set,
                           QObject* parent)
    : QObject(parent), m_current(std::move(current)), m_set(std::move(set)) {}

void HoverPointer::watchButton(QWidget* button) {
    button->setMouseTracking(true);
    button->setProperty(HoverKind, int(PointerHand));
    button->installEventFilter(this);
}

void HoverPointer::watchSurface(QWidget* surface) {
    surface->setMouseTracking(true);
    surface->setProperty(HoverKind, int(PointerDefault));
    surface->installEventFilter(this);
}

void HoverPointer::surfaceMoved() {
    apply(PointerDefault);
}

// While the current pointer is the busy one, nothing is changed; any other pointer is replaced.
void HoverPointer::apply(int pointer) {
    if (m_current() != PointerBusy)
        m_set(pointer);
}

bool HoverPointer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        auto* widget = static_cast<QWidget*>(watched);
        // A move a button ignores travels on to its parent: only the watched widget
        // nearest the pointer decides.
        if (event->type() == QEvent::MouseMove) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Walks from the deepest child under the pointer up to, but not including, the watched
            // widget. If a watched widget lies on the way, its own filter decides and this one
            // changes nothing. For example, a move over a watched button on a watched surface
            // reaches the surface, finds the button and returns.
            for (QWidget* child = widget->childAt(point); child && child != widget;
                 child = child->parentWidget()) {
                if (child->property(HoverKind).isValid())
                    return QObject::eventFilter(watched, event);
            }
        }
        // Enter events, and moves with no watched widget under the pointer, use this widget's own
        // kind.
        const QVariant kind = widget->property(HoverKind);
        if (kind.isValid())
            apply(kind.toInt());
    }
    return QObject::eventFilter(watched, event);
}
