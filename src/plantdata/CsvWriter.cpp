/*
 * Builds CSV lines field by field and writes them to a QSaveFile opened in the constructor, which
 * writes the byte order mark first. Line quotes only the fields NeedsQuotes picks out. Commit must
 * follow the last WriteRow before the file replaces the one on disk.
 */
#include "CsvWriter.h"

#include "CsvReader.h"
#include "TolvaneError.h"

#include <csv.h>

namespace {

bool NeedsQuotes(const QByteArray& field) {
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n' || c == ';' || c == '\t') {
            return true;
        }
    }
    return !field.isEmpty() && (field.front() == ' ' || field.back() == ' ');
}

void AppendField(QByteArray& line, const QByteArray& field) {
    if (!NeedsQuotes(field)) {
        line += field;
        return;
    }
    // Given no buffer, the first csv_write only measures the quoted field. The line grows by that
    // many bytes, and the second call fills the new tail; for example, a"b becomes "a""b", 6
    // bytes.
    const size_t size = csv_write(nullptr, 0, field.constData(), static_cast<size_t>(field.size()));
    const qsizetype start = line.size();
    line.resize(start + static_cast<qsizetype>(size));
    csv_write(line.data() + start, size, field.constData(), static_cast<size_t>(field.size()));
}

}  // namespace

CsvWriter::CsvWriter(const QString& path) : m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly)) {
        throw TolvaneError(
            QStringLiteral("%1 cannot be written: %2").arg(path, m_file.errorString()));
    }
    m_file.write(CsvReader::kByteOrderMark);
}

QByteArray CsvWriter::Line(const QStringList& fields) {
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        AppendField(line, fields[i].toUtf8());
    }
    return line + "\r\n";
}

void CsvWriter::WriteRow(const QStringList& fields) {
    m_file.write(Line(fields));
}

void CsvWriter::Commit() {
    if (!m_file.commit()) {
        throw TolvaneError(QStringLiteral("%1 cannot be written: %2")
                               .arg(m_file.fileName(), m_file.errorString()));
    }
}
