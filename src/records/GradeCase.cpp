/*
 * Assigns a case profile to a grade, in the table gradecase. CanDelete refuses a profile that the
 * grade's live cases or stages use. MakeDefault and Remove keep a single default per grade by
 * updating the grade's rows in one statement, and Remove does this inside a transaction together
 * with the delete.
 */
#include "GradeCase.h"

#include "RecordError.h"
#include "Transaction.h"

GradeCase::GradeCase() : Record(RecordSource::Table(QStringLiteral("gradecase"))) {}

bool GradeCase::CanDelete() const {
    if (EndOfSet()) {
        return false;
    }
    // Both ids are passed twice because each "?" marker takes its own bound value, in order.
    const QVariant inUse = RunScalar(
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM container WHERE GradeId = ? AND "
                       "ContainerProfileId = ? AND DeletedFlag = 'N') OR EXISTS (SELECT 1 FROM "
                       "prizedheaderstage WHERE GradeId = ? AND ContainerProfileId = ?) "
                       "THEN 1 ELSE 0 END"),
        {GradeId(), ContainerProfileId(), GradeId(), ContainerProfileId()});
    return inUse.toInt() == 0;
}

void GradeCase::MakeDefault() {
    if (EndOfSet()) {
        throw RecordError(QStringLiteral("No Case Profile Assignment To Make The Default"));
    }
    // Kept before the update so that LoadWhere can read the same row again and show its new
    // DefaultFlag.
    const int gradeCaseId = GradeCaseId();
    Run(QStringLiteral("UPDATE gradecase SET DefaultFlag = CASE WHEN GradeCaseId = ? THEN 'Y' "
                       "ELSE 'N' END WHERE GradeId = ?"),
        {gradeCaseId, GradeId()});
    LoadWhere(QStringLiteral("GradeCaseId = %1").arg(gradeCaseId));
}

void GradeCase::Remove() {
    if (EndOfSet()) {
        throw RecordError(QStringLiteral("No Case Profile Assignment To Remove"));
    }
    // Kept before Delete, for the statement that follows it.
    const int gradeId = GradeId();
    Transaction transaction(Db());
    Delete();
    // Changes nothing while another assignment is still the default. Otherwise the lowest
    // GradeCaseId of the grade gets 'Y'; a grade with no assignments left matches no row.
    Run(QStringLiteral("UPDATE gradecase SET DefaultFlag = 'Y' WHERE GradeCaseId = (SELECT "
                       "MIN(GradeCaseId) FROM gradecase WHERE GradeId = ?) AND NOT EXISTS "
                       "(SELECT 1 FROM gradecase WHERE GradeId = ? AND DefaultFlag = 'Y')"),
        {gradeId, gradeId});
    transaction.Commit();
}
