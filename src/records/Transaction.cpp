#include "Transaction.h"

#include "RecordError.h"

#include <QSqlError>

Transaction::Transaction(QSqlDatabase db) : m_db(db) {
    if (!m_db.transaction()) {
        throw RecordError(
            QStringLiteral("A Transaction Could Not Begin: %1").arg(m_db.lastError().text()));
    }
    m_open = true;
}

Transaction::~Transaction() {
    if (m_open) {
        m_db.rollback();
    }
}

void Transaction::Commit() {
    if (!m_db.commit()) {
        const QString error = m_db.lastError().text();
        m_db.rollback();
        m_open = false;
        throw RecordError(QStringLiteral("A Transaction Could Not Be Committed: %1").arg(error));
    }
    m_open = false;
}
