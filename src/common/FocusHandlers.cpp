/*
 * Runs a screen's handler inside its guard when a control gets or loses focus, through an event
 * filter the control owns, so it goes away with the control; the event itself always goes on to
 * the control.
 */
#include "FocusHandlers.h"

#include "EventGuard.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace {

class FocusFilter : public QObject {
public:
    FocusFilter(QWidget* screen, QWidget* control, QEvent::Type type, std::function<void()> handler)
        : QObject(control), m_screen(screen), m_type(type), m_handler(std::move(handler)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Once the screen is destroyed the QPointer is null and the handler no longer runs.
        if (event->type() != m_type || !m_screen)
            return false;
        if (m_type == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Losing focus at the window level or to a popup is not a move within the screen.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
        }
        Guarded(m_screen, m_handler);
        return false;
    }

private:
    QPointer<QWidget> m_screen;
    QEvent::Type m_type;
    std::function<void()> m_handler;
};

}  // namespace

void OnFocusIn(QWidget* screen, QWidget* control, std::function<void()> handler) {
    new FocusFilter(screen, control, QEvent::FocusIn, std::move(handler));
}

void OnFocusOut(QWidget* screen, QWidget* control, std::function<void()> handler) {
    new FocusFilter(screen, control, QEvent::FocusOut, std::move(handler));
}
