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
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return QuillonMain(arguments);
}
