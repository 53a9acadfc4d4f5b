#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The demo plant: a small, realistic packing plant that shows every path of the screens
// (docs/admin.md lists its contents). It is written into the embedded database file that
// "tolvane-admin demo" creates, and tests may write it into any database of the schema.
namespace DemoPlant {

// The demo's logins all share this password. It is for the demo database only.
inline constexpr char Password[] = "tolvane-demo";

// The demo database's file name in the data folder.
inline constexpr char FileName[] = "TolvaneDemo.db";

// The login names of the demo, in the order they are shown.
QStringList Logins();

struct Options {
    QString labelFolder;      // ProductionSettings.LabelFolder
    QString labelDataSource;  // ProductionSettings.LabelDataSource
    QString localStation;     // an extra station with this code (no scanner); empty: none
};

// Where the label formats shipped with the program are: <program folder>/../share/tolvane/labels.
QString DefaultLabelFolder();

// Writes the demo plant into an open database that holds the schema and no data (SQLite or
// PostgreSQL; on SQLite also the logins). Throws RecordError.
void Fill(QSqlDatabase db, const Options& options);

// Makes the demo logins login roles of the PostgreSQL server the database is on, with the
// demo password. Roles belong to the whole server: a role of that name that exists already
// is left exactly as it is (a real login's password is never replaced by the demo's).
// Returns the names so left. Throws RecordError.
QStringList WriteServerLogins(QSqlDatabase db);

// What "tolvane-admin demo" does: creates the demo database in the data folder unless it
// exists and points the connection settings at it when they are empty. Returns the report
// for the person who ran it. Throws RecordError.
QString Setup();

}  // namespace DemoPlant
