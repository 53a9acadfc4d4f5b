#pragma once

#include <QString>
#include <QStringList>

// What the designer was started with. Tolvane starts it as `tolvane-designer /f="<file>"`
// (one argument: the option with the file between double quotes); typed in a shell the
// quotes are gone by the time they arrive (`/f=<file>`); a file manager passes the file
// alone.
struct DesignerArguments {
    QString formatFile;  // absolute; empty: a new label
    bool version = false;
    bool help = false;
};

// The arguments (the program's own name excluded), joined by one blank as they were
// given, read as:
// - "--version", "--help": that request;
// - text starting with "/f=" (any letter case): the file after it; a value between
//   double quotes loses the first and the last one (a quote inside stays);
// - any other text: the file itself;
// - nothing: a new label.
// A relative file is taken from the current folder.
DesignerArguments ReadDesignerArguments(const QStringList& arguments);
