#pragma once

#include <QString>

// The program's log: what an operator should not have to read but a plant administrator
// may need afterwards (the statement an engine refused and the engine's own words, a
// fault's details). Every program of Tolvane appends to the same file, one line per
// entry:
//
//   2026-12-17T03:40:01.123Z tolvane[4711] Database: ERROR:  syntax error ... | SELECT ...
//
// The file is $XDG_STATE_HOME/tolvane/tolvane.log (default ~/.local/state/tolvane/
// tolvane.log). When it cannot be written the line goes to standard error instead. Past
// 4 MiB the file is renamed to tolvane.log.1 (replacing the older one) and a new one begun.
namespace Log {

// The log file, whether it exists or not.
QString FilePath();

// Appends one time-stamped line: the program and process, `source` (the part of the
// program that writes, e.g. "Database"), then `text`. Line breaks in `text` are written as
// "\n" so that one entry stays one line. Safe from any thread and any number of processes
// at once; never throws, and a failure to log is never an error of the caller.
void Write(const QString& source, const QString& text) noexcept;

}  // namespace Log
