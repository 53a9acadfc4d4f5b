/*
 * Maps rows of grades.csv to the grade table and to gradecase, which assigns case profiles to
 * grades. Companies, grade types, locations and profiles are stored as ids and held in records as
 * the code texts that import rows carry, resolved through the referenced kinds. Complete resolves
 * the location, checks prized codes, folds the default profile into the profile list and records
 * each grade's facts for FactsOf. Write queues the grade row and any new assignments. For a stored
 * grade, a changed default is saved for Finish, which applies it after both writers have flushed.
 */
#include "GradeKind.h"

#include "CaseBarcode.h"
#include "CaseProfileKind.h"
#include "CompanyKind.h"
#include "Database.h"
#include "GradeTypeKind.h"
#include "LocationKind.h"
#include "LocationTypeKind.h"
#include "PlantCells.h"
#include "ProductionSettingsKind.h"
#include "ShownText.h"
#include "StoredValues.h"

namespace {

// What the print screen holds of a format file's path.
constexpr int kMaxFormatPath = 128;

// The yes flag: it is Active's default and marks an assignment as a grade's default.
const QString Yes = QStringLiteral("Y");

// The order must match the Column enum, which ReadCell, Complete and Write index by; only
// DefaultProfile and Profiles are given a Merge rule.
QVector<PlantColumn> GradeColumns() {
    using Merge = PlantColumn::Merge;
    return {PlantColumn::Key("Company"),
            PlantColumn::Key("Grade"),
            PlantColumn::Key("Year"),
            PlantColumn::Optional("Description"),
            PlantColumn::Optional("Type"),
            PlantColumn::Optional("Location"),
            PlantColumn::Optional("LocationType"),
            PlantColumn::Optional("PrizedCompany"),
            PlantColumn::Optional("PrizedGrade"),
            PlantColumn::Optional("AltGrade"),
            PlantColumn::Optional("LabelFormat"),
            PlantColumn::Optional("FirstCase", "1"),
            PlantColumn::Optional("SampleSuppressed", "N"),
            PlantColumn::Optional("BatchNo"),
            PlantColumn::Optional("Active", "Y"),
            PlantColumn::Optional("Deleted", "N"),
            PlantColumn::Optional("DefaultProfile", "", Merge::KeepWhenEmpty),
            PlantColumn::Optional("Profiles", "", Merge::AddToList)};
}

}  // namespace

// The grade writer's 16 columns are GradeId and CompanyId, then one for each column from Grade to
// Deleted except LocationType, because Write gives the location as a single id; these names must
// stay in Write's order.
GradeKind::GradeKind(const References& references)
    : PlantKind(QStringLiteral("grades"), GradeColumns()),
      m_refs(references),
      m_writer(QStringLiteral("grade"),
               {QStringLiteral("GradeId"), QStringLiteral("CompanyId"), QStringLiteral("GradeCode"),
                QStringLiteral("GrowingYear"), QStringLiteral("GradeDescription"),
                QStringLiteral("GradeTypeId"), QStringLiteral("LocationId"),
                QStringLiteral("PrizedCompanyCode"), QStringLiteral("PrizedGradeCode"),
                QStringLiteral("AltGradeCode"), QStringLiteral("LabelFormatFile"),
                QStringLiteral("FirstCaseNo"), QStringLiteral("SampleSuppressed"),
                QStringLiteral("JtiBatchNo"), QStringLiteral("ActiveFlag"),
                QStringLiteral("DeletedFlag")}),
      m_assignmentWriter(QStringLiteral("gradecase"),
                         {QStringLiteral("GradeCaseId"), QStringLiteral("GradeId"),
                          QStringLiteral("ContainerProfileId"), QStringLiteral("DefaultFlag")}) {}

// Groups stored gradecase rows by grade id. Every profile id goes into profileIds, even one that
// resolves to no code, so WriteAssignments never inserts it again; only resolvable profiles reach
// codes. m_nextAssignmentId ends one above the largest stored GradeCaseId.
QHash<int, GradeKind::Assignments> GradeKind::LoadAssignments(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT GradeCaseId, GradeId, ContainerProfileId, DefaultFlag FROM "
                           "gradecase ORDER BY GradeCaseId"));
    QHash<int, Assignments> assignments;
    while (query.next()) {
        m_nextAssignmentId = std::max(m_nextAssignmentId, query.value(0).toInt() + 1);
        const int profileId = query.value(2).toInt();
        // value(0) of an empty list is an empty string, which is how an id with no key texts shows
        // up below.
        const QString code = m_refs.profiles.KeyTextsOf(profileId).value(0);
        Assignments& grade = assignments[query.value(1).toInt()];
        grade.profileIds.insert(profileId);
        if (code.isEmpty()) {
            continue;  // a profile that is not there
        }
        grade.codes << code;
        // Rows come in GradeCaseId order, so when several of a grade's rows are flagged Y, the
        // first one sets the default.
        if (grade.defaultCode.isEmpty() && StoredValues::Flag(query.value(3)) == Yes) {
            grade.defaultCode = code;
        }
    }
    Database::RequireEnded(query);
    return assignments;
}

// Assignments load first because each record carries its grade's default and profile list;
// m_assigned keeps the stored profile ids per grade for WriteAssignments. A location id gives two
// values, its code and its type, and a grade with no gradecase rows gets an empty default and
// list.
QVector<PlantRecord> GradeKind::LoadRecords(QSqlDatabase db) {
    const QHash<int, Assignments> assignments = LoadAssignments(db);
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT GradeId, CompanyId, GradeCode, GrowingYear, GradeDescription, "
                           "GradeTypeId, LocationId, PrizedCompanyCode, PrizedGradeCode, "
                           "AltGradeCode, LabelFormatFile, FirstCaseNo, SampleSuppressed, "
                           "JtiBatchNo, ActiveFlag, DeletedFlag FROM grade"));
    QVector<PlantRecord> records;
    while (query.next()) {
        const auto text = [&query](int column) { return StoredValues::Text(query.value(column)); };
        const auto flag = [&query](int column) { return StoredValues::Flag(query.value(column)); };
        const int id = query.value(0).toInt();
        const QStringList location = m_refs.locations.KeyTextsOf(query.value(6).toInt());
        const Assignments assigned = assignments.value(id);
        m_assigned.insert(id, assigned.profileIds);
        records.append(
            {id,
             {m_refs.companies.KeyTextsOf(query.value(1).toInt()).value(0), text(2),
              StoredValues::Whole(query.value(3)), text(4),
              m_refs.gradeTypes.KeyTextsOf(query.value(5).toInt()).value(0), location.value(0),
              location.value(1), text(7), text(8), text(9), FormatText(text(10)),
              StoredValues::Whole(query.value(11)), flag(12), text(13), flag(14), flag(15),
              assigned.defaultCode, PlantCells::CodeList(assigned.codes)}});
    }
    Database::RequireEnded(query);
    return records;
}

// Turns a cell's text into the stored path. Empty text or an absolute path stays as it is, and
// anything else goes under the label folder as it will be after the import, so folder /labels and
// a.fmt give /labels/a.fmt.
QString GradeKind::FormatPath(const QString& text) const {
    if (text.isEmpty() || text.startsWith(u'/')) {
        return text;
    }
    return m_refs.settings.LabelFolderAfterImport() + u'/' + text;
}

// The inverse of FormatPath: /labels/a.fmt reads back as a.fmt. The size check skips an empty
// folder setting, where folder would be just "/" and every absolute path would lose its slash; the
// length check leaves a path equal to the folder whole.
QString GradeKind::FormatText(const QString& path) const {
    const QString folder = m_refs.settings.LabelFolderAfterImport() + u'/';
    if (folder.size() > 1 && path.startsWith(folder) && path.size() > folder.size()) {
        return path.mid(folder.size());
    }
    return path;
}

QString GradeKind::ReadCell(int column, const QString& text, bool) const {
    // An empty optional reference stays empty instead of being resolved; Company has no such case
    // and is always resolved.
    const auto reference = [&text](const PlantKind& kind, int maxChars) {
        return text.isEmpty() ? text : kind.Resolve({PlantCells::Code(text, maxChars)}).first();
    };
    switch (column) {
        case Company:
            return m_refs.companies.Resolve({PlantCells::Code(text, 20)}).first();
        case Grade:
            return PlantCells::Code(text, 15);
        case Year:
            return PlantCells::Whole(text, 2000, 2099);
        case Description:
            return PlantCells::Text(text, 50);
        case Type:
            return reference(m_refs.gradeTypes, 20);
        case Location:
            // Only read as a code here: a location resolves together with its type, so
            // CompleteLocation does it once both cells are read.
            return PlantCells::OptionalCode(text, 20);
        case LocationType:
            return PlantCells::OptionalCode(text, 50);
        case PrizedCompany:
            return PlantCells::Text(text, CaseBarcode::CompanyCodeWidth);
        case PrizedGrade:
        case AltGrade:
            return PlantCells::Text(text, CaseBarcode::Format3GradeCodeMax);
        case LabelFormat:
            return FormatText(PlantCells::Text(text, kMaxFormatPath));
        case FirstCase:
            return PlantCells::Whole(text, 1, CaseBarcode::MaxCaseNumber, QStringLiteral("1"));
        case BatchNo:
            return PlantCells::Text(text, 30);
        case Active:
            return PlantCells::Flag(text, Yes);
        case SampleSuppressed:
        case Deleted:
            return PlantCells::Flag(text, QStringLiteral("N"));
        case DefaultProfile:
            return text.isEmpty()
                       ? text
                       : m_refs.profiles.Resolve({PlantCells::ProfileCode(text)}).first();
        // Only Profiles reaches here. Each code in the list is resolved on its own, and the list
        // is rebuilt in PlantCells' list form.
        default: {
            QStringList codes;
            for (const QString& code : PlantCells::Codes(text)) {
                codes << m_refs.profiles.Resolve({PlantCells::ProfileCode(code)}).first();
            }
            return PlantCells::CodeList(codes);
        }
    }
}

// A location is named by its code and type together; an empty LocationType falls back to the
// growing type. On success, both cells take the resolved key texts that Write's IdOf looks up, and
// a refusal becomes a problem on Location instead of an exception.
void GradeKind::CompleteLocation(QStringList& values, QVector<RowProblem>& problems) const {
    if (values[Location].isEmpty()) {
        if (!values[LocationType].isEmpty()) {
            problems.append({LocationType, QStringLiteral("names a type of location, but "
                                                          "Location is empty")});
        }
        return;
    }
    const QString type =
        values[LocationType].isEmpty() ? m_refs.locationTypes.GrowingType() : values[LocationType];
    if (type.isEmpty()) {
        problems.append({Location, QStringLiteral("has no LocationType, and there is no type of "
                                                  "growing locations to take instead")});
        return;
    }
    try {
        const QStringList location = m_refs.locations.Resolve({values[Location], type});
        values[Location] = location[0];
        values[LocationType] = location[1];
    } catch (const PlantCells::Refused& refused) {
        problems.append({Location, refused.message()});
    }
}

// Prized codes are checked only when they could newly reach a printed label: on a new grade, or on
// a stored grade whose codes or folded type changed, and then only if the type prints case labels.
// Each code is checked with the other left empty, so each problem lands on its own column.
void GradeKind::CheckPrizedCodes(const QStringList& values, const PlantRecord* stored,
                                 QVector<RowProblem>& problems) const {
    const bool entered =
        !stored || stored->values[PrizedCompany] != values[PrizedCompany] ||
        stored->values[PrizedGrade] != values[PrizedGrade] ||
        PlantCells::Folded(stored->values[Type]) != PlantCells::Folded(values[Type]);
    if (!entered || !m_refs.gradeTypes.PrintsCaseLabels(values[Type])) {
        return;
    }
    const QString company = CaseBarcode::UnprintableCodes(values[PrizedCompany], QString());
    if (!company.isEmpty()) {
        problems.append({PrizedCompany, ShownText(company, 200)});
    }
    const QString grade = CaseBarcode::UnprintableCodes(QString(), values[PrizedGrade]);
    if (!grade.isEmpty()) {
        problems.append({PrizedGrade, ShownText(grade, 200)});
    }
}

// A grade of this import takes precedence over the stored one because Complete records facts by
// key; a key that is neither imported nor stored gives empty facts.
GradeKind::StageFacts GradeKind::FactsOf(const QStringList& keyTexts) const {
    const QString key = KeyOfTexts(keyTexts);
    if (const auto imported = m_importedFacts.constFind(key); imported != m_importedFacts.cend())
        return imported.value();
    const Entry* entry = Find(key);
    if (!entry || entry->stored < 0)
        return {};
    return FactsOfValues(StoredRecord(entry->stored).values);
}

// The first fact is true for a grade that prints case labels but names no label format; the second
// is its default profile code.
GradeKind::StageFacts GradeKind::FactsOfValues(const QStringList& values) const {
    return {values[LabelFormat].isEmpty() && m_refs.gradeTypes.PrintsCaseLabels(values[Type]),
            values[DefaultProfile]};
}

void GradeKind::Complete(QStringList& values, const PlantRecord* stored, const RowOrigin&,
                         QVector<RowProblem>& problems) {
    CompleteLocation(values, problems);
    CheckPrizedCodes(values, stored, problems);
    // The default always belongs to the grade's profiles: Profiles A with DefaultProfile B becomes
    // the list A and B.
    if (!values[DefaultProfile].isEmpty()) {
        values[Profiles] =
            PlantCells::CodeList(PlantCells::Codes(values[Profiles]) << values[DefaultProfile]);
    }
    // A stored grade whose list is unchanged is not asked for a default again.
    const bool profilesChanged = !stored || stored->values[Profiles] != values[Profiles];
    if (profilesChanged && !values[Profiles].isEmpty() && values[DefaultProfile].isEmpty()) {
        problems.append({DefaultProfile, QStringLiteral("is empty, but a grade with case profiles "
                                                        "has one default profile")});
    }
    // Facts are recorded before the label checks and even for a row with problems, so FactsOf sees
    // what this import makes of the grade.
    m_importedFacts.insert(KeyOf(values), FactsOfValues(values));
    const QString format = values[LabelFormat];
    if (!m_refs.settings.LabelFolderKnown()) {
        return;  // the settings' own problems are reported
    }
    // A bare file name needs a folder to go under; otherwise the full stored path must fit, so a
    // 120-character folder plus a 10-character name makes 131, above 128.
    if (!format.isEmpty() && !format.startsWith(u'/') &&
        m_refs.settings.LabelFolderAfterImport().isEmpty()) {
        problems.append({LabelFormat, QStringLiteral("names a file without its folder, and the "
                                                     "production settings name no LabelFolder")});
    } else if (FormatPath(format).size() > kMaxFormatPath) {
        problems.append({LabelFormat, QStringLiteral("is longer than %1 characters with the label "
                                                     "folder (the print screen holds %1)")
                                          .arg(kMaxFormatPath)});
    }
}

void GradeKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                      int id) {
    const int gradeId = stored ? stored->id : id;
    QVariantList row = {gradeId, m_refs.companies.IdOf({values[Company]})};
    // Appends in the order of m_writer's columns; the enum must keep Grade through Deleted in that
    // order.
    for (int column = Grade; column <= Deleted; ++column) {
        switch (column) {
            case Year:
            case FirstCase:
                row << StoredValues::WholeValue(values[column]);
                break;
            case Type:
                row << m_refs.gradeTypes.IdOf({values[Type]});
                break;
            case Location:
                row << m_refs.locations.IdOf({values[Location], values[LocationType]});
                break;
            case LocationType:
                break;  // the location's id says it
            case LabelFormat:
                row << StoredValues::TextValue(FormatPath(values[LabelFormat]));
                break;
            default:
                row << StoredValues::TextValue(values[column]);
        }
    }
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
    // The grade row is queued before its assignments, which refer to its id.
    WriteAssignments(db, values, stored, gradeId);
}

// Assignments are only added, never removed: a profile already assigned, whether stored or earlier
// in this import, is skipped. A new grade's default flag goes in with its insert. A stored grade's
// inserts are always N, and a changed default is queued in m_defaults, because an existing row may
// need its flag set and every other row cleared.
void GradeKind::WriteAssignments(QSqlDatabase db, const QStringList& values,
                                 const PlantRecord* stored, int gradeId) {
    const QString defaultKey = PlantCells::Folded(values[DefaultProfile]);
    // A new grade still gets a set of its own, so a code listed twice in its row is inserted once.
    QSet<int> none;  // a new grade's (kept for stored grades only: an import may be large)
    QSet<int>& assigned = stored ? m_assigned[gradeId] : none;
    for (const QString& code : PlantCells::Codes(values[Profiles])) {
        const int profileId = m_refs.profiles.IdOf({code});
        if (assigned.contains(profileId)) {
            continue;
        }
        assigned.insert(profileId);
        const bool isDefault = !stored && PlantCells::Folded(code) == defaultKey;
        m_assignmentWriter.Insert(
            db, {m_nextAssignmentId++, gradeId, profileId, isDefault ? Yes : QStringLiteral("N")});
    }
    if (stored && !defaultKey.isEmpty() &&
        defaultKey != PlantCells::Folded(stored->values[DefaultProfile])) {
        m_defaults.append({gradeId, m_refs.profiles.IdOf({values[DefaultProfile]})});
    }
}

// Both writers flush before the default updates, since a new default may point at an assignment
// queued in this import. Each update sets Y on the grade's default row and N on every other row of
// that grade.
QVector<LateProblem> GradeKind::Finish(QSqlDatabase db, bool write) {
    if (!write) {
        return {};
    }
    m_writer.Flush(db);
    m_assignmentWriter.Flush(db);
    for (const auto& [gradeId, profileId] : m_defaults) {
        Database::Execute(db,
                          QStringLiteral("UPDATE gradecase SET DefaultFlag = CASE WHEN "
                                         "ContainerProfileId = ? THEN 'Y' ELSE 'N' END WHERE "
                                         "GradeId = ?"),
                          {profileId, gradeId},
                          QStringLiteral("The default case profiles could not be written"));
    }
    return {};
}

QStringList GradeKind::Tables() const {
    return {QStringLiteral("grade"), QStringLiteral("gradecase")};
}
