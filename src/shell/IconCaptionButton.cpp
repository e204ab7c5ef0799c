/*
 * Paints a push button in two steps. The style draws the bare button, then the icon is drawn
 * centred at the top and the caption wraps below it. Both the icon and the caption are drawn
 * greyed when the button is disabled.
 */
#include "shell/IconCaptionButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void IconCaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the button itself, not a second caption
    // and icon.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    // Leaves a 2-pixel margin at the left, right and bottom and 4 pixels at the top; the caption
    // starts 2 pixels below the icon.
    const QRect area = rect().adjusted(2, 4, -2, -2);
    const QSize iconSize = this->iconSize();
    const QRect iconRect(area.left() + (area.width() - iconSize.width()) / 2, area.top(),
                         iconSize.width(), iconSize.height());
    icon().paint(&painter, iconRect, Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QRect textRect(area.left(), iconRect.bottom() + 2, area.width(),
                         area.bottom() - iconRect.bottom() - 2);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // "&U" shows as an underlined U: the button's Alt shortcut.
    painter.drawText(textRect,
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                     text());
}
