#include "HoverPointer.h"

#include "common/MousePointer.h"

#include <QEvent>
#include <QWidget>

namespace {
const char* const HoverKind = "orrindaleHoverKind";
}

HoverPointer::HoverPointer(std::function<int()> current, std::function<void(int)> set,
                           QObject* parent)
    : QObject(parent), m_current(std::move(current)), m_set(std::move(set))
{
}

void HoverPointer::watchButton(QWidget* button)
{
    button->setMouseTracking(true);
    button->setProperty(HoverKind, int(PointerHand));
    button->installEventFilter(this);
}

void HoverPointer::watchSurface(QWidget* surface)
{
    surface->setMouseTracking(true);
    surface->setProperty(HoverKind, int(PointerDefault));
    surface->installEventFilter(this);
}

void HoverPointer::surfaceMoved()
{
    apply(PointerDefault);
}

void HoverPointer::apply(int pointer)
{
    if (m_current() != PointerBusy)
        m_set(pointer);
}

bool HoverPointer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        // Only the widget under the pointer decides: a child's move reaches its own filter.
        const QVariant kind = watched->property(HoverKind);
        if (kind.isValid())
            apply(kind.toInt());
    }
    return QObject::eventFilter(watched, event);
}
