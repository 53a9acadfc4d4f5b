#include "TableWriter.h"

#include "Database.h"
#include "Schema.h"

#include <QSqlError>

#include <algorithm>
#include <utility>

namespace {

// Values bound to one INSERT. Qt's SQLite driver looks each bound value's name up in a list
// as long as the statement's values, so there a statement of thousands of values costs far
// more than the round trips it saves: a few rows at once. PostgreSQL takes up to 65535;
// a few hundred rows at once make its round trips negligible.
constexpr int kSqliteValuesPerInsert = 100;
constexpr int kPostgresValuesPerInsert = 20000;
constexpr int kMaxRowsPerInsert = 500;

QString Context(const QString& table) {
    return QStringLiteral("The plant's data could not be written to the table %1").arg(table);
}

}  // namespace

TableWriter::TableWriter(QString table, QStringList columns)
    : m_table(std::move(table)), m_columns(std::move(columns)) {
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

QSqlQuery& TableWriter::Prepared(std::optional<QSqlQuery>& query, QSqlDatabase db,
                                 const QString& sql) {
    if (!query) {
        query.emplace(db);
        if (!query->prepare(sql)) {
            throw Database::StatementError(Context(m_table), query->lastError(), sql);
        }
    }
    return *query;
}

void TableWriter::Run(QSqlQuery& query, const QVariantList& values, const QString& sql) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        query.bindValue(static_cast<int>(i), values[i]);
    }
    if (!query.exec()) {
        throw Database::StatementError(Context(m_table), query.lastError(), sql);
    }
}

void TableWriter::Insert(QSqlDatabase db, const QVariantList& values) {
    if (m_rowsPerInsert == 0) {
        const int budget = Schema::EngineOf(db) == SqlEngine::Postgres ? kPostgresValuesPerInsert
                                                                       : kSqliteValuesPerInsert;
        m_rowsPerInsert =
            std::clamp(budget / static_cast<int>(m_columns.size()), 1, kMaxRowsPerInsert);
    }
    m_pending += values;
    if (++m_pendingRows == m_rowsPerInsert) {
        Flush(db);
    }
}

void TableWriter::Flush(QSqlDatabase db) {
    if (m_pendingRows == 0) {
        return;
    }
    const QString sql = InsertStatement(m_pendingRows);
    if (m_pendingRows == m_rowsPerInsert) {
        Run(Prepared(m_insert, db, sql), m_pending, sql);
    } else {
        std::optional<QSqlQuery> rest;
        Run(Prepared(rest, db, sql), m_pending, sql);
    }
    m_pending.clear();
    m_pendingRows = 0;
}

void TableWriter::Update(QSqlDatabase db, const QVariantList& values) {
    QVariantList ordered = values.mid(1);
    ordered << values.first();
    Run(Prepared(m_update, db, m_updateSql), ordered, m_updateSql);
}
