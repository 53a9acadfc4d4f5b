#pragma once

#include "TolvaneError.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

// One row of a CSV file as it was read: the line it begins on (the first line is 1) and its
// fields. Rows whose fields are all empty are not handed on (a spreadsheet writes such
// rows below its data).
struct CsvRow {
    int line = 0;
    int fieldCount = 0;     // how many fields the row has; only the first kMaxFields are kept
    QStringList fields;     // UTF-8 decoded; a field that is not UTF-8 is empty here
    int notUtf8Field = -1;  // the first field that is not UTF-8 (its position), or -1
    int notUtf8Line = 0;    // the line that field begins on
};

// A file that cannot be read as CSV text at all: not text, a quote never closed, a value
// too long for any column. Reading stops there; `line` says where.
class CsvError : public TolvaneError {
public:
    CsvError(int line, const QString& message) : TolvaneError(message), m_line(line) {}
    int line() const { return m_line; }

private:
    int m_line;
};

// Reads a CSV file as spreadsheets save it, through libcsv (RFC 4180 quoting): UTF-8 with
// or without a byte order mark, CRLF or LF line ends, fields separated by commas,
// semicolons or tabs, whichever of them the first line (the header) holds most of outside
// quotes (commas when it holds none). Blanks around a field that is not quoted are
// dropped; a quoted field keeps everything between its quotes. A quote inside a field that
// is not quoted, or text after a closing quote, is refused (strict mode).
//
// The file is read in pieces, so its size is not limited by memory: a field is at most
// kMaxFieldBytes long and at most kMaxFields fields of a row are kept.
class CsvReader {
public:
    static constexpr qsizetype kMaxFieldBytes = 64 * 1024;
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    static constexpr int kMaxFields = 200;

    using RowHandler = std::function<void(const CsvRow& row)>;

    // Hands every row of the file to the handler in file order, the header first. An
    // exception of the handler ends the reading and passes on. Throws CsvError for a file
    // that is not CSV text (the rows before the fault have been handed on) or cannot be
    // read (line 0).
    void Read(const QString& path, const RowHandler& handler);
    // The same from a device open for reading.
    void Read(QIODevice& device, const RowHandler& handler);

    // The field separator found in the header line (valid once the header was handed on).
    char Separator() const { return m_separator; }

private:
    char m_separator = ',';
};
