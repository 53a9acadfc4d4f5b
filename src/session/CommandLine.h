#pragma once

#include <QString>
#include <QStringList>

// The program's command line: one text, options found by plain substring search.

// "-STATION:" up to the next blank, trimmed; the cleaned operating-system user name
// when the option is absent.
QString ParseStationCode(const QString& commandLine);

// True when the upper-cased command line contains "-PLANT".
bool ParsePlantMode(const QString& commandLine);

// "-BTPATH=" up to the next "-", trimmed; defaultPath when the option is absent.
QString ParseBarTenderPath(const QString& commandLine, const QString& defaultPath);

// True when the command line contains option, letter case ignored.
bool HasOption(const QString& commandLine, const QString& option);

// The BarTender path used when "-BTPATH=" is not given, quote characters included: the
// label designer tolvane-designer in the folder of the running program.
QString DefaultBarTenderPath();

// The user logged on to the operating system: trimmed, every CR and NUL removed,
// trimmed again; empty when the platform cannot tell.
QString OsUserName();
QString CleanOsUserName(const QString& raw);

// The command-line text from the program's arguments (program path excluded).
QString JoinArguments(const QStringList& arguments);
