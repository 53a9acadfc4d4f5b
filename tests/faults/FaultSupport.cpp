/*
 * Implements the fault helpers by running shell commands through /bin/sh and waiting for them.
 * OwnPgCluster starts and removes its cluster with scripts/pg-cluster.sh. It copies the script's
 * "export TOLVANE_TEST_PG…" lines into the process environment and puts the earlier values back on
 * destruction. Stop and Start call pg_ctl directly, and a background shell process can stop the
 * server later. SmallDisk, ReadOnlyFolder and DispatcherInPlace each change one file-system object
 * for the life of the object. A background stop must be waited for before the next Start, and
 * EnsureRunning and the destructor do that wait first.
 */
#include "FaultSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>

#include <unistd.h>

namespace {

// Root decides two things: whether mounts are possible, and whether pg_ctl and psql must run as
// the postgres user through runuser.
bool Root() {
    return ::geteuid() == 0;
}

// Runs a shell command line and waits for it; true when it ended with status 0.
bool Shell(const QString& command, QString* output = nullptr) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // The wait is 120000 ms, two minutes. A command still running then is killed and counts as
    // failed, and its output is not read.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // A command ended by a signal gives CrashExit, so it counts as failed whatever its exit code.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each inner single quote is closed, escaped and reopened, so "it's" becomes 'it'\''s' and reaches
// the shell as one word.
QString Quoted(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString PgBin() {
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The folders are sorted by number, not by name, so "9" comes before "16" and the last one is
    // the newest server version.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    // The result is empty when no version folder exists, and the constructor then returns with
    // BinariesFound() false.
    return versions.isEmpty() ? QString() : lib.filePath(versions.last() + QStringLiteral("/bin"));
}

// Lists the /tmp/tolvane-pg.* folders. The constructor takes this list before each attempt, so
// only folders created by a failed attempt are looked at.
QStringList ClusterFolders() {
    QStringList folders;
    for (const QString& name :
         QDir(QStringLiteral("/tmp"))
             .entryList({QStringLiteral("tolvane-pg.*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders << QStringLiteral("/tmp/") + name;
    return folders;
}

// A cluster folder of scripts/pg-cluster.sh whose server did not start because its port was
// taken (and only such a one: other programs' clusters starting now are left alone).
bool LostItsPort(const QString& folder) {
    // If the log cannot be opened, the folder is not treated as lost and is left alone.
    QFile log(folder + QStringLiteral("/server.log"));
    return !QFileInfo::exists(folder + QStringLiteral("/data/postmaster.pid")) &&
           log.open(QIODevice::ReadOnly) &&
           log.readAll().contains("could not create any TCP/IP sockets");
}

}  // namespace

// --- OwnPgCluster ----------------------------------------------------------------------------

OwnPgCluster::OwnPgCluster(bool durable) : m_durable(durable) {
    const QString script =
        qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/scripts/pg-cluster.sh");
    if (PgBin().isEmpty())
        return;
    // The script picks a free port; a cluster starting elsewhere at the same moment may take
    // it first. Then the script leaves its folder behind: that is thrown away, and the start
    // tried again.
    QString exports;
    // Tries at most three times, and stops as soon as the script has printed something on a
    // successful run.
    for (int attempt = 0; attempt < 3 && exports.isEmpty(); ++attempt) {
        const QStringList before = ClusterFolders();
        if (!Shell(Quoted(script) +
                       (durable ? QStringLiteral(" start --durable") : QStringLiteral(" start")),
                   &exports)) {
            // The output of a failed run is thrown away, so SetEnvironment never reads export
            // lines from a start that did not finish.
            exports.clear();
            for (const QString& folder : ClusterFolders())
                if (!before.contains(folder) && LostItsPort(folder))
                    Shell(Quoted(script) + QStringLiteral(" stop ") + Quoted(folder));
        }
    }
    // This is set even when every attempt failed. Started() tells the two cases apart through the
    // variables read below.
    m_binariesFound = true;
    SetEnvironment(exports);
    m_dir = qEnvironmentVariable("TOLVANE_TEST_PGDIR");
    m_port = qEnvironmentVariable("TOLVANE_TEST_PGPORT");
    m_password = qEnvironmentVariable("TOLVANE_TEST_PGPASSWORD");
    m_started = !m_dir.isEmpty() && !m_port.isEmpty();
    m_running = m_started;
}

OwnPgCluster::~OwnPgCluster() {
    // The background stopper is finished first, so it cannot act on a folder the stop below is
    // removing.
    if (m_stopper)
        WaitForBackgroundStop();
    if (!m_dir.isEmpty()) {
        Shell(Quoted(qEnvironmentVariable("TOLVANE_SOURCE_DIR") +
                     QStringLiteral("/scripts/pg-cluster.sh")) +
              QStringLiteral(" stop ") + Quoted(m_dir));
    }
    for (auto it = m_oldEnvironment.cbegin(); it != m_oldEnvironment.cend(); ++it) {
        // A variable that was unset or empty before the test is unset again, and any other is
        // restored to its old value.
        if (it.value().isEmpty())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

void OwnPgCluster::SetEnvironment(const QString& exports) {
    // With the multiline option, each line such as "export TOLVANE_TEST_PGPORT=54321" gives a name
    // and the raw rest of the line as its value.
    static const QRegularExpression line(QStringLiteral("^export (TOLVANE_TEST_PG\\w+)=(.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(exports); it.hasNext();) {
        const auto match = it.next();
        const QByteArray name = match.captured(1).toLatin1();
        // Only the first old value of a name is kept. This way a later standby call cannot
        // overwrite the value from before the test.
        if (!m_oldEnvironment.contains(name))
            m_oldEnvironment.insert(name, qgetenv(name.constData()));
        qputenv(name.constData(), match.captured(2).toUtf8());
    }
}

bool OwnPgCluster::RunScript(const QString& arguments, QString* output) const {
    // The cluster folder is always the script's last argument, after the mode word.
    return Shell(Quoted(qEnvironmentVariable("TOLVANE_SOURCE_DIR") +
                        QStringLiteral("/scripts/pg-cluster.sh")) +
                     u' ' + arguments + u' ' + Quoted(m_dir),
                 output);
}

bool OwnPgCluster::AddStandby() {
    QString exports;
    // A standby needs a started primary, so without one the script is never run.
    if (!m_started || !RunScript(QStringLiteral("standby"), &exports))
        return false;
    SetEnvironment(exports);
    m_standbyPort = qEnvironmentVariable("TOLVANE_TEST_PGSTANDBYPORT");
    return !m_standbyPort.isEmpty();
}

QString OwnPgCluster::StandbyServer() const {
    return QStringLiteral("127.0.0.1:") + m_standbyPort;
}

void OwnPgCluster::StopPrimaryAtOnce() {
    EXPECT_TRUE(RunScript(QStringLiteral("crash"))) << "the primary did not stop";
    m_running = false;
}

void OwnPgCluster::PromoteStandby() {
    EXPECT_TRUE(RunScript(QStringLiteral("promote"))) << "the standby was not promoted";
}

bool OwnPgCluster::RunAsOwner(const QString& command) const {
    // As root, the server binaries are run as the postgres user, because PostgreSQL refuses to run
    // as root.
    return Shell(Root() ? QStringLiteral("runuser -u postgres -- ") + command : command);
}

void OwnPgCluster::Stop() {
    EXPECT_TRUE(RunAsOwner(
        QStringLiteral("%1/pg_ctl -D %2/data -m fast -w stop").arg(Quoted(PgBin()), Quoted(m_dir))))
        << "the test server did not stop";
    m_running = false;
}

void OwnPgCluster::Start() {
    // The options of scripts/pg-cluster.sh start.
    const QString durability = m_durable ? QStringLiteral("on") : QStringLiteral("off");
    // These options repeat the script's start options. The same port keeps the test's connection
    // settings valid, and one durability value sets fsync, synchronous_commit and full_page_writes
    // together.
    const QString options = QStringLiteral(
                                "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=%3 "
                                "-c synchronous_commit=%3 -c full_page_writes=%3")
                                .arg(m_port, m_dir, durability);
    EXPECT_TRUE(RunAsOwner(QStringLiteral("%1/pg_ctl -D %2/data -l %2/server.log -w -o %3 start")
                               .arg(Quoted(PgBin()), Quoted(m_dir), Quoted(options))))
        << "the test server did not start again";
    m_running = true;
}

void OwnPgCluster::EnsureRunning() {
    // A pending background stop is waited for first, so it cannot bring down the server that Start
    // is about to bring up.
    WaitForBackgroundStop();
    if (!m_running)
        Start();
}

void OwnPgCluster::StopWhenAStatementWaits() {
    // The local socket of the cluster takes its owner without a password.
    const QString waiting = QStringLiteral(
                                "%1/psql -h %2 -p %3 -U tolvane_test -d postgres -Atc "
                                "\"SELECT count(*) FROM pg_locks WHERE NOT granted\"")
                                .arg(Quoted(PgBin()), Quoted(m_dir), m_port);
    const QString asOwner = Root() ? QStringLiteral("runuser -u postgres -- ") : QString();
    // The loop runs psql every 0.05 s until some lock is not granted or 1201 rounds (about a
    // minute) have passed. After that it stops the server in either case.
    const QString script = QStringLiteral(
                               "i=0; until [ \"$(%1%2)\" != 0 ] || [ $i -gt 1200 ]; do sleep 0.05; "
                               "i=$((i+1)); done; %1%3/pg_ctl -D %4/data -m fast -w stop")
                               .arg(asOwner, waiting, Quoted(PgBin()), Quoted(m_dir));
    m_stopper = std::make_unique<QProcess>();
    // The script's output goes straight to the test's own output instead of filling a buffer
    // nobody reads.
    m_stopper->setProcessChannelMode(QProcess::ForwardedChannels);
    m_stopper->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(m_stopper->waitForStarted());
}

void OwnPgCluster::WaitForBackgroundStop() {
    if (!m_stopper)
        return;
    // m_running becomes false even when the wait timed out, so the next EnsureRunning calls Start.
    EXPECT_TRUE(m_stopper->waitForFinished(120000));
    m_stopper.reset();
    m_running = false;
}

// --- SmallDisk -------------------------------------------------------------------------------

SmallDisk::SmallDisk(int megabytes) {
    // Without root or a temporary folder nothing is mounted, and Mounted() stays false so the test
    // can skip.
    if (!Root() || !m_folder.isValid())
        return;
    // The size is given in megabytes: SmallDisk(16) gives size=16m.
    m_mounted = Shell(QStringLiteral("mount -t tmpfs -o size=%1m,mode=0755 tolvane-fault %2")
                          .arg(megabytes)
                          .arg(Quoted(m_folder.path())));
}

SmallDisk::~SmallDisk() {
    // A lazy unmount detaches the disk even while the database file on it is still open.
    if (m_mounted)
        Shell(QStringLiteral("umount -l ") + Quoted(m_folder.path()));
}

void SmallDisk::Fill() {
    // dd stops with "No space left on device": the disk is full then.
    Shell(QStringLiteral("dd if=/dev/zero of=%1 bs=4096 2>/dev/null; sync")
              .arg(Quoted(m_folder.filePath(QStringLiteral("filler")))));
    QStorageInfo disk(m_folder.path());
    disk.refresh();
    // Less than 8192 bytes, two of dd's 4096-byte blocks, may remain free.
    EXPECT_LT(disk.bytesAvailable(), 8192) << "the small disk did not fill up";
}

void SmallDisk::Free() {
    QFile::remove(m_folder.filePath(QStringLiteral("filler")));
}

// --- ReadOnlyFolder ----------------------------------------------------------------------------

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path), m_active(true) {
    if (Root()) {
        // The folder is bind-mounted onto itself and then remounted read-only, so only new opens
        // are refused.
        m_mounted = Shell(
            QStringLiteral("mount --bind %1 %1 && mount -o remount,bind,ro %1").arg(Quoted(path)));
        EXPECT_TRUE(m_mounted) << "the folder could not be made read-only";
    } else {
        // Without root the owner keeps read and search rights only, so no file can be created in
        // the folder.
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    Release();
}

void ReadOnlyFolder::Release() {
    // m_active makes Release run once, so the destructor after an explicit Release does nothing.
    if (!m_active)
        return;
    m_active = false;
    if (m_mounted)
        EXPECT_TRUE(Shell(QStringLiteral("umount -l %1").arg(Quoted(m_path))));
    else
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// --- DispatcherInPlace -----------------------------------------------------------------------

DispatcherInPlace::DispatcherInPlace()
    : m_path(QCoreApplication::applicationDirPath() + QStringLiteral("/Quillon")) {
    // Every test starts with the real dispatcher in place, whatever an earlier run left there.
    UseReal();
}

DispatcherInPlace::~DispatcherInPlace() {
    UseReal();
}

void DispatcherInPlace::Remove() {
    QFile::remove(m_path);
    // Whatever sat at the path must be gone, so the link or script made next cannot fail on an
    // existing file.
    ASSERT_FALSE(QFileInfo::exists(m_path));
}

void DispatcherInPlace::UseReal() {
    Remove();
    ASSERT_TRUE(
        QFile::link(qEnvironmentVariable("TOLVANE_BIN_DIR") + QStringLiteral("/Quillon"), m_path));
}

void DispatcherInPlace::UseScript(const QByteArray& body) {
    Remove();
    QFile script(m_path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The body gets a /bin/sh shebang and a final newline, so a body of "exit 4" becomes a program
    // that exits with status 4.
    script.write("#!/bin/sh\n" + body + '\n');
    script.close();
    // Read and execute for owner and group are set, so the program under test can run the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup);
}
