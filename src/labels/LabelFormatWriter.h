#pragma once

#include "LabelFormat.h"

#include <QString>

// Writing a label format back into its text, so that an editor can change a format and
// save it (docs/label-format.md, "Writing a format").
//
// A format that was read keeps the text it was read from: comments, blank lines, line
// ends and the order of the statements stay, and a statement whose settings did not change
// keeps its spelling, so a format written unchanged is the file it was read from, byte for
// byte. The fields are written in the format's order:
//   - a field keeps the place of the line it was read from (LabelElement::lineNumber),
//     unless the order now puts it after a field that stood below it: then it follows
//     that field. When its settings changed, its statement is written anew;
//   - a field without a line of its own (an added one, or a copy claiming a line another
//     field claimed first) follows the field before it; added fields after the last read
//     field go to the end of the text;
//   - a field that is gone takes its statement with it.
// A changed label size, font or printer rewrites its statement (the last one, where the
// text repeats it); a font or printer the text does not name yet goes right after the label
// size; an emptied printer drops its statements. A format made in code starts from the
// two statements every file begins with.
//
// The text is read back before it is given out: a format that would not read back as it
// is (a value with a line break, a column name that is no name, a number out of range,
// more fields than a format holds) throws LabelError (Format).
QString WriteLabelFormat(const LabelFormat& format);

// Saves the format into the file at `path`, whole or not at all: the file is written
// beside its place and renamed, so an existing file stays as it was when anything fails.
// A file read with a UTF-8 byte order mark is written with one. Returns the format as the
// saved file reads (its `source` is `path`), to go on editing from. Throws LabelError:
// Format as WriteLabelFormat (also for a text over the size a format file may have),
// Output when the file cannot be written.
LabelFormat SaveLabelFormat(const LabelFormat& format, const QString& path);
