#include "DatabaseLogin.h"

#include "Database.h"
#include "LoginThrottle.h"
#include "PasswordHash.h"
#include "RecordError.h"
#include "Schema.h"

#include <sodium.h>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Per open embedded connection: the logins table's hash its login was checked against.
QMutex s_verifiedHashesMutex;
QHash<QString, QString> s_verifiedHashes;

void RememberVerifiedHash(const QString& connectionName, const QString& hash) {
    QMutexLocker lock(&s_verifiedHashesMutex);
    s_verifiedHashes.insert(connectionName, hash);
}

// Refuses the connection: it is closed and forgotten, and the reason told.
ConnectOutcome Refuse(const QString& connectionName, const QString& reason) {
    Database::CloseConnection(connectionName);
    return ConnectOutcome::Refused(reason);
}

struct ServerAddress {
    QString host;
    int port = 5432;
};

// "host", "host:port" or "[ipv6 address]:port"; false when it is none of them.
bool ParseServer(const QString& server, ServerAddress& address) {
    address.host = server;
    QString portText;
    if (server.startsWith(u'[')) {  // [IPv6 address] or [IPv6 address]:port
        const qsizetype close = server.indexOf(u']');
        if (close < 0) {
            return false;
        }
        address.host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) {
                return false;
            }
            portText = rest.mid(1);
        }
    } else if (server.count(u':') == 1) {
        address.host = server.section(u':', 0, 0);
        portText = server.section(u':', 1);
    }
    if (!portText.isNull()) {
        bool ok = false;
        address.port = portText.toInt(&ok);
        if (!ok) {
            return false;
        }
    }
    return !address.host.isEmpty() && address.port > 0 && address.port <= 65535;
}

// One server or several separated by commas ("db1,db2:5433"): the primary and its
// standbys, each with its own port; false when any of them is not valid.
bool ParseServerList(const QString& servers, QList<ServerAddress>& addresses) {
    addresses.clear();
    for (const QString& server : servers.split(u',')) {
        ServerAddress address;
        if (!ParseServer(server.trimmed(), address)) {
            return false;
        }
        addresses.append(address);
    }
    return !addresses.isEmpty();
}

// libpq's connection options (Qt's connect options, separated by ';'). The hosts and their
// ports are handed over as lists, which libpq tries in order; it keeps a connection only
// to a server that writes (not a standby, nor one made read-only), so a station always
// finds the plant's primary, whichever of the servers that is now.
QString ServerConnectOptions(const QList<ServerAddress>& addresses) {
    QStringList ports;
    for (const ServerAddress& address : addresses) {
        ports << QString::number(address.port);
    }
    return QStringLiteral(
               "port=%1;target_session_attrs=read-write;connect_timeout=10;"
               "application_name=tolvane")
        .arg(ports.join(u','));
}

QString HostList(const QList<ServerAddress>& addresses) {
    QStringList hosts;
    for (const ServerAddress& address : addresses) {
        hosts << address.host;
    }
    return hosts.join(u',');
}

// Whether every version after `version` leaves a database of this engine as it is (a
// version may change only the embedded file, say). Such a database serves this program
// as it stands, and its administrator records the versions at the next upgrade.
bool NothingToChangeAfter(int version, SqlEngine engine) {
    for (int later = version + 1; later <= Schema::LatestVersion(); ++later) {
        if (!Schema::MigrationStatements(later, engine).isEmpty()) {
            return false;
        }
    }
    return true;
}

// The password of a server login, handed to libpq in a password file of its own: a file
// in memory (memfd), readable through /proc/self/fd by this process alone, that lives as
// long as the connection attempt. So the password is never in Qt's connection settings
// nor in the connection string its driver builds (both are freed without being wiped);
// libpq reads it from the file and keeps its own copy for the connection's life (PQpass).
class LoginPasswordFile {
public:
    explicit LoginPasswordFile(const QString& password)
        : m_fd(memfd_create("tolvane-login", MFD_CLOEXEC)) {
        if (m_fd < 0 || fchmod(m_fd, S_IRUSR | S_IWUSR) != 0) {
            return;
        }
        // Any host, port, database and user: the file serves this one attempt.
        QByteArray bytes = password.toUtf8();
        QByteArray line;
        line.reserve(16 + 2 * bytes.size());  // never moved: no copy is left behind unwiped
        line += "*:*:*:*:";
        for (const char c : bytes) {
            if (c == ':' || c == '\\') {
                line += '\\';
            }
            line += c;
        }
        line += '\n';
        m_written = ::write(m_fd, line.constData(), static_cast<size_t>(line.size())) ==
                    static_cast<ssize_t>(line.size());
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
        sodium_memzero(line.data(), static_cast<size_t>(line.size()));
    }
    ~LoginPasswordFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    LoginPasswordFile(const LoginPasswordFile&) = delete;
    LoginPasswordFile& operator=(const LoginPasswordFile&) = delete;

    bool Ready() const { return m_written; }
    // The libpq options that name the file; the empty password keeps PGPASSWORD of the
    // environment, which libpq would prefer to any file, from standing in for it.
    QString Options() const {
        return QStringLiteral("password='';passfile=/proc/self/fd/%1").arg(m_fd);
    }

private:
    int m_fd = -1;
    bool m_written = false;
};

}  // namespace

namespace Database::Login {

// Why a server refused the connection, in the server's and the client library's words:
// without the driver's own "QPSQL: Unable to connect" and without libpq's note of where it
// found the password (the memory file above, which means nothing to whoever reads it).
QString ServerReason(const QSqlError& error) {
    QStringList lines;
    for (const QString& line : error.databaseText().split(u'\n')) {
        const QString said = line.trimmed();
        if (!said.isEmpty() && !said.startsWith(QLatin1String("password retrieved from file"))) {
            lines << said;
        }
    }
    return lines.isEmpty() ? error.text().trimmed() : lines.join(u'\n');
}

bool OpenServerConnection(QSqlDatabase db, const QString& password, const QString& options) {
    if (password.isEmpty()) {  // libpq's own password file (PGPASSFILE, ~/.pgpass) decides
        db.setConnectOptions(options);
        return db.open();
    }
    const LoginPasswordFile file(password);
    if (!file.Ready()) {
        // No memory file (an old kernel): the driver's connection string carries it.
        db.setConnectOptions(options);
        db.setPassword(password);
        const bool open = db.open();
        db.setPassword(QString());
        return open;
    }
    db.setConnectOptions(options + u';' + file.Options());
    const bool open = db.open();
    db.setConnectOptions(options);
    return open;
}

bool IsLocalServer(const QString& server) {
    return server.trimmed().compare(QString::fromLatin1(LocalServer), Qt::CaseInsensitive) == 0;
}

ConnectOutcome OpenEmbedded(const QString& connectionName, const QString& database,
                            const QString& userName, const QString& password) {
    const QString path = LocalDatabasePath(database);
    if (database.isEmpty()) {
        return ConnectOutcome::Refused(QStringLiteral("No database file is named."));
    }
    if (!QFileInfo(path).isFile()) {  // never create a file by connecting to it
        return ConnectOutcome::Refused(QStringLiteral("There is no database file %1.").arg(path));
    }
    QSqlDatabase db;
    try {
        db = OpenSqliteFile(path, connectionName);
    } catch (const RecordError& error) {
        return ConnectOutcome::Refused(error.message());
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT PasswordHash FROM logins WHERE LoginName = ?"));
    query.addBindValue(userName);
    if (!query.exec()) {
        const QString engine = query.lastError().text().trimmed();
        query = QSqlQuery();
        db = QSqlDatabase();
        return Refuse(
            connectionName,
            QStringLiteral("The logins of the file %1 cannot be read: %2").arg(path, engine));
    }
    const bool found = query.next();
    const QString hash = found ? query.value(0).toString() : QString();
    query = QSqlQuery();
    db = QSqlDatabase();
    // One reason for an unknown login and a wrong password, as a server gives.
    if (!found || !PasswordHash::Verify(hash, password)) {
        LoginThrottle::Refused(path);
        return Refuse(
            connectionName,
            QStringLiteral("The file %1 has no login %2 with this password.").arg(path, userName));
    }
    LoginThrottle::Opened(path);
    RememberVerifiedHash(connectionName, hash);
    return ConnectOutcome::Opened();
}

ConnectOutcome OpenServer(const QString& connectionName, const QString& server,
                          const QString& database, const QString& userName,
                          const QString& password) {
    QList<ServerAddress> addresses;
    if (!ParseServerList(server, addresses) || database.isEmpty()) {
        return ConnectOutcome::Refused(
            QStringLiteral("The server name or the database name is not valid."));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(HostList(addresses));
    db.setDatabaseName(database);
    db.setUserName(userName);
    const bool open = OpenServerConnection(db, password, ServerConnectOptions(addresses));
    if (!open) {
        const QString reason = ServerReason(db.lastError());
        db = QSqlDatabase();
        return Refuse(connectionName, reason);
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET standard_conforming_strings = on"))) {
        const QString reason = query.lastError().text().trimmed();
        query = QSqlQuery();
        db = QSqlDatabase();
        return Refuse(connectionName, reason);
    }
    return ConnectOutcome::Opened();
}

ConnectOutcome BringSchemaUpToDate(const QString& connectionName, const QString& server,
                                   const QString& database) {
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const int latest = Schema::LatestVersion();
    const auto mustUpgrade = [&](const QString& atVersion) {
        return QStringLiteral(
                   "The database %1 is at schema version %2 and this Tolvane needs version %3; "
                   "this login may not upgrade it. Its administrator must: tolvane-admin "
                   "create --server %4 --database %1 --admin ROLE (ROLE owning its tables).")
            .arg(database, atVersion)
            .arg(latest)
            .arg(server.trimmed());
    };
    try {
        int version = 0;
        try {
            version = Schema::CurrentVersion(db);
        } catch (const RecordError& error) {
            // A login made for the roles of a newer version, on a database without them yet.
            if (error.fault() != RecordFault::NotPermitted || Schema::MayChangeSchema(db)) {
                throw;
            }
            db = QSqlDatabase();
            return Refuse(connectionName, mustUpgrade(QStringLiteral("(unreadable)")));
        }
        if (version == 0 || version >= latest) {
            return ConnectOutcome::Opened();
        }
        if (!Schema::MayChangeSchema(db)) {
            if (NothingToChangeAfter(version, Schema::EngineOf(db))) {
                return ConnectOutcome::Opened();  // the versions it lacks change nothing here
            }
            db = QSqlDatabase();
            return Refuse(connectionName, mustUpgrade(QString::number(version)));
        }
        Schema::Migrate(db);
        return ConnectOutcome::Opened();
    } catch (const RecordError& error) {
        db = QSqlDatabase();
        return Refuse(connectionName, QStringLiteral("The database %1 could not be upgraded to "
                                                     "schema version %2: %3")
                                          .arg(database)
                                          .arg(latest)
                                          .arg(error.message()));
    }
}

QString VerifiedLoginHash(const QString& connectionName) {
    if (!IsOpen(connectionName)) {
        return QString();
    }
    QMutexLocker lock(&s_verifiedHashesMutex);
    return s_verifiedHashes.value(connectionName);
}

void ForgetVerifiedHash(const QString& connectionName) {
    QMutexLocker lock(&s_verifiedHashesMutex);
    s_verifiedHashes.remove(connectionName);
}

}  // namespace Database::Login
