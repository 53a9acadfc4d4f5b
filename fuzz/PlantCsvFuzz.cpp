// The plant's CSV files over any content: rows read, or a CsvError with its line, never
// more. The rows read begin on lines in file order (lines end at LF; a file of CR alone
// is one line); written again they read back as the same fields; and every field through every
// value rule of the plant's files is refused with its rule or gives a canonical text that reads as
// itself.
#include "FuzzSupport.h"

#include "CsvReader.h"
#include "CsvWriter.h"
#include "PlantCells.h"

#include <QBuffer>
#include <QVector>

#include <functional>
#include <vector>

namespace {

QVector<CsvRow> ReadRows(QByteArray bytes, bool& refused) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QVector<CsvRow> rows;
    refused = false;
    try {
        CsvReader().Read(buffer, [&rows](const CsvRow& row) { rows.append(row); });
    } catch (const CsvError& error) {
        Fuzz::Check(error.line() >= 1, "a refused file names a line", error.message());
        refused = true;
    }
    return rows;
}

void CheckLines(const QVector<CsvRow>& rows, const QByteArray& bytes) {
    const int lastLine = 1 + static_cast<int>(bytes.count('\n'));
    int previous = 0;
    for (const CsvRow& row : rows) {
        Fuzz::Check(row.line >= previous && row.line >= 1 && row.line <= lastLine,
                    "rows begin on lines in order");
        Fuzz::Check(row.fields.size() == std::min(row.fieldCount, CsvReader::kMaxFields),
                    "a row keeps its first fields");
        previous = row.line;
    }
}

// Rows written again (as an export writes them) read back as the same fields.
void CheckWrittenAgain(const QVector<CsvRow>& rows) {
    QByteArray written = CsvReader::kByteOrderMark;
    QList<QStringList> kept;
    for (const CsvRow& row : rows) {
        if (row.notUtf8Field < 0 && row.fieldCount <= CsvReader::kMaxFields) {
            written += CsvWriter::Line(row.fields);
            kept << row.fields;
        }
    }
    bool refused = false;
    const QVector<CsvRow> again = ReadRows(written, refused);
    Fuzz::Check(!refused, "rows written again read", QString::fromUtf8(written));
    QList<QStringList> fields;
    for (const CsvRow& row : again) {
        fields << row.fields;
    }
    Fuzz::Check(fields == kept, "rows written again read the same", QString::fromUtf8(written));
}

void CheckRules(const QString& field) {
    using Rule = std::function<QString(const QString&)>;
    const std::vector<Rule> rules = {
        [](const QString& t) { return PlantCells::Code(t, 20); },
        [](const QString& t) { return PlantCells::Text(t, 100); },
        PlantCells::ProfileCode,
        [](const QString& t) { return PlantCells::Flag(t, QStringLiteral("N")); },
        [](const QString& t) { return PlantCells::Whole(t, 1, 999999, QStringLiteral("1")); },
        [](const QString& t) { return PlantCells::Weight(t, true); },
        [](const QString& t) { return PlantCells::Weight(t, false); },
        PlantCells::Date,
        [](const QString& t) { return PlantCells::CodeList(PlantCells::Codes(t)); },
    };
    for (const Rule& rule : rules) {
        QString canonical;
        try {
            canonical = rule(field);
        } catch (const PlantCells::Refused& refused) {
            Fuzz::Check(!refused.message().isEmpty(), "a refusal says its rule");
            continue;
        }
        try {
            Fuzz::Check(rule(canonical) == canonical, "a canonical text reads as itself", field);
        } catch (const PlantCells::Refused&) {
            Fuzz::Fail("a canonical text is refused", field);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = Fuzz::Bytes(data, size);
    bool refused = false;
    const QVector<CsvRow> rows = ReadRows(bytes, refused);
    CheckLines(rows, bytes);
    CheckWrittenAgain(rows);
    int checked = 0;
    for (const CsvRow& row : rows) {
        for (const QString& field : row.fields) {
            if (++checked > 50) {
                return 0;
            }
            CheckRules(field);
        }
    }
    return 0;
}
