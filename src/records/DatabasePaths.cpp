#include "DatabasePaths.h"

#include <QDir>

namespace Database::Paths {

QString LocalDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/tolvane");
}

QString LocalDatabasePath(const QString& name) {
    // Not QDir::isAbsolutePath: it takes ":name" (a Qt resource) for absolute, which SQLite
    // then opens in the current folder, or in memory for ":memory:".
    if (name.startsWith(u'/')) {
        return QDir::cleanPath(name);
    }
    return QDir::cleanPath(LocalDataFolder() + u'/' + name);
}

}  // namespace Database::Paths
