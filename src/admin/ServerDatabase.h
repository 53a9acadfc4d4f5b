#pragma once

#include "AdminDatabase.h"
#include "EmbeddedDatabase.h"

#include <QSqlDatabase>
#include <QStringList>

// Putting the schema into a database of a PostgreSQL server. The database itself and the
// administrator's role are made with PostgreSQL's own tools; this program fills it.
namespace ServerDatabase {

// The tables and views of the database that are not this program's ("schema.name").
QStringList ForeignRelations(QSqlDatabase db);

enum class CreateResult { Created, AlreadyUpToDate };

// Applies the schema to the target database, which must hold nothing but (possibly) this
// program's schema, then lets fill add to a database that was empty. All of it is one
// transaction: on any failure (RecordError) the database is left as it was. A database at
// the newest schema already is no error (AlreadyUpToDate), except when there is something
// to fill.
CreateResult Create(const AdminDatabase::Target& target, const EmbeddedDatabase::Filler& fill);

}  // namespace ServerDatabase
