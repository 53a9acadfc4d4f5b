/*
 * Reads and writes the gradetype table for the grade-types file. LoadRecords turns stored rows
 * into the file's four canonical texts, ReadCell checks each field, Complete notes each imported
 * row's category by key, and Write queues rows in a TableWriter that Finish flushes only when
 * writing. PrintsCaseLabels answers other kinds from the categories Complete noted first, then
 * from the stored record, so its answer covers only the import rows Complete has already seen.
 */
#include "GradeTypeKind.h"

#include "Database.h"
#include "PlantCells.h"
#include "StoredValues.h"

namespace {

// The category whose grades print case labels. It is also what an empty Category cell reads as,
// and what PrintsCaseLabels compares against.
const QString kCaseCategory = QStringLiteral("CASE");

// ReadCell returns these spellings, so a file's "case" reads as "CASE".
QStringList Categories() {
    return {kCaseCategory, QStringLiteral("STEM"), QStringLiteral("BYPRODUCT")};
}

}  // namespace

GradeTypeKind::GradeTypeKind()
    : PlantKind(
          QStringLiteral("grade-types"),
          {PlantColumn::Key("Code"), PlantColumn::Optional("Description"),
           PlantColumn::Optional("Category", "CASE"), PlantColumn::Optional("SortOrder", "1")}),
      m_writer(QStringLiteral("gradetype"),
               {QStringLiteral("GradeTypeId"), QStringLiteral("GradeTypeCode"),
                QStringLiteral("GradeTypeDescription"), QStringLiteral("Category"),
                QStringLiteral("SortSequence")}) {}

QVector<PlantRecord> GradeTypeKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT GradeTypeId, GradeTypeCode, GradeTypeDescription, Category, "
                           "SortSequence FROM gradetype"));
    QVector<PlantRecord> records;
    while (query.next()) {
        // A stored category that matches a known one, ignoring letter case and blanks at either
        // end, is made the upper-case spelling ReadCell gives for the same text; any other stored
        // text is kept as stored.
        QString category = StoredValues::Text(query.value(3));
        if (Categories().contains(category.trimmed(), Qt::CaseInsensitive)) {
            category = category.trimmed().toUpper();
        }
        // The values follow the Column order: Code, Description, Category, SortOrder.
        records.append({query.value(0).toInt(),
                        {StoredValues::Text(query.value(1)), StoredValues::Text(query.value(2)),
                         category, StoredValues::Whole(query.value(4))}});
    }
    Database::RequireEnded(query);
    return records;
}

// The default branch is SortOrder: 0 to 9999, and empty reads as "1". decimalComma is ignored
// because no column is a weight.
QString GradeTypeKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Code:
            return PlantCells::Code(text, 20);
        case Description:
            return PlantCells::Text(text, 100);
        case Category:
            return PlantCells::OneOf(text, Categories(), kCaseCategory);
        default:
            return PlantCells::Whole(text, 0, 9999, QStringLiteral("1"));
    }
}

void GradeTypeKind::Complete(QStringList& values, const PlantRecord*, const RowOrigin&,
                             QVector<RowProblem>&) {
    // Complete reports no problems. A later row with the same key replaces the category noted for
    // an earlier one.
    m_importedCategories.insert(KeyOf(values), values[Category]);
}

bool GradeTypeKind::PrintsCaseLabels(const QString& code) const {
    // An empty code is a grade without a type, and such a grade prints case labels.
    if (code.isEmpty()) {
        return true;
    }
    const QString key = KeyOfTexts({code});
    QString category;
    // An imported category wins over the stored one. Example: a type stored as CASE but imported
    // as STEM gives false. A key with no import row and no stored record leaves category empty,
    // which gives false.
    if (const auto imported = m_importedCategories.constFind(key);
        imported != m_importedCategories.cend()) {
        category = imported.value();
    } else if (const Entry* entry = Find(key); entry && entry->stored >= 0) {
        category = StoredRecord(entry->stored).values[Category];
    }
    return category.compare(kCaseCategory, Qt::CaseInsensitive) == 0;
}

void GradeTypeKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                          int id) {
    // An update keeps the stored id; an insert uses the id it is given. The order matches the
    // writer's columns from the constructor.
    const QVariantList row = {stored ? stored->id : id, StoredValues::TextValue(values[Code]),
                              StoredValues::TextValue(values[Description]),
                              StoredValues::TextValue(values[Category]),
                              StoredValues::WholeValue(values[SortOrder])};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> GradeTypeKind::Finish(QSqlDatabase db, bool write) {
    // Queued rows reach the table only here, and only when write is true.
    if (write) {
        m_writer.Flush(db);
    }
    return {};
}

QStringList GradeTypeKind::Tables() const {
    return {QStringLiteral("gradetype")};
}
