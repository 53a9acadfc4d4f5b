#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM into a call on the user-interface thread: the signal handler only writes a
// byte into a pipe, and the pipe's notifier calls `onTerminate` from the event loop (also
// from a modal box's). Tolvane asks the designer it started to quit this way. One at a
// time: a new one takes the signal over; the signal's default comes back when it goes.
class QuitOnTerminate : public QObject {
    Q_OBJECT
public:
    explicit QuitOnTerminate(std::function<void()> onTerminate, QObject* parent = nullptr);
    ~QuitOnTerminate() override;

private:
    std::function<void()> m_onTerminate;
    QSocketNotifier* m_notifier = nullptr;
    int m_pipe[2] = {-1, -1};
};
