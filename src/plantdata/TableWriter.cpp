#include "TableWriter.h"

#include "Database.h"

#include <QSqlError>

#include <algorithm>
#include <utility>

namespace {

// Both engines take far more bound values in one statement (SQLite 32766, PostgreSQL 65535);
// a few hundred rows at once already make the round trips negligible.
constexpr int kMaxRowsPerInsert = 500;
constexpr int kMaxValuesPerInsert = 30000;

QString Context(const QString& table) {
    return QStringLiteral("The plant's data could not be written to the table %1").arg(table);
}

}  // namespace

TableWriter::TableWriter(QString table, QStringList columns)
    : m_table(std::move(table)),
      m_columns(std::move(columns)),
      m_rowsPerInsert(std::clamp(kMaxValuesPerInsert / static_cast<int>(m_columns.size()), 1,
                                 kMaxRowsPerInsert)) {
    QStringList assignments;
    for (qsizetype i = 1; i < m_columns.size(); ++i) {
        assignments << m_columns[i] + QStringLiteral(" = ?");
    }
    m_updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(m_table, assignments.join(QStringLiteral(", ")), m_columns.first());
}

QString TableWriter::InsertStatement(int rows) const {
    QStringList marks(m_columns.size(), QStringLiteral("?"));
    const QString row = u'(' + marks.join(QStringLiteral(", ")) + u')';
    QStringList values(rows, row);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

void TableWriter::Insert(QSqlDatabase db, const QVariantList& values) {
    m_pending += values;
    if (++m_pendingRows == m_rowsPerInsert) {
        Flush(db);
    }
}

void TableWriter::Flush(QSqlDatabase db) {
    if (m_pendingRows == 0) {
        return;
    }
    Database::Execute(db, InsertStatement(m_pendingRows), m_pending, Context(m_table));
    m_pending.clear();
    m_pendingRows = 0;
    m_inserted = true;
}

void TableWriter::Update(QSqlDatabase db, const QVariantList& values) {
    if (!m_update) {
        m_update.emplace(db);
        if (!m_update->prepare(m_updateSql)) {
            throw Database::StatementError(Context(m_table), m_update->lastError(), m_updateSql);
        }
    }
    for (qsizetype i = 1; i < values.size(); ++i) {
        m_update->addBindValue(values[i]);
    }
    m_update->addBindValue(values.first());
    if (!m_update->exec()) {
        throw Database::StatementError(Context(m_table), m_update->lastError(), m_updateSql);
    }
}
