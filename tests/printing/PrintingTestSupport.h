#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Sets an environment variable for one scope (child processes inherit it) and puts the
// old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// A finished child process: exit code (-1 when it crashed or did not start) and output.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};
ToolRun RunTool(const QString& program, const QStringList& arguments);

// The dispatcher as Tolvane starts it: its path and the one option text.
ToolRun RunQuillon(const QString& optionText);

// The shipped label format of that name, as the build copied it.
QString ShippedLabel(const QString& fileName);

// The pages of a PDF file (pdfinfo); 0 when it cannot be read.
int PdfPageCount(const QString& pdf);

// The Code 128 texts found on each page of a PDF (pdftoppm, then zbarimg), in page order.
QList<QStringList> DecodePdfBarcodes(const QString& pdf);

// Files directly in a folder.
QStringList FilesIn(const QString& folder);
