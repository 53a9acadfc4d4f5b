/*
 * Reads facts about a running process from the Linux /proc files: its command line, its
 * environment, its signal masks and whether its entry still exists. It also renders PDF pages
 * through the pdftoppm tool, for tests that start the designer program and print to PDF.
 */
#include "DesignerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

QByteArray ProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    // A missing or unreadable file gives an empty array, so callers see no data rather than an
    // error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QStringList ProcessArguments(qint64 pid) {
    QStringList arguments;
    const QList<QByteArray> parts = ProcFile(pid, "cmdline").split('\0');
    // cmdline is a run of NUL-terminated strings, so splitting leaves an empty last part. Starting
    // at 1 skips the program name, and stopping before the last part skips that empty piece. For
    // example, "prog\0a\0b\0" splits into prog, a, b and "", and gives a and b.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        arguments << QString::fromLocal8Bit(parts[i]);
    }
    return arguments;
}

QString ProcessEnvironmentValue(qint64 pid, const QString& name) {
    // Matching on "NAME=" rather than NAME keeps a variable whose name only begins with the wanted
    // one from matching.
    const QByteArray prefix = name.toLocal8Bit() + '=';
    for (const QByteArray& entry : ProcFile(pid, "environ").split('\0')) {
        if (entry.startsWith(prefix)) {
            return QString::fromLocal8Bit(entry.mid(prefix.size()));
        }
    }
    return {};
}

bool HandlesTermination(qint64 pid) {
    // Bit n-1 of the hexadecimal SigCgt and SigIgn masks stands for signal n. With SIGTERM as 15,
    // that is bit 14, or 0x4000.
    const quint64 bit = quint64(1) << (SIGTERM - 1);
    for (const QByteArray& line : ProcFile(pid, "status").split('\n')) {
        if (line.startsWith("SigCgt:") || line.startsWith("SigIgn:")) {
            bool ok = false;
            // Seven characters is the length of both "SigCgt:" and "SigIgn:".
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok && (mask & bit)) {
                return true;
            }
        }
    }
    return false;
}

bool ProcessGone(qint64 pid) {
    // A pid of zero or below is never reported gone.
    return pid > 0 && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

QImage PdfPageImage(const QString& pdf, int dpi) {
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("page"));
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, base});
    // waitForFinished(-1) waits with no time limit. A failed start or a non-zero exit code gives a
    // null image.
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
        return {};
    }
    // With -singlefile, the tool writes the page to the base name plus .png, with no page number
    // added.
    return QImage(base + QStringLiteral(".png"));
}

QStringList PdfsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}
