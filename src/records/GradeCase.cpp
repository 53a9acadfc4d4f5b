#include "GradeCase.h"

GradeCase::GradeCase() : Record(RecordSource::Table(QStringLiteral("gradecase"))) {}

bool GradeCase::CanDelete() const {
    if (EndOfSet()) {
        return false;
    }
    const QVariant inUse = RunScalar(
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM container WHERE GradeId = ? AND "
                       "ContainerProfileId = ? AND DeletedFlag = 'N') OR EXISTS (SELECT 1 FROM "
                       "prizedheaderstage WHERE GradeId = ? AND ContainerProfileId = ?) "
                       "THEN 1 ELSE 0 END"),
        {GradeId(), ContainerProfileId(), GradeId(), ContainerProfileId()});
    return inUse.toInt() == 0;
}
