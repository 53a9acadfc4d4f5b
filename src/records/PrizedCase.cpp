#include "PrizedCase.h"

#include "Platform.h"
#include "RecordError.h"
#include "Transaction.h"

#include <QDateTime>

namespace {

QString Number(double value) {
    return QString::number(value, 'g', 17);
}

QString DateLiteral(const QDate& date) {
    return u'\'' + date.toString(Qt::ISODate) + u'\'';
}

}  // namespace

PrizedCase::PrizedCase() = default;

int PrizedCase::CreateCases(int gradeId, int startCase, int howMany, int stationId,
                            int containerProfileId, int copies, const QDate& datePacked) {
    Range range;
    range.gradeId = gradeId;
    range.startCase = startCase;
    range.howMany = howMany;
    range.stationId = stationId;
    range.profileId = containerProfileId;
    range.copies = copies;
    range.datePacked = datePacked.isValid() ? datePacked : Platform::Today();
    return CreateRange(range);
}

int PrizedCase::CreateStageCases(int stageId, int stationId, int startCase, int howMany,
                                 int containerProfileId) {
    QSqlQuery stage =
        Run(QStringLiteral("SELECT s.GradeId, s.Copies, s.ContainerProfileId, r.RunDate "
                           "FROM prizedheaderstage s LEFT JOIN productionrun r ON "
                           "r.ProductionRunId = s.ProductionRunId WHERE s.PrizedHeaderStageId = ?"),
            {stageId});
    if (!stage.next()) {
        throw RecordError(QStringLiteral("Grade Stage %1 Does Not Exist").arg(stageId));
    }
    Range range;
    range.stageId = stageId;
    range.gradeId = stage.value(0).toInt();
    range.copies = stage.value(1).toInt();
    range.profileId = containerProfileId > 0 ? containerProfileId : stage.value(2).toInt();
    const QVariant runDate = stage.value(3);
    QDate date = runDate.metaType().id() == QMetaType::QDate
                     ? runDate.toDate()
                     : QDate::fromString(runDate.toString().left(10), Qt::ISODate);
    range.datePacked = date.isValid() ? date : Platform::Today();
    range.startCase = startCase;
    range.howMany = howMany;
    range.stationId = stationId;
    stage.finish();
    return CreateRange(range);
}

int PrizedCase::CreateRange(Range range) {
    if (range.howMany < 0) {
        throw RecordError(
            QStringLiteral("The Number Of Cases Cannot Be Negative (%1)").arg(range.howMany));
    }
    if (range.startCase < 1 || range.startCase > MaxCaseNumber) {
        throw RecordError(QStringLiteral("Case Numbers Run From 1 To %1; %2 Is Not One")
                              .arg(MaxCaseNumber)
                              .arg(range.startCase));
    }
    const qint64 endCase = static_cast<qint64>(range.startCase) + range.howMany - 1;
    if (endCase > MaxCaseNumber) {
        throw RecordError(
            QStringLiteral("Case Numbers Stop At %1: %2 Cases From %3 Would Pass It. No Case Was "
                           "Created.")
                .arg(MaxCaseNumber)
                .arg(range.howMany)
                .arg(range.startCase));
    }
    if (range.howMany == 0) {
        return 0;
    }

    QSqlDatabase db = Db();
    Transaction transaction(db);
    QSqlQuery grade =
        Run(QStringLiteral("SELECT CompanyId, GrowingYear FROM grade WHERE GradeId = ?"),
            {range.gradeId});
    if (!grade.next()) {
        throw RecordError(QStringLiteral("Grade %1 Does Not Exist").arg(range.gradeId));
    }
    grade.finish();

    QSqlQuery profile(db);
    if (range.profileId > 0) {
        profile =
            Run(QStringLiteral("SELECT ContainerProfileId, GrossWeight, TareWeight, NetWeight "
                               "FROM containerprofile WHERE ContainerProfileId = ?"),
                {range.profileId});
        if (!profile.next()) {
            throw RecordError(
                QStringLiteral("Case Profile %1 Does Not Exist").arg(range.profileId));
        }
    } else {
        profile = Run(
            QStringLiteral("SELECT p.ContainerProfileId, p.GrossWeight, p.TareWeight, p.NetWeight "
                           "FROM gradecase gc JOIN containerprofile p ON p.ContainerProfileId = "
                           "gc.ContainerProfileId WHERE gc.GradeId = ? AND gc.DefaultFlag = 'Y' "
                           "ORDER BY gc.GradeCaseId"),
            {range.gradeId});
        profile.next();
    }
    const bool hasProfile = profile.isValid();
    const int profileId = hasProfile ? profile.value(0).toInt() : 0;
    const double gross = hasProfile ? profile.value(1).toDouble() : 0.0;
    const double tare = hasProfile ? profile.value(2).toDouble() : 0.0;
    const double net = hasProfile ? profile.value(3).toDouble() : 0.0;
    profile.finish();

    // Every value below is a number or a date formatted here; no text reaches the statement.
    const QString values =
        QStringLiteral(
            "g.GradeId, g.CompanyId, g.GrowingYear, %1, %2, %3, %4, %4, 'PR', %5, %6, "
            "%7, %8, 'N', '%9'")
            .arg(profileId)
            .arg(Number(gross), Number(tare), Number(net))
            .arg(range.stationId)
            .arg(range.stageId)
            .arg(range.copies)
            .arg(DateLiteral(range.datePacked),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString columns = QStringLiteral(
        "ContainerNumber, GradeId, CompanyId, GrowingYear, ContainerProfileId, GrossWeight, "
        "TareWeight, NetWeight, AdjustedNetWeight, ContainerStatus, StationId, "
        "PrizedHeaderStageId, Copies, DatePacked, DeletedFlag, CreatedTime");
    // The numbers of the range: generate_series on PostgreSQL, a recursive WITH on SQLite.
    QString with;
    QString numbers = QStringLiteral("series");
    if (Engine() == SqlEngine::Postgres) {
        numbers = QStringLiteral("generate_series(%1, %2) AS n").arg(range.startCase).arg(endCase);
    } else {
        with = QStringLiteral(
                   "WITH RECURSIVE series(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM "
                   "series WHERE n < %2) ")
                   .arg(range.startCase)
                   .arg(endCase);
    }
    const QString sql = with + QStringLiteral(
                                   "INSERT INTO container (%1) SELECT n, %2 FROM %3 CROSS JOIN "
                                   "grade g WHERE g.GradeId = %4 "
                                   "ON CONFLICT (GradeId, ContainerNumber) DO NOTHING")
                                   .arg(columns, values, numbers)
                                   .arg(range.gradeId);
    QSqlQuery insert = Run(sql);
    const int created = insert.numRowsAffected();
    insert.finish();
    transaction.Commit();
    return created;
}
