/*
 * Imports the grade stages of runs. LoadRecords rebuilds each stored stage's key texts from the
 * ids of its run, grade and case profile through the referenced kinds. Complete resolves a row's
 * run and grade, gives a new stage its default profile, and keeps the row by stage key; Write
 * queues the stage and notes its run's id. Finish flushes the queue, merges stored and imported
 * stages by run, and refuses a released or prizing run that lacks what printing needs. Only when
 * writing with no problem does it set pending runs to UN or MI and move the change counters on.
 */
#include "RunGradeKind.h"

#include "CaseProfileKind.h"
#include "Database.h"
#include "GradeKind.h"
#include "PlantCells.h"
#include "RunKind.h"
#include "StoredValues.h"

#include <QDateTime>

namespace {

// Yes is the Included flag of a stage that counts for printing; the others are run statuses as
// RunKind stores them in PrizingStatus.
const QString Yes = QStringLiteral("Y");
const QString Pending = QStringLiteral("UN");
const QString Missing = QStringLiteral("MI");
const QString Done = QStringLiteral("CL");

// A run with one of these statuses must have every included grade ready to print, or Finish
// refuses it.
bool NeedsEverything(const QString& status) {
    return status == QLatin1String("RL") || status == QLatin1String("PR");
}

}  // namespace

// Six key columns: three name the run and three name the grade. The writer's columns are in the
// same order as the row built in Write.
RunGradeKind::RunGradeKind(const References& references)
    : PlantKind(QStringLiteral("run-grades"),
                {PlantColumn::Key("Date"), PlantColumn::Key("Shift"), PlantColumn::Key("Sequence"),
                 PlantColumn::Key("Company"), PlantColumn::Key("Grade"), PlantColumn::Key("Year"),
                 PlantColumn::Optional("Position", "0"),
                 PlantColumn::Optional("Profile", "", PlantColumn::Merge::KeepWhenEmpty),
                 PlantColumn::Optional("Copies", "1"), PlantColumn::Optional("Included", "Y"),
                 PlantColumn::Optional("ShownGrade")}),
      m_refs(references),
      m_writer(QStringLiteral("prizedheaderstage"),
               {QStringLiteral("PrizedHeaderStageId"), QStringLiteral("ProductionRunId"),
                QStringLiteral("GradeId"), QStringLiteral("StageSequence"),
                QStringLiteral("ContainerProfileId"), QStringLiteral("Copies"),
                QStringLiteral("IncludeFlag"), QStringLiteral("ShownGradeCode")}) {}

// These three follow RunKind's key order, so the same texts can go to runs.Resolve, IdOf and
// KeyOfTexts.
QStringList RunGradeKind::RunKeyTexts(const QStringList& values) {
    return {values[Date], values[Shift], values[Sequence]};
}

QStringList RunGradeKind::GradeKeyTexts(const QStringList& values) {
    return {values[Company], values[Grade], values[Year]};
}

QVector<PlantRecord> RunGradeKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT PrizedHeaderStageId, ProductionRunId, GradeId, StageSequence, "
                           "ContainerProfileId, Copies, IncludeFlag, ShownGradeCode FROM "
                           "prizedheaderstage"));
    QVector<PlantRecord> records;
    while (query.next()) {
        QStringList values = m_refs.runs.KeyTextsOf(query.value(1).toInt());
        QStringList grade = m_refs.grades.KeyTextsOf(query.value(2).toInt());
        // Padding keeps the grade's texts at Company..Year even when the run id names no run; such
        // a row reads as three empty texts followed by the grade.
        while (values.size() < 3)
            values << QString();  // a run that is not there
        while (grade.size() < 3)
            grade << QString();
        // A ContainerProfileId naming no profile gives value(0)'s empty text, that is, no profile.
        values << grade << StoredValues::Whole(query.value(3))
               << m_refs.profiles.KeyTextsOf(query.value(4).toInt()).value(0)
               << StoredValues::Whole(query.value(5)) << StoredValues::Flag(query.value(6))
               << StoredValues::Text(query.value(7));
        records.append({query.value(0).toInt(), values});
    }
    Database::RequireEnded(query);
    return records;
}

// Date must not be empty because it is part of the run's key. Profile is resolved while the cell
// is read, so an unknown code is refused on that cell. The default case is ShownGrade.
QString RunGradeKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Date:
            if (text.isEmpty())
                throw PlantCells::Refused(QStringLiteral("is empty, but names the run's date"));
            return PlantCells::Date(text);
        case Shift:
            return PlantCells::Whole(text, 1, 9);
        case Sequence:
            return PlantCells::Whole(text, 1, 999999);
        case Company:
            return PlantCells::Code(text, 20);
        case Grade:
            return PlantCells::Code(text, 15);
        case Year:
            return PlantCells::Whole(text, 2000, 2099);
        case Position:
            return PlantCells::Whole(text, 0, 9999, QStringLiteral("0"));
        case Profile:
            return text.isEmpty()
                       ? text
                       : m_refs.profiles.Resolve({PlantCells::ProfileCode(text)}).first();
        case Copies:
            return PlantCells::Whole(text, 1, 99, QStringLiteral("1"));
        case Included:
            return PlantCells::Flag(text, Yes);
        default:
            return PlantCells::Text(text, 20);
    }
}

void RunGradeKind::Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                            QVector<RowProblem>& problems) {
    // The key is taken before Resolve may replace the run and grade texts with the ones their
    // kinds hold.
    const QString key = KeyOf(values);
    try {
        // A failure becomes a problem on Date instead of ending the row, so the grade is still
        // checked as well.
        const QStringList run = m_refs.runs.Resolve(RunKeyTexts(values));
        for (int part = 0; part < run.size(); ++part)
            values[Date + part] = run[part];
    } catch (const PlantCells::Refused& refused) {
        problems.append({Date, refused.message() + QStringLiteral(" (runs.csv names runs)")});
    }
    try {
        const QStringList grade = m_refs.grades.Resolve(GradeKeyTexts(values));
        for (int part = 0; part < grade.size(); ++part)
            values[Company + part] = grade[part];
    } catch (const PlantCells::Refused& refused) {
        problems.append({Grade, refused.message()});
    }
    // Only a new stage takes the grade's default profile; a stored stage's empty cell is left to
    // the Profile column's merge.
    if (!stored && values[Profile].isEmpty())
        values[Profile] = m_refs.grades.FactsOf(GradeKeyTexts(values)).defaultProfile;
    const QString runKey = KeyOfTexts(RunKeyTexts(values));
    // The refusal needs CL both as stored and after this import, and a new or changed stage. An
    // unchanged row passes, and a runs.csv row with another status reopens the run.
    // StatusAfterImport only knows those rows when runs.csv is completed first, which the kinds'
    // order gives.
    if (m_refs.runs.StoredStatus(runKey) == Done && m_refs.runs.StatusAfterImport(runKey) == Done &&
        (!stored || values != stored->values)) {
        problems.append({Date, QStringLiteral("belongs to a run that is done (CL): reopen the run "
                                              "first (its Status in runs.csv)")});
    }
    // The row is kept even when problems were added, so Finish judges the run with it.
    m_imported.insert(key, {values, origin});
}

void RunGradeKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                         int id) {
    const int runId = m_refs.runs.IdOf(RunKeyTexts(values));
    // Finish uses this to move on the counter of a run whose own row RunKind does not write.
    m_changedRuns.insert(runId);
    const QVariantList row = {
        stored ? stored->id : id,
        runId,
        m_refs.grades.IdOf(GradeKeyTexts(values)),
        StoredValues::WholeValue(values[Position]),
        values[Profile].isEmpty() ? 0 : m_refs.profiles.IdOf({values[Profile]}),
        StoredValues::WholeValue(values[Copies]),
        StoredValues::TextValue(values[Included]),
        StoredValues::TextValue(values[ShownGrade])};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QHash<QString, QVector<QStringList>> RunGradeKind::StagesAfterImport() const {
    QHash<QString, QStringList> byStage;
    // Stored stages go in first, and an imported stage with the same key replaces one, so each
    // stage appears once with its final values before they are grouped by run.
    for (const PlantRecord& record : Stored())
        byStage.insert(KeyOf(record.values), record.values);
    for (auto it = m_imported.cbegin(); it != m_imported.cend(); ++it)
        byStage.insert(it.key(), it.value().values);
    QHash<QString, QVector<QStringList>> byRun;
    for (const QStringList& values : byStage)
        byRun[KeyOfTexts(RunKeyTexts(values))].append(values);
    return byRun;
}

QStringList RunGradeKind::MissingForPrinting(const QVector<QStringList>& stages) const {
    QStringList missing;
    for (const QStringList& stage : stages) {
        // Stages that are not included never make a run refuse or go MI.
        if (stage[Included] != Yes)
            continue;
        QStringList lacks;
        if (m_refs.grades.FactsOf(GradeKeyTexts(stage)).lacksLabelFormat)
            lacks << QStringLiteral("No Label Format");
        if (stage[Profile].isEmpty())
            lacks << QStringLiteral("No Case Profile");
        if (!lacks.isEmpty())
            missing << QStringLiteral("%1 (%2)").arg(stage[Grade],
                                                     lacks.join(QStringLiteral(", ")));
    }
    missing.sort(Qt::CaseInsensitive);
    return missing;
}

QVector<LateProblem> RunGradeKind::Finish(QSqlDatabase db, bool write) {
    if (write)
        m_writer.Flush(db);
    struct Touched {
        RowOrigin origin;  // the run's row, else its first grade's
        QString date;
    };
    QHash<QString, Touched> touched;  // the runs the import names, by key
    for (auto it = m_imported.cbegin(); it != m_imported.cend(); ++it) {
        const QString key = KeyOfTexts(RunKeyTexts(it.value().values));
        const auto known = touched.constFind(key);
        if (known == touched.cend() || it.value().origin.line < known->origin.line)
            touched.insert(key, {it.value().origin, it.value().values[Date]});
    }
    // A run named in runs.csv is reported at its own row instead, overwriting the origin taken
    // from the grades.
    for (const QString& key : m_refs.runs.ImportedKeys())
        touched.insert(key, {m_refs.runs.ImportedAt(key), m_refs.runs.ImportedDate(key)});
    const QHash<QString, QVector<QStringList>> stages = StagesAfterImport();
    QVector<LateProblem> problems;
    // One time stamp serves every run this call updates.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        const QString status = m_refs.runs.StatusAfterImport(it.key());
        const QStringList missing = MissingForPrinting(stages.value(it.key()));
        // Only RL and PR runs are refused; a pending run is instead set to UN or MI below.
        if (NeedsEverything(status) && !missing.isEmpty()) {
            problems.append({it.value().origin, Date, it.value().date,
                             QStringLiteral("the run is %1, but its grades lack what printing "
                                            "needs: %2 (set them up, or import the run as UN)")
                                 .arg(status, missing.join(QStringLiteral("; ")))});
        }
    }
    // A dry run, or any refused run, writes no statuses and no counters.
    if (!write || !problems.isEmpty())
        return problems;
    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        const QString status = m_refs.runs.StatusAfterImport(it.key());
        const Entry* run = m_refs.runs.Find(it.key());
        if (!run)
            continue;
        // For example, a run imported as UN whose only included grade has no case profile is
        // stored MI; the UPDATE runs only when the status changes.
        if (status == Pending || status == Missing) {
            const QString stored =
                MissingForPrinting(stages.value(it.key())).isEmpty() ? Pending : Missing;
            if (stored != status) {
                Database::Execute(db,
                                  QStringLiteral("UPDATE productionrun SET PrizingStatus = ? "
                                                 "WHERE ProductionRunId = ?"),
                                  {stored, run->id},
                                  QStringLiteral("The status of the runs could not be written"));
            }
        }
        // A run that RunKind wrote already took its stored counter plus one, so skipping it here
        // keeps its counter from moving on twice.
        if (m_changedRuns.contains(run->id) && !m_refs.runs.Written(run->id)) {
            Database::Execute(
                db,
                QStringLiteral("UPDATE productionrun SET RowVersion = RowVersion + 1, "
                               "ChangedBy = ?, ChangedTime = ? WHERE "
                               "ProductionRunId = ?"),
                {RunKind::ChangedBy(), now, run->id},
                QStringLiteral("The runs could not be written"));
        }
    }
    return problems;
}

QStringList RunGradeKind::Tables() const {
    // productionrun is listed because Finish updates its status and counter.
    return {QStringLiteral("prizedheaderstage"), QStringLiteral("productionrun")};
}
