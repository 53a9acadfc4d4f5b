#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The options of one label job, as Tolvane writes them:
//   [-x[FORCEPRINTER] ]-f[format] -c[copies] -d[data source] -p[printer] -s[query]
//   [ -GROSSWEIGHT[w] -TAREWEIGHT[w] -NETWEIGHT[w] ]
struct QuillonOptions {
    QString formatFile;
    int copies = 1;
    QString dataSource;
    QString printer;
    QString query;
    bool forcePrinter = false;
    // The weight options by upper-case name (GROSSWEIGHT, TAREWEIGHT, NETWEIGHT): fields a
    // label can show, in place of a query column of the same name.
    QMap<QString, QString> fields;
};

// Reads the option text. An option is "-", its name, "[", the value and "]"; options are
// separated by blanks. A value runs to the first "]" that is followed by the end of the
// text (blanks allowed) or by blanks and the start of another known option ("-" + a
// known name + "["): so a value may hold "]" anywhere except right before " -f[" and
// the like. Names are matched without regard to letter case. Throws QuillonError
// (BadOptions) for an unknown or repeated option, a missing -f, -d, -p or -s, copies
// that break the copies rule shared with the print screen (LabelCopies.h), an -x value other than
// FORCEPRINTER, or a weight that is not a decimal number.
QuillonOptions ParseQuillonOptions(const QString& text);

// The option text from the program's arguments (program name excluded): Tolvane hands
// over exactly one argument; arguments typed by hand in a shell are joined by one blank.
QString OptionTextOf(const QStringList& arguments);
