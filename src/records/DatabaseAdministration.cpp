/*
 * Creates new embedded database files and stores logins, either in an embedded file's logins table
 * or as PostgreSQL login roles. CreateLocalDatabase builds the file under a temporary name through
 * its own QSQLITE connection: it registers the SQLite functions, migrates the schema, stores the
 * first login through SetLocalLogin, switches to WAL, and only then renames the file into place.
 * SetServerLogin has the server build its CREATE or ALTER ROLE text, wipes that text after running
 * it, then grants group roles according to LoginKind. Every failure is thrown as RecordError.
 */
#include "DatabaseAdministration.h"

#include "Database.h"
#include "OwnerOnly.h"
#include "PasswordCopy.h"
#include "PasswordHash.h"
#include "RecordError.h"
#include "Schema.h"
#include "ServerRoles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace Database::Administration {

void CreateLocalDatabase(const QString& path, const QString& loginName, const QString& password) {
    const PasswordCopy secret(password);
    const QFileInfo target(path);
    if (target.exists()) {
        throw RecordError(QStringLiteral("The Database File %1 Exists Already").arg(path));
    }
    if (loginName.trimmed().isEmpty()) {
        throw RecordError(QStringLiteral("A Login Name Is Required"));
    }
    if (!MakeOwnerOnlyFolder(target.absolutePath())) {
        throw RecordError(
            QStringLiteral("The Folder %1 Cannot Be Created").arg(target.absolutePath()));
    }
    // Build it under a temporary name beside the target, then move it into place.
    const QString temporary = target.absoluteFilePath() + QStringLiteral(".part-") +
                              QUuid::createUuid().toString(QUuid::Id128);
    // A fresh UUID in the name keeps this build apart from every other open connection, including
    // another creation running at the same time.
    const QString connection = QStringLiteral("tolvane-create-") + QUuid::createUuid().toString();
    try {
        {
            // The inner scope ends this handle before CloseConnection, so no QSqlDatabase copy of
            // the connection is still held when it is closed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(temporary);
            if (!db.open()) {
                throw RecordError(QStringLiteral("The Database File %1 Cannot Be Created: %2")
                                      .arg(path, db.lastError().text()));
            }
            Sqlite::RegisterFunctions(db);
            // Must precede SetLocalLogin: the logins table exists only once the schema has been
            // created.
            Schema::Migrate(db);
            SetLocalLogin(db, loginName.trimmed(), secret.text());
            // Write-ahead logging: the label dispatcher can read while a station writes.
            Statements::Execute(db, QStringLiteral("PRAGMA journal_mode = WAL"), {},
                                QStringLiteral("The Database File %1 Cannot Be Set Up").arg(path))
                .finish();
            db.close();
        }
        // Closed before the rename, so SQLite no longer has the temporary file open when it is
        // moved.
        CloseConnection(connection);
        if (!QFile::rename(temporary, target.absoluteFilePath())) {
            throw RecordError(QStringLiteral("The Database File %1 Cannot Be Written").arg(path));
        }
    } catch (...) {
        CloseConnection(connection);
        QFile::remove(temporary);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            QFile::remove(temporary + QString::fromLatin1(suffix));
        }
        throw;
    }
}

void SetLocalLogin(QSqlDatabase db, const QString& loginName, const QString& password) {
    const QString name = loginName.trimmed();
    if (name.isEmpty()) {
        throw RecordError(QStringLiteral("A Login Name Is Required"));
    }
    if (password.isEmpty()) {
        throw RecordError(QStringLiteral("A Login Needs A Password"));
    }
    const QString hash = PasswordHash::Hash(password);
    // Upsert on LoginName: an existing login gets the new hash instead of failing on the duplicate
    // name, so this also changes a password.
    Statements::Execute(db,
                        QStringLiteral("INSERT INTO logins (LoginName, PasswordHash) VALUES (?, ?) "
                                       "ON CONFLICT (LoginName) DO UPDATE SET PasswordHash = "
                                       "excluded.PasswordHash"),
                        {name, hash}, QStringLiteral("The Login %1 Cannot Be Stored").arg(name));
}

void SetServerLogin(QSqlDatabase db, const QString& loginName, const QString& password,
                    LoginKind kind) {
    const QString name = loginName.trimmed();
    if (name.isEmpty() || password.isEmpty()) {
        throw RecordError(QStringLiteral("A Login Needs A Name And A Password"));
    }
    const PasswordCopy secret(password);
    auto run = [&db](const QString& sql, const QVariantList& values = {}) {
        return Statements::Execute(db, sql, values, QStringLiteral("The Login Cannot Be Set Up"));
    };
    QSqlQuery exists =
        run(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"), {name});
    const bool known = exists.next() && exists.value(0).toInt() > 0;
    exists.finish();
    QSqlQuery statement =
        run(QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', CAST(? AS text), "
                           "CAST(? AS text)), format('ALTER ROLE %I LOGIN PASSWORD %L', "
                           "CAST(? AS text), CAST(? AS text)), format('%I', CAST(? AS text))"),
            {name, secret.text(), name, secret.text(), name});
    statement.next();
    QString create = statement.value(0).toString();
    QString alter = statement.value(1).toString();
    const QString role = statement.value(2).toString();
    statement.finish();
    try {
        if (known) {
            run(alter);
        } else {
            try {
                // The role may appear between the COUNT check and this CREATE; the fallback ALTER
                // covers that, and if it fails too the outer handler wipes the texts and rethrows.
                run(create);
            } catch (const RecordError&) {
                run(alter);  // another session created it meanwhile
            }
        }
    } catch (...) {
        // Both texts carry the password as a literal, so they are wiped on the failing path as
        // well as after success.
        PasswordCopy::Wipe(create);
        PasswordCopy::Wipe(alter);
        throw;
    }
    PasswordCopy::Wipe(create);
    PasswordCopy::Wipe(alter);
    // What the login may do at the server is what its roles may (ServerRoles): a station's
    // login works as every operator does, plus the rights of its user; the dispatcher's
    // only reads the labels' data.
    if (kind == LoginKind::AsItIs) {
        return;
    }
    // Labels gets only the labels group; Station gets the station group, then MatchRightRoles adds
    // the roles for the user's rights.
    const ServerRoles::RoleDef& group =
        kind == LoginKind::Labels ? ServerRoles::Labels() : ServerRoles::Station();
    run(QStringLiteral("GRANT %1 TO %2").arg(ServerRoles::QuotedName(db, group), role));
    if (kind == LoginKind::Station) {
        ServerRoles::MatchRightRoles(db, name);
    }
}

}  // namespace Database::Administration
