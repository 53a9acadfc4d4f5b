#include "QuillonJob.h"

#include <QGuiApplication>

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
