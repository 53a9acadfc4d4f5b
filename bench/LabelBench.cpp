// The label dispatcher at plant scale, as Tolvane starts it: a child process that reads
// the format, queries an embedded database and writes the PDF of the case label job.
//
//   - Quillon at 100, 1,000, 10,000 and 100,000 labels (or the sizes given as arguments):
//     wall time, CPU seconds (user + system) and CPU per label, and the peak resident memory
//     of the dispatcher alone (targets: at most 0.35 ms of CPU per label at 10,000 labels,
//     under 64 MB at 100,000 labels);
//   - glabels-3-batch at 100 and 1,000 labels, merging the same rows (written from the same
//     query into a CSV file) into the same label in its own format; the ratio of the two
//     wall times at each size (target: at least 30 at 1,000 labels);
//   - the machine's load average after each size, since wall times depend on it;
//   - both outputs decoded: the first, middle and last page of each PDF rasterised at
//     203 dpi without anti-aliasing and read by zbarimg, against the rows' barcodes;
//   - the option reader on option texts of 96 KB and 960 KB: the time per byte must not
//     grow with the length (target ratio about 1).
//
// A child's peak memory is its VmHWM, read from /proc while the child is held at its exit
// (ptrace's exit stop), when its memory is still there. The ru_maxrss that wait4 reports is
// no use here: Linux carries the parent's peak into a child at its exec.
//
// scripts/label-bench.sh installs glabels, builds and runs this.

#include "Database.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "PrizedCase.h"
#include "QuillonOptions.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QString LabelFolder() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../share/tolvane/labels"));
}

struct Measured {
    bool ok = false;
    double seconds = 0;     // wall time
    double cpuSeconds = 0;  // user + system
    double peakMb = 0;      // the child's own peak resident memory
};

// The peak resident memory of a process that still has its memory (VmHWM), in MB.
double PeakMbOf(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Runs a program to its end: wall time, CPU time and the peak resident memory of that
// child alone. The child is traced only to be held at its exit, where its VmHWM is read.
Measured Run(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) {
        bytes.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& b : bytes) {
        argv.push_back(b.data());
    }
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    Measured measured;
    const pid_t pid = fork();
    if (pid < 0) {
        return measured;
    }
    if (pid == 0) {
        // glabels reports every text it shrinks; only the figures matter here.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    bool optionsSet = false;
    while (wait4(pid, &status, 0, &usage) == pid && WIFSTOPPED(status)) {
        int signal = WSTOPSIG(status);
        if (!optionsSet && signal == SIGTRAP) {
            // The stop at exec: from here on, a stop at the exit too.
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
            optionsSet = true;
            signal = 0;
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            measured.peakMb = PeakMbOf(pid);
            signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    measured.seconds = timer.nsecsElapsed() / 1e9;
    measured.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                          usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measured;
}

// The machine's load average over the last minute.
double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

// The Code 128 and QR texts zbarimg reads on one page, rasterised as a 203 dpi printer
// prints it.
QString DecodePage(const QString& pdf, int page, const QString& folder) {
    const QString stem = QDir(folder).filePath(QStringLiteral("page"));
    QProcess::execute(
        QStringLiteral("pdftoppm"),
        {"-r", "203", "-aa", "no", "-aaVector", "no", "-gray", "-png", "-f", QString::number(page),
         "-l", QString::number(page), "-singlefile", pdf, stem});
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {"-q", "--raw", "-Sdisable", "-Scode128.enable",
                                           "-Sqrcode.enable", stem + QStringLiteral(".png")});
    zbar.waitForFinished(-1);
    QFile::remove(stem + QStringLiteral(".png"));
    return QString::fromLocal8Bit(zbar.readAllStandardOutput()).trimmed();
}

// How many of the first, middle and last pages read back as their rows' barcodes.
int Decoded(const QString& pdf, const QStringList& barcodes, const QString& folder) {
    int good = 0;
    const int n = static_cast<int>(barcodes.size());
    for (const int page : {1, (n + 1) / 2, n}) {
        good += DecodePage(pdf, page, folder) == barcodes[page - 1] ? 1 : 0;
    }
    return good;
}

// The same label as StandardCase.btw in glabels' own format. Every object needs its
// transformation matrix: without one glabels draws nothing.
void MakeGlabelsTemplate(const QString& path, const QString& csv) {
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
    objects += text(36, 34, 30, 9, false, "Tare " + field("TareWeight") + " " + field("WeightUom"));
    objects += text(66, 34, 31, 9, true, "Net " + field("NetWeight") + " " + field("WeightUom"));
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
            .arg(objects, csv);
    QString withMatrix = document;
    withMatrix.replace(QStringLiteral("@MATRIX@"),
                       QStringLiteral("a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\""));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(withMatrix.toUtf8());
}

// One job size: a database with that many cases, the CSV of the same rows, the template.
class Job {
public:
    Job(const QString& folder, int labels) : m_folder(folder), m_labels(labels) {
        QDir(folder).mkpath(QStringLiteral("out"));
        MakeDatabase();
        MakeCsv();
        MakeGlabelsTemplate(Template(), Csv());
    }
    QString Database() const { return QDir(m_folder).filePath(QStringLiteral("bench.db")); }
    QString Csv() const { return QDir(m_folder).filePath(QStringLiteral("rows.csv")); }
    QString Template() const { return QDir(m_folder).filePath(QStringLiteral("case.glabels")); }
    QString Out() const { return QDir(m_folder).filePath(QStringLiteral("out")); }
    const QStringList& Barcodes() const { return m_barcodes; }

    QStringList QuillonArguments() const {
        LabelJob job = MakeCaseLabelJob(LabelFolder() + QStringLiteral("/StandardCase.btw"),
                                        QStringLiteral("1"), Database(), QStringLiteral("bench"),
                                        Query(), m_labels);
        return {BuildLabelJobOptions(job)};
    }

private:
    QString Query() const {
        return BuildCaseLabelQuery(m_gradeId, "803", "RBH", 2010, "1", QString::number(m_labels));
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
        Database::CreateLocalDatabase(Database(), QStringLiteral("bench"), password);
        const ConnectOutcome opened =
            Database::Connect(QString::fromLatin1(Database::LocalServer), Database(),
                              QStringLiteral("bench"), password);
        if (!opened) {
            throw RecordError(opened.Reason());
        }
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
        cases.CreateCases(m_gradeId, 1, m_labels, LastId("station", "StationID"),
                          LastId("containerprofile", "ContainerProfileId"), 1, QDate(2010, 10, 5));
    }

    // The rows of the job's own query, as the label shows them, for glabels.
    void MakeCsv() {
        static const QStringList columns{"CompanyName",     "StationCode", "GradeDescription",
                                         "PrizedGradeCode", "CropYear",    "ContainerNumber",
                                         "GrossWeight",     "TareWeight",  "NetWeight",
                                         "WeightUom",       "DatePacked",  "PrizedCompanyCode",
                                         "CaseBarcode"};
        QFile file(Csv());
        file.open(QIODevice::WriteOnly);
        file.write(columns.join(u',').toUtf8() + '\n');
        QSqlQuery query(Database::Connection());
        query.setForwardOnly(true);
        query.exec(Database::AdaptSql(Query(), SqlEngine::Sqlite));
        while (query.next()) {
            QStringList fields;
            for (const QString& column : columns) {
                const QVariant value = query.value(column);
                QString text = value.toString();
                if (column == QStringLiteral("ContainerNumber")) {
                    text = QStringLiteral("%1").arg(value.toInt(), 6, 10, QChar(u'0'));
                } else if (column.endsWith(QStringLiteral("Weight"))) {
                    text = QString::number(value.toDouble(), 'f', 2);
                } else if (column == QStringLiteral("DatePacked")) {
                    text = value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
                    if (text.isEmpty()) {
                        text = QDate::fromString(value.toString(), Qt::ISODate)
                                   .toString(QStringLiteral("yyyy/MM/dd"));
                    }
                } else if (column == QStringLiteral("CaseBarcode")) {
                    m_barcodes << text;
                }
                fields << u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
            }
            file.write(fields.join(u',').toUtf8() + '\n');
        }
        Database::Disconnect();
    }

    QString m_folder;
    int m_labels;
    int m_gradeId = 0;
    QStringList m_barcodes;
};

QString NewestPdf(const QString& folder) {
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : QDir(folder).filePath(files.first());
}

void ClearFolder(const QString& folder) {
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        QFile::remove(QDir(folder).filePath(file));
    }
}

// Seconds per megabyte of reading an option text of about `bytes` bytes whose query is
// full of "]" that end no value: the case that made the old reader quadratic.
double OptionSecondsPerMb(int bytes) {
    QString query = QStringLiteral("select ");
    while (query.size() < bytes) {
        query += QStringLiteral("']  x' ");
    }
    const QString text = QStringLiteral("-f[/l/a.btw] -c[1] -d[plant] -p[P] -s[%1]").arg(query);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    do {
        (void)ParseQuillonOptions(text);
        ++runs;
    } while (timer.elapsed() < 500);
    return timer.nsecsElapsed() / 1e9 / runs / (text.size() / 1e6);
}

// The job sizes: the arguments, when given (e.g. 999999), else the usual four.
QList<int> Sizes(const QStringList& arguments) {
    QList<int> sizes;
    for (const QString& argument : arguments) {
        const int labels = argument.toInt();
        if (labels >= 1 && labels <= 999999) {
            sizes << labels;
        }
    }
    return sizes.isEmpty() ? QList<int>{100, 1000, 10000, 100000} : sizes;
}

// glabels needs gigabytes past a thousand labels (7 GB at 2,000): it is compared up to here.
constexpr int kGlabelsMaxLabels = 1000;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QList<int> sizes = Sizes(app.arguments().mid(1));
    const QString glabels = QStandardPaths::findExecutable(QStringLiteral("glabels-3-batch"));
    QTemporaryDir folder;
    if (!qEnvironmentVariableIsEmpty("TOLVANE_BENCH_KEEP")) {
        folder.setAutoRemove(false);
        std::printf("bench files in %s\n", qPrintable(folder.path()));
    }
    std::printf("%ld cores, load average %.1f at the start\n", sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverage());
    std::printf("%9s | %-37s | %-18s | %6s | %5s | %s\n", "", "Quillon", "glabels-3-batch", "", "",
                "");
    std::printf("%9s | %7s %7s %9s %9s | %7s %9s | %6s | %5s | %s\n", "labels", "wall s", "CPU s",
                "CPU/label", "peak RSS", "wall s", "peak RSS", "ratio", "load",
                "decoded (Quillon / glabels)");
    for (const int labels : sizes) {
        const Job job(QDir(folder.path()).filePath(QString::number(labels)), labels);
        qputenv("QUILLON_PDF_DIR", job.Out().toLocal8Bit());
        const Measured quillon = Run(DispatcherPath(), job.QuillonArguments());
        const QString quillonPdf = NewestPdf(job.Out());
        const int quillonRead = quillon.ok ? Decoded(quillonPdf, job.Barcodes(), folder.path()) : 0;
        ClearFolder(job.Out());
        QString glabelsText =
            QStringLiteral("%1 %2").arg(QStringLiteral("-"), 7).arg(QStringLiteral("-"), 9);
        QString ratio = QStringLiteral("-");
        QString glabelsRead = QStringLiteral("-");
        if (!glabels.isEmpty() && labels <= kGlabelsMaxLabels) {
            const QString pdf = QDir(job.Out()).filePath(QStringLiteral("glabels.pdf"));
            const Measured other = Run(glabels, {"-o", pdf, "-i", job.Csv(), job.Template()});
            if (other.ok) {
                glabelsText = QStringLiteral("%1 %2 MB")
                                  .arg(other.seconds, 7, 'f', 2)
                                  .arg(other.peakMb, 6, 'f', 0);
                ratio = QString::number(other.seconds / quillon.seconds, 'f', 1);
                glabelsRead =
                    QStringLiteral("%1/3").arg(Decoded(pdf, job.Barcodes(), folder.path()));
            } else {
                glabelsText = QStringLiteral("failed");
            }
            ClearFolder(job.Out());
        }
        const QString quillonText = quillon.ok
                                        ? QStringLiteral("%1 %2 %3 ms %4 MB")
                                              .arg(quillon.seconds, 7, 'f', 2)
                                              .arg(quillon.cpuSeconds, 7, 'f', 2)
                                              .arg(quillon.cpuSeconds * 1000 / labels, 6, 'f', 3)
                                              .arg(quillon.peakMb, 6, 'f', 0)
                                        : QStringLiteral("failed");
        std::printf("%9d | %37s | %18s | %6s | %5.1f | %d/3 / %s\n", labels,
                    qPrintable(quillonText), qPrintable(glabelsText), qPrintable(ratio),
                    LoadAverage(), quillonRead, qPrintable(glabelsRead));
        std::fflush(stdout);
    }
    const double small = OptionSecondsPerMb(96 * 1024);
    const double large = OptionSecondsPerMb(960 * 1024);
    std::printf(
        "option reader: %.3f s/MB at 96 KB, %.3f s/MB at 960 KB, ratio %.2f (target: "
        "about 1)\n",
        small, large, large / small);
    if (glabels.isEmpty()) {
        std::printf("no glabels comparison in this run (glabels-3-batch not installed)\n");
    }
    return 0;
}
