#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The database schema as data: every table, column, index and view is described once
// (the tables in Schema.cpp, the views in SchemaViews.cpp), with the schema version that
// brought it, and the DDL of both engines (the whole schema and each version's changes) and
// the statements of the record classes are built from it.
enum class SqlEngine { Sqlite, Postgres };

enum class FieldType { Int, Double, Text, Date, DateTime };

struct ColumnDef {
    QString name;
    FieldType type = FieldType::Text;
    QVariant defaultValue;  // what a new record holds; null = the type's empty value
    int sinceVersion = 1;   // added to its table by this version (or created with it)

    // The same column, brought by a later version: Txt("Note").Since(2).
    ColumnDef Since(int version) const {
        ColumnDef column = *this;
        column.sinceVersion = version;
        return column;
    }
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
    int sinceVersion = 1;
};

// A storage parameter of a table on PostgreSQL ("fillfactor" = "50"), set by a version.
struct StorageParameterDef {
    QString name;
    QString value;
    int sinceVersion = 1;
};

struct TableDef {
    QString name;
    QString key;  // the integer key column, filled by the database on insert
    QVector<ColumnDef> columns;
    QVector<IndexDef> indexes;
    int sinceVersion = 1;
    bool embeddedOnly = false;               // exists only in the embedded (SQLite) database
    QVector<StorageParameterDef> storage{};  // PostgreSQL only
};

// One column of a view, described once: its name and type, and the expression of the
// view's query it is read from ("g.GrowingYear"; on PostgreSQL postgresSource when that
// engine needs an expression of its own).
struct ViewColumnDef {
    QString name;
    FieldType type = FieldType::Text;
    QString source;
    QString postgresSource{};

    const QString& Source(SqlEngine engine) const {
        return engine == SqlEngine::Postgres && !postgresSource.isEmpty() ? postgresSource : source;
    }
    // The column a source reads when it is a column name, qualified or not ("g.GradeCode":
    // "GradeCode"); empty for any other expression.
    static QString ColumnReadBy(const QString& source);

    // The same column under another name: Int("g.GrowingYear").As("CropYear").
    ViewColumnDef As(const QString& alias) const {
        ViewColumnDef column = *this;
        column.name = alias;
        return column;
    }
    // The same column read from another expression on PostgreSQL.
    ViewColumnDef OnPostgres(const QString& expression) const {
        ViewColumnDef column = *this;
        column.postgresSource = expression;
        return column;
    }
};

// A view: its columns in the order of the select list, and the rest of its query (FROM,
// the joins, WHERE, GROUP BY). The column list and the query of each engine are both built
// from the columns, so a column's name, type and source cannot come apart.
struct ViewDef {
    QString name;
    QVector<ViewColumnDef> columns;
    QString from;
    // The version of the view's current definition: a version that changes a view gives it
    // its own number, and that version drops the view and creates it anew.
    int sinceVersion = 1;

    // The columns as a record reads them: name and type, in order.
    QVector<ColumnDef> Fields() const;
    // "SELECT source AS name, ... FROM ...": a source that reads a column of the same name
    // needs no alias.
    QString Select(SqlEngine engine) const;
};

namespace Schema {

const QVector<TableDef>& Tables();
const QVector<ViewDef>& Views();
const TableDef* FindTable(const QString& name);
const ViewDef* FindView(const QString& name);

// The newest schema version (the highest one the description names); a database records
// the version it is at.
int LatestVersion();

// The version a database is at (0 for a database without the schema).
int CurrentVersion(QSqlDatabase db);

// Brings the database's schema to the newest version, in one transaction per
// migration. Throws RecordError when a statement fails (that migration is rolled back)
// or when the database was made by a newer program. Connections that migrate the same
// database at once apply each version once. upTo stops at an older version (tests).
void Migrate(QSqlDatabase db, int upTo = LatestVersion());

// The same inside the transaction the caller holds, so that the schema and what the
// caller fills into it are one change: a failure throws and the caller's rollback undoes
// every migration.
void MigrateInTransaction(QSqlDatabase db);

// The statements of one migration for one engine (used by Migrate and by tests).
QStringList MigrationStatements(int version, SqlEngine engine);

// What one version changes in the tables and views of a description, in this order:
// the tables it creates (with their columns, indexes and storage parameters of that
// version or older); then, table by table, the columns it adds to older tables (ALTER
// TABLE ... ADD COLUMN, typed and defaulted as in a new table), the indexes it adds to them
// and the storage parameters it sets on them (PostgreSQL); last the views it
// (re)defines: after version 1 a view is dropped first, and on PostgreSQL the re-created
// view keeps the grants of the old one. Tables() and Views() are one description; a test
// may pass its own.
QStringList SchemaChanges(const QVector<TableDef>& tables, const QVector<ViewDef>& views,
                          int version, SqlEngine engine);

// Whether this connection may change the schema: on PostgreSQL its role must own (or act
// as the owner of) every table and view of the schema; an embedded file always may.
bool MayChangeSchema(QSqlDatabase db);

// The engine behind an open connection.
SqlEngine EngineOf(const QSqlDatabase& db);

}  // namespace Schema
