/*
 * Handles the case profiles as one plant kind. LoadRecords reads containerprofile and
 * uomconversion into records, noting profiles stored without a code and each profile's single
 * conversion. Import rows then pass through ReadCell, Adopt, Complete and Write. Adopt depends on
 * the uncoded set from LoadRecords. Complete keeps accepted rows in m_imported, and the checks and
 * equivalent writes in Finish work from that list. Finish checks equivalents and weight twins
 * across stored and imported profiles. Only when it finds no problems does it flush the profile
 * rows and then the conversions.
 */
#include "CaseProfileKind.h"

#include "Database.h"
#include "PlantCells.h"
#include "ShownText.h"
#include "StoredValues.h"
#include "UnitKind.h"

#include <QMap>

namespace {

// The case barcode carries at most 9999.99.
constexpr qint64 kWeightLimitHundredths = 1000000;

QString DerivedCode(int id) {
    return u'#' + QString::number(id);
}

}  // namespace

// The writers' column lists give the order of the values that Write and WriteEquivalents pass.
// Equivalent is optional and kept when its cell is empty. Deleted defaults to "N".
CaseProfileKind::CaseProfileKind(const UnitKind& units)
    : PlantKind(
          QStringLiteral("case-profiles"),
          {PlantColumn::Key("Code"), PlantColumn::Required("Gross"), PlantColumn::Required("Tare"),
           PlantColumn::Required("Net"), PlantColumn::Required("Unit"),
           PlantColumn::Optional("Equivalent", "", PlantColumn::Merge::KeepWhenEmpty),
           PlantColumn::Optional("Deleted", "N")}),
      m_units(units),
      m_writer(
          QStringLiteral("containerprofile"),
          {QStringLiteral("ContainerProfileId"), QStringLiteral("ProfileCode"),
           QStringLiteral("GrossWeight"), QStringLiteral("TareWeight"), QStringLiteral("NetWeight"),
           QStringLiteral("WeightUomId"), QStringLiteral("DeletedFlag")}),
      m_conversionWriter(
          QStringLiteral("uomconversion"),
          {QStringLiteral("UomConversionId"), QStringLiteral("FromID"), QStringLiteral("ToID")}) {}

QVector<PlantRecord> CaseProfileKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT ContainerProfileId, ProfileCode, GrossWeight, TareWeight, "
                           "NetWeight, WeightUomId, DeletedFlag FROM containerprofile"));
    QVector<PlantRecord> records;
    QHash<int, QString> codes;
    while (query.next()) {
        const int id = query.value(0).toInt();
        // An empty stored code is replaced by the derived code, and the id is remembered so Write
        // can store it without a code again.
        QString code = StoredValues::Text(query.value(1));
        if (code.isEmpty()) {
            m_uncoded.insert(id);
            code = DerivedCode(id);
        }
        codes.insert(id, code);
        records.append({id,
                        {code, StoredValues::Weight(query.value(2)),
                         StoredValues::Weight(query.value(3)), StoredValues::Weight(query.value(4)),
                         m_units.KeyTextsOf(query.value(5).toInt()).value(0), QString(),
                         StoredValues::Flag(query.value(6))}});
    }
    Database::RequireEnded(query);
    QSqlQuery conversions = StoredValues::Select(
        db,
        QStringLiteral(
            "SELECT UomConversionId, FromID, ToID FROM uomconversion ORDER BY UomConversionId"));
    while (conversions.next()) {
        const int id = conversions.value(0).toInt();
        const int fromId = conversions.value(1).toInt();
        // Ends one past the highest conversion id seen, so new conversions get fresh ids.
        m_nextConversionId = std::max(m_nextConversionId, id + 1);
        // Rows are read in id order, so for a profile with several conversions only the lowest id
        // is kept.
        if (!m_conversions.contains(fromId)) {
            m_conversions.insert(fromId, {id, conversions.value(2).toInt()});
        }
    }
    Database::RequireEnded(conversions);
    for (PlantRecord& record : records) {
        // A conversion whose target is not in containerprofile gives an empty Equivalent.
        record.values[Equivalent] = codes.value(m_conversions.value(record.id).toId);
    }
    return records;
}

QString CaseProfileKind::ReadCell(int column, const QString& text, bool decimalComma) const {
    switch (column) {
        case Code:
            return PlantCells::ProfileCode(text);
        case Gross:
        case Tare:
        case Net:
            return PlantCells::Weight(text, decimalComma);
        case Unit:
            // The unit cell is resolved to the unit's key text.
            return m_units.Resolve({PlantCells::Code(text, 10)}).first();
        case Equivalent:
            // An empty equivalent stays empty, so KeepWhenEmpty can keep the stored one.
            return text.isEmpty() ? text : PlantCells::ProfileCode(text);
        default:
            return PlantCells::Flag(text, QStringLiteral("N"));
    }
}

// Matches a row to a stored profile that has no code. The row must give all four of gross, tare,
// net and unit, and the profile must not be deleted. Its three weights must be equal and its unit
// equal after folding. Each uncoded profile is adopted by at most one row, and the first match in
// Stored() wins.
const PlantRecord* CaseProfileKind::Adopt(const QStringList& values, const QBitArray& present) {
    if (m_uncoded.isEmpty() || !present.testBit(Gross) || !present.testBit(Tare) ||
        !present.testBit(Net) || !present.testBit(Unit)) {
        return nullptr;
    }
    for (const PlantRecord& record : Stored()) {
        if (m_uncoded.contains(record.id) && !m_adopted.contains(record.id) &&
            record.values[Deleted] == u"N" && record.values.mid(Gross, 3) == values.mid(Gross, 3) &&
            PlantCells::Folded(record.values[Unit]) == PlantCells::Folded(values[Unit])) {
            m_adopted.insert(record.id);
            return &record;
        }
    }
    return nullptr;
}

void CaseProfileKind::Complete(QStringList& values, const PlantRecord*, const RowOrigin& origin,
                               QVector<RowProblem>& problems) {
    // Compared as whole hundredths, not floating weights. For gross 12.50, tare 0.50 and net
    // 12.00: 1250 - 50 = 1200, so the row passes. Tare may be 0.
    const qint64 gross = PlantCells::Hundredths(values[Gross]);
    const qint64 tare = PlantCells::Hundredths(values[Tare]);
    const qint64 net = PlantCells::Hundredths(values[Net]);
    if (gross <= 0) {
        problems.append({Gross, QStringLiteral("must be above 0")});
    }
    if (net <= 0) {
        problems.append({Net, QStringLiteral("must be above 0")});
    }
    for (const Column column : {Gross, Tare, Net}) {
        // The limit is 1000000 hundredths, so 9999.99 (999999) passes and 10000.00 fails.
        if (PlantCells::Hundredths(values[column]) >= kWeightLimitHundredths) {
            problems.append({column, QStringLiteral("must be less than 10000 (a case barcode "
                                                    "carries at most 9999.99)")});
        }
    }
    if (gross - tare != net) {
        problems.append(
            {Net, QStringLiteral("must equal the gross weight less the tare: %1 - %2 "
                                 "= %3")
                      .arg(values[Gross], values[Tare], PlantCells::WeightText(gross - tare))});
    }
    if (const QString equivalent = values[Equivalent]; !equivalent.isEmpty()) {
        const QString key = KeyOfTexts({equivalent});
        // Refuses an equivalent that names the row's own profile. A known key is rewritten to the
        // form ReferenceTexts gives for it. An unknown key is left for CheckEquivalents, since a
        // later row may add it.
        if (key == KeyOf(values)) {
            problems.append({Equivalent, QStringLiteral("names the profile itself; an equivalent "
                                                        "is another profile")});
        } else if (Find(key)) {
            values[Equivalent] = ReferenceTexts(key, {equivalent}).first();
        }
    }
    // Only rows without problems are kept for the late checks and WriteEquivalents.
    if (problems.isEmpty()) {
        m_imported.append({origin, values});
    }
}

void CaseProfileKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                            int id) {
    // A profile without a code keeps none when the row names it by its number.
    const bool keepsNoCode =
        stored && m_uncoded.contains(stored->id) && values[Code] == DerivedCode(stored->id);
    // A stored profile keeps its own id; a new one takes the id given.
    const QVariantList row = {stored ? stored->id : id,
                              StoredValues::TextValue(keepsNoCode ? QString() : values[Code]),
                              StoredValues::WeightValue(values[Gross]),
                              StoredValues::WeightValue(values[Tare]),
                              StoredValues::WeightValue(values[Net]),
                              m_units.IdOf({values[Unit]}),
                              StoredValues::TextValue(values[Deleted])};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

// Each accepted row that names an equivalent needs a target that is in the database or in this
// import, weighed in a different unit. The target's unit comes from the imported row when there is
// one, else from the stored record. A target with neither gives an empty unit.
QVector<LateProblem> CaseProfileKind::CheckEquivalents() const {
    QHash<QString, int> importedByKey;
    for (int i = 0; i < m_imported.size(); ++i) {
        importedByKey.insert(KeyOf(m_imported[i].values), i);
    }
    QVector<LateProblem> problems;
    for (const Imported& profile : m_imported) {
        const QString equivalent = profile.values[Equivalent];
        if (equivalent.isEmpty()) {
            continue;
        }
        const QString key = KeyOfTexts({equivalent});
        const Entry* entry = Find(key);
        if (!entry) {
            problems.append({profile.origin, Equivalent, equivalent,
                             QStringLiteral("neither the database nor this import holds %1")
                                 .arg(DescribeKey({equivalent}))});
            continue;
        }
        const auto imported = importedByKey.constFind(key);
        const QString unit =
            imported != importedByKey.cend()
                ? m_imported[imported.value()].values[Unit]
                : (entry->stored >= 0 ? StoredRecord(entry->stored).values[Unit] : QString());
        if (PlantCells::Folded(unit) == PlantCells::Folded(profile.values[Unit])) {
            problems.append({profile.origin, Equivalent, equivalent,
                             QStringLiteral("weighs in the same unit, %1; an equivalent is the "
                                            "same case weighed in another unit")
                                 .arg(ShownText(unit, 20))});
        }
    }
    return problems;
}

// Finds non-deleted profiles with the same unit (after folding) and the same gross, tare and net.
// The check covers the profiles as they will be after the import.
QVector<LateProblem> CaseProfileKind::CheckTwins() const {
    // Every profile as it will be, by id: the stored ones, then this import's over them.
    QMap<int, QStringList> profiles;
    for (const PlantRecord& record : Stored()) {
        profiles.insert(record.id, record.values);
    }
    QHash<int, const Imported*> importedById;
    for (const Imported& profile : m_imported) {
        const int id = IdOf({profile.values[Code]});
        // An imported row replaces the stored values under the same id.
        profiles.insert(id, profile.values);
        importedById.insert(id, &profile);
    }
    QHash<QString, int> firstOfWeights;
    QVector<LateProblem> problems;
    // The QMap runs in id order, so the lowest id with given weights becomes the one the others
    // are compared against.
    for (auto profile = profiles.cbegin(); profile != profiles.cend(); ++profile) {
        const QStringList& values = profile.value();
        if (values[Deleted] != u"N") {
            continue;
        }
        const QString weights =
            QStringList{PlantCells::Folded(values[Unit]), values[Gross], values[Tare], values[Net]}
                .join(u'\x1f');
        const auto first = firstOfWeights.constFind(weights);
        if (first == firstOfWeights.cend()) {
            firstOfWeights.insert(weights, profile.key());
            continue;
        }
        const auto reportAt = [&](int id, int otherId) {
            if (const Imported* imported = importedById.value(id)) {
                problems.append(
                    {imported->origin, Gross, values[Gross],
                     QStringLiteral("%1 / %2 / %3 %4 are the weights of %5 too; two profiles "
                                    "that are not deleted must differ")
                         .arg(values[Gross], values[Tare], values[Net], ShownText(values[Unit], 20),
                              DescribeKey({profiles.value(otherId)[Code]}))});
                return true;
            }
            return false;
        };
        // Reported at the later profile if it was imported, else at the first. Twins that are both
        // only stored are not reported, so existing duplicates do not block an import.
        if (!reportAt(profile.key(), first.value())) {
            reportAt(first.value(), profile.key());
        }
    }
    return problems;
}

// An empty equivalent leaves any stored conversion as it is. A profile without a conversion gets
// one with the next id. A different target updates the existing one, and the same target writes
// nothing.
void CaseProfileKind::WriteEquivalents(QSqlDatabase db) {
    for (const Imported& profile : m_imported) {
        if (profile.values[Equivalent].isEmpty()) {
            continue;
        }
        const int fromId = IdOf({profile.values[Code]});
        const int toId = IdOf({profile.values[Equivalent]});
        const Conversion stored = m_conversions.value(fromId);
        if (stored.id == 0) {
            const Conversion made{m_nextConversionId++, toId};
            m_conversionWriter.Insert(db, {made.id, fromId, toId});
            m_conversions.insert(fromId, made);
        } else if (stored.toId != toId) {
            m_conversionWriter.Update(db, {stored.id, fromId, toId});
            m_conversions[fromId].toId = toId;
        }
    }
    m_conversionWriter.Flush(db);
}

// Both checks always run so every problem is reported. Profile rows are flushed before the
// conversions, which name profile ids this import may be adding.
QVector<LateProblem> CaseProfileKind::Finish(QSqlDatabase db, bool write) {
    QVector<LateProblem> problems = CheckEquivalents() + CheckTwins();
    if (write && problems.isEmpty()) {
        m_writer.Flush(db);
        WriteEquivalents(db);
    }
    return problems;
}

// The two tables this kind reads and writes.
QStringList CaseProfileKind::Tables() const {
    return {QStringLiteral("containerprofile"), QStringLiteral("uomconversion")};
}
