/*
 * Carries out the tolvane-admin changes on either an embedded SQLite file or a PostgreSQL
 * database, each inside one Transaction that opens the target, checks its schema version and rolls
 * back unless Commit is reached. Every public change follows the same path: open a Transaction,
 * look rows up with FindId, refuse with RecordError when the data does not allow the change,
 * write, let MatchServerRights bring a server login's roles in line, then commit. Logins take two
 * routes: a file keeps them as rows, while a server keeps them as roles whose passwords are hashed
 * by libpq on this side through ServerPasswordHash.
 */
#include "AdminDatabase.h"

#include "Database.h"
#include "PasswordInput.h"
#include "Schema.h"
#include "ServerRoles.h"
#include "Transaction.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <libpq-fe.h>

namespace AdminDatabase {
namespace {

// PostgreSQL keeps at most this many bytes of a name; a longer one would be cut short.
constexpr int MaxServerNameBytes = 63;

// A new name for each Transaction, so two open at once never share or close each other's
// registered Qt connection.
QString UniqueConnectionName() {
    return QStringLiteral("tolvane-admin-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Every statement run through this helper uses the same failure title, so a refused change reads
// alike in all commands.
QSqlQuery Run(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
    return Database::Execute(db, sql, values, QStringLiteral("The database refused a change"));
}

// The key of the row whose text column equals the value (letter case ignored, as every
// text comparison of the program), or 0.
int FindId(QSqlDatabase db, const QString& table, const QString& key, const QString& column,
           const QString& value, const QString& condition = QString()) {
    // The table, column and condition are pasted into the text and only the value is bound; for
    // example ("station", "StationID", "StationCode", "PACK1", "DeletedFlag = 'N'") gives SELECT
    // StationID FROM station WHERE StationCode = ? AND DeletedFlag = 'N'.
    QSqlQuery query =
        Run(db,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                .arg(key, table, column,
                     condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition),
            {value});
    // Only the first row is read; no row gives 0, which callers take as "not there".
    return query.next() ? query.value(0).toInt() : 0;
}

// Whether the database has the schema version table. The catalogue is asked, which every
// login may read: a table the login may not read is there all the same, and a catalogue
// that cannot be read (a file that is no database, a damaged one) is told as it is.
bool HasVersionTable(QSqlDatabase db) {
    const QString sql = Schema::EngineOf(db) == SqlEngine::Postgres
                            ? QStringLiteral("SELECT to_regclass('schemaversion') IS NOT NULL")
                            : QStringLiteral(
                                  "SELECT COUNT(*) > 0 FROM sqlite_master WHERE "
                                  "type = 'table' AND name = 'schemaversion' "
                                  "COLLATE NOCASE");
    // A plain query instead of Run, so that a failed catalogue read is reported with its own
    // title, the engine's error and the statement.
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        throw Database::AdministrationError(QStringLiteral("The Schema Version Cannot Be Read"),
                                            query.lastError(), sql);
    }
    return query.value(0).toBool();
}

// Checked before any role is looked up or made, so a name PostgreSQL would change or refuse never
// reaches the server.
void CheckServerLoginName(const QString& login) {
    // Bytes, not characters: 32 letters of two UTF-8 bytes each make 64 bytes and are refused,
    // though 32 characters would pass a character count.
    if (login.toUtf8().size() > MaxServerNameBytes) {
        throw RecordError(QStringLiteral("A login of a PostgreSQL server is at most %1 bytes "
                                         "long; %2 is longer.")
                              .arg(MaxServerNameBytes)
                              .arg(login));
    }
    // Case is ignored here, so PG_x and Pg_x are refused as well.
    if (login.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive)) {
        throw RecordError(
            QStringLiteral("Names beginning with pg_ belong to PostgreSQL itself: %1.").arg(login));
    }
}

// The roles of a server login follow its application user's rights (ServerRoles); a
// user without a login of its own, and a file, have nothing to follow.
void MatchServerRights(const Target& target, QSqlDatabase db, const QString& userName) {
    // Only a user whose name is also a role on the server has roles to align; a file target never
    // does.
    if (target.IsServer() && FindServerRole(db, userName).exists) {
        ServerRoles::MatchRightRoles(db, userName);
    }
}

// Sets a login's password, the login being new (add-login) or existing (set-password).
void ChangeLogin(const Target& target, const QString& login, const QString& password,
                 bool mustExist, Database::Administration::LoginKind kind) {
    // Any throw below leaves the transaction uncommitted, so its destructor rolls back and nothing
    // is changed.
    Transaction transaction(target);
    const QSqlDatabase db = transaction.Db();
    bool exists = false;
    if (target.IsServer()) {
        CheckServerLoginName(login);
        const ServerRole role = FindServerRole(db, login);
        // A Tolvane login is a plain role; the server's administrators are looked after
        // with PostgreSQL's own tools, never given the grants of an operator.
        if (role.administrator) {
            throw RecordError(QStringLiteral("The role %1 administers the server; change it with "
                                             "PostgreSQL's own tools.")
                                  .arg(login));
        }
        exists = role.exists;
    } else {
        exists = FindId(db, QStringLiteral("logins"), QStringLiteral("LoginId"),
                        QStringLiteral("LoginName"), login) != 0;
    }
    // The two checks together mean add-login only creates and set-password only changes; the same
    // function serves both by mustExist alone.
    if (exists && !mustExist) {
        throw RecordError(QStringLiteral("The login %1 exists already; use set-password to "
                                         "change its password.")
                              .arg(login));
    }
    if (!exists && mustExist) {
        throw RecordError(QStringLiteral("There is no login %1; use add-login.").arg(login));
    }
    if (target.IsServer()) {
        // The hash is made on the same connection, so the server's own password_encryption setting
        // applies; kind is used only for a server login.
        Database::SetServerLogin(db, login, ServerPasswordHash(db, login, password), kind);
    } else {
        Database::SetLocalLogin(db, login, password);
    }
    transaction.Commit();
}

}  // namespace

// For example a file /x/plant.db with sentenceStart true gives "The file /x/plant.db"; a server
// target gives "the database plant on db1:5432".
QString Target::Describe(bool sentenceStart) const {
    const QString article = sentenceStart ? QStringLiteral("The") : QStringLiteral("the");
    if (!IsServer()) {
        return QStringLiteral("%1 file %2").arg(article, file);
    }
    return QStringLiteral("%1 database %2 on %3").arg(article, database, server);
}

ServerRole FindServerRole(QSqlDatabase db, const QString& name) {
    // One boolean column: true when the role is superuser or may create roles or databases; a role
    // with none of these counts as plain.
    QSqlQuery query = Run(db,
                          QStringLiteral("SELECT rolsuper OR rolcreaterole OR rolcreatedb FROM "
                                         "pg_roles WHERE rolname = ?"),
                          {name});
    ServerRole role;
    // No row means no role of that name, and both flags stay false.
    if (query.next()) {
        role.exists = true;
        role.administrator = query.value(0).toBool();
    }
    return role;
}

QString ServerPasswordHash(QSqlDatabase db, const QString& role, const QString& password) {
    // Only a libpq connection can hash; an embedded file's connection gives no handle and is
    // refused.
    PGconn* connection = Database::ServerHandle(db);
    if (!connection) {
        throw RecordError(QStringLiteral("The connection is not one to a PostgreSQL server."));
    }
    // The password is held as raw bytes only for the call to PQencryptPasswordConn.
    const PasswordInput::SecretBytes secret(password);
    const QByteArray name = role.toUtf8();
    // No algorithm named: the server's password_encryption chooses, as for psql's \password.
    char* hash = PQencryptPasswordConn(connection, secret.Data(), name.constData(), nullptr);
    if (!hash) {
        throw RecordError(QStringLiteral("The password could not be prepared for the server: %1")
                              .arg(QString::fromUtf8(PQerrorMessage(connection)).trimmed()));
    }
    // The hash is copied into a QString before PQfreemem releases libpq's buffer, which must be
    // freed with PQfreemem rather than delete or free.
    const QString result = QString::fromLatin1(hash);
    PQfreemem(hash);
    return result;
}

int VersionOf(QSqlDatabase db) {
    // The version table is looked for first, so a database with no schema yet reads as version 0
    // instead of failing in CurrentVersion.
    return HasVersionTable(db) ? Schema::CurrentVersion(db) : 0;
}

Transaction::Transaction(const Target& target, Expect expect)
    : m_connection(UniqueConnectionName()) {
    try {
        Open(target, expect);
    } catch (...) {
        // A constructor that throws never runs the destructor, so the partly opened connection is
        // closed here before the error goes on.
        Close();  // a refused database is not left open
        throw;
    }
}

Transaction::~Transaction() {
    Close();
}

void Transaction::Open(const Target& target, Expect expect) {
    if (target.IsServer()) {
        const ConnectOutcome opened = Database::OpenConnection(
            m_connection, target.server, target.database, target.adminRole, target.adminPassword);
        if (!opened) {
            throw RecordError(QStringLiteral("%1 cannot be opened as %2: %3")
                                  .arg(target.Describe(true), target.adminRole, opened.Reason()));
        }
        // The second argument false takes the connection OpenConnection already opened without
        // opening it again.
        m_db = QSqlDatabase::database(m_connection, false);
    } else {
        // Checked before opening, so a missing path is refused instead of being opened as a new
        // empty database.
        if (!QFileInfo(target.file).isFile()) {
            throw RecordError(QStringLiteral("There is no database file %1.").arg(target.file));
        }
        m_db = Database::OpenSqliteFile(target.file, m_connection);
    }
    const int version = VersionOf(m_db);
    // Expect::AnyContent lets version 0 through, for a database whose schema is yet to be made;
    // Expect::Schema refuses it.
    if (expect == Expect::Schema && version <= 0) {
        throw RecordError(QStringLiteral("%1 is not a Tolvane database.")
                              .arg(target.IsServer() ? target.Describe(true) : target.file));
    }
    // A newer schema is refused under either expectation, as this program cannot know its tables.
    if (version > Schema::LatestVersion()) {
        throw RecordError(QStringLiteral("%1 was made by a newer Tolvane (schema version %2).")
                              .arg(target.IsServer() ? target.Describe(true) : target.file)
                              .arg(version));
    }
    // On a file the write lock is taken at once, so that reading first and writing later
    // waits for a station that is writing instead of failing.
    try {
        m_transaction = std::make_unique<::Transaction>(m_db);
    } catch (const RecordError& e) {
        // The record library's message is kept and the target is named in front of it.
        throw RecordError(
            QStringLiteral("%1 cannot be changed: %2").arg(target.Describe(true), e.message()));
    }
}

void Transaction::Close() {
    // The order matters: roll back first, then drop this object's copy of the database handle, so
    // that no copy is held when the connection is closed.
    m_transaction.reset();  // rolls back unless committed
    m_db = QSqlDatabase();
    Database::CloseConnection(m_connection);
}

void Transaction::Commit() {
    // m_transaction is set whenever the constructor returned, so Commit needs no null check.
    m_transaction->Commit();
}

void AddLogin(const Target& target, const QString& login, const QString& password, LoginFor kind) {
    // Refused before any connection is opened, as a file has no dispatcher login.
    if (kind == LoginFor::LabelDispatcher && !target.IsServer()) {
        throw RecordError(
            QStringLiteral("The dispatcher's own login is a server's: the "
                           "dispatcher reads an embedded file without a login."));
    }
    using Database::Administration::LoginKind;
    // mustExist false: the login must be new; LoginFor is mapped onto the record library's kind of
    // login.
    ChangeLogin(target, login, password, false,
                kind == LoginFor::LabelDispatcher ? LoginKind::Labels : LoginKind::Station);
}

void SetPassword(const Target& target, const QString& login, const QString& password) {
    // AsItIs leaves the kind of an existing login unchanged and only its password is set.
    ChangeLogin(target, login, password, true, Database::Administration::LoginKind::AsItIs);
}

void AddUser(const Target& target, const QString& userName, bool administrator, bool active) {
    Transaction transaction(target);
    if (FindId(transaction.Db(), QStringLiteral("users"), QStringLiteral("UserId"),
               QStringLiteral("UserName"), userName) != 0) {
        throw RecordError(QStringLiteral("The user %1 exists already.").arg(userName));
    }
    // The password column is left empty and the two flags are stored as Y or N.
    Run(transaction.Db(),
        QStringLiteral("INSERT INTO users (UserName, Password, AdministratorFlag, ActiveFlag) "
                       "VALUES (?, '', ?, ?)"),
        {userName, QString::fromLatin1(administrator ? "Y" : "N"),
         QString::fromLatin1(active ? "Y" : "N")});
    // Run inside the same transaction after the insert, so a failed role change also undoes the
    // new user.
    MatchServerRights(target, transaction.Db(), userName);
    transaction.Commit();
}

void Grant(const Target& target, const QString& userName, const QString& right) {
    Transaction transaction(target);
    const QSqlDatabase db = transaction.Db();
    const int userId = FindId(db, QStringLiteral("users"), QStringLiteral("UserId"),
                              QStringLiteral("UserName"), userName);
    if (userId == 0) {
        throw RecordError(QStringLiteral("There is no user %1; use add-user.").arg(userName));
    }
    auto findRight = [&db, &right] {
        return FindId(db, QStringLiteral("rights"), QStringLiteral("RightId"),
                      QStringLiteral("RightName"), right);
    };
    // A missing right name is created and looked up again for its key, which works the same on
    // both engines.
    int rightId = findRight();
    if (rightId == 0) {
        Run(db, QStringLiteral("INSERT INTO rights (RightName) VALUES (?)"), {right});
        rightId = findRight();
    }
    // The insert is skipped when the pair exists, so granting a held right adds no second row and
    // is no error.
    Run(db,
        QStringLiteral("INSERT INTO userrights (UserId, RightId) SELECT ?, ? WHERE NOT EXISTS "
                       "(SELECT 1 FROM userrights WHERE UserId = ? AND RightId = ?)"),
        {userId, rightId, userId, rightId});
    MatchServerRights(target, db, userName);
    transaction.Commit();
}

bool Revoke(const Target& target, const QString& userName, const QString& right) {
    Transaction transaction(target);
    const QSqlDatabase db = transaction.Db();
    const int userId = FindId(db, QStringLiteral("users"), QStringLiteral("UserId"),
                              QStringLiteral("UserName"), userName);
    if (userId == 0) {
        throw RecordError(QStringLiteral("There is no user %1.").arg(userName));
    }
    // A right name the database does not know matches no row, and the result is false as for a
    // right not held.
    QSqlQuery removed =
        Run(db,
            QStringLiteral("DELETE FROM userrights WHERE UserId = ? AND RightId IN (SELECT "
                           "RightId FROM rights WHERE RightName = ?)"),
            {userId, right});
    const bool held = removed.numRowsAffected() > 0;
    // The delete's result is released before the next statements run on the same connection.
    removed.finish();
    MatchServerRights(target, db, userName);
    transaction.Commit();
    return held;
}

// Case is folded before matching: "com3" is stored as "COM3", while "COM10" and "COM0" do not
// match one digit from 1 to 9 and are refused.
QString ParsePort(const QString& text) {
    const QString upper = text.toUpper();
    static const QRegularExpression com(QStringLiteral("^COM[1-9]$"));
    if (upper == QLatin1String("NONE") || com.match(upper).hasMatch()) {
        return upper;
    }
    throw ArgumentError(
        QStringLiteral("The scanner port must be NONE or COM1 to COM9 (the last character is "
                       "the port number), not \"%1\".")
            .arg(text));
}

void ParseLineSettings(const QString& text, StationSettings& settings) {
    // The baud rate is 2 to 7 digits with no leading zero: "9600" and "110" pass, "9" and "09600"
    // do not.
    static const QRegularExpression form(
        QStringLiteral("^([1-9][0-9]{1,6}),([NEOMS]),([5-8]),(1|1\\.5|2)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        throw ArgumentError(
            QStringLiteral("The line settings must read like 9600,N,8,1 (baud rate, parity N, "
                           "E, O, M or S, data bits 5 to 8, stop bits 1, 1.5 or 2), not "
                           "\"%1\".")
                .arg(text));
    }
    // settings is touched only after the whole text matched; for "19200,e,7,1.5" it gets 19200,
    // "E", "7" and "1.5", with data and stop bits kept as text.
    settings.baudRate = match.captured(1).toInt();
    settings.parity = match.captured(2).toUpper();
    settings.dataBits = match.captured(3);
    settings.stopBits = match.captured(4);
}

void AddStation(const Target& target, const QString& code, const StationSettings& settings) {
    Transaction transaction(target);
    const QSqlDatabase db = transaction.Db();
    // SHARE ROW EXCLUSIVE conflicts with itself, so a second add-station waits here until the
    // first commits or rolls back; on a file the write lock taken when the transaction opened does
    // the same.
    if (Schema::EngineOf(db) == SqlEngine::Postgres) {
        // Two stations added at once must not both find the code free.
        Run(db, QStringLiteral("LOCK TABLE station IN SHARE ROW EXCLUSIVE MODE"));
    }
    // A record added as deleted is never checked, so it may share its code with an active station.
    if (!settings.deleted &&
        FindId(db, QStringLiteral("station"), QStringLiteral("StationID"),
               QStringLiteral("StationCode"), code, QStringLiteral("DeletedFlag = 'N'")) != 0) {
        throw RecordError(
            QStringLiteral("There is an active station %1 already; nothing was changed.")
                .arg(code));
    }
    // A null description is written as an empty string.
    Run(db,
        QStringLiteral("INSERT INTO station (StationCode, StationDescription, ScannerPort, "
                       "ScannerBaudRate, ScannerParity, ScannerDataBits, ScannerStopBits, "
                       "DeletedFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {code, settings.description.isNull() ? QString::fromLatin1("") : settings.description,
         settings.port, settings.baudRate, settings.parity, settings.dataBits, settings.stopBits,
         QString::fromLatin1(settings.deleted ? "Y" : "N")});
    transaction.Commit();
}

void DeleteStation(const Target& target, const QString& code) {
    Transaction transaction(target);
    const QSqlDatabase db = transaction.Db();
    // Only an active station is found, so deleting one already deleted is refused.
    const int id = FindId(db, QStringLiteral("station"), QStringLiteral("StationID"),
                          QStringLiteral("StationCode"), code, QStringLiteral("DeletedFlag = 'N'"));
    if (id == 0) {
        throw RecordError(QStringLiteral("There is no active station %1.").arg(code));
    }
    // The row stays and is only marked deleted.
    Run(db, QStringLiteral("UPDATE station SET DeletedFlag = 'Y' WHERE StationID = ?"), {id});
    transaction.Commit();
}

}  // namespace AdminDatabase
