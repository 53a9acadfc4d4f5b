#pragma once

#include <QString>
#include <QStringList>

struct PdfFolders;
struct QuillonOptions;

// Runs one label job: reads the format, opens the data source, runs the query, prepares
// every label (one per row), and only then renders them all, copies each, as one
// document for the printer or the PDF folder. Returns one line that says what was
// printed where. Throws QuillonError; nothing is printed when it does.
QString RunQuillonJob(const QuillonOptions& options, const PdfFolders& pdfFolders);

// The whole program short of the application object: the arguments (program name
// excluded) in, the exit status out; a failure is one line on standard error and the
// report one line on standard output.
int QuillonMain(const QStringList& arguments);
