/*
 * Helpers for the printing tests. They run external tools and the dispatcher as child processes,
 * read PDFs back through pdfinfo, pdftoppm and zbarimg, and swap environment variables and the
 * station's quillon.conf for one scope, restoring them in destructors. They also wait for CUPS
 * output and scan /proc for running processes. RunTool underlies most of the others and blocks
 * until its child exits. TestLabelDataSource builds on ScopedEnv, and its members are declared so
 * that the environment is restored before its temporary folder is removed.
 */
#include "PrintingTestSupport.h"

#include "LabelJob.h"
#include "PdfFolder.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

// The name is copied into m_name, so the destructor does not depend on the caller's pointer. m_old
// is only filled when the variable exists, so a variable that was set to empty comes back set
// rather than unset.
ScopedEnv::ScopedEnv(const char* name, const QString& value) : m_name(name) {
    if (qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
    }
    qputenv(name, value.toLocal8Bit());
}

// Puts back the old value if there was one; otherwise removes the variable this scope created.
ScopedEnv::~ScopedEnv() {
    if (m_old) {
        qputenv(m_name.constData(), *m_old);
    } else {
        qunsetenv(m_name.constData());
    }
}

// Standard input comes from the null device, so a tool that reads input sees end of file instead
// of hanging. A timeout of -1 waits without limit. If the start or the wait fails, the result
// keeps exitCode -1 and empty output, and only err carries the error string.
ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) {
        run.err = process.errorString();
        return run;
    }
    // A crashed child reports -1 rather than whatever exit code Qt holds for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ToolRun RunQuillon(const QString& optionText) {
    return RunTool(DispatcherPath(), {optionText});
}

QString ShippedLabel(const QString& fileName) {
    // Test programs are built into the same folder as the dispatcher.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../share/tolvane/labels/") + fileName);
}

// With MultilineOption, ^ matches "Pages:" at the start of any line of the pdfinfo output. The
// function returns 0 when pdfinfo fails or prints no such line. The static regex is compiled once.
int PdfPageCount(const QString& pdf) {
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(info.out);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

namespace {
// pdftoppm writes one PNG per page with the prefix "page" into a temporary folder. Its zero-padded
// page numbers make the name sort follow page order. Its exit status is not checked, so a failed
// rendering simply gives an empty list. zbarimg first disables every symbology and then enables
// only Code 128 and QR Code; with --raw it prints each symbol's data alone on one line. The folder
// is removed when the function returns.
QList<QStringList> DecodePages(const QString& pdf, const QStringList& raster) {
    QTemporaryDir pages;
    RunTool(QStringLiteral("pdftoppm"),
            raster + QStringList{QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
                                 pages.filePath(QStringLiteral("page"))});
    QStringList images =
        QDir(pages.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QList<QStringList> decoded;
    for (const QString& image : images) {
        const ToolRun scan =
            RunTool(QStringLiteral("zbarimg"),
                    {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                     QStringLiteral("-Scode128.enable"), QStringLiteral("-Sqrcode.enable"),
                     pages.filePath(image)});
        // Each page contributes one list, even when it is empty, so the list index is the page
        // number minus one.
        decoded << scan.out.split(u'\n', Qt::SkipEmptyParts);
    }
    return decoded;
}
}  // namespace

QList<QStringList> DecodePdfBarcodes(const QString& pdf) {
    return DecodePages(pdf, {QStringLiteral("-r"), QStringLiteral("300")});
}

// Turning off anti-aliasing for text and vectors leaves only black and white dots at 203 dpi, so a
// barcode must decode without grey edge pixels.
QList<QStringList> DecodeAsPrintedAt203Dpi(const QString& pdf) {
    return DecodePages(pdf,
                       {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-aa"),
                        QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no")});
}

// Hidden and system files are listed too, so a test that expects an empty folder also fails on a
// stray dotfile.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

namespace {
// The file is removed first, so nullopt leaves no file at all. The parent folder is created when
// missing. A failed open is ignored without a message.
void WriteOrRemove(const QString& path, const std::optional<QByteArray>& content) {
    QFile::remove(path);
    if (content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(*content);
        }
    }
}
}  // namespace

// Keeps the current file's bytes, if it can be read, before replacing it. Empty content means no
// file during the scope.
ScopedQuillonConf::ScopedQuillonConf(const QByteArray& content) {
    const QString path = PdfFolder::SettingsFile();
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        m_old = old.readAll();
    }
    WriteOrRemove(path, content.isEmpty() ? std::nullopt : std::optional<QByteArray>(content));
}

// Writes the saved bytes back, or removes the file if none existed before this scope.
ScopedQuillonConf::~ScopedQuillonConf() {
    WriteOrRemove(PdfFolder::SettingsFile(), m_old);
}

QByteArray ScopedQuillonConf::PdfFolderSetting(const QString& folder) {
    return "[Output]\nPdfFolder=" + folder.toUtf8() + "\n";
}

// Polls up to 600 times with a 100 ms sleep, about a minute. A new matching PDF counts only once
// lpstat -o shows no job left on the queue. On timeout the result is empty.
QStringList PrintedByCups(const QString& queue, const QString& out, const QStringList& before,
                          const QString& title) {
    QStringList printed;
    for (int tries = 0; tries < 600 && printed.isEmpty(); ++tries) {
        for (const QString& file : QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (!before.contains(file) && file.contains(title)) {
                printed << file;
            }
        }
        const bool pending = !RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue})
                                  .out.trimmed()
                                  .isEmpty();
        if (!printed.isEmpty() && pending) {
            printed.clear();  // the file is there but not finished yet
        }
        if (printed.isEmpty()) {
            QThread::msleep(100);
        }
    }
    return printed;
}

// For an embedded engine the name is the database file and nothing is written. For PostgreSQL, a
// service file and a password file go into this object's own temporary folder, and libpq is
// pointed at them through the environment.
TestLabelDataSource::TestLabelDataSource(const TestDatabase& db, const QString& serviceName)
    : m_name(db.Name()) {
    if (db.Engine() != TestEngine::Postgres) {
        return;
    }
    m_name = serviceName;
    QFile service(m_folder.filePath(QStringLiteral("pg_service.conf")));
    service.open(QIODevice::WriteOnly);
    // With a standby of the server, the service names both, as a plant's does.
    QString hosts = qEnvironmentVariable("TOLVANE_TEST_PGHOST");
    QString ports = qEnvironmentVariable("TOLVANE_TEST_PGPORT");
    if (qEnvironmentVariableIsSet("TOLVANE_TEST_PGSTANDBYPORT")) {
        // One host becomes the list "h,h", paired with the main and standby ports. With
        // target_session_attrs=read-write, libpq connects to whichever of the two accepts writes.
        hosts += u',' + hosts;
        ports += u',' + qEnvironmentVariable("TOLVANE_TEST_PGSTANDBYPORT");
    }
    service.write(
        QStringLiteral(
            "[%1]\nhost=%2\nport=%3\ndbname=%4\nuser=%5\ntarget_session_attrs=read-write\n")
            .arg(serviceName, hosts, ports, db.Name(), db.AdminUser())
            .toUtf8());
    service.close();
    QFile pass(m_folder.filePath(QStringLiteral("pgpass")));
    pass.open(QIODevice::WriteOnly);
    // libpq ignores a password file that group or others can read, so only the owner may read or
    // write this one.
    pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QString password = db.AdminPassword();
    // Backslashes are escaped before colons. In the other order, the backslash added before each
    // colon would itself be doubled.
    password.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
    pass.write(QStringLiteral("*:*:%1:%2:%3\n").arg(db.Name(), db.AdminUser(), password).toUtf8());
    pass.close();
    // These members are destroyed before m_folder, so the variables are restored before the files
    // they name are deleted.
    m_serviceFile = std::make_unique<ScopedEnv>("PGSERVICEFILE", service.fileName());
    m_passFile = std::make_unique<ScopedEnv>("PGPASSFILE", pass.fileName());
}

TestLabelDataSource::~TestLabelDataSource() = default;

// /proc/<pid>/cmdline holds the arguments separated by NUL bytes, so the search can match inside
// any argument. Entries that are not processes cannot open cmdline and are skipped.
bool ProcessWithArgumentRuns(const QString& argument) {
    const QByteArray wanted = argument.toLocal8Bit();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted)) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            // The state letter follows ") ". The last parenthesis is used because the command name
            // itself may contain parentheses.
            const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
            // An empty state means the stat file could not be read. Zombies and this test process
            // itself do not count.
            if (!state.isEmpty() && state != "Z" && entry.toLongLong() != ::getpid()) {
                return true;
            }
        }
    }
    return false;
}

bool ChildProgramRuns(const QString& fileName) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // After the last ")", the fields are state then parent pid, so fields[1] is compared with
        // this process's pid.
        const QList<QByteArray> fields =
            line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() < 2 || fields[0] == "Z" || fields[1].toLongLong() != ::getpid())
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        // The first NUL-separated field of cmdline is the program path; only its file name is
        // compared.
        const QByteArray program = cmdline.open(QIODevice::ReadOnly)
                                       ? cmdline.readAll().split('\0').value(0)
                                       : QByteArray();
        if (QFileInfo(QString::fromLocal8Bit(program)).fileName() == fileName)
            return true;
    }
    return false;
}
