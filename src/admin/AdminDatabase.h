#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

#include "AdminError.h"
#include "RecordError.h"

class Transaction;

// The database a tolvane-admin command works on, embedded file or plant server, and the
// changes that read the same on both: application users, rights and stations, and logins
// (rows of the file's logins table, or login roles of the server). Every change is one
// transaction: it is made whole or not at all. A change that is refused or fails throws
// RecordError, and nothing was changed.
namespace AdminDatabase {

// An embedded database file, or a database on a PostgreSQL server opened by an
// administrator's role.
struct Target {
    QString file;           // the embedded file's path; empty for a server
    QString server;         // HOST[:PORT]
    QString database;       // the database on the server
    QString adminRole;      // the role that opens it
    QString adminPassword;  // empty: PostgreSQL's password file (PGPASSFILE, ~/.pgpass) decides

    bool IsServer() const { return file.isEmpty(); }
    // "the file /x/plant.db" or "the database plant on db1:5432", for messages; with a
    // capital first letter at the start of a sentence.
    QString Describe(bool sentenceStart = false) const;
};

// A target opened in one transaction, rolled back unless committed.
class Transaction {
public:
    enum class Expect { Schema, AnyContent };
    // Expect::Schema refuses a database that does not hold a schema this program knows.
    explicit Transaction(const Target& target, Expect expect = Expect::Schema);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    QSqlDatabase Db() const { return m_db; }
    void Commit();

private:
    void Open(const Target& target, Expect expect);
    void Close();

    QString m_connection;
    QSqlDatabase m_db;
    std::unique_ptr<::Transaction> m_transaction;  // the record library's, on m_db
};

// The schema version of an open database; 0 when it has no schema version table. A version
// that cannot be read (a login without the right to read it, a lost connection, a file that
// is no database or a damaged one) throws RecordError with the engine's words.
int VersionOf(QSqlDatabase db);

// What a PostgreSQL server knows of a role (roles belong to the whole server).
struct ServerRole {
    bool exists = false;
    bool administrator = false;  // superuser, or may create roles or databases
};
ServerRole FindServerRole(QSqlDatabase db, const QString& name);

// The form in which the server keeps the role's password (SCRAM or MD5, as the server's
// password_encryption asks), made on this side, so that the password itself is never in a
// statement that the server could write to its log. Throws RecordError.
QString ServerPasswordHash(QSqlDatabase db, const QString& role, const QString& password);

// Whose login add-login makes: a station's (its server role works as an operator does,
// plus its user's rights), or the label dispatcher's (on a server: reads the labels'
// data, nothing else).
enum class LoginFor { Station, LabelDispatcher };

void AddLogin(const Target& target, const QString& login, const QString& password,
              LoginFor kind = LoginFor::Station);
void SetPassword(const Target& target, const QString& login, const QString& password);
void AddUser(const Target& target, const QString& userName, bool administrator, bool active);
// Gives the user the right, creating the right's name when the database has none yet.
// Holding it already is no error.
// On a server the user's login (when there is one) also becomes a member of the right's
// role, as it does for every right the user holds (an administrator holds them all).
void Grant(const Target& target, const QString& userName, const QString& right);
// Takes the right from the user (and its role from the user's login); false when the
// user did not hold it, which is no error.
bool Revoke(const Target& target, const QString& userName, const QString& right);

// A station record's scanner settings and state.
struct StationSettings {
    QString description;
    QString port = QStringLiteral("NONE");  // COM1 ... COM9, or NONE: no scanner
    int baudRate = 9600;
    QString parity = QStringLiteral("N");
    QString dataBits = QStringLiteral("8");
    QString stopBits = QStringLiteral("1");
    bool deleted = false;
};

// Reads a scanner port as the station's scanner opens it: "NONE", or COM1 to COM9 (the
// last character is the port number, so COM10 could never be opened). Letter case is
// ignored; returns the stored form, upper case. Throws ArgumentError.
QString ParsePort(const QString& text);
// Reads line settings such as "9600,N,8,1" (baud,parity,data bits,stop bits) into
// settings. Throws ArgumentError.
void ParseLineSettings(const QString& text, StationSettings& settings);

// Adds a station; an active station with the same code (letter case ignored) refuses it.
void AddStation(const Target& target, const QString& code, const StationSettings& settings);
// Marks the active station with the code deleted.
void DeleteStation(const Target& target, const QString& code);

}  // namespace AdminDatabase
