#include "LabelOutput.h"

#include "LabelFormat.h"
#include "PdfFolder.h"
#include "QuillonError.h"
#include "QuillonOptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

constexpr int kLpTimeoutMs = 120000;

QuillonError OutputFault(const QString& message) {
    return QuillonError(QuillonExit::OutputFailed, message);
}

QString FirstLine(const QString& text) {
    return text.trimmed().section(u'\n', 0, 0).trimmed();
}

QString WriteIntoFolder(const QString& folder, const LabelFormat& format,
                        const std::function<void(QIODevice&)>& render) {
    if (!QFileInfo(folder).isDir()) {
        throw OutputFault(QStringLiteral("The PDF folder \"%1\" does not exist.").arg(folder));
    }
    const QString path = QDir(folder).filePath(PdfFileName(format.source));
    // The file appears under its name only when it is whole (written beside it, renamed).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw OutputFault(QStringLiteral("Cannot write into the PDF folder \"%1\": %2")
                              .arg(folder, file.errorString()));
    }
    render(file);
    if (!file.commit()) {
        throw OutputFault(
            QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(path, file.errorString()));
    }
    return QStringLiteral("wrote %1").arg(path);
}

QString Millimetres(double value) {
    return QString::number(value, 'f', 1);
}

QString SendToPrinter(const QString& printer, const LabelFormat& format, const QString& title,
                      const std::function<void(QIODevice&)>& render) {
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("quillon-XXXXXX.pdf")));
    if (!file.open()) {
        throw OutputFault(
            QStringLiteral("Cannot make a temporary file for the job: %1").arg(file.errorString()));
    }
    render(file);
    if (!file.flush()) {
        throw OutputFault(
            QStringLiteral("Cannot write the job's temporary file: %1").arg(file.errorString()));
    }
    // lp hands the finished document to CUPS; no shell sees the printer name or title.
    QProcess lp;
    lp.setProgram(QStringLiteral("lp"));
    lp.setArguments({QStringLiteral("-d"), printer, QStringLiteral("-t"), title,
                     QStringLiteral("-o"),
                     QStringLiteral("media=Custom.%1x%2mm")
                         .arg(Millimetres(format.widthMm), Millimetres(format.heightMm)),
                     QStringLiteral("--"), file.fileName()});
    lp.setStandardInputFile(QProcess::nullDevice());
    lp.start(QIODevice::ReadOnly);
    if (!lp.waitForStarted(-1)) {
        throw OutputFault(QStringLiteral("Cannot start lp to print on \"%1\": %2")
                              .arg(printer, lp.errorString()));
    }
    if (!lp.waitForFinished(kLpTimeoutMs)) {
        lp.kill();
        lp.waitForFinished(-1);
        throw OutputFault(
            QStringLiteral("lp did not hand the job to \"%1\" in time.").arg(printer));
    }
    const QString out = QString::fromLocal8Bit(lp.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(lp.readAllStandardError());
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString why = FirstLine(err).isEmpty() ? FirstLine(out) : FirstLine(err);
        throw OutputFault(
            QStringLiteral("Printer \"%1\" did not take the job: %2").arg(printer, why));
    }
    return QStringLiteral("printed on %1 (%2)").arg(printer, FirstLine(out));
}

}  // namespace

PdfFolders PdfFolderSettings() {
    return {PdfFolder::Override(), PdfFolder::Configured()};
}

OutputTarget ChooseOutput(const QuillonOptions& options, const LabelFormat& format,
                          const PdfFolders& pdfFolders) {
    if (!pdfFolders.override.isEmpty()) {
        return {OutputTarget::Kind::PdfFolder, pdfFolders.override};
    }
    const QString printer =
        options.forcePrinter || format.printer.isEmpty() ? options.printer : format.printer;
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

QString PdfFileName(const QString& formatFile) {
    QString base = QFileInfo(formatFile).completeBaseName();
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QStringLiteral("%1-%2-%3.pdf")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
        .arg(QCoreApplication::applicationPid())
        .arg(base.left(60));
}

QString DeliverJob(const OutputTarget& target, const LabelFormat& format, const QString& title,
                   const std::function<void(QIODevice&)>& render) {
    if (target.kind == OutputTarget::Kind::PdfFolder) {
        return WriteIntoFolder(target.where, format, render);
    }
    return SendToPrinter(target.where, format, title, render);
}
