/*
 * Starts the external label designer from a command text without a shell and keeps the one process
 * this program started. Start first closes any earlier designer, splits the text into program and
 * argument, gives the child a cleaned environment, and waits until it has started or failed. Close
 * asks the process to terminate and kills it if it is still running after the grace period. The
 * free functions pass through to the process-wide instance.
 */
#include "LabelDesignerLauncher.h"

#include "SeamRegistry.h"
#include "ShellAndWait.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>

namespace {

// The separator between path and format file. Building and splitting both use it, so they agree on
// where the program ends.
const QString kFileOption = QStringLiteral(" /f=");

// Registered with SeamRegistry: the reset closes any designer started here and restores the
// default grace period (0 selects it).
const SeamRegistry::Registrar kReset([] {
    LabelDesignerLauncher::instance().Close();
    LabelDesignerLauncher::instance().setGraceMs(0);
});

// Why `program` could not be started, with the system's words for it.
QString StartFailure(const QString& program) {
    QString path = program;
    // A name with a slash is used as given; a bare name is resolved first, so the error text
    // matches what was attempted.
    if (!program.contains(u'/')) {
        // A bare name is looked up on PATH, as the start itself does.
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            return QStringLiteral("%1: %2").arg(program, qt_error_string(ENOENT));
        }
    }
    // StartErrorNumber gives an error number for the resolved path, and qt_error_string turns it
    // into the system's text.
    return QStringLiteral("%1: %2").arg(program, qt_error_string(StartErrorNumber(path)));
}

}  // namespace

QString BuildLabelDesignerCommand(const QString& designerPath, const QString& formatFile) {
    if (formatFile.isEmpty()) {
        return designerPath;
    }
    // Example: "/opt/d" with "a b.btw" gives /opt/d /f="a b.btw".
    return designerPath + kFileOption + u'"' + formatFile + u'"';
}

DesignerCommand SplitDesignerCommand(const QString& command) {
    DesignerCommand split;
    QString rest;
    // Example: "/x y/d" /f="f.btw" splits into program /x y/d and argument /f="f.btw". With no
    // closing quote, the rest of the text is the program and there is no argument.
    if (command.startsWith(u'"')) {
        const qsizetype close = command.indexOf(u'"', 1);
        if (close < 0) {
            split.program = command.mid(1);
        } else {
            split.program = command.mid(1, close - 1);
            rest = command.mid(close + 1);
        }
    } else {
        // Example: /opt/my d /f="f" gives program /opt/my d. The rest starts with a blank that the
        // trim below removes.
        const qsizetype option = command.indexOf(kFileOption);
        split.program = (option < 0 ? command : command.left(option)).trimmed();
        if (option >= 0) {
            rest = command.mid(option);
        }
    }
    rest = rest.trimmed();
    if (!rest.isEmpty()) {
        // Everything after the program is passed as a single argument with its quotes kept,
        // because no shell strips them.
        split.arguments << rest;
    }
    return split;
}

LabelDesignerLauncher& LabelDesignerLauncher::instance() {
    static LabelDesignerLauncher launcher;
    return launcher;
}

std::optional<QString> LabelDesignerLauncher::Start(const QString& command,
                                                    const DesignerContext& context) {
    // Closing first means at most one designer is held, and the earlier one is not left running
    // untracked.
    Close();
    const DesignerCommand split = SplitDesignerCommand(command);
    if (split.program.isEmpty()) {
        return QStringLiteral("no designer program is named (the designer path is empty)");
    }
    // Parented to the application object so that Qt deletes it if it is still alive at shutdown;
    // the QPointer then reads null.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(split.program);
    process->setArguments(split.arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited values are removed first, so a designer never sees a stale data source or grade
    // from this program's own environment.
    environment.remove(QString::fromLatin1(kDesignerDataSourceVariable));
    environment.remove(QString::fromLatin1(kDesignerGradeVariable));
    if (!context.dataSource.isEmpty()) {
        environment.insert(QString::fromLatin1(kDesignerDataSourceVariable), context.dataSource);
    }
    if (context.gradeId != 0) {
        environment.insert(QString::fromLatin1(kDesignerGradeVariable),
                           QString::number(context.gradeId));
    }
    process->setProcessEnvironment(environment);
    process->start();
    // Blocks until the process has started or failed. A failed process is deleted at once and
    // never stored.
    if (!process->waitForStarted(-1)) {
        delete process;
        return StartFailure(split.program);
    }
    m_process = process;
    return std::nullopt;
}

LabelDesignerLauncher::Closed LabelDesignerLauncher::Close() {
    // The handle is cleared first, so the launcher forgets the process whatever the rest of Close
    // does.
    QProcess* process = m_process.data();
    m_process.clear();
    if (!process) {
        return Closed::NoneRunning;
    }
    Closed closed = Closed::NoneRunning;
    if (process->state() != QProcess::NotRunning) {
        closed = Closed::Quit;
        process->terminate();
        // With the default grace of 3000 ms, a designer still running after 3 seconds is killed
        // and waited for without a limit.
        if (!process->waitForFinished(m_graceMs)) {
            closed = Closed::Killed;
            process->kill();
            process->waitForFinished(-1);
        }
    }
    // A process that had already exited reports NoneRunning but is still deleted here.
    delete process;
    return closed;
}

qint64 LabelDesignerLauncher::RunningProcessId() const {
    const QProcess* process = m_process.data();
    // A process that has exited reports 0 even while its handle is held.
    if (!process || process->state() == QProcess::NotRunning) {
        return 0;
    }
    return process->processId();
}

void CloseLabelDesigner() {
    LabelDesignerLauncher::instance().Close();
}

std::optional<QString> StartLabelDesigner(const QString& command, const DesignerContext& context) {
    return LabelDesignerLauncher::instance().Start(command, context);
}
