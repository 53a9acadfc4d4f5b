#pragma once

#include <functional>

class QWidget;

// Handlers of a screen that run when one of its controls gets or loses the focus, each
// inside the screen's event guard (EventGuard.h), as every handler runs.

// `handler` runs when `control` gets the focus, whatever brought it (Tab, a click, the
// screen opening).
void OnFocusIn(QWidget* screen, QWidget* control, std::function<void()> handler);

// `handler` runs when `control` loses the focus to another control of the screen: not
// when the whole window loses it (a message box, another program) or a popup takes it for
// a moment.
void OnFocusOut(QWidget* screen, QWidget* control, std::function<void()> handler);
