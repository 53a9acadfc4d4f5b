#pragma once

#include <functional>

class QWidget;

// Every event handler runs inside this guard: an exception never reaches Qt. It is
// shown as an "unexpected error" message box and the program keeps running.
// Use: connect(button, &QPushButton::clicked, this, [this] { Guarded(this, [&] { cmdX(); }); });
void Guarded(QWidget* parent, const std::function<void()>& handler);
