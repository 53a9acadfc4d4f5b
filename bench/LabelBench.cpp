// Label rendering speed: 1,000 case labels into one PDF job.
//
//   RenderLabels/1000   the dispatcher's own work in process: prepare and render
//   QuillonJob/1000     the whole dispatcher as Tolvane starts it: a child process that
//                       reads the format, queries an embedded database, writes the PDF
//   GlabelsBatch/1000   glabels-3-batch merging the same 1,000 rows (CSV) into an
//                       equivalent label, when glabels is installed
//
// Afterwards the ratio of Quillon's labels per second to glabels' is printed (target: at
// least 1). scripts/label-bench.sh installs glabels, builds and runs this.

#include "CaseBarcode.h"
#include "Database.h"
#include "LabelFormat.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "LabelRenderer.h"
#include "PrizedCase.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kLabels = 1000;

QString LabelFolder() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../share/tolvane/labels"));
}

// The columns StandardCase.btw shows, in the view's names.
const QStringList& Columns() {
    static const QStringList columns{
        "CompanyName",     "StationCode",       "GradeDescription", "PrizedGradeCode", "CropYear",
        "ContainerNumber", "GrossWeight",       "TareWeight",       "NetWeight",       "WeightUom",
        "DatePacked",      "PrizedCompanyCode", "CaseBarcode"};
    return columns;
}

QVariantList Row(int caseNumber) {
    const double net = 90.41;
    return {QStringLiteral("Red Bluff Holdings"),
            QStringLiteral("ST01"),
            QStringLiteral("Flue-cured 803"),
            QStringLiteral("803"),
            2010,
            caseNumber,
            92.41,
            2.0,
            net,
            QStringLiteral("KG"),
            QDate(2010, 10, 5),
            QStringLiteral("RBH"),
            CaseBarcode::EncodeFormat1(QStringLiteral("RBH"), QStringLiteral("803"), 2010,
                                       caseNumber, net)};
}

// A folder with everything the process benchmarks share: the embedded database with
// 1,000 cases, the CSV of the same rows and the glabels template.
class Fixture {
public:
    static Fixture& instance() {
        static Fixture fixture;
        return fixture;
    }
    QString database() const { return m_folder.filePath(QStringLiteral("bench.db")); }
    QString csv() const { return m_folder.filePath(QStringLiteral("rows.csv")); }
    QString glabelsTemplate() const {
        return m_folder.filePath(QStringLiteral("StandardCase.glabels"));
    }
    QString pdfFolder() const { return m_folder.filePath(QStringLiteral("out")); }
    int gradeId() const { return m_gradeId; }

private:
    Fixture() {
        // TOLVANE_BENCH_KEEP=1 keeps the folder (database, CSV, template, PDFs) to look at.
        if (!qEnvironmentVariableIsEmpty("TOLVANE_BENCH_KEEP")) {
            m_folder.setAutoRemove(false);
            std::printf("bench files in %s\n", qPrintable(m_folder.path()));
        }
        QDir(m_folder.path()).mkpath(QStringLiteral("out"));
        MakeDatabase();
        MakeCsv();
        MakeGlabelsTemplate();
    }

    void Exec(const QString& sql) {
        QSqlQuery query(Database::Connection());
        if (!query.exec(sql)) {
            std::fprintf(stderr, "bench set-up failed: %s\n", qPrintable(sql));
        }
    }

    int LastId(const QString& table, const QString& key) {
        QSqlQuery query(Database::Connection());
        query.exec(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table));
        return query.next() ? query.value(0).toInt() : 0;
    }

    void MakeDatabase() {
        const QString password = QStringLiteral("bench-only");
        Database::CreateLocalDatabase(database(), QStringLiteral("bench"), password);
        Database::Connect(QString::fromLatin1(Database::LocalServer), database(),
                          QStringLiteral("bench"), password);
        Exec("INSERT INTO unitofmeasure (UomCode, UomDescription) VALUES ('KG', 'Kilograms')");
        Exec("INSERT INTO company (CompanyCode, CompanyName) VALUES ('RBH', 'Red Bluff Holdings')");
        Exec("INSERT INTO station (StationCode, StationDescription) VALUES ('ST01', 'Line 1')");
        Exec(QStringLiteral(
                 "INSERT INTO containerprofile (GrossWeight, TareWeight, NetWeight, WeightUomId) "
                 "VALUES (92.41, 2.0, 90.41, %1)")
                 .arg(LastId("unitofmeasure", "UomId")));
        Exec(QStringLiteral(
                 "INSERT INTO grade (GradeCode, GradeDescription, CompanyId, GrowingYear, "
                 "PrizedCompanyCode, PrizedGradeCode) VALUES ('C803', 'Flue-cured 803', %1, "
                 "2010, 'RBH', '803')")
                 .arg(LastId("company", "CompanyId")));
        m_gradeId = LastId("grade", "GradeId");
        PrizedCase cases;
        cases.CreateCases(m_gradeId, 1, kLabels, LastId("station", "StationID"),
                          LastId("containerprofile", "ContainerProfileId"), 1, QDate(2010, 10, 5));
        Database::Disconnect();
    }

    void MakeCsv() {
        QFile file(csv());
        file.open(QIODevice::WriteOnly);
        file.write(Columns().join(u',').toUtf8() + '\n');
        for (int i = 1; i <= kLabels; ++i) {
            const QVariantList row = Row(i);
            QStringList fields;
            for (int c = 0; c < row.size(); ++c) {
                QString text = row[c].toString();
                if (Columns()[c] == QStringLiteral("ContainerNumber")) {
                    text = QStringLiteral("%1").arg(i, 6, 10, QChar(u'0'));
                } else if (Columns()[c].endsWith(QStringLiteral("Weight"))) {
                    text = QString::number(row[c].toDouble(), 'f', 2);
                } else if (Columns()[c] == QStringLiteral("DatePacked")) {
                    text = row[c].toDate().toString(QStringLiteral("yyyy/MM/dd"));
                }
                fields << u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
            }
            file.write(fields.join(u',').toUtf8() + '\n');
        }
    }

    // The same label as StandardCase.btw in glabels' own format. Every object needs its
    // transformation matrix: without one glabels draws nothing.
    void MakeGlabelsTemplate() {
        auto text = [](double x, double y, double w, double size, bool bold, const QString& content,
                       const char* justify = "Left") {
            return QStringLiteral(
                       "<Object-text @MATRIX@ x=\"%1mm\" y=\"%2mm\" w=\"%3mm\" h=\"%4mm\" "
                       "justify=\"%5\" "
                       "valign=\"Top\" auto_shrink=\"True\"><Span font_family=\"DejaVu Sans\" "
                       "font_size=\"%6\" font_weight=\"%7\" "
                       "color=\"0x000000ff\">%8</Span></Object-text>\n")
                .arg(x)
                .arg(y)
                .arg(w)
                .arg(size * 0.5)
                .arg(QString::fromLatin1(justify))
                .arg(size)
                .arg(bold ? QStringLiteral("Bold") : QStringLiteral("Regular"), content);
        };
        auto field = [](const char* name) {
            return QStringLiteral("<Field name=\"%1\"/>").arg(QLatin1String(name));
        };
        auto line = [](double x1, double y1, double x2, double y2) {
            return QStringLiteral(
                       "<Object-line @MATRIX@ x=\"%1mm\" y=\"%2mm\" dx=\"%3mm\" dy=\"%4mm\" "
                       "line_width=\"0.85pt\" line_color=\"0x000000ff\"/>\n")
                .arg(x1)
                .arg(y1)
                .arg(x2 - x1)
                .arg(y2 - y1);
        };
        QString objects;
        objects += QStringLiteral(
            "<Object-box @MATRIX@ x=\"2mm\" y=\"2mm\" w=\"97.6mm\" h=\"72.2mm\" "
            "line_width=\"1.13pt\" "
            "line_color=\"0x000000ff\" fill_color=\"0x00000000\"/>\n");
        objects += text(5, 4, 60, 13, true, field("CompanyName"));
        objects += text(66, 4, 31, 9, false, "Station " + field("StationCode"), "Right");
        objects += text(5, 10.5, 92, 8, false, field("GradeDescription"));
        objects += line(2, 16, 99.6, 16);
        objects += text(5, 18, 30, 8, false, QStringLiteral("GRADE"));
        objects += text(5, 21.5, 30, 20, true, field("PrizedGradeCode"));
        objects += text(36, 18, 30, 8, false, QStringLiteral("CROP YEAR"));
        objects += text(36, 21.5, 30, 20, true, field("CropYear"));
        objects += text(66, 18, 31, 8, false, QStringLiteral("CASE NO."));
        objects += text(66, 21.5, 31, 20, true, field("ContainerNumber"));
        objects += line(2, 32, 99.6, 32);
        objects +=
            text(5, 34, 30, 9, false, "Gross " + field("GrossWeight") + " " + field("WeightUom"));
        objects +=
            text(36, 34, 30, 9, false, "Tare " + field("TareWeight") + " " + field("WeightUom"));
        objects +=
            text(66, 34, 31, 9, true, "Net " + field("NetWeight") + " " + field("WeightUom"));
        objects += text(5, 39.5, 60, 9, false, "Packed " + field("DatePacked"));
        objects += text(66, 39.5, 31, 9, false, field("PrizedCompanyCode"), "Right");
        objects += QStringLiteral(
            "<Object-barcode @MATRIX@ x=\"4mm\" y=\"46mm\" w=\"93.6mm\" h=\"26mm\" "
            "backend=\"gnu-barcode\" "
            "style=\"Code128\" text=\"True\" checksum=\"True\" color=\"0x000000ff\" "
            "field=\"CaseBarcode\"/>\n");
        const QString document =
            QStringLiteral(
                "<?xml version=\"1.0\"?>\n<Glabels-document "
                "xmlns=\"http://glabels.org/xmlns/3.0/\">\n"
                "<Template brand=\"Tolvane\" part=\"StandardCase\" size=\"Other\" "
                "width=\"101.6mm\" "
                "height=\"76.2mm\" description=\"Standard case label\">\n"
                "<Label-rectangle id=\"0\" width=\"101.6mm\" height=\"76.2mm\" round=\"0mm\" "
                "x_waste=\"0mm\" y_waste=\"0mm\">\n<Markup-margin size=\"0mm\"/>\n"
                "<Layout nx=\"1\" ny=\"1\" x0=\"0mm\" y0=\"0mm\" dx=\"101.6mm\" dy=\"76.2mm\"/>\n"
                "</Label-rectangle>\n</Template>\n<Objects id=\"0\" "
                "rotate=\"False\">\n%1</Objects>\n"
                "<Merge type=\"Text/Comma/Line1Keys\" src=\"%2\"/>\n</Glabels-document>\n")
                .arg(objects, csv());
        QString withMatrix = document;
        withMatrix.replace(QStringLiteral("@MATRIX@"),
                           QStringLiteral("a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\""));
        QFile file(glabelsTemplate());
        file.open(QIODevice::WriteOnly);
        file.write(withMatrix.toUtf8());
    }

    QTemporaryDir m_folder;
    int m_gradeId = 0;
};

void RenderLabels(benchmark::State& state) {
    const LabelFormat format = LoadLabelFormat(LabelFolder() + QStringLiteral("/StandardCase.btw"));
    QList<QVariantList> rows;
    for (int i = 1; i <= kLabels; ++i) {
        rows << Row(i);
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const LabelRenderer renderer(format, Columns(), {});
        QList<PreparedLabel> labels;
        for (int i = 0; i < rows.size(); ++i) {
            labels << renderer.Prepare(rows[i], i + 1);
        }
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        WriteLabelsPdf(pdf, renderer, labels, 1, QStringLiteral("bench"));
        bytes = pdf.size();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    state.counters["pdf_kib"] = static_cast<double>(bytes) / 1024.0;
}

bool RunChild(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void ClearFolder(const QString& folder) {
    if (!qEnvironmentVariableIsEmpty("TOLVANE_BENCH_KEEP")) {
        return;
    }
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        QFile::remove(QDir(folder).filePath(file));
    }
}

void QuillonJob(benchmark::State& state) {
    Fixture& fixture = Fixture::instance();
    LabelJob job;
    job.FormatFile = LabelFolder() + QStringLiteral("/StandardCase.btw");
    job.Copies = QStringLiteral("1");
    job.DataSource = fixture.database();
    job.PrinterName = QStringLiteral("bench");
    job.Query =
        BuildCaseLabelQuery(fixture.gradeId(), "803", "RBH", 2010, "1", QString::number(kLabels));
    job.ForcePrinter = true;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_PDF_DIR"), fixture.pdfFolder());
    for (auto _ : state) {
        if (!RunChild(DispatcherPath(), {BuildLabelJobOptions(job)}, env)) {
            state.SkipWithError("Quillon failed");
            break;
        }
        state.PauseTiming();
        ClearFolder(fixture.pdfFolder());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void GlabelsBatch(benchmark::State& state) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("glabels-3-batch"));
    if (program.isEmpty()) {
        state.SkipWithError(
            "glabels-3-batch is not installed (scripts/label-bench.sh installs it)");
        return;
    }
    Fixture& fixture = Fixture::instance();
    const QString out = fixture.pdfFolder() + QStringLiteral("/glabels.pdf");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto _ : state) {
        if (!RunChild(program,
                      {QStringLiteral("-o"), out, QStringLiteral("-i"), fixture.csv(),
                       fixture.glabelsTemplate()},
                      env)) {
            state.SkipWithError("glabels-3-batch failed");
            break;
        }
        state.PauseTiming();
        ClearFolder(fixture.pdfFolder());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

BENCHMARK(RenderLabels)->Arg(kLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(QuillonJob)->Arg(kLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(GlabelsBatch)->Arg(kLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps the labels per second of every benchmark that ran, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (!run.error_occurred && rate != run.counters.end()) {
                m_rates[run.run_name.function_name] = rate->second.value;
            }
        }
    }
    std::map<std::string, double> m_rates;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& rates = reporter.m_rates;
    for (const auto& [name, rate] : rates) {
        std::printf("%-14s %10.0f labels/s\n", name.c_str(), rate);
    }
    if (rates.count("QuillonJob") && rates.count("GlabelsBatch")) {
        std::printf("Quillon job / glabels-3-batch: %.2f (target: at least 1.00)\n",
                    rates.at("QuillonJob") / rates.at("GlabelsBatch"));
    } else {
        std::printf(
            "no glabels comparison in this run (glabels-3-batch not installed or not run)\n");
    }
    benchmark::Shutdown();
    return 0;
}
