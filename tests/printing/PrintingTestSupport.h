#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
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

// The Code 128 and QR Code texts found on each page of a PDF (pdftoppm at 300 dpi, then
// zbarimg), in page order.
QList<QStringList> DecodePdfBarcodes(const QString& pdf);

// The same, each page rasterised as a 203 dpi label printer prints it: whole dots, no grey
// edges (pdftoppm -r 203 -aa no -aaVector no). For the dispatcher's own PDFs; a CUPS
// driver's output is drawn anew by the driver and is read with DecodePdfBarcodes.
QList<QStringList> DecodeAsPrintedAt203Dpi(const QString& pdf);

// Files directly in a folder.
QStringList FilesIn(const QString& folder);

// Whether a process (not this one, not a zombie) runs whose command line holds `argument`
// somewhere in its arguments.
bool ProcessWithArgumentRuns(const QString& argument);
// Whether a child of this process (not a zombie) runs the program of that file name.
bool ChildProgramRuns(const QString& fileName);

// The station's quillon.conf ($XDG_CONFIG_HOME/tolvane/quillon.conf) with the given content
// for one scope (an empty content: no file); whatever was there before is put back.
class ScopedQuillonConf {
public:
    explicit ScopedQuillonConf(const QByteArray& content);
    ~ScopedQuillonConf();
    ScopedQuillonConf(const ScopedQuillonConf&) = delete;
    ScopedQuillonConf& operator=(const ScopedQuillonConf&) = delete;

    // A quillon.conf that sets PdfFolder to `folder`.
    static QByteArray PdfFolderSetting(const QString& folder);

private:
    std::optional<QByteArray> m_old;
};

// The files the test CUPS queue's cups-pdf has written into `out` for jobs whose title holds
// `title` (cups-pdf names a file after its job's title, "Quillon <format file>", with blanks
// as "_"), beyond those in `before`, once the queue has finished them (polls lpstat; gives
// up after a minute). Tests running at the same time print other formats.
QStringList PrintedByCups(const QString& queue, const QString& out, const QStringList& before,
                          const QString& title);

class TestDatabase;

// The label data source by which Quillon reaches a test database: the file of an embedded
// one; for PostgreSQL the service `serviceName`, written into a pg_service.conf and a
// password file of its own that PGSERVICEFILE and PGPASSFILE name for this scope (no
// password on any command line).
class TestLabelDataSource {
public:
    TestLabelDataSource(const TestDatabase& db, const QString& serviceName);
    ~TestLabelDataSource();
    TestLabelDataSource(const TestLabelDataSource&) = delete;
    TestLabelDataSource& operator=(const TestLabelDataSource&) = delete;

    QString Name() const { return m_name; }

private:
    QString m_name;
    QTemporaryDir m_folder;
    std::unique_ptr<ScopedEnv> m_serviceFile;
    std::unique_ptr<ScopedEnv> m_passFile;
};
