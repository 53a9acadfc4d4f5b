/*
 * Plans production runs and their grade stages in the productionrun, prizedheaderstage and
 * prizedheader tables, using RowVersion as a change counter. Load reads a run and its stages into
 * a RunPlan, and the office edits that copy in memory. Save writes it back in one transaction: it
 * rereads the stored row and refuses if the counter moved or the run is done, refreshes the grade
 * facts, validates, writes the run with an update guarded by the counter, rewrites the stages,
 * brings the prizing headers in line and reloads. Delete and Reopen follow the same read, check
 * and write order. StartPrizing and FinishPrizing go through ChangeStatus, which guards on the
 * expected status rather than the counter.
 */
#include "RunPlan.h"

#include "Database.h"
#include "ProductionRun.h"
#include "RecordError.h"
#include "RunStatus.h"
#include "Transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

// Upper bounds checked by CheckRunFields and CheckGrades. The lower bound of each is 1.
constexpr int kMaxShift = 9;
constexpr int kMaxSequence = 999999;
constexpr int kMaxCopies = 99;

// Stored in IncludeFlag for an included grade. Load compares it without regard to case.
const QString Yes = QStringLiteral("Y");

// Binds a date as ISO yyyy-MM-dd text. An invalid date binds as a null string, so comparisons
// against it match no row.
QVariant DateValue(const QDate& date) {
    return date.isValid() ? QVariant(date.toString(Qt::ISODate))
                          : QVariant(QMetaType::fromType<QString>());
}

// Accepts either a QDate from the driver or text. Only the first 10 characters of text are parsed,
// so a stored timestamp text still yields its date.
QDate DateOf(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Text stored as "yyyy-MM-dd HH:mm:ss", which is the form Now writes, gets its space turned into
// 'T' so Qt's ISO parser accepts it.
QDateTime StampOf(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString().replace(u' ', u'T'), Qt::ISODate);
}

// Queries COALESCE a missing category to 'CASE', so a grade without a type counts as printing case
// labels.
bool IsCaseCategory(const QVariant& category) {
    return category.toString().compare(QLatin1String("CASE"), Qt::CaseInsensitive) == 0;
}

// Local time as text. WriteRun parses the same format back for a new run, so both save paths store
// ChangedTime alike.
QString Now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Every query in this file runs on the process-wide connection and shares one error caption.
QSqlQuery Run(const QString& sql, const QVariantList& values = {}) {
    return Database::Execute(Database::Connection(), sql, values,
                             QStringLiteral("The Runs Could Not Be Read Or Changed"));
}

PlanAnswer Refused(const QString& words) {
    return {words};
}

// What the run holds in the database now, read inside the transaction that changes it.
struct StoredRun {
    // False when no productionrun row has the id; the other fields then keep their defaults.
    bool found = false;
    int rowVersion = 0;
    QString status;
    QString changedBy;
    QDateTime changedTime;
    // Containers across all stages of the run. Delete refuses while this is above 0.
    int cases = 0;
};

// Uses two queries: the run row, then a count of containers joined to the run's stages. When the
// run is missing, it returns before counting.
StoredRun ReadStoredRun(int runId) {
    StoredRun stored;
    QSqlQuery query =
        Run(QStringLiteral("SELECT RowVersion, PrizingStatus, ChangedBy, ChangedTime FROM "
                           "productionrun WHERE ProductionRunId = ?"),
            {runId});
    if (!query.next())
        return stored;
    stored.found = true;
    stored.rowVersion = query.value(0).toInt();
    stored.status = query.value(1).toString();
    stored.changedBy = query.value(2).toString();
    stored.changedTime = StampOf(query.value(3));
    QSqlQuery cases =
        Run(QStringLiteral("SELECT COUNT(*) FROM container k JOIN prizedheaderstage s "
                           "ON s.PrizedHeaderStageId = k.PrizedHeaderStageId WHERE "
                           "s.ProductionRunId = ?"),
            {runId});
    // A count query with no row is taken as 0 cases.
    stored.cases = cases.next() ? cases.value(0).toInt() : 0;
    return stored;
}

// Names the last changer, or "Another User" when ChangedBy is empty, with the stored change time.
QString ChangedByAnother(const StoredRun& stored) {
    return QStringLiteral(
               "This Run Was Changed By %1 On %2 After You Opened It. Nothing Was "
               "Saved: Close It And Open It Again To See Those Changes.")
        .arg(stored.changedBy.isEmpty() ? QStringLiteral("Another User") : stored.changedBy,
             stored.changedTime.toString(QStringLiteral("yyyy/MM/dd 'At' HH:mm:ss")));
}

const QString kDeletedMeanwhile =
    QStringLiteral("This Run Was Deleted By Another User After You Opened It. Nothing Was Saved.");

// The refusal of a change to a run whose stored state is not the one the office opened.
QString StaleRefusal(const RunPlan& plan, const StoredRun& stored) {
    // A deleted run is checked before the counter, because a missing row has no counter to
    // compare.
    if (!stored.found)
        return kDeletedMeanwhile;
    // A difference of any size is refused. Equal counters return the empty text that callers read
    // as "not stale".
    if (stored.rowVersion != plan.rowVersion)
        return ChangedByAnother(stored);
    return {};
}

QString DoneRefusal() {
    return QStringLiteral("This Run Is Done! And Cannot Be Changed. Reopen It First.");
}

// Date 2026/03/05, shift 2 and sequence 3 give "2026/03/05 Shift 2 Sequence 3".
QString RunName(const QDate& date, int shift, int sequence) {
    return QStringLiteral("%1 Shift %2 Sequence %3")
        .arg(date.toString(QStringLiteral("yyyy/MM/dd")))
        .arg(shift)
        .arg(sequence);
}

// Checks in order: date, shift range, sequence range, then uniqueness of date, shift and sequence.
// The uniqueness query excludes the run's own id, so a saved run never clashes with itself.
QString CheckRunFields(const RunPlan& plan) {
    if (!plan.runDate.isValid())
        return QStringLiteral("Please Enter The Run Date.");
    if (plan.shift < 1 || plan.shift > kMaxShift)
        return QStringLiteral("The Shift Must Be A Number From 1 To %1.").arg(kMaxShift);
    if (plan.sequence < 1 || plan.sequence > kMaxSequence)
        return QStringLiteral("The Sequence Must Be A Number From 1 To %1.").arg(kMaxSequence);
    QSqlQuery taken = Run(QStringLiteral("SELECT COUNT(*) FROM productionrun WHERE RunDate = ? AND "
                                         "ShiftNumber = ? AND RunSequence = ? AND "
                                         "ProductionRunId <> ?"),
                          {DateValue(plan.runDate), plan.shift, plan.sequence, plan.runId});
    if (taken.next() && taken.value(0).toInt() > 0) {
        return QStringLiteral("Another Run Is Planned For %1. Please Choose Another Sequence.")
            .arg(RunName(plan.runDate, plan.shift, plan.sequence));
    }
    return {};
}

// Duplicates are found by gradeId, and the first repeat met in plan order is reported. Each
// grade's copies are checked after its duplicate test. For example, copies 0 or 100 are refused,
// while 1 to 99 pass.
QString CheckGrades(const RunPlan& plan) {
    QSet<int> seen;
    for (const PlannedGrade& grade : plan.grades) {
        if (seen.contains(grade.gradeId)) {
            return QStringLiteral("The Grade %1 Is In This Run Twice. Please Remove One.")
                .arg(grade.gradeCode);
        }
        seen.insert(grade.gradeId);
        if (grade.copies < 1 || grade.copies > kMaxCopies) {
            return QStringLiteral("The Copies Of The Grade %1 Must Be A Number From 1 To %2.")
                .arg(grade.gradeCode)
                .arg(kMaxCopies);
        }
    }
    return {};
}

// The stored stages of the run: id -> (grade code, cases).
struct StoredStage {
    QString gradeCode;
    int cases = 0;
};

// Keyed by stage id. The LEFT JOIN keeps a stage whose grade row is gone, with an empty grade
// code. The subquery counts that stage's containers.
QHash<int, StoredStage> ReadStoredStages(int runId) {
    QHash<int, StoredStage> stages;
    QSqlQuery query =
        Run(QStringLiteral(
                "SELECT s.PrizedHeaderStageId, g.GradeCode, (SELECT COUNT(*) FROM container k "
                "WHERE k.PrizedHeaderStageId = s.PrizedHeaderStageId) FROM "
                "prizedheaderstage s LEFT JOIN grade g ON g.GradeId = s.GradeId WHERE "
                "s.ProductionRunId = ?"),
            {runId});
    while (query.next())
        stages.insert(query.value(0).toInt(), {query.value(1).toString(), query.value(2).toInt()});
    Database::RequireEnded(query);
    return stages;
}

QString ReleaseRefusal(const RunPlan& plan, const QString& status) {
    // Only a plan stored as Released or Prizing is blocked. Pending and Missing runs may lack
    // things, and StatusToStore records that as Missing.
    const QStringList missing = RunPlanning::MissingForPrinting(plan);
    if (missing.isEmpty() || (status != RunStatus::Released && status != RunStatus::Prizing))
        return {};
    return QStringLiteral(
               "This Run Cannot Be %1 While Its Grades Lack What Printing Needs:\n%2\n"
               "Set Up Their Label Format And Case Profile First.")
        .arg(status == RunStatus::Released ? QStringLiteral("Released") : QStringLiteral("Prizing"),
             missing.join(u'\n'));
}

// The prizing headers follow the run's status: starting to prize gives every included grade
// a header currently prizing at the station (the print screen's "Currently Prizing"), and
// finishing marks them just finished.
void FollowPrizingHeaders(int runId, const QString& from, const QString& to, int stationId) {
    // Entering prizing takes three steps in this order. First, existing headers are claimed for
    // the station in state 1. Next, one header is inserted per grade of an included stage that has
    // none. Last, included stages still at PrizedHeaderId 0 are linked to the smallest header id
    // of their grade, which only works after the insert has run.
    if (to == RunStatus::Prizing && from != RunStatus::Prizing) {
        Run(QStringLiteral("UPDATE prizedheader SET PrizingState = 1, StationId = ? WHERE "
                           "ProductionRunId = ?"),
            {stationId, runId});
        // The CAST gives the bound station id a known integer type inside the SELECT list.
        // DISTINCT keeps one header per grade.
        Run(QStringLiteral("INSERT INTO prizedheader (ProductionRunId, GradeId, PrizingState, "
                           "StationId) SELECT DISTINCT s.ProductionRunId, s.GradeId, 1, CAST(? AS "
                           "integer) FROM "
                           "prizedheaderstage s WHERE s.ProductionRunId = ? AND s.IncludeFlag = "
                           "'Y' AND NOT EXISTS (SELECT 1 FROM prizedheader h WHERE "
                           "h.ProductionRunId = s.ProductionRunId AND h.GradeId = s.GradeId)"),
            {stationId, runId});
        Run(QStringLiteral("UPDATE prizedheaderstage SET PrizedHeaderId = (SELECT "
                           "MIN(h.PrizedHeaderId) FROM prizedheader h WHERE h.ProductionRunId = "
                           "prizedheaderstage.ProductionRunId AND h.GradeId = "
                           "prizedheaderstage.GradeId) WHERE ProductionRunId = ? AND "
                           "PrizedHeaderId = 0 AND IncludeFlag = 'Y'"),
            {runId});
    } else if (from == RunStatus::Prizing && to != RunStatus::Prizing) {
        // Leaving prizing sets state-1 headers to 2 when the run is now Done and to 0 otherwise.
        // For example, Prizing to Done gives 2, and Prizing to Released gives 0.
        Run(QStringLiteral("UPDATE prizedheader SET PrizingState = ? WHERE ProductionRunId = ? AND "
                           "PrizingState = 1"),
            {to == RunStatus::Done ? 2 : 0, runId});
    }
}

// Writes the run; false when another save changed it first (its change counter moved on
// between the read and this write).
bool WriteRun(RunPlan& plan, const QString& status, const QString& userName) {
    // One text serves both paths, so a new run and an updated run store the same ChangedTime form.
    const QString now = Now();
    // A new run is saved through ProductionRun with counter 1, and the new id is written back into
    // plan.runId for WriteStages and the reload.
    if (plan.runId == 0) {
        ProductionRun run;
        run.AddNew();
        run.SetRunDate(plan.runDate);
        run.SetShiftNumber(plan.shift);
        run.SetRunSequence(plan.sequence);
        run.SetCompanyId(plan.companyId);
        run.SetCustomerCode(plan.customerCode);
        run.SetRunGradeCode(plan.runGradeCode);
        run.SetPackGradeCode(plan.packGradeCode);
        run.SetPrizingStatus(status);
        run.SetRowVersion(1);
        run.SetChangedBy(userName);
        run.SetChangedTime(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        run.Save();
        plan.runId = run.ProductionRunId();
        return true;
    }
    // The WHERE on RowVersion makes the update match nothing once another save has raised the
    // counter. The counter is raised by one here.
    const QSqlQuery update = Run(
        QStringLiteral("UPDATE productionrun SET RunDate = ?, ShiftNumber = ?, RunSequence = ?, "
                       "CompanyId = ?, CustomerCode = ?, RunGradeCode = ?, PackGradeCode = ?, "
                       "PrizingStatus = ?, RowVersion = RowVersion + 1, ChangedBy = ?, "
                       "ChangedTime = ? WHERE ProductionRunId = ? AND RowVersion = ?"),
        {DateValue(plan.runDate), plan.shift, plan.sequence, plan.companyId, plan.customerCode,
         plan.runGradeCode, plan.packGradeCode, status, userName, now, plan.runId,
         plan.rowVersion});
    // Zero rows means the counter moved or the row was deleted. Save rereads the run to say which.
    return update.numRowsAffected() == 1;
}

// Stored stages absent from the plan are deleted first. Each planned grade is then updated in
// place or inserted. StageSequence is renumbered from the plan's order, so three grades get 1, 2
// and 3 whatever they held before.
void WriteStages(const RunPlan& plan, const QHash<int, StoredStage>& stored) {
    QSet<int> kept;
    // New grades add stageId 0. No stored stage has that key, so this never protects a stored row
    // by accident.
    for (const PlannedGrade& grade : plan.grades)
        kept.insert(grade.stageId);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!kept.contains(it.key())) {
            Run(QStringLiteral("DELETE FROM prizedheaderstage WHERE PrizedHeaderStageId = ?"),
                {it.key()});
        }
    }
    int sequence = 0;
    for (const PlannedGrade& grade : plan.grades) {
        const QVariantList values = {
            grade.gradeId,
            grade.profileId,
            grade.copies,
            grade.included ? Yes : QStringLiteral("N"),
            grade.shownGradeCode.isNull() ? QStringLiteral("") : grade.shownGradeCode,
            ++sequence};
        // A nonzero stage id that is no longer stored is inserted as a new stage rather than
        // updated.
        if (grade.stageId != 0 && stored.contains(grade.stageId)) {
            Run(QStringLiteral("UPDATE prizedheaderstage SET GradeId = ?, ContainerProfileId = ?, "
                               "Copies = ?, IncludeFlag = ?, ShownGradeCode = ?, StageSequence = ? "
                               "WHERE PrizedHeaderStageId = ?"),
                QVariantList(values) << grade.stageId);
        } else {
            // New stages start unlinked (PrizedHeaderId 0). FollowPrizingHeaders links them when
            // the run enters prizing.
            Run(QStringLiteral(
                    "INSERT INTO prizedheaderstage (GradeId, ContainerProfileId, Copies, "
                    "IncludeFlag, ShownGradeCode, StageSequence, ProductionRunId, "
                    "PrizedHeaderId) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                QVariantList(values) << plan.runId);
        }
    }
}

// Why a run cannot move on from the status it was expected to have.
PlanAnswer ChangeStatusRefusal(int runId, const QString& expected) {
    // Rereads the run so the refusal names the status it holds now, not the one that was expected.
    const StoredRun stored = ReadStoredRun(runId);
    if (!stored.found)
        return Refused(QStringLiteral("This Run No Longer Exists. Press Refresh."));
    return Refused(QStringLiteral("This Run Is %1, Not %2: Press Refresh To See It As It Is.")
                       .arg(RunStatusCaption(stored.status), RunStatusCaption(expected)));
}

// Moves a stored run from one status to another, checked against what it holds now.
PlanAnswer ChangeStatus(int runId, const QString& expected, const QString& to,
                        const QString& userName, int stationId) {
    // The first read gives a readable refusal. The conditional update below is what decides the
    // race.
    Transaction transaction(Database::Connection());
    const StoredRun stored = ReadStoredRun(runId);
    if (!stored.found || stored.status != expected)
        return ChangeStatusRefusal(runId, expected);
    // Of two stations moving the run at once, the second finds it moved already.
    const QSqlQuery moved =
        Run(QStringLiteral("UPDATE productionrun SET PrizingStatus = ?, RowVersion = RowVersion + "
                           "1, ChangedBy = ?, ChangedTime = ? WHERE ProductionRunId = ? AND "
                           "PrizingStatus = ?"),
            {to, userName, Now(), runId, expected});
    // Zero rows means another station moved the status between the read and this update. Raising
    // RowVersion above makes plans opened earlier stale for Save.
    if (moved.numRowsAffected() != 1)
        return ChangeStatusRefusal(runId, expected);
    // stored.status equals expected here, so this is the expected-to-target move.
    FollowPrizingHeaders(runId, stored.status, to, stationId);
    transaction.Commit();
    return {};
}

}  // namespace

namespace RunPlanning {

// Throws when the run is missing. Stages come back in StageSequence order, with ties broken by
// stage id, so plan.grades keeps the order WriteStages numbered.
RunPlan Load(int runId) {
    QSqlQuery run = Run(QStringLiteral("SELECT RunDate, ShiftNumber, RunSequence, CompanyId, "
                                       "CustomerCode, RunGradeCode, PackGradeCode, PrizingStatus, "
                                       "RowVersion, ChangedBy, ChangedTime FROM productionrun "
                                       "WHERE ProductionRunId = ?"),
                        {runId});
    if (!run.next())
        throw RecordError(QStringLiteral("The Run %1 Does Not Exist").arg(runId));
    RunPlan plan;
    plan.runId = runId;
    plan.runDate = DateOf(run.value(0));
    plan.shift = run.value(1).toInt();
    plan.sequence = run.value(2).toInt();
    plan.companyId = run.value(3).toInt();
    plan.customerCode = run.value(4).toString();
    plan.runGradeCode = run.value(5).toString();
    plan.packGradeCode = run.value(6).toString();
    plan.status = run.value(7).toString();
    plan.rowVersion = run.value(8).toInt();
    plan.changedBy = run.value(9).toString();
    plan.changedTime = StampOf(run.value(10));
    QSqlQuery stages = Run(
        QStringLiteral("SELECT s.PrizedHeaderStageId, s.GradeId, s.ContainerProfileId, s.Copies, "
                       "s.IncludeFlag, s.ShownGradeCode, g.GradeCode, g.LabelFormatFile, (SELECT "
                       "COUNT(*) FROM container k WHERE k.PrizedHeaderStageId = "
                       "s.PrizedHeaderStageId), COALESCE(t.Category, 'CASE') FROM "
                       "prizedheaderstage s LEFT JOIN grade g ON g.GradeId = s.GradeId LEFT JOIN "
                       "gradetype t ON t.GradeTypeId = g.GradeTypeId WHERE s.ProductionRunId = ? "
                       "ORDER BY s.StageSequence, s.PrizedHeaderStageId"),
        {runId});
    while (stages.next()) {
        PlannedGrade grade;
        grade.stageId = stages.value(0).toInt();
        grade.gradeId = stages.value(1).toInt();
        grade.profileId = stages.value(2).toInt();
        grade.copies = stages.value(3).toInt();
        // Any IncludeFlag other than Y or y loads as excluded.
        grade.included = stages.value(4).toString().compare(Yes, Qt::CaseInsensitive) == 0;
        grade.shownGradeCode = stages.value(5).toString();
        grade.gradeCode = stages.value(6).toString();
        grade.labelFormatFile = stages.value(7).toString();
        grade.cases = stages.value(8).toInt();
        grade.printsCaseLabels = IsCaseCategory(stages.value(9));
        plan.grades.append(grade);
    }
    Database::RequireEnded(stages);
    return plan;
}

// Fills no gaps. For example, stored sequences 1, 2 and 5 give 6, and none gives 1.
int NextSequence(const QDate& runDate, int shift) {
    QSqlQuery query = Run(QStringLiteral("SELECT COALESCE(MAX(RunSequence), 0) FROM productionrun "
                                         "WHERE RunDate = ? AND ShiftNumber = ?"),
                          {DateValue(runDate), shift});
    return (query.next() ? query.value(0).toInt() : 0) + 1;
}

// All other fields keep RunPlan's defaults: runId 0, status UN and no grades.
RunPlan NewRun(const QDate& runDate, int shift) {
    RunPlan plan;
    plan.runDate = runDate;
    plan.shift = shift;
    plan.sequence = NextSequence(runDate, shift);
    return plan;
}

// Throws when the grade is missing. The default profile is the smallest id among the grade's
// DefaultFlag 'Y' rows, or 0 when there is none, which MissingForPrinting reports as "No Case
// Profile".
PlannedGrade GradeToAdd(int gradeId) {
    QSqlQuery query =
        Run(QStringLiteral(
                "SELECT g.GradeCode, g.LabelFormatFile, COALESCE((SELECT "
                "MIN(gc.ContainerProfileId) FROM gradecase gc WHERE gc.GradeId = g.GradeId "
                "AND gc.DefaultFlag = 'Y'), 0), COALESCE(t.Category, 'CASE') FROM grade g "
                "LEFT JOIN gradetype t ON t.GradeTypeId = g.GradeTypeId WHERE g.GradeId = ?"),
            {gradeId});
    if (!query.next())
        throw RecordError(QStringLiteral("The Grade %1 Does Not Exist").arg(gradeId));
    PlannedGrade grade;
    grade.gradeId = gradeId;
    grade.gradeCode = query.value(0).toString();
    grade.labelFormatFile = query.value(1).toString();
    grade.profileId = query.value(2).toInt();
    grade.printsCaseLabels = IsCaseCategory(query.value(3));
    return grade;
}

// Excluded grades are skipped. A missing label format counts only for a grade that prints case
// labels. For example, one lacking both gives "X (No Label Format, No Case Profile)".
QStringList MissingForPrinting(const RunPlan& plan) {
    QStringList missing;
    for (const PlannedGrade& grade : plan.grades) {
        if (!grade.included)
            continue;
        QStringList lacks;
        if (grade.labelFormatFile.isEmpty() && grade.printsCaseLabels)
            lacks << QStringLiteral("No Label Format");
        if (grade.profileId == 0)
            lacks << QStringLiteral("No Case Profile");
        if (!lacks.isEmpty())
            missing << QStringLiteral("%1 (%2)").arg(grade.gradeCode,
                                                     lacks.join(QStringLiteral(", ")));
    }
    return missing;
}

// Uses the same tests as MissingForPrinting, so a grade flagged here is one that list names.
bool LacksWhatPrintingNeeds(const PlannedGrade& grade) {
    return grade.included &&
           ((grade.labelFormatFile.isEmpty() && grade.printsCaseLabels) || grade.profileId == 0);
}

// Uses the plan's case count, which is read when loading. Save repeats the check with the counts
// stored now.
QString RemovalRefusal(const PlannedGrade& grade) {
    if (grade.cases == 0)
        return {};
    return QStringLiteral("The Grade %1 Has %2 Case(s) In This Run And Cannot Be Removed From It.")
        .arg(grade.gradeCode)
        .arg(grade.cases);
}

// Runs with no stages do not appear in the hash.
QHash<int, int> GradeCounts(const QDate& from) {
    QSqlQuery query =
        Run(QStringLiteral("SELECT s.ProductionRunId, COUNT(*) FROM prizedheaderstage s "
                           "JOIN productionrun r ON r.ProductionRunId = "
                           "s.ProductionRunId WHERE r.RunDate >= ? GROUP BY "
                           "s.ProductionRunId"),
            {DateValue(from)});
    QHash<int, int> counts;
    while (query.next())
        counts.insert(query.value(0).toInt(), query.value(1).toInt());
    Database::RequireEnded(query);
    return counts;
}

// Only Pending and Missing switch on their own. For example, a pending plan whose grade has no
// profile stores Missing, and stores Pending again once the profile is set. Every other status is
// stored as the plan holds it.
QString StatusToStore(const RunPlan& plan) {
    if (plan.status == RunStatus::Pending || plan.status == RunStatus::Missing) {
        return MissingForPrinting(plan).isEmpty() ? RunStatus::Pending : RunStatus::Missing;
    }
    return plan.status;
}

// A new run skips the stored checks, and FollowPrizingHeaders treats it as coming from Pending.
PlanAnswer Save(RunPlan& plan, const QString& userName, int stationId) {
    Transaction transaction(Database::Connection());
    StoredRun stored;
    if (plan.runId != 0) {
        stored = ReadStoredRun(plan.runId);
        if (const QString stale = StaleRefusal(plan, stored); !stale.isEmpty())
            return Refused(stale);
        if (stored.status == RunStatus::Done)
            return Refused(DoneRefusal());
    }
    // The grades' label formats and case counts as stored now, not as loaded.
    for (PlannedGrade& grade : plan.grades) {
        // Throws if a planned grade has been removed from the grade table since it was loaded.
        const PlannedGrade current = GradeToAdd(grade.gradeId);
        grade.gradeCode = current.gradeCode;
        grade.labelFormatFile = current.labelFormatFile;
        grade.printsCaseLabels = current.printsCaseLabels;
    }
    // Computed after the refresh, so Missing or Pending reflects today's label formats.
    const QString status = StatusToStore(plan);
    // All three checks are computed, and the first non-empty one in this order is returned.
    for (const QString& refusal :
         {CheckRunFields(plan), CheckGrades(plan), ReleaseRefusal(plan, status)}) {
        if (!refusal.isEmpty())
            return Refused(refusal);
    }
    // Removed stages are judged by their stored container counts. For example, dropping a stage
    // that now has 4 cases is refused, even if the plan loaded it with 0.
    const QHash<int, StoredStage> stages =
        plan.runId != 0 ? ReadStoredStages(plan.runId) : QHash<int, StoredStage>();
    QSet<int> kept;
    for (const PlannedGrade& grade : plan.grades)
        kept.insert(grade.stageId);
    for (auto it = stages.cbegin(); it != stages.cend(); ++it) {
        PlannedGrade removed;
        removed.gradeCode = it.value().gradeCode;
        removed.cases = it.value().cases;
        if (!kept.contains(it.key()) && !RemovalRefusal(removed).isEmpty())
            return Refused(RemovalRefusal(removed));
    }
    if (!WriteRun(plan, status, userName)) {
        return Refused(StaleRefusal(plan, ReadStoredRun(plan.runId)));
    }
    WriteStages(plan, stages);
    // A new run counts as coming from Pending. A new run saved straight as Prizing therefore gets
    // its headers here too.
    FollowPrizingHeaders(plan.runId, stored.found ? stored.status : RunStatus::Pending, status,
                         stationId);
    transaction.Commit();
    // Reloading picks up the raised counter and the new stage ids, so the next Save of the same
    // plan is not refused as stale.
    plan = Load(plan.runId);
    return {};
}

PlanAnswer Delete(const RunPlan& plan, const QString&) {
    Transaction transaction(Database::Connection());
    // The check order is stale, then done, then cases. The case count covers every stage of the
    // run.
    const StoredRun stored = ReadStoredRun(plan.runId);
    if (const QString stale = StaleRefusal(plan, stored); !stale.isEmpty())
        return Refused(stale);
    if (stored.status == RunStatus::Done)
        return Refused(DoneRefusal());
    if (stored.cases > 0) {
        return Refused(
            QStringLiteral("This Run Has %1 Case(s) And Cannot Be Deleted.").arg(stored.cases));
    }
    // Guarded by the counter like WriteRun, so a change made after the read above still stops the
    // delete.
    const QSqlQuery deleted = Run(
        QStringLiteral("DELETE FROM productionrun WHERE ProductionRunId = ? AND RowVersion = ?"),
        {plan.runId, plan.rowVersion});
    if (deleted.numRowsAffected() != 1) {
        return Refused(StaleRefusal(plan, ReadStoredRun(plan.runId)));
    }
    // Stages and headers are removed only after the run row is gone, inside the same transaction.
    Run(QStringLiteral("DELETE FROM prizedheaderstage WHERE ProductionRunId = ?"), {plan.runId});
    Run(QStringLiteral("DELETE FROM prizedheader WHERE ProductionRunId = ?"), {plan.runId});
    transaction.Commit();
    return {};
}

PlanAnswer Reopen(RunPlan& plan, const QString& userName) {
    {
        Transaction transaction(Database::Connection());
        const StoredRun stored = ReadStoredRun(plan.runId);
        if (const QString stale = StaleRefusal(plan, stored); !stale.isEmpty())
            return Refused(stale);
        if (stored.status != RunStatus::Done)
            return Refused(QStringLiteral("Only A Run That Is Done! Can Be Reopened."));
        // A done run goes back to Released with its counter raised. Its prizing headers are left
        // as they are.
        Run(QStringLiteral("UPDATE productionrun SET PrizingStatus = ?, RowVersion = RowVersion "
                           "+ 1, ChangedBy = ?, ChangedTime = ? WHERE ProductionRunId = ?"),
            {RunStatus::Released, userName, Now(), plan.runId});
        transaction.Commit();
    }
    plan = Load(plan.runId);
    return {};
}

PlanAnswer StartPrizing(int runId, const QString& userName, int stationId) {
    // Only a Released run can start. The station goes onto the run's headers.
    return ChangeStatus(runId, RunStatus::Released, RunStatus::Prizing, userName, stationId);
}

PlanAnswer FinishPrizing(int runId, const QString& userName) {
    // Only a Prizing run can finish. Station 0 is passed but not used, because leaving prizing
    // only changes PrizingState.
    return ChangeStatus(runId, RunStatus::Prizing, RunStatus::Done, userName, 0);
}

}  // namespace RunPlanning
