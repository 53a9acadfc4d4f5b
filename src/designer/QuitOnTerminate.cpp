/*
 * Turns SIGTERM into a call from the event loop through a pipe. The handler writes one byte to the
 * non-blocking write end, which it finds in a global, and a notifier on the read end drains the
 * pipe and calls onTerminate.
 */
#include "QuitOnTerminate.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

namespace {

volatile sig_atomic_t g_writeEnd = -1;

void OnSignal(int) {
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        // Nothing can be done about a full pipe here: a byte is waiting already.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

}  // namespace

QuitOnTerminate::QuitOnTerminate(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), m_onTerminate(std::move(onTerminate)) {
    // Without a pipe no handler is set, and the destructor returns at once.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until the non-blocking pipe is empty, so signals that came together give one call.
        while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
        }
        m_onTerminate();
    });
    g_writeEnd = m_pipe[1];
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

QuitOnTerminate::~QuitOnTerminate() {
    if (m_pipe[1] < 0) {
        return;
    }
    // Only the object whose pipe the handler still writes to puts the default back.
    if (g_writeEnd == m_pipe[1]) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
        g_writeEnd = -1;
    }
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}
