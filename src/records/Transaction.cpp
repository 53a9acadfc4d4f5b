#include "Transaction.h"

#include "Database.h"
#include "RecordError.h"
#include "Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite takes the write lock at once (BEGIN IMMEDIATE): a transaction that reads first
// and writes later could otherwise fail at once when another connection writes meanwhile,
// instead of waiting for it.
bool Sqlite(const QSqlDatabase& db) {
    return Schema::EngineOf(db) == SqlEngine::Sqlite;
}

bool Exec(QSqlDatabase& db, const char* statement, QSqlError& error) {
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(statement))) {
        error = query.lastError();
        return false;
    }
    return true;
}

}  // namespace

Transaction::Transaction(QSqlDatabase db) : m_db(db) {
    QSqlError error;
    const bool begun = Sqlite(m_db) ? Exec(m_db, "BEGIN IMMEDIATE", error) : m_db.transaction();
    if (!begun) {
        if (!error.isValid()) {
            error = m_db.lastError();
        }
        throw Database::StatementError(QStringLiteral("A Transaction Could Not Begin"), error,
                                       QStringLiteral("BEGIN"));
    }
    m_open = true;
    Database::TransactionOpened(m_db.connectionName());
}

Transaction::~Transaction() {
    if (m_open) {
        QSqlError ignored;
        if (Sqlite(m_db)) {
            Exec(m_db, "ROLLBACK", ignored);
        } else {
            m_db.rollback();
        }
        Database::TransactionClosed(m_db.connectionName());
    }
}

void Transaction::Commit() {
    QSqlError error;
    const bool committed = Sqlite(m_db) ? Exec(m_db, "COMMIT", error) : m_db.commit();
    if (!committed) {
        if (!error.isValid()) {
            error = m_db.lastError();
        }
        // the destructor rolls back what is left of the transaction
        throw Database::StatementError(QStringLiteral("A Transaction Could Not Be Committed"),
                                       error, QStringLiteral("COMMIT"));
    }
    m_open = false;
    Database::TransactionClosed(m_db.connectionName());
}
