#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

// Writes a CSV file the way a spreadsheet's "CSV UTF-8" saves one, so that a double click
// opens it with every letter right: UTF-8 with a byte order mark, fields separated by
// commas, lines ended by CRLF. A field is quoted (through libcsv, each quote in it written
// twice) only when it holds a comma, a quote or a line break, a semicolon or a TAB (which a
// reader could take for the separator), or a blank at either end (which a reader would
// drop). The file replaces an older one of the name only when it is complete (Commit);
// until then the older one stays as it was.
class CsvWriter {
public:
    explicit CsvWriter(const QString& path);  // throws TolvaneError when it cannot be written

    // One row as the file holds it, its CRLF included.
    static QByteArray Line(const QStringList& fields);

    void WriteRow(const QStringList& fields);
    // Throws TolvaneError when the file could not be written.
    void Commit();

private:
    QSaveFile m_file;
};
