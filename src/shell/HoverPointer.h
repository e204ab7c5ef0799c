#pragma once

#include <QObject>
#include <functional>

// The hover rule: moving over a button shows the hand, moving over the window, the
// frame or the options shows the ordinary pointer, and neither touches the
// hourglass of a running operation.
class HoverPointer : public QObject {
    Q_OBJECT
public:
    HoverPointer(std::function<int()> current, std::function<void(int)> set, QObject* parent);

    void watchButton(QWidget* button);
    void watchSurface(QWidget* surface);
    // The file list applies the surface rule before its own mouse work.
    void surfaceMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(int pointer);
    std::function<int()> m_current;
    std::function<void(int)> m_set;
};
