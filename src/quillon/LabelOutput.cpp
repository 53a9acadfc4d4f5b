/*
 * Decides where a finished label job goes and delivers it there. ChooseOutput picks a PDF folder
 * or a CUPS printer from the folder settings, the -p printer and the format's printer.
 * CheckPrinter asks CUPS about a printer target before any drawing starts. DeliverJob then hands
 * the caller's render callback either a part file, which is renamed into the PDF folder once
 * complete, or a temporary file, which lp sends to the printer. Failures are thrown as
 * QuillonError with the OutputFailed status.
 */
#include "LabelOutput.h"

#include "LabelFormat.h"
#include "PdfFolder.h"
#include "QuillonError.h"
#include "QuillonOptions.h"
#include "ShownText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <cups/cups.h>
#include <unistd.h>

namespace {

// lp gets two minutes to hand the job to CUPS; after that it is killed and the job fails.
constexpr int kLpTimeoutMs = 120000;

QuillonError OutputFault(const QString& message) {
    return QuillonError(QuillonExit::OutputFailed, message);
}

// Trims first, so leading blank lines are skipped; empty text gives an empty line.
QString FirstLine(const QString& text) {
    return text.trimmed().section(u'\n', 0, 0).trimmed();
}

// The folder beside the PDFs where a job's file is written until it is whole. It is on the
// same file system, so the finished file appears among the PDFs by a rename, whole; a job
// that was killed leaves its part there, never among the PDFs, and the next job removes it.
const QString kPartialFolder = QStringLiteral(".quillon-partial");

// Signal 0 only tests whether the process exists; EPERM means it exists under another user, so its
// files are kept. A pid of 0 or less counts as gone, since kill would otherwise address a process
// group.
bool ProcessRuns(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Removes what jobs that are gone left behind: their parts in the partial folder, and the
// "<name>.pdf.XXXXXX" files that earlier versions left in the folder itself where the file
// system has no unnamed temporary files. Both names carry the writer's process id.
void RemoveLeftovers(const QDir& folder, const QDir& partial) {
    // Matches the "<pid>-<name>.part" names that WriteIntoFolder makes below.
    static const QRegularExpression part(QStringLiteral("^(\\d+)-.*\\.part$"));
    for (const QString& name : partial.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = part.match(name);
        if (match.hasMatch() && !ProcessRuns(match.captured(1).toLongLong())) {
            QFile::remove(partial.filePath(name));
        }
    }
    // The prefix is PdfFileName's pattern (time stamp, pid, cleaned base name), followed by a
    // six-character temporary suffix.
    static const QRegularExpression saved(
        QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-(\\d+)-[A-Za-z0-9._-]*\\.pdf\\.[A-Za-z0-9]{6}$"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = saved.match(name);
        if (match.hasMatch() && !ProcessRuns(match.captured(1).toLongLong())) {
            QFile::remove(folder.filePath(name));
        }
    }
}

// Order of steps: check the folder, make the partial folder, clear leftovers, write the part,
// flush and fsync, close, rename. Returns "wrote <final path>".
QString WriteIntoFolder(const QString& folder, const LabelFormat& format,
                        const std::function<void(QIODevice&)>& render) {
    const QFileInfo info(folder);
    const QString shown = ShownText(folder, 200);
    if (!info.exists()) {
        throw OutputFault(QStringLiteral("The PDF folder \"%1\" does not exist.").arg(shown));
    }
    if (!info.isDir()) {
        throw OutputFault(
            QStringLiteral("The PDF folder \"%1\" is a file, not a folder.").arg(shown));
    }
    const QDir dir(folder);
    // mkpath also succeeds when the folder is already there.
    if (!dir.mkpath(kPartialFolder)) {
        throw OutputFault(
            QStringLiteral("Cannot write into the PDF folder \"%1\": cannot make its folder %2.")
                .arg(shown, kPartialFolder));
    }
    const QDir partial(dir.filePath(kPartialFolder));
    // Runs on every job, so parts left by killed writers go away at the next job into the same
    // folder.
    RemoveLeftovers(dir, partial);

    const QString name = PdfFileName(format.source);
    const QString path = dir.filePath(name);
    // The part name leads with this process's id, which RemoveLeftovers reads back to tell a live
    // writer from a dead one.
    const QString partPath = partial.filePath(
        QStringLiteral("%1-%2.part").arg(QCoreApplication::applicationPid()).arg(name));
    QFile file(partPath);
    // NewOnly refuses to open a file that already exists, so an existing part is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw OutputFault(QStringLiteral("Cannot write into the PDF folder \"%1\": %2")
                              .arg(shown, file.errorString()));
    }
    try {
        render(file);
        // fsync puts the bytes on disk before the rename makes the name visible; otherwise a crash
        // could leave a complete-looking name with missing content.
        if (!file.flush() || ::fsync(file.handle()) != 0) {
            throw OutputFault(QStringLiteral("Cannot write the PDF file \"%1\": %2")
                                  .arg(ShownText(path, 200), file.errorString()));
        }
        file.close();
        // POSIX rename replaces a file already at the target path in one step, so readers see
        // either the old file or the whole new one.
        if (::rename(QFile::encodeName(partPath).constData(),
                     QFile::encodeName(path).constData()) != 0) {
            throw OutputFault(
                QStringLiteral("Cannot write the PDF file \"%1\": %2")
                    .arg(ShownText(path, 200), QString::fromLocal8Bit(std::strerror(errno))));
        }
    } catch (...) {
        // The file is closed before it is removed, and the original exception is rethrown
        // unchanged, so its message and status reach the caller.
        file.close();
        QFile::remove(partPath);
        throw;
    }
    return QStringLiteral("wrote %1").arg(path);
}

// One decimal place, as lp's media size needs: 101.6 gives "101.6" and 50 gives "50.0".
QString Millimetres(double value) {
    return QString::number(value, 'f', 1);
}

QuillonError PrinterRefused(const QString& printer, const QString& why) {
    return OutputFault(QStringLiteral("Printer \"%1\" did not take the job: %2")
                           .arg(ShownText(printer, 80), ShownText(why, 200)));
}

QString SendToPrinter(const QString& printer, const LabelFormat& format, const QString& title,
                      const std::function<void(QIODevice&)>& render) {
    // QTemporaryFile deletes the file when it goes out of scope at the end of this function, which
    // is after lp has finished with it.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("quillon-XXXXXX.pdf")));
    if (!file.open()) {
        throw OutputFault(
            QStringLiteral("Cannot make a temporary file for the job: %1").arg(file.errorString()));
    }
    // A render failure propagates from here; the temporary file is then deleted and lp never runs.
    render(file);
    if (!file.flush()) {
        throw OutputFault(
            QStringLiteral("Cannot write the job's temporary file: %1").arg(file.errorString()));
    }
    // lp hands the finished document to CUPS; no shell sees the printer name or title.
    QProcess lp;
    lp.setProgram(QStringLiteral("lp"));
    // "--" ends lp's options, so a file name starting with "-" is not read as one. A 101.6 x 50 mm
    // format gives "media=Custom.101.6x50.0mm".
    lp.setArguments({QStringLiteral("-d"), printer, QStringLiteral("-t"), title,
                     QStringLiteral("-o"),
                     QStringLiteral("media=Custom.%1x%2mm")
                         .arg(Millimetres(format.widthMm), Millimetres(format.heightMm)),
                     QStringLiteral("--"), file.fileName()});
    // lp gets an empty standard input instead of inheriting the dispatcher's.
    lp.setStandardInputFile(QProcess::nullDevice());
    lp.start(QIODevice::ReadOnly);
    // Waiting to start has no time limit; only the run itself is bounded.
    if (!lp.waitForStarted(-1)) {
        throw OutputFault(QStringLiteral("Cannot start lp to print on \"%1\": %2")
                              .arg(ShownText(printer, 80), lp.errorString()));
    }
    if (!lp.waitForFinished(kLpTimeoutMs)) {
        // After kill, the unbounded wait reaps lp so that no zombie is left behind.
        lp.kill();
        lp.waitForFinished(-1);
        throw OutputFault(QStringLiteral("lp did not hand the job to \"%1\" in time.")
                              .arg(ShownText(printer, 80)));
    }
    const QString out = QString::fromLocal8Bit(lp.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(lp.readAllStandardError());
    // A crash or a non-zero exit counts as a refusal. The reason given is stderr's first line, or
    // stdout's first line when stderr is empty.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        throw PrinterRefused(printer, FirstLine(err).isEmpty() ? FirstLine(out) : FirstLine(err));
    }
    // lp's first output line, which reports the request, is kept in the returned line.
    return QStringLiteral("printed on %1 (%2)").arg(ShownText(printer, 80), FirstLine(out));
}

}  // namespace

PdfFolders PdfFolderSettings() {
    return {PdfFolder::Override(), PdfFolder::Configured()};
}

OutputTarget ChooseOutput(const QuillonOptions& options, const LabelFormat& format,
                          const PdfFolders& pdfFolders) {
    // The override comes first, before any printer is looked at.
    if (!pdfFolders.override.isEmpty()) {
        return {OutputTarget::Kind::PdfFolder, pdfFolders.override};
    }
    // The printer the operator chose always wins; a format's own printer only stands in
    // for a job that names none. -x[FORCEPRINTER] therefore changes nothing any more.
    const QString printer =
        options.printer.trimmed().isEmpty() && !format.printer.trimmed().isEmpty()
            ? format.printer
            : options.printer;
    // This is an exact, untrimmed comparison with the PDF entry's name. A blank -p with no format
    // printer keeps the blank -p value, and its trimmed emptiness then leads to the configured
    // folder.
    const bool toPdfEntry = printer == PdfFolder::EntryName();
    if (toPdfEntry || printer.trimmed().isEmpty()) {
        if (!pdfFolders.configured.isEmpty()) {
            return {OutputTarget::Kind::PdfFolder, pdfFolders.configured};
        }
        if (toPdfEntry) {
            throw OutputFault(QStringLiteral("The printer \"%1\" writes PDF files into the PDF "
                                             "folder, but no PdfFolder is set in %2.")
                                  .arg(printer, PdfFolder::SettingsFile()));
        }
        throw OutputFault(
            QStringLiteral("No printer is named (-p[...]) and no PDF folder is set."));
    }
    return {OutputTarget::Kind::Printer, printer};
}

// Only called for its checks; a PDF folder target returns at once.
void CheckPrinter(const OutputTarget& target) {
    if (target.kind != OutputTarget::Kind::Printer) {
        return;
    }
    // "queue/instance" names an instance of a queue, as lp -d reads it.
    const QByteArray name = target.where.section(u'/', 0, 0).toUtf8();
    // For "office/duplex" this gives "office" and "duplex"; with no slash the instance is empty
    // and nullptr asks for the queue itself.
    const QByteArray instance = target.where.section(u'/', 1).toUtf8();
    cups_dest_t* destination = cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!destination) {
        const QString why = QString::fromUtf8(cupsLastErrorString());
        throw PrinterRefused(
            target.where,
            why.isEmpty() ? QStringLiteral("The printer or class does not exist.") : why);
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", destination->num_options, destination->options);
    // The option is read before cupsFreeDests because `accepting` points into the destination's
    // memory. A missing option counts as accepting.
    const bool rejects = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, destination);
    if (rejects) {
        throw PrinterRefused(target.where,
                             QStringLiteral("Destination \"%1\" is not accepting jobs.")
                                 .arg(ShownText(target.where, 80)));
    }
}

// "Box Label.v2.lbl" gives "<yyyyMMdd-HHmmss-zzz>-<pid>-Box_Label.v2.pdf". Each character outside
// letters, digits, ".", "_" and "-" becomes "_", and the base is cut to 60 characters. Two jobs
// get the same name only if one process makes both in the same millisecond.
QString PdfFileName(const QString& formatFile) {
    QString base = QFileInfo(formatFile).completeBaseName();
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QStringLiteral("%1-%2-%3.pdf")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
        .arg(QCoreApplication::applicationPid())
        .arg(base.left(60));
}

// Dispatches on the target's kind. Only the printer path uses `title`, as the lp job title.
QString DeliverJob(const OutputTarget& target, const LabelFormat& format, const QString& title,
                   const std::function<void(QIODevice&)>& render) {
    if (target.kind == OutputTarget::Kind::PdfFolder) {
        return WriteIntoFolder(target.where, format, render);
    }
    return SendToPrinter(target.where, format, title, render);
}
