#include "CsvReader.h"

#include <QByteArrayView>
#include <QFile>
#include <QVector>

#include <csv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// libcsv grows a field's buffer through this function. Refusing to grow it past the
// longest field makes csv_parse stop with CSV_ENOMEM: an endless line is never held.
void* LimitedRealloc(void* old, size_t size) {
    // libcsv asks for a block more than it holds; the margin keeps a field of exactly the
    // limit readable.
    if (size > static_cast<size_t>(CsvReader::kMaxFieldBytes) + 1024) {
        return nullptr;
    }
    return std::realloc(old, size);
}

// Only the blank is trimmed from fields that are not quoted: a TAB may be the separator,
// and elsewhere it is a character the rules of a column refuse, not one to drop silently.
int IsBlank(unsigned char c) {
    return c == ' ';
}

int CountLineFeeds(const char* bytes, qsizetype size) {
    return static_cast<int>(std::count(bytes, bytes + size, '\n'));
}

// What libcsv's callbacks collect. They run inside libcsv, so they only collect: nothing
// may throw through a C library's frames.
struct Collector {
    int line = 1;  // the line the parser has reached: where the next field begins
    CsvRow row;
    QVector<CsvRow> rows;
    int tooLongOn = 0;  // the line a field longer than kMaxFieldBytes begins on

    void Field(const char* bytes, qsizetype size) {
        if (row.fieldCount == 0) {
            row.line = line;
        }
        const int fieldLine = line;
        if (size > CsvReader::kMaxFieldBytes && tooLongOn == 0) {
            tooLongOn = fieldLine;
        }
        line += CountLineFeeds(bytes, size);
        if (row.fieldCount < CsvReader::kMaxFields) {
            const QByteArrayView view(bytes, size);
            if (view.isValidUtf8()) {
                row.fields << QString::fromUtf8(view);
            } else {
                row.fields << QString();
                if (row.notUtf8Field < 0) {
                    row.notUtf8Field = row.fieldCount;
                    row.notUtf8Line = fieldLine;
                }
            }
        }
        ++row.fieldCount;
    }

    void RowEnd(int terminator) {
        if (tooLongOn > 0) {
            row = CsvRow();  // reading ends at the field that is too long
            return;
        }
        const bool holdsSomething =
            row.notUtf8Field >= 0 ||
            std::any_of(row.fields.cbegin(), row.fields.cend(),
                        [](const QString& field) { return !field.isEmpty(); });
        if (row.fieldCount > 0 && holdsSomething) {
            rows.append(std::move(row));
        }
        row = CsvRow();
        if (terminator == '\n') {
            ++line;
        }
    }
};

void OnField(void* bytes, size_t size, void* collector) {
    static_cast<Collector*>(collector)->Field(static_cast<const char*>(bytes),
                                              static_cast<qsizetype>(size));
}

void OnRowEnd(int terminator, void* collector) {
    static_cast<Collector*>(collector)->RowEnd(terminator);
}

// The separator a header line uses: the one of comma, semicolon and TAB that it holds most
// of outside quotes; a comma when it holds none.
char FindSeparator(const QByteArray& start) {
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const char c : start) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
    }
    if (semicolons > commas && semicolons >= tabs) {
        return ';';
    }
    if (tabs > commas && tabs > semicolons) {
        return '\t';
    }
    return ',';
}

// A libcsv parser, freed when it goes.
class Parser {
public:
    explicit Parser(char separator) {
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        csv_set_space_func(&m_parser, IsBlank);
        csv_set_realloc_func(&m_parser, LimitedRealloc);
    }
    ~Parser() { csv_free(&m_parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // How many of the bytes were parsed (all of them unless the data is refused).
    qsizetype Parse(const char* bytes, qsizetype size, Collector& collector) {
        return static_cast<qsizetype>(
            csv_parse(&m_parser, bytes, static_cast<size_t>(size), OnField, OnRowEnd, &collector));
    }
    bool Finish(Collector& collector) {
        return csv_fini(&m_parser, OnField, OnRowEnd, &collector) == 0;
    }
    int Error() { return csv_error(&m_parser); }

private:
    csv_parser m_parser{};
};

void HandOn(Collector& collector, const CsvReader::RowHandler& handler) {
    QVector<CsvRow> rows = std::exchange(collector.rows, {});
    for (const CsvRow& row : rows) {
        handler(row);
    }
}

}  // namespace

void CsvReader::Read(const QString& path, const RowHandler& handler) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw CsvError(0, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    }
    Read(file, handler);
}

void CsvReader::Read(QIODevice& file, const RowHandler& handler) {
    QByteArray chunk = file.read(kChunkBytes);
    if (chunk.startsWith(kByteOrderMark)) {
        chunk.remove(0, static_cast<qsizetype>(std::strlen(kByteOrderMark)));
    }
    m_separator = FindSeparator(chunk);
    Parser parser(m_separator);
    Collector collector;
    int linesBefore = 1;  // the line the chunk begins on
    while (!chunk.isEmpty()) {
        const qsizetype nul = chunk.indexOf('\0');
        const qsizetype size = nul >= 0 ? nul : chunk.size();
        const qsizetype parsed = parser.Parse(chunk.constData(), size, collector);
        HandOn(collector, handler);
        if (parsed < size || collector.tooLongOn > 0) {
            if (parser.Error() == CSV_EPARSE) {
                throw CsvError(linesBefore + CountLineFeeds(chunk.constData(), parsed),
                               QStringLiteral("has a quote inside a value that does not begin "
                                              "with one, or text after a closing quote: put the "
                                              "whole value between quotes and write each quote "
                                              "in it twice"));
            }
            throw CsvError(collector.tooLongOn > 0 ? collector.tooLongOn : collector.line,
                           QStringLiteral("has a value longer than %1 bytes (no column takes "
                                          "that much: is this the right file?)")
                               .arg(kMaxFieldBytes));
        }
        if (nul >= 0) {
            throw CsvError(linesBefore + CountLineFeeds(chunk.constData(), nul),
                           QStringLiteral("holds a NUL byte: this is not a text file (a "
                                          "spreadsheet's own file? Save the sheet as CSV)"));
        }
        linesBefore += CountLineFeeds(chunk.constData(), chunk.size());
        chunk = file.read(kChunkBytes);
    }
    if (!file.atEnd()) {
        throw CsvError(linesBefore,
                       QStringLiteral("cannot be read to its end: %1").arg(file.errorString()));
    }
    const int openedOn = collector.line;
    const bool finished = parser.Finish(collector);
    HandOn(collector, handler);
    if (!finished) {
        throw CsvError(openedOn, QStringLiteral("has a quote that is never closed: the rest of "
                                                "the file from this line would be one value"));
    }
}
