/*
 * Records the top-level windows that are visible when it is made, then installs an
 * application-wide event filter that swallows operator input (mouse, keys, touch, tablet, drops,
 * context menus and a spontaneous close) aimed at those windows, their widgets or their QWindow
 * handles. Windows shown later are not in the list and take input as usual.
 */
#include "InputBlock.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The events by which the operator acts on a window.
bool IsOperatorInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // A close sent by the program itself is not spontaneous, so it passes.
            return event.spontaneous();  // the window system's close control
        default:
            return false;
    }
}

}  // namespace

InputBlock::InputBlock() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            m_blocked.append(window);
    }
    qApp->installEventFilter(this);
}

InputBlock::~InputBlock() {
    // This runs while the filter is still installed, so input that queued during the long command
    // reaches the filter and is dropped instead of acting once the block ends.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
    return IsOperatorInput(*event) && IsBlocked(watched);
}

bool InputBlock::IsBlocked(QObject* receiver) const {
    // Input reaches a window's QWindow first, then its widgets.
    auto* widget = qobject_cast<QWidget*>(receiver);
    const QWidget* window = widget ? widget->window() : nullptr;
    for (const QPointer<QWidget>& blocked : m_blocked) {
        // QPointer turns null when a blocked window is destroyed, so a window closed meanwhile is
        // skipped instead of being compared.
        if (blocked && (blocked == window || blocked->windowHandle() == receiver))
            return true;
    }
    return false;
}
