#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Writes one table's rows for an import: new rows with the ids the import gave them, several
// rows to one prepared INSERT; changed rows through one prepared UPDATE. Throws RecordError
// (the statement and the engine's words go to the log).
class TableWriter {
public:
    // columns: the table's key column first, then the columns written.
    TableWriter(QString table, QStringList columns);

    // values: the key first, then one value per column (texts never null).
    void Insert(QSqlDatabase db, const QVariantList& values);
    // The same values: the row of that key gets the others.
    void Update(QSqlDatabase db, const QVariantList& values);
    // Writes the rows Insert holds back.
    void Flush(QSqlDatabase db);

private:
    QString InsertStatement(int rows) const;
    QSqlQuery& Prepared(std::optional<QSqlQuery>& query, QSqlDatabase db, const QString& sql);
    void Run(QSqlQuery& query, const QVariantList& values, const QString& sql);

    QString m_table;
    QStringList m_columns;
    int m_rowsPerInsert = 0;  // chosen for the engine at the first row
    QVariantList m_pending;
    int m_pendingRows = 0;
    std::optional<QSqlQuery> m_insert;  // of m_rowsPerInsert rows
    std::optional<QSqlQuery> m_update;
    QString m_updateSql;
};
