#pragma once

#include <QString>

// Several operating-system users may share a station: what Tolvane keeps for one of them
// (settings, the embedded database, the log, the demo's PDF folder) is theirs alone,
// whatever the umask or the home folder's mode (docs/settings.md, "File modes").

// Makes the folder and every missing folder above it, each new one readable by its owner
// only (0700); folders that exist are left as they are. False when one cannot be made.
bool MakeOwnerOnlyFolder(const QString& folder);
