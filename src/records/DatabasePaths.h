#pragma once

#include <QString>

// Where embedded database files live.
namespace Database::Paths {

// $XDG_DATA_HOME/tolvane (default ~/.local/share/tolvane): where relative embedded
// database names are looked up.
QString LocalDataFolder();

// The file that an embedded database name stands for: a name starting with "/" as it is,
// any other (also ":memory:" or ":name") in LocalDataFolder().
QString LocalDatabasePath(const QString& name);

}  // namespace Database::Paths
