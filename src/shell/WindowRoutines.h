#pragma once

class QWidget;

// Places the window in the middle of its screen (a window larger than the screen
// gets a negative position).
void CenterOnScreen(QWidget* window);
