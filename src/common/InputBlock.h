#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Drops what the operator types and clicks at the windows that are shown when it is made,
// for as long as it lives. A long command (a print) runs with the event loop going, so the
// screens repaint, and nothing typed or clicked at them meanwhile is acted on, then or
// afterwards: a second click on Print, a box ticked, a shortcut. Windows shown later (a
// message box, the progress window) take input as usual. The window system's close
// control of a blocked window is dropped too; the program's own closing is not.
class InputBlock : public QObject {
public:
    InputBlock();
    // Input that arrived meanwhile and still waits in the queue is dropped as well.
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsBlocked(QObject* receiver) const;

    QList<QPointer<QWidget>> m_blocked;
};
