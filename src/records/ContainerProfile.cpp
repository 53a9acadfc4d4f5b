#include "ContainerProfile.h"

#include "RecordError.h"
#include "Transaction.h"

#include <cmath>

namespace {
constexpr double MaxWeight = 10000.0;  // the case barcode carries at most 9999.99
}

ContainerProfile::ContainerProfile()
    : Record(RecordSource::Table(QStringLiteral("containerprofile"))) {}

void ContainerProfile::BeginEdit() {
    m_before.clear();
    for (const ColumnDef& field : Source().fields) {
        m_before.append(Value(field.name));
    }
    m_editing = true;
}

void ContainerProfile::CancelEdit() {
    if (!m_editing || EndOfSet()) {
        return;
    }
    for (int i = 0; i < m_before.size(); ++i) {
        SetFieldAt(i, m_before[i]);
    }
    AcceptChanges();
}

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

void ContainerProfile::CheckFields(QStringList& problems) const {
    if (EndOfSet()) {
        problems << QStringLiteral("There Is No Case Profile To Check");
        return;
    }
    const double gross = GrossWeight();
    const double tare = TareWeight();
    const double net = NetWeight();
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
    if (std::fabs(gross - tare - net) >= 0.005) {
        problems << QStringLiteral("Net Weight Must Equal Gross Weight Less Tare Weight");
    }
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

void ContainerProfile::ApplyToGrade(int gradeId) {
    const int profileId = ContainerProfileId();
    if (EndOfSet() || profileId <= 0) {
        throw RecordError(QStringLiteral("Save The Case Profile Before Applying It To A Grade"));
    }
    Transaction transaction(Db());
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
    transaction.Commit();
}
