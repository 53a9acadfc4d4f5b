/*
 * Imports the run schedule. LoadRecords reads each run with its company's key text and an
 * upper-cased status, and keeps each run's change counter by id. Complete keeps a stored pending
 * status and refuses changes to a done run. It records each row's status, origin and date by key,
 * and Write queues the full row with the counter one past the stored one. RunGradeKind reads these
 * records, the stored statuses and the written ids through the public accessors, so it relies on
 * this kind's rows being completed and written first.
 */
#include "RunKind.h"

#include "CompanyKind.h"
#include "Database.h"
#include "PlantCells.h"
#include "StoredValues.h"

#include <QDateTime>

namespace {

const QStringList& StatusCodes() {
    // These are the only codes a Status cell may hold; the column's default is UN.
    static const QStringList codes = {QStringLiteral("UN"), QStringLiteral("MI"),
                                      QStringLiteral("RL"), QStringLiteral("PR"),
                                      QStringLiteral("CL")};
    return codes;
}

const QString Done = QStringLiteral("CL");

bool IsPending(const QString& status) {
    return status == QLatin1String("UN") || status == QLatin1String("MI");
}

}  // namespace

RunKind::RunKind(const CompanyKind& companies)
    : PlantKind(QStringLiteral("runs"),
                {PlantColumn::Key("Date"), PlantColumn::Key("Shift"), PlantColumn::Key("Sequence"),
                 PlantColumn::Optional("Customer"), PlantColumn::Optional("RunGrade"),
                 PlantColumn::Optional("PackGrade"), PlantColumn::Optional("Status", "UN")}),
      m_companies(companies),
      m_writer(QStringLiteral("productionrun"),
               {QStringLiteral("ProductionRunId"), QStringLiteral("RunDate"),
                QStringLiteral("ShiftNumber"), QStringLiteral("RunSequence"),
                QStringLiteral("CompanyId"), QStringLiteral("CustomerCode"),
                QStringLiteral("RunGradeCode"), QStringLiteral("PackGradeCode"),
                QStringLiteral("PrizingStatus"), QStringLiteral("RowVersion"),
                QStringLiteral("ChangedBy"), QStringLiteral("ChangedTime")}) {}

// Both this kind's rows and RunGradeKind's counter updates are stamped with this name.
const QString& RunKind::ChangedBy() {
    static const QString name = QStringLiteral("tolvane-admin import");
    return name;
}

QVector<PlantRecord> RunKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT ProductionRunId, RunDate, ShiftNumber, RunSequence, CompanyId, "
                           "RunGradeCode, PackGradeCode, PrizingStatus, RowVersion FROM "
                           "productionrun"));
    QVector<PlantRecord> records;
    while (query.next()) {
        const int id = query.value(0).toInt();
        // Write sets the stored counter plus one from this, and a new run, having no entry, gets
        // 1.
        m_rowVersions.insert(id, query.value(8).toInt());
        records.append({id,
                        {StoredValues::Date(query.value(1)), StoredValues::Whole(query.value(2)),
                         StoredValues::Whole(query.value(3)),
                         m_companies.KeyTextsOf(query.value(4).toInt()).value(0),
                         StoredValues::Text(query.value(5)), StoredValues::Text(query.value(6)),
                         StoredValues::Text(query.value(7)).toUpper()}});
    }
    Database::RequireEnded(query);
    return records;
}

QString RunKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Date:
            if (text.isEmpty())
                throw PlantCells::Refused(QStringLiteral("is empty, but a run needs its date"));
            return PlantCells::Date(text);
        case Shift:
            return PlantCells::Whole(text, 1, 9);
        case Sequence:
            return PlantCells::Whole(text, 1, 999999);
        case Customer:
            // Resolving through the companies refuses an unknown customer on its own cell.
            return text.isEmpty() ? text
                                  : m_companies.Resolve({PlantCells::Code(text, 20)}).first();
        case RunGrade:
        case PackGrade:
            return PlantCells::Text(text, 20);
        default:
            return PlantCells::OneOf(text, StatusCodes(), QStringLiteral("UN"));
    }
}

void RunKind::Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                       QVector<RowProblem>& problems) {
    // Pending or MISSING! is the grades' to decide (RunGradeKind), not the file's.
    if (stored && IsPending(values[Status]) && IsPending(stored->values[Status]))
        values[Status] = stored->values[Status];
    // Only a row that keeps CL and changes something is refused; a row with any other status
    // reopens the run and passes.
    if (stored && stored->values[Status] == Done && values[Status] == Done &&
        values != stored->values) {
        problems.append({Status, QStringLiteral("is CL: the run is done, and a row that changes it "
                                                "must reopen it (Status RL)")});
    }
    // The row is recorded even with problems, so StatusAfterImport reflects the file.
    m_imported.insert(KeyOf(values), {values[Status], origin, values[Date]});
}

void RunKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored, int id) {
    const int runId = stored ? stored->id : id;
    // RunGradeKind checks this set to avoid moving the counter on a second time.
    m_written.insert(runId);
    const QVariantList row = {
        runId,
        StoredValues::DateValue(values[Date]),
        StoredValues::WholeValue(values[Shift]),
        StoredValues::WholeValue(values[Sequence]),
        values[Customer].isEmpty() ? 0 : m_companies.IdOf({values[Customer]}),
        StoredValues::TextValue(values[Customer]),
        StoredValues::TextValue(values[RunGrade]),
        StoredValues::TextValue(values[PackGrade]),
        StoredValues::TextValue(values[Status]),
        m_rowVersions.value(runId) + 1,
        ChangedBy(),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> RunKind::Finish(QSqlDatabase db, bool write) {
    if (write)
        m_writer.Flush(db);
    return {};
}

QStringList RunKind::Tables() const {
    return {QStringLiteral("productionrun")};
}

QString RunKind::StatusAfterImport(const QString& key) const {
    const auto imported = m_imported.constFind(key);
    return imported != m_imported.cend() ? imported->status : StoredStatus(key);
}

QString RunKind::StoredStatus(const QString& key) const {
    const Entry* entry = Find(key);
    // A negative stored index means the entry has no stored record, which gives an empty status.
    return entry && entry->stored >= 0 ? StoredRecord(entry->stored).values[Status] : QString();
}

RowOrigin RunKind::ImportedAt(const QString& key) const {
    // For an unimported key, value() builds a default Imported, so the date is empty and the
    // origin is default-built.
    return m_imported.value(key).origin;
}

QString RunKind::ImportedDate(const QString& key) const {
    return m_imported.value(key).date;
}
