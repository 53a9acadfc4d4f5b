#include "QuillonJob.h"

#include "LabelData.h"
#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelOutput.h"
#include "LabelRenderer.h"
#include "QuillonError.h"
#include "QuillonOptions.h"
#include "Version.h"

#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

void PrintLine(FILE* stream, const QString& line) {
    QString oneLine = line;
    oneLine.replace(u'\n', u' ');
    std::fprintf(stream, "Quillon: %s\n", oneLine.toLocal8Bit().constData());
    std::fflush(stream);
}

constexpr const char* kUsage =
    "usage: Quillon \"[-x[FORCEPRINTER] ]-f[format] -c[copies] -d[data source] "
    "-p[printer] -s[query][ -GROSSWEIGHT[w] -TAREWEIGHT[w] -NETWEIGHT[w]]\"";

QString RunJob(const QuillonOptions& options, const PdfFolders& pdfFolders) {
    const LabelFormat format = LoadLabelFormat(options.formatFile);
    const OutputTarget target = ChooseOutput(options, format, pdfFolders);

    LabelRows rows;
    {
        LabelData data(ResolveDataSource(options.dataSource));
        rows = data.Run(options.query);
    }
    if (rows.rows.isEmpty()) {
        throw QuillonError(QuillonExit::NoRows,
                           QStringLiteral("The query returned no rows; nothing printed."));
    }

    const LabelRenderer renderer(format, rows.columns, options.fields);
    QList<PreparedLabel> labels;
    labels.reserve(rows.rows.size());
    for (int i = 0; i < rows.rows.size(); ++i) {
        labels << renderer.Prepare(rows.rows[i], i + 1);
    }

    const QString title =
        QStringLiteral("Quillon %1").arg(QFileInfo(options.formatFile).fileName());
    const QString where = DeliverJob(target, format, title, [&](QIODevice& device) {
        WriteLabelsPdf(device, renderer, labels, options.copies, title);
    });
    const QString labelWord =
        labels.size() == 1 ? QStringLiteral("label") : QStringLiteral("labels");
    const QString copyWord =
        options.copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies");
    return QStringLiteral("%1 %2 x %3 %4, %5")
        .arg(labels.size())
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
