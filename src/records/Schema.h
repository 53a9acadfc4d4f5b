#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The database schema as data: every table, index and view is described once here, and
// the DDL of both engines and the statements of the record classes are built from it.
enum class SqlEngine { Sqlite, Postgres };

enum class FieldType { Int, Double, Text, Date, DateTime };

struct ColumnDef {
    QString name;
    FieldType type = FieldType::Text;
    QVariant defaultValue;  // what a new record holds; null = the type's empty value
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct TableDef {
    QString name;
    QString key;  // the integer key column, filled by the database on insert
    QVector<ColumnDef> columns;
    QVector<IndexDef> indexes;
    int sinceVersion = 1;
    bool embeddedOnly = false;  // exists only in the embedded (SQLite) database
};

struct ViewDef {
    QString name;
    QVector<ColumnDef> columns;  // in the order of the select list
    int sinceVersion = 1;
};

namespace Schema {

const QVector<TableDef>& Tables();
const QVector<ViewDef>& Views();
const TableDef* FindTable(const QString& name);
const ViewDef* FindView(const QString& name);

// The newest schema version; a database records the version it is at.
int LatestVersion();

// The version a database is at (0 for a database without the schema).
int CurrentVersion(QSqlDatabase db);

// Brings the database's schema to the newest version, in one transaction per
// migration. Throws RecordError when a statement fails (that migration is rolled back)
// or when the database was made by a newer program.
void Migrate(QSqlDatabase db);

// The same inside the transaction the caller holds, so that the schema and what the
// caller fills into it are one change: a failure throws and the caller's rollback undoes
// every migration.
void MigrateInTransaction(QSqlDatabase db);

// The statements of one migration for one engine (used by Migrate and by tests).
QStringList MigrationStatements(int version, SqlEngine engine);

// The engine behind an open connection.
SqlEngine EngineOf(const QSqlDatabase& db);

}  // namespace Schema
