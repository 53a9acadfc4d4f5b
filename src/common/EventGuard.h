#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <type_traits>

// Every event handler runs inside this guard: an exception never reaches Qt. It is
// shown as an "unexpected error" message box and the program keeps running.
void Guarded(QWidget* parent, const std::function<void()>& handler);

// Connects a control's signal to a handler of the screen that runs inside the guard. The
// handler is a member function of the screen taking no argument, or any callable taking
// none; the signal's own arguments are not passed on.
//
//   ConnectGuarded(ui->cmdRefresh, &QPushButton::clicked, this, &frmPrintMain::RefreshBoard);
template <class Sender, class Signal, class Screen, class Handler>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Screen* screen,
                                       Handler handler) {
    static_assert(std::is_base_of_v<QWidget, Screen>, "the guard shows its message on a widget");
    return QObject::connect(sender, signal, screen, [screen, handler] {
        Guarded(screen, [&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                (screen->*handler)();
            else
                handler();
        });
    });
}
