#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// What the system tells of a process we started: its arguments (its own name excluded),
// one value of its environment, whether it has a handler for SIGTERM or ignores it (so
// that it is ready to be asked to quit), and whether it is gone.
QStringList ProcessArguments(qint64 pid);
QString ProcessEnvironmentValue(qint64 pid, const QString& name);
bool HandlesTermination(qint64 pid);
bool ProcessGone(qint64 pid);

// The first page of a PDF file as an image (pdftoppm, grey, at `dpi`); null when it cannot
// be read.
QImage PdfPageImage(const QString& pdf, int dpi);

// The PDF files of a folder, by name.
QStringList PdfsIn(const QString& folder);
