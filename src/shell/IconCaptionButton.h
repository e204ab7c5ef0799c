#pragma once

#include <QPushButton>

// A push button showing its icon above a caption that wraps to the button's width
// (the narrow Move Up / Move Down buttons).
class IconCaptionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
