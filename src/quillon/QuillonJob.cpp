#include "QuillonJob.h"

#include "LabelData.h"
#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelOutput.h"
#include "LabelRenderer.h"
#include "ProgressWriter.h"
#include "QuillonError.h"
#include "QuillonOptions.h"
#include "ShownText.h"
#include "Version.h"

#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

// One line, whatever the message holds: control characters escaped, and never longer than
// a person reads (every value in a message is cut already; this is the last guard).
void PrintLine(FILE* stream, const QString& line) {
    const QString oneLine = ShownText(line, 2000);
    std::fprintf(stream, "Quillon: %s\n", oneLine.toLocal8Bit().constData());
    std::fflush(stream);
}

constexpr const char* kUsage =
    "usage: Quillon \"[-x[FORCEPRINTER] ]-f[format] -c[copies] -d[data source] "
    "-p[printer] -s[query][ -GROSSWEIGHT[w] -TAREWEIGHT[w] -NETWEIGHT[w]]\"";

QString RunJob(const QuillonOptions& options, const PdfFolders& pdfFolders) {
    const LabelFormat format = LoadLabelFormat(options.formatFile);
    const OutputTarget target = ChooseOutput(options, format, pdfFolders);
    // A printer that cannot take the job is refused before a label is drawn.
    CheckPrinter(target);

    // Each row becomes its label's pages as it is read, written into a document that is
    // delivered only once it is whole: a row the format cannot show ends the job with
    // nothing printed, and the job keeps nothing of a label once its pages are written.
    const QString title =
        QStringLiteral("Quillon %1").arg(QFileInfo(options.formatFile).fileName());
    qsizetype labels = 0;
    // The pages drawn, for the starter's progress window; the job's pages are known (and
    // told) once the last row is drawn.
    ProgressWriter progress = ProgressWriter::FromEnvironment();
    const auto pages = [&options](qsizetype drawnLabels) {
        return qint64(drawnLabels) * options.copies;
    };
    const QString where = DeliverJob(target, format, title, [&](QIODevice& device) {
        std::optional<LabelRenderer> renderer;
        std::optional<LabelPdfDocument> document;
        LabelData data(ResolveDataSource(options.dataSource));
        data.Run(
            options.query, QueryLimitsFromEnvironment(),
            [&](const QStringList& columns) {
                renderer.emplace(format, columns, options.fields);
                document.emplace(device, *renderer, options.copies, title);
                progress.PageDrawn(0, 0);
            },
            [&](const QVariantList& row) {
                document->Add(row);
                progress.PageDrawn(pages(document->size()), 0);
            });
        if (!document || document->size() == 0) {
            throw QuillonError(QuillonExit::NoRows,
                               QStringLiteral("The query returned no rows; nothing printed."));
        }
        document->Finish();
        labels = document->size();
        progress.PageDrawn(pages(labels), pages(labels));
    });
    const QString labelWord = labels == 1 ? QStringLiteral("label") : QStringLiteral("labels");
    const QString copyWord =
        options.copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies");
    return QStringLiteral("%1 %2 x %3 %4, %5")
        .arg(labels)
        .arg(labelWord)
        .arg(options.copies)
        .arg(copyWord, where);
}

}  // namespace

QString RunQuillonJob(const QuillonOptions& options, const PdfFolders& pdfFolders) {
    try {
        return RunJob(options, pdfFolders);
    } catch (const LabelError& error) {
        throw QuillonError(error);
    }
}

int QuillonMain(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments == QStringList{QStringLiteral("--help")}) {
        std::fprintf(stderr, "%s\n", kUsage);
        return static_cast<int>(QuillonExit::BadOptions);
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("Quillon %d.%d.%d\n", TolvaneVersion::Major, TolvaneVersion::Minor,
                    TolvaneVersion::Revision);
        return 0;
    }
    try {
        const QuillonOptions options = ParseQuillonOptions(OptionTextOf(arguments));
        PrintLine(stdout, RunQuillonJob(options, PdfFolderSettings()));
        return static_cast<int>(QuillonExit::Printed);
    } catch (const QuillonError& error) {
        PrintLine(stderr, error.message());
        return static_cast<int>(error.exit());
    } catch (const std::exception& error) {
        PrintLine(stderr,
                  QStringLiteral("Unexpected error: %1").arg(QString::fromLocal8Bit(error.what())));
        return static_cast<int>(QuillonExit::OutputFailed);
    }
}
