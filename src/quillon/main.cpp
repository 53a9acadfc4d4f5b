#include "QuillonJob.h"

#include <QGuiApplication>

#include <malloc.h>

#include <cstdio>

namespace {

// Qt's own diagnostics would add lines to the one line a failed job writes; they are
// shown only when QUILLON_DEBUG is set.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || !qEnvironmentVariableIsEmpty("QUILLON_DEBUG")) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A job draws page after page of about the same size. The heap keeps what it has grown to
    // instead of handing memory back to the system after each page and faulting it in again
    // for the next (a page's buffers then never come from mmap either).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // The dispatcher draws no window: it renders offscreen whatever display there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    // The job's options are ours alone: Qt is given none of them, so an option text that
    // happens to read like one of Qt's own (-platform, -reverse, ...) is still a job's.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return QuillonMain(arguments);
}
