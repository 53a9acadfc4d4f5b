/*
 * Installs the schema into a PostgreSQL database inside one transaction. Create first lists every
 * relation outside the set this program owns and refuses if there is any. It then reads the schema
 * version: a fill needs a database without the schema, and a current version returns
 * AlreadyUpToDate before Commit. Otherwise the migration runs, the optional filler adds data and
 * the transaction commits.
 */
#include "ServerDatabase.h"

#include "Database.h"
#include "RecordError.h"
#include "Schema.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace ServerDatabase {
namespace {

QSqlQuery Run(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
    return Database::Execute(db, sql, values, QStringLiteral("The schema could not be applied"));
}

// Names are lower-cased to match the relname that pg_class reports for unquoted names. Tables
// marked embeddedOnly are left out, so such a table on the server counts as foreign. schemaversion
// is added by name.
QSet<QString> OwnRelations() {
    QSet<QString> names{QStringLiteral("schemaversion")};
    for (const TableDef& table : Schema::Tables()) {
        if (!table.embeddedOnly) {
            names.insert(table.name.toLower());
        }
    }
    for (const ViewDef& view : Schema::Views()) {
        names.insert(view.name.toLower());
    }
    return names;
}

}  // namespace

QStringList ForeignRelations(QSqlDatabase db) {
    const QSet<QString> own = OwnRelations();
    // relkind r, v, m, p and f are tables, views, materialized views, partitioned tables and
    // foreign tables. The pg_ schemas and information_schema are skipped; the backslash makes LIKE
    // match the underscore literally.
    QSqlQuery query =
        Run(db, QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace "
                               "n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', "
                               "'m', 'p', 'f') AND n.nspname <> 'information_schema' AND "
                               "n.nspname NOT LIKE 'pg\\_%' ORDER BY 1, 2"));
    QStringList foreign;
    while (query.next()) {
        const QString schema = query.value(0).toString();
        const QString name = query.value(1).toString();
        // Only names in public count as own; the same name in any other schema is foreign.
        if (schema != QLatin1String("public") || !own.contains(name)) {
            foreign << schema + u'.' + name;
        }
    }
    Database::RequireEnded(query);
    return foreign;
}

CreateResult Create(const AdminDatabase::Target& target, const EmbeddedDatabase::Filler& fill) {
    AdminDatabase::Transaction transaction(target, AdminDatabase::Transaction::Expect::AnyContent);
    const QSqlDatabase db = transaction.Db();
    const QStringList foreign = ForeignRelations(db);
    if (!foreign.isEmpty()) {
        // At most five names are listed, then ", ..." when there are more. With seven foreign
        // relations, the first five in schema and name order are shown.
        throw RecordError(
            QStringLiteral("%1 holds tables that are not Tolvane's (%2%3); only an empty "
                           "database is set up. Nothing was changed.")
                .arg(target.Describe(true), foreign.mid(0, 5).join(QStringLiteral(", ")),
                     foreign.size() > 5 ? QStringLiteral(", ...") : QString()));
    }
    const int version = AdminDatabase::VersionOf(db);
    // Any version above 0 means the schema is there already.
    if (fill && version > 0) {
        throw RecordError(QStringLiteral("%1 holds Tolvane's schema already; the demo plant "
                                         "goes only into an empty database. Nothing was "
                                         "changed.")
                              .arg(target.Describe(true)));
    }
    // Returns before Commit: nothing is migrated or filled.
    if (version >= Schema::LatestVersion()) {
        return CreateResult::AlreadyUpToDate;
    }
    Schema::MigrateInTransaction(db);
    if (fill) {
        fill(db);
    }
    transaction.Commit();
    return CreateResult::Created;
}

}  // namespace ServerDatabase
