#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Writes one table's rows for an import: new rows with the ids the import gave them, many
// rows to one INSERT; changed rows through one prepared UPDATE. Throws RecordError (the
// statement and the engine's words go to the log).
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
    bool Inserted() const { return m_inserted; }

private:
    QString InsertStatement(int rows) const;

    QString m_table;
    QStringList m_columns;
    int m_rowsPerInsert;
    QVariantList m_pending;
    int m_pendingRows = 0;
    bool m_inserted = false;
    std::optional<QSqlQuery> m_update;
    QString m_updateSql;
};
