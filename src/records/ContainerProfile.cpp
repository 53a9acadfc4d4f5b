/*
 * Edits, checks and saves case profiles, and gives a profile's weights to a grade's cases in
 * inventory. BeginEdit snapshots every field into m_before. CancelEdit writes that snapshot back,
 * and GetEditState compares against it to report Changed, then runs CheckFields to report Valid.
 * Save first refuses any weight with more than two decimals, then rounds each weight to exact
 * hundredths before Record::Save stores it. ApplyToGrade and UpdateInventoryCases both require a
 * saved profile id and run MakeDefaultOf inside one Transaction, so the case rows, the grade
 * assignment and its default flag change together.
 */
#include "ContainerProfile.h"

#include "RecordError.h"
#include "Transaction.h"

#include <QSqlQuery>
#include <cmath>

namespace {
// Weights must stay strictly below this: 9999.99 passes, while 10000.00 is refused by CheckFields.
constexpr double MaxWeight = 10000.0;  // the case barcode carries at most 9999.99

// How far (in hundredths) a weight may lie from a whole number of hundredths and still be
// one: the last bits of a calculation, far below anything a person types.
constexpr double HundredthsTolerance = 1e-6;

struct WeightField {
    const char* column;
    const char* caption;
};
// The three weights that CheckHundredths and Save walk, each with the caption used in its problem
// text.
constexpr WeightField WeightFields[] = {
    {"GrossWeight", "Gross Weight"}, {"TareWeight", "Tare Weight"}, {"NetWeight", "Net Weight"}};
}  // namespace

ContainerProfile::ContainerProfile()
    : Record(RecordSource::Table(QStringLiteral("containerprofile"))) {}

// The snapshot follows the order of Source().fields, so m_before[i] lines up with SetFieldAt(i) in
// CancelEdit. A second call replaces the snapshot.
void ContainerProfile::BeginEdit() {
    m_before.clear();
    for (const ColumnDef& field : Source().fields) {
        m_before.append(Value(field.name));
    }
    m_editing = true;
}

void ContainerProfile::CancelEdit() {
    // Without an earlier BeginEdit, or with no current row, there is nothing to restore.
    if (!m_editing || EndOfSet()) {
        return;
    }
    for (int i = 0; i < m_before.size(); ++i) {
        SetFieldAt(i, m_before[i]);
    }
    AcceptChanges();
}

// Builds the flags from zero: Editing, plus Changed at the first field that differs from the
// snapshot, plus Valid when CheckFields finds no problem on a current row. An edited profile with
// a changed net weight that passes every check gives 1 | 2 | 4 = 7.
void ContainerProfile::GetEditState(int& state) {
    state = 0;
    if (m_editing) {
        state |= Editing;
        for (int i = 0; i < m_before.size(); ++i) {
            if (Value(Source().fields[i].name) != m_before[i]) {
                state |= Changed;
                break;
            }
        }
    }
    QStringList problems;
    CheckFields(problems);
    if (problems.isEmpty() && !EndOfSet()) {
        state |= Valid;
    }
}

void ContainerProfile::PutEditState(int& state) {
    m_shownState = state;
}

// 12.345 gives about 1234.5, which lies about 0.5 from a whole number, so it is refused. A weight
// off by only the last bits of a subtraction lies well within 1e-6 and passes. NaN and infinities
// fail isfinite.
bool ContainerProfile::InHundredths(double weight) {
    const double hundredths = weight * 100.0;
    return std::isfinite(hundredths) &&
           std::fabs(hundredths - std::round(hundredths)) < HundredthsTolerance;
}

double ContainerProfile::ToHundredths(double weight) {
    // A whole number of hundredths divided by 100 is the double nearest to it, the very
    // value that its two-decimal text ("90.13") reads as on either engine.
    return std::round(weight * 100.0) / 100.0;
}

// Appends one message per offending weight and leaves any problems already in the list.
void ContainerProfile::CheckHundredths(QStringList& problems) const {
    for (const WeightField& field : WeightFields) {
        if (!InHundredths(DoubleField(field.column))) {
            problems << QStringLiteral("%1 Cannot Have More Than Two Decimals")
                            .arg(QLatin1String(field.caption));
        }
    }
}

// Rounding runs only after the refusal, so it moves a weight by no more than its last bits. With
// no current row the weights are left alone and Record::Save decides.
void ContainerProfile::Save() {
    QStringList refused;
    CheckHundredths(refused);
    if (!refused.isEmpty()) {
        throw RecordError(refused.join(u'\n'));
    }
    if (!EndOfSet()) {
        for (const WeightField& field : WeightFields) {
            SetField(field.column, ToHundredths(DoubleField(field.column)));
        }
    }
    Record::Save();
}

// Collects every problem rather than stopping at the first. A missing row yields that single
// problem and nothing else.
void ContainerProfile::CheckFields(QStringList& problems) const {
    if (EndOfSet()) {
        problems << QStringLiteral("There Is No Case Profile To Check");
        return;
    }
    const double gross = GrossWeight();
    const double tare = TareWeight();
    const double net = NetWeight();
    // A unit id of 0 or less is never looked up. An id with no unitofmeasure row also leaves unit
    // invalid.
    const QVariant unit =
        WeightUomId() > 0
            ? RunScalar(QStringLiteral("SELECT UomId FROM unitofmeasure WHERE UomId = ?"),
                        {WeightUomId()})
            : QVariant();
    if (!unit.isValid()) {
        problems << QStringLiteral("A Unit Of Measure Must Be Selected");
    }
    if (gross <= 0.0) {
        problems << QStringLiteral("Gross Weight Must Be Greater Than Zero");
    }
    if (tare < 0.0) {
        problems << QStringLiteral("Tare Weight Cannot Be Negative");
    }
    if (net <= 0.0) {
        problems << QStringLiteral("Net Weight Must Be Greater Than Zero");
    }
    if (gross >= MaxWeight || tare >= MaxWeight || net >= MaxWeight) {
        problems << QStringLiteral("Weights Must Be Less Than 10000");
    }
    CheckHundredths(problems);
    // Half a hundredth of slack absorbs floating error: gross 250.10, tare 10.03 and net 240.07
    // pass, while net 240.06 is off by 0.01 and fails.
    if (std::fabs(gross - tare - net) >= 0.005) {
        problems << QStringLiteral("Net Weight Must Equal Gross Weight Less Tare Weight");
    }
    // The duplicate search needs an existing unit and excludes this profile's own id, so checking
    // a saved profile again does not find itself.
    if (unit.isValid()) {
        const QVariant twin =
            RunScalar(QStringLiteral(
                          "SELECT ContainerProfileId FROM containerprofile WHERE DeletedFlag = 'N' "
                          "AND WeightUomId = ? AND ContainerProfileId <> ? AND "
                          "abs(GrossWeight - ?) < 0.005 AND abs(TareWeight - ?) < 0.005 AND "
                          "abs(NetWeight - ?) < 0.005"),
                      {WeightUomId(), ContainerProfileId(), gross, tare, net});
        if (twin.isValid()) {
            problems << QStringLiteral(
                "A Case Profile With These Weights Already Exists In This Unit "
                "Of Measure");
        }
    }
}

// An unsaved profile has no id to store in gradecase.
void ContainerProfile::ApplyToGrade(int gradeId) {
    const int profileId = ContainerProfileId();
    if (EndOfSet() || profileId <= 0) {
        throw RecordError(QStringLiteral("Save The Case Profile Before Applying It To A Grade"));
    }
    // A RecordError from MakeDefaultOf leaves before Commit is reached.
    Transaction transaction(Db());
    MakeDefaultOf(gradeId);
    transaction.Commit();
}

// Runs inside the caller's transaction. The insert adds the pairing only when it is absent, and
// the update then sets every row of the grade so that only this profile reads 'Y'. Updating first
// would find no row to mark for a new pairing.
void ContainerProfile::MakeDefaultOf(int gradeId) {
    const int profileId = ContainerProfileId();
    if (!RunScalar(QStringLiteral("SELECT GradeId FROM grade WHERE GradeId = ?"), {gradeId})
             .isValid()) {
        throw RecordError(QStringLiteral("Grade %1 Does Not Exist").arg(gradeId));
    }
    Run(QStringLiteral("INSERT INTO gradecase (GradeId, ContainerProfileId, DefaultFlag) "
                       "VALUES (?, ?, 'N') ON CONFLICT (GradeId, ContainerProfileId) DO NOTHING"),
        {gradeId, profileId});
    Run(QStringLiteral("UPDATE gradecase SET DefaultFlag = CASE WHEN ContainerProfileId = ? "
                       "THEN 'Y' ELSE 'N' END WHERE GradeId = ?"),
        {profileId, gradeId});
}

int ContainerProfile::UpdateInventoryCases(int gradeId) {
    const int profileId = ContainerProfileId();
    if (EndOfSet() || profileId <= 0) {
        throw RecordError(
            QStringLiteral("Save The Case Profile Before Giving Its Weights To Cases"));
    }
    // The right-hand sides read each case as it was, so the adjusted net weight is compared
    // with the net weight before the case takes the new one.
    Transaction transaction(Db());
    // A case with NetWeight 240.07 and AdjustedNetWeight 240.07, moving to a profile with net
    // 250.00, gets 250.00 in both. A case with AdjustedNetWeight 238.50 keeps 238.50.
    QSqlQuery update =
        Run(QStringLiteral("UPDATE container SET AdjustedNetWeight = CASE WHEN NetWeight = "
                           "AdjustedNetWeight THEN ? ELSE AdjustedNetWeight END, "
                           "ContainerProfileId = ?, GrossWeight = ?, NetWeight = ?, TareWeight = ? "
                           "WHERE GradeId = ? AND ContainerStatus = 'IN'"),
            {NetWeight(), profileId, GrossWeight(), NetWeight(), TareWeight(), gradeId});
    // The count is read before finish releases the query.
    const int updated = update.numRowsAffected();
    update.finish();
    // A grade with no case in inventory leaves gradecase untouched and returns 0.
    if (updated > 0) {
        MakeDefaultOf(gradeId);
    }
    transaction.Commit();
    return updated;
}
