#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The real faults a station meets, made for one test: a PostgreSQL server that stops and
// starts again, a disk that fills up, a file that cannot be written, a dispatcher that is
// missing, crashes or hangs.

// A PostgreSQL cluster of the test's own (scripts/pg-cluster.sh start), which the test may
// stop and start again; the TOLVANE_TEST_PG* variables name it while it exists, so that
// the test's databases are made on it. Thrown away (scripts/pg-cluster.sh stop) at the end,
// when the variables are put back as they were.
class OwnPgCluster {
public:
    // durable: PostgreSQL's durable settings (scripts/pg-cluster.sh start --durable), which a
    // synchronous standby needs: without synchronous_commit the primary does not wait for it.
    explicit OwnPgCluster(bool durable = false);
    ~OwnPgCluster();
    OwnPgCluster(const OwnPgCluster&) = delete;
    OwnPgCluster& operator=(const OwnPgCluster&) = delete;

    // Whether the server binaries are there, and whether the cluster is up.
    bool BinariesFound() const { return m_binariesFound; }
    bool Started() const { return m_started; }
    // Stops the server (fast: the connections are ended, open transactions rolled back)
    // and waits until it is down; starts it again on the same port and waits until it
    // takes connections.
    void Stop();
    void Start();
    void EnsureRunning();
    // Stops the server in the background as soon as a statement waits for a lock (the
    // test holds one), so that it goes down in the middle of that statement.
    void StopWhenAStatementWaits();
    // Waits for the background stop to finish.
    void WaitForBackgroundStop();

    // A synchronous standby of the cluster (scripts/pg-cluster.sh standby), whose port
    // TOLVANE_TEST_PGSTANDBYPORT names while the cluster exists; false when it did not come.
    bool AddStandby();
    QString StandbyServer() const;  // "127.0.0.1:port"
    // The primary stopped at once (-m immediate, as a machine that fails), and the standby
    // promoted to be the primary.
    void StopPrimaryAtOnce();
    void PromoteStandby();

private:
    bool RunAsOwner(const QString& command) const;
    bool RunScript(const QString& arguments, QString* output = nullptr) const;
    void SetEnvironment(const QString& exports);

    QString m_dir;
    QString m_port;
    QString m_password;
    QString m_standbyPort;
    bool m_durable = false;
    bool m_binariesFound = false;
    bool m_started = false;
    bool m_running = false;
    QHash<QByteArray, QByteArray> m_oldEnvironment;  // the TOLVANE_TEST_PG* set before
    std::unique_ptr<QProcess> m_stopper;
};

// A small file system of its own for the database file: a tmpfs mount (root only), whose
// free space a test can use up and give back.
class SmallDisk {
public:
    explicit SmallDisk(int megabytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Path() const { return m_folder.path(); }
    // Fills every free byte with a file of its own; Free() removes it again.
    void Fill();
    void Free();

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

// A folder made read-only for one scope: as root by a read-only mount of it over itself
// (what is open already stays as it was opened, as after a chmod), otherwise by its
// permissions.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Writable again.
    void Release();

private:
    QString m_path;
    bool m_mounted = false;
    bool m_active = false;
};

// The dispatcher the program finds beside itself (the folder of the running program +
// "/Quillon"): the test program is built in a folder of its own, where this puts the real
// dispatcher or a stand-in. The real one is put back at the end.
class DispatcherInPlace {
public:
    DispatcherInPlace();
    ~DispatcherInPlace();
    DispatcherInPlace(const DispatcherInPlace&) = delete;
    DispatcherInPlace& operator=(const DispatcherInPlace&) = delete;

    void UseReal();
    void Remove();
    // A shell script of that body as the dispatcher.
    void UseScript(const QByteArray& body);

private:
    QString m_path;
};
