/*
 * Creates the cases for a range of case numbers of a grade, in one transaction, with one INSERT
 * ... SELECT that joins the grade row to the list of numbers. CreateCases and CreateStageCases
 * only gather a Range; CreateStageCases takes the stage's grade, copies, profile and run date.
 * Each hands its Range to CreateRange, which checks the numbers and looks up the grade and
 * profile. It then builds the statement and picks either a plain INSERT under a savepoint or an
 * INSERT that skips case numbers already present.
 */
#include "PrizedCase.h"

#include "Platform.h"
#include "RecordError.h"
#include "Transaction.h"

#include <QDateTime>

namespace {

// 17 significant digits make the text read back as the same double; for example, 0.1 becomes
// 0.10000000000000001.
QString Number(double value) {
    return QString::number(value, 'g', 17);
}

// Gives a quoted ISO date literal, 'yyyy-MM-dd', to place in the statement text.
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
    // An invalid date, such as a default-constructed one, packs the cases as of today.
    range.datePacked = datePacked.isValid() ? datePacked : Platform::Today();
    return CreateRange(range);
}

int PrizedCase::CreateStageCases(int stageId, int stationId, int startCase, int howMany,
                                 int containerProfileId) {
    // The LEFT JOIN still finds a stage whose run row is missing; RunDate then reads null and the
    // date packed falls back to today.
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
    // The run date may come back as a QDate or as text; text is cut to its first ten characters
    // and read as an ISO date.
    QDate date = runDate.metaType().id() == QMetaType::QDate
                     ? runDate.toDate()
                     : QDate::fromString(runDate.toString().left(10), Qt::ISODate);
    range.datePacked = date.isValid() ? date : Platform::Today();
    range.startCase = startCase;
    range.howMany = howMany;
    range.stationId = stationId;
    // The stage query is finished before CreateRange runs its own statements on the same
    // connection.
    stage.finish();
    return CreateRange(range);
}

// RunScalar gives an invalid QVariant when no row came back, so a valid result means at least one
// case number of the range is already taken.
bool PrizedCase::AnyCaseIn(int gradeId, int firstCase, qint64 lastCase) const {
    return RunScalar(QStringLiteral("SELECT 1 FROM container WHERE GradeId = ? AND "
                                    "ContainerNumber BETWEEN ? AND ? LIMIT 1"),
                     {gradeId, firstCase, lastCase})
        .isValid();
}

int PrizedCase::InsertNewRange(const QString& insert, const QString& skippingExisting) const {
    // The plain INSERT writes each row once; the ON CONFLICT form first looks each row up
    // in the unique index and logs a second record for it, about a third more work. Should
    // another station write a case of the range meanwhile, the plain INSERT fails as a
    // whole: it is undone back to the savepoint and the ON CONFLICT form skips that case.
    Run(QStringLiteral("SAVEPOINT create_range"));
    // On PostgreSQL a failing statement aborts the enclosing transaction, which is why the
    // savepoint is needed: rolling back to it lets the skipping INSERT still run in the same
    // transaction.
    QSqlQuery plain(Db());
    if (plain.exec(insert)) {
        const int created = plain.numRowsAffected();
        plain.finish();
        Run(QStringLiteral("RELEASE SAVEPOINT create_range"));
        return created;
    }
    plain.finish();
    Run(QStringLiteral("ROLLBACK TO SAVEPOINT create_range"));
    QSqlQuery query = Run(skippingExisting);
    const int created = query.numRowsAffected();
    query.finish();
    return created;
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
    // Computed in 64 bits so that a large howMany cannot overflow. Example: start 999990 with 20
    // cases gives 1000009, which is past 999999, so nothing is created.
    const qint64 endCase = static_cast<qint64>(range.startCase) + range.howMany - 1;
    if (endCase > MaxCaseNumber) {
        throw RecordError(
            QStringLiteral("Case Numbers Stop At %1: %2 Cases From %3 Would Pass It. No Case Was "
                           "Created.")
                .arg(MaxCaseNumber)
                .arg(range.howMany)
                .arg(range.startCase));
    }
    // Zero cases returns after the checks and before any transaction is opened.
    if (range.howMany == 0) {
        return 0;
    }

    QSqlDatabase db = Db();
    Transaction transaction(db);
    // Only checks that the grade exists; the INSERT reads CompanyId and GrowingYear from the grade
    // row itself.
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
        // With no profile asked for, this takes the grade's first default case profile by
        // GradeCaseId. When the grade has none, next() leaves the query invalid, and the profile
        // id and all weights become 0.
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
    // The column order must match the values list above. NetWeight and AdjustedNetWeight both take
    // the net weight, ContainerStatus is 'PR', PrizedHeaderStageId is the stage or 0, DeletedFlag
    // is 'N', and CreatedTime is this machine's local time.
    const QString columns = QStringLiteral(
        "ContainerNumber, GradeId, CompanyId, GrowingYear, ContainerProfileId, GrossWeight, "
        "TareWeight, NetWeight, AdjustedNetWeight, ContainerStatus, StationId, "
        "PrizedHeaderStageId, Copies, DatePacked, DeletedFlag, CreatedTime");
    // The numbers of the range, in ascending order (each index is appended to): on
    // PostgreSQL generate_series; on SQLite start + 1000 a + b over two scans of one
    // materialized table of 0 to 999, several times cheaper than a recursive WITH that
    // counts one by one.
    const bool postgres = Engine() == SqlEngine::Postgres;
    // The last offset from startCase, which on SQLite bounds both scans. Example: 2500 cases give
    // lastOffset 2499 and a.x at most 2, so the numbers run from startCase to startCase + 2499.
    const int lastOffset = range.howMany - 1;
    QString with;
    QString number = QStringLiteral("n");
    QString numbers;
    QString bounds;
    if (postgres) {
        numbers = QStringLiteral("generate_series(%1, %2) AS n").arg(range.startCase).arg(endCase);
    } else {
        // k holds 0 to 999 once, so a.x * 1000 + b.x spans offsets 0 to 999999, enough for any
        // range within the case numbers.
        with = QStringLiteral(
            "WITH RECURSIVE k(x) AS MATERIALIZED (SELECT 0 UNION ALL SELECT x + 1 FROM k "
            "WHERE x < 999) ");
        number = QStringLiteral("%1 + a.x * 1000 + b.x").arg(range.startCase);
        numbers = QStringLiteral("k a CROSS JOIN k b");
        bounds = QStringLiteral(" AND a.x <= %1 AND a.x * 1000 + b.x <= %2")
                     .arg(lastOffset / 1000)
                     .arg(lastOffset);
    }
    // The grade row, matched by its id, is cross-joined with the numbers, which gives one inserted
    // row per case number.
    const QString insert = with + QStringLiteral(
                                      "INSERT INTO container (%1) SELECT %2, %3 FROM grade g "
                                      "CROSS JOIN %4 WHERE g.GradeId = %5%6")
                                      .arg(columns, number, values, numbers)
                                      .arg(range.gradeId)
                                      .arg(bounds);
    // Relies on a unique constraint over (GradeId, ContainerNumber): a number the grade already
    // has is left as it is and is not counted.
    const QString skippingExisting =
        insert + QStringLiteral(" ON CONFLICT (GradeId, ContainerNumber) DO NOTHING");
    int created = 0;
    // The plain path is taken only on PostgreSQL with an empty range. On SQLite, or when some case
    // of the range already exists, the skipping INSERT runs directly.
    if (postgres && !AnyCaseIn(range.gradeId, range.startCase, endCase)) {
        created = InsertNewRange(insert, skippingExisting);
    } else {
        QSqlQuery query = Run(skippingExisting);
        created = query.numRowsAffected();
        query.finish();
    }
    // Commit is reached only after every step above has succeeded; the return value is the number
    // of newly created cases.
    transaction.Commit();
    return created;
}
