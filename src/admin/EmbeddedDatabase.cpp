#include "EmbeddedDatabase.h"

#include "Database.h"
#include "RecordError.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <exception>

namespace EmbeddedDatabase {
namespace {

QString UniqueConnectionName() {
    return QStringLiteral("tolvane-admin-") + QUuid::createUuid().toString(QUuid::Id128);
}

void RemoveFileSet(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

// A database file being built under a temporary name; removed unless it was moved into
// place.
class FileUnderConstruction {
public:
    explicit FileUnderConstruction(const QString& target)
        : m_target(target),
          m_temporary(target + QStringLiteral(".new-") +
                      QUuid::createUuid().toString(QUuid::Id128)) {}
    ~FileUnderConstruction() {
        if (!m_placed) {
            RemoveFileSet(m_temporary);
        }
    }
    FileUnderConstruction(const FileUnderConstruction&) = delete;
    FileUnderConstruction& operator=(const FileUnderConstruction&) = delete;

    QString Path() const { return m_temporary; }

    void MoveIntoPlace() {
        // The file holds the logins' password hashes: only its owner reads it.
        if (!QFile::setPermissions(m_temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw RecordError(
                QStringLiteral("The file %1 could not be made private; nothing was changed.")
                    .arg(m_target));
        }
        // QFile::rename never replaces an existing file: a database that appeared
        // meanwhile is kept, and this one is dropped.
        if (!QFile::rename(m_temporary, m_target)) {
            throw RecordError(QStringLiteral("The file %1 could not be written (it may have "
                                             "appeared meanwhile); nothing was changed.")
                                  .arg(m_target));
        }
        m_placed = true;
    }

private:
    QString m_target;
    QString m_temporary;
    bool m_placed = false;
};

// An open embedded database with one transaction, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(const QString& path) : m_connection(UniqueConnectionName()) {
        if (!QFileInfo(path).isFile()) {
            throw RecordError(QStringLiteral("There is no database file %1.").arg(path));
        }
        m_db = Database::OpenSqliteFile(path, m_connection);
        if (!m_db.isOpen()) {
            throw RecordError(QStringLiteral("The database file %1 cannot be opened.").arg(path));
        }
        int version = 0;
        try {
            version = Schema::CurrentVersion(m_db);
        } catch (const RecordError&) {
            version = 0;
        }
        if (version <= 0) {
            throw RecordError(QStringLiteral("%1 is not a Tolvane database.").arg(path));
        }
        if (version > Schema::LatestVersion()) {
            throw RecordError(QStringLiteral("%1 was made by a newer Tolvane (schema version %2).")
                                  .arg(path)
                                  .arg(version));
        }
        if (!m_db.transaction()) {
            throw RecordError(QStringLiteral("The database file %1 cannot be changed: %2")
                                  .arg(path, m_db.lastError().text()));
        }
        m_open = true;
    }
    ~Transaction() {
        if (m_open) {
            m_db.rollback();
        }
        m_db = QSqlDatabase();
        Database::CloseConnection(m_connection);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    QSqlDatabase Db() const { return m_db; }

    void Commit() {
        if (!m_db.commit()) {
            throw RecordError(
                QStringLiteral("The change could not be saved: %1").arg(m_db.lastError().text()));
        }
        m_open = false;
    }

private:
    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
};

QSqlQuery Run(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw RecordError(
            QStringLiteral("The database refused a change: %1").arg(query.lastError().text()));
    }
    return query;
}

// The key of the row whose text column equals the value (letter case ignored, as every
// text comparison of the program), or 0.
int FindId(QSqlDatabase db, const QString& table, const QString& key, const QString& column,
           const QString& value) {
    QSqlQuery query =
        Run(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(key, table, column), {value});
    return query.next() ? query.value(0).toInt() : 0;
}

template <typename Action>
Outcome Attempt(Action&& action) {
    try {
        action();
        return {};
    } catch (const RecordError& e) {
        return {false, e.message()};
    } catch (const std::exception& e) {
        return {false, QString::fromLocal8Bit(e.what())};
    }
}

}  // namespace

QString ResolvePath(const QString& name) {
    return Database::LocalDatabasePath(name);
}

Outcome Create(const QString& path, const QString& firstLogin, const QString& password,
               const Filler& fill) {
    return Attempt([&] {
        if (QFileInfo::exists(path)) {
            throw RecordError(
                QStringLiteral("The file %1 exists already; nothing was changed.").arg(path));
        }
        FileUnderConstruction file(path);
        Database::CreateLocalDatabase(file.Path(), firstLogin, password);
        if (fill) {
            Transaction transaction(file.Path());
            fill(transaction.Db());
            transaction.Commit();
        }
        file.MoveIntoPlace();
    });
}

Outcome AddLogin(const QString& path, const QString& login, const QString& password) {
    return Attempt([&] {
        Transaction transaction(path);
        if (FindId(transaction.Db(), QStringLiteral("logins"), QStringLiteral("LoginId"),
                   QStringLiteral("LoginName"), login) != 0) {
            throw RecordError(QStringLiteral("The login %1 exists already; use set-password to "
                                             "change its password.")
                                  .arg(login));
        }
        Database::SetLocalLogin(transaction.Db(), login, password);
        transaction.Commit();
    });
}

Outcome SetPassword(const QString& path, const QString& login, const QString& password) {
    return Attempt([&] {
        Transaction transaction(path);
        if (FindId(transaction.Db(), QStringLiteral("logins"), QStringLiteral("LoginId"),
                   QStringLiteral("LoginName"), login) == 0) {
            throw RecordError(QStringLiteral("There is no login %1; use add-login.").arg(login));
        }
        Database::SetLocalLogin(transaction.Db(), login, password);
        transaction.Commit();
    });
}

Outcome AddUser(const QString& path, const QString& userName, bool administrator, bool active) {
    return Attempt([&] {
        Transaction transaction(path);
        if (FindId(transaction.Db(), QStringLiteral("users"), QStringLiteral("UserId"),
                   QStringLiteral("UserName"), userName) != 0) {
            throw RecordError(QStringLiteral("The user %1 exists already.").arg(userName));
        }
        Run(transaction.Db(),
            QStringLiteral("INSERT INTO users (UserName, Password, AdministratorFlag, ActiveFlag) "
                           "VALUES (?, '', ?, ?)"),
            {userName, QString::fromLatin1(administrator ? "Y" : "N"),
             QString::fromLatin1(active ? "Y" : "N")});
        transaction.Commit();
    });
}

Outcome Grant(const QString& path, const QString& userName, const QString& right) {
    return Attempt([&] {
        Transaction transaction(path);
        const QSqlDatabase db = transaction.Db();
        const int userId = FindId(db, QStringLiteral("users"), QStringLiteral("UserId"),
                                  QStringLiteral("UserName"), userName);
        if (userId == 0) {
            throw RecordError(QStringLiteral("There is no user %1; use add-user.").arg(userName));
        }
        int rightId = FindId(db, QStringLiteral("rights"), QStringLiteral("RightId"),
                             QStringLiteral("RightName"), right);
        if (rightId == 0) {
            rightId = Run(db, QStringLiteral("INSERT INTO rights (RightName) VALUES (?)"), {right})
                          .lastInsertId()
                          .toInt();
        }
        Run(db,
            QStringLiteral("INSERT INTO userrights (UserId, RightId) SELECT ?, ? WHERE NOT EXISTS "
                           "(SELECT 1 FROM userrights WHERE UserId = ? AND RightId = ?)"),
            {userId, rightId, userId, rightId});
        transaction.Commit();
    });
}

}  // namespace EmbeddedDatabase
