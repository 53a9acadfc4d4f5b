/*
 * Reads and writes the locationtype table for the location-types file and guards which type is the
 * growing one. The growing mark has no column: LoadRecords sets it to Y only for the record with
 * id kGrowingTypeId, and NewId gives that id to a new row marked Y. Complete reports problems for
 * rows that would drop or move the mark. It remembers a new growing type in m_importedGrowing,
 * which GrowingType reports before the stored one.
 */
#include "LocationTypeKind.h"

#include "Database.h"
#include "PlantCells.h"
#include "ShownText.h"
#include "StoredValues.h"

namespace {

// The grade lookup finds growing locations by this type (LocationTypeId 1).
constexpr int kGrowingTypeId = 1;

// Complete and NewId compare exact text with this value; ReadCell returns Flag's upper-case "Y".
const QString Yes = QStringLiteral("Y");

}  // namespace

// Type, the description, is the only key. Growing is not among the writer's columns and lives only
// in the id.
LocationTypeKind::LocationTypeKind()
    : PlantKind(QStringLiteral("location-types"),
                {PlantColumn::Key("Type"), PlantColumn::Optional("SortOrder", "1"),
                 PlantColumn::Optional("Growing", "N")}),
      m_writer(QStringLiteral("locationtype"),
               {QStringLiteral("LocationTypeId"), QStringLiteral("Description"),
                QStringLiteral("SortSequence")}) {}

QVector<PlantRecord> LocationTypeKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT LocationTypeId, Description, SortSequence FROM locationtype"));
    QVector<PlantRecord> records;
    while (query.next()) {
        const int id = query.value(0).toInt();
        // Growing is derived from the id, never read from a column.
        records.append({id,
                        {StoredValues::Text(query.value(1)), StoredValues::Whole(query.value(2)),
                         id == kGrowingTypeId ? Yes : QStringLiteral("N")}});
    }
    Database::RequireEnded(query);
    return records;
}

QString LocationTypeKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Type:
            return PlantCells::Code(text, 50);
        case SortOrder:
            return PlantCells::Whole(text, 0, 9999, QStringLiteral("1"));
        default:
            // The default branch is Growing: Y or N, with empty read as "N".
            return PlantCells::Flag(text, QStringLiteral("N"));
    }
}

QString LocationTypeKind::GrowingType() const {
    // A new growing type from this import comes first. Otherwise the answer is the key text of the
    // record with the growing id, or empty when no record has it.
    if (!m_importedGrowing.isEmpty()) {
        return m_importedGrowing;
    }
    const QStringList stored = KeyTextsOf(kGrowingTypeId);
    return stored.isEmpty() ? QString() : stored.first();
}

void LocationTypeKind::Complete(QStringList& values, const PlantRecord* stored, const RowOrigin&,
                                QVector<RowProblem>& problems) {
    const bool growing = values[Growing] == Yes;
    // The stored growing type must stay marked Y. No further check applies to it, and a Y on it is
    // no change.
    if (stored && stored->id == kGrowingTypeId) {
        if (!growing) {
            problems.append({Growing, QStringLiteral("this is the type of growing locations, "
                                                     "which the grade lookup offers; it stays so "
                                                     "(Growing Y)")});
        }
        return;
    }
    // A row not marked Y needs no check.
    if (!growing) {
        return;
    }
    const QString current = GrowingType();
    // The mark may be placed only while no growing type exists, counting one an earlier row of
    // this import claimed. A second Y row is therefore reported.
    if (!current.isEmpty()) {
        problems.append({Growing, QStringLiteral("the type of growing locations is \"%1\" "
                                                 "already; it cannot change")
                                      .arg(ShownText(current, 40))});
    } else if (stored) {
        problems.append({Growing, QStringLiteral("only a new type can become the type of "
                                                 "growing locations (it must be the database's "
                                                 "first type)")});
    } else {
        // Later rows and GrowingType see this claim.
        m_importedGrowing = values[Type];
    }
}

int LocationTypeKind::NewId(const QStringList& values) {
    // The new growing type gets the growing id, and that id is what marks it on the next load.
    if (values[Growing] == Yes) {
        return kGrowingTypeId;
    }
    // The growing type's number stays free for a row further down that claims it.
    const int id = NextId();
    // If the counter hands out the growing id, a second call's id is used instead. Example: the
    // first new, unmarked type in an empty table gets the second id, and the growing id is kept
    // for a later Y row.
    return id == kGrowingTypeId ? NextId() : id;
}

void LocationTypeKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                             int id) {
    // Growing is not written, because the id already carries it.
    const QVariantList row = {stored ? stored->id : id, StoredValues::TextValue(values[Type]),
                              StoredValues::WholeValue(values[SortOrder])};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> LocationTypeKind::Finish(QSqlDatabase db, bool write) {
    if (write) {
        m_writer.Flush(db);
    }
    return {};
}

QStringList LocationTypeKind::Tables() const {
    return {QStringLiteral("locationtype")};
}
