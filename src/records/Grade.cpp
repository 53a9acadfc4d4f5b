/*
 * Extends the table "grade" with checks and queries around case labels and numbering. Save
 * refuses, and CheckFields lists, prized codes that no case barcode can carry, but only when the
 * grade prints case labels; each asks the grade type only after the codes are found unprintable.
 * The case-number helpers read the grade's containers. The retag number works in order:
 * FindStationRetag stores the station and its number, and SetLastRetag then writes for that
 * station.
 */
#include "Grade.h"

#include "CaseBarcode.h"
#include "RecordError.h"

#include <limits>

namespace {
// The largest six-digit case number; it bounds StartCaseDefault and every retag number.
constexpr int MaxCaseNumber = 999999;
}

Grade::Grade() : Record(RecordSource::Table(QStringLiteral("grade"))) {}

QString Grade::ResolveColumn(const QString& column) const {
    // SetValue and Value also know the format file by its short name (code should call
    // LabelFormatFile / SetLabelFormatFile).
    if (column.compare(QStringLiteral("LabelFormat"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("LabelFormatFile");
    }
    return column;
}

bool Grade::PrintsCaseLabels() const {
    const QVariant category = RunScalar(
        QStringLiteral("SELECT Category FROM gradetype WHERE GradeTypeId = ?"), {GradeTypeId()});
    // A type with no row, or a missing category, counts as printing case labels. The category is
    // trimmed and compared without case, so " case " matches.
    return !category.isValid() ||
           category.toString().trimmed().compare(QStringLiteral("CASE"), Qt::CaseInsensitive) == 0;
}

void Grade::CheckFields(QStringList& problems) const {
    if (EndOfSet()) {
        return;
    }
    const QString unprintable =
        CaseBarcode::UnprintableCodes(PrizedCompanyCode(), PrizedGradeCode());
    // The && skips the grade-type query when the codes are printable. Each line of the
    // UnprintableCodes text becomes its own problem.
    if (!unprintable.isEmpty() && PrintsCaseLabels()) {
        problems << unprintable.split(u'\n');
    }
}

void Grade::Save() {
    // Checked only when a code or the type changed, so a grade that already holds unprintable
    // codes still saves its other edits.
    const bool codesEntered = IsFieldChanged("PrizedCompanyCode") ||
                              IsFieldChanged("PrizedGradeCode") || IsFieldChanged("GradeTypeId");
    if (!EndOfSet() && codesEntered) {
        const QString unprintable =
            CaseBarcode::UnprintableCodes(PrizedCompanyCode(), PrizedGradeCode());
        if (!unprintable.isEmpty() && PrintsCaseLabels()) {
            throw RecordError(QStringLiteral("The Grade %1 Was Not Saved: %2")
                                  .arg(GradeCode().left(40), unprintable));
        }
    }
    Record::Save();
}

bool Grade::SampleSuppressed() const {
    return TextField("SampleSuppressed") == QStringLiteral("Y");
}

void Grade::SetSampleSuppressed(bool suppressed) {
    SetField("SampleSuppressed", suppressed ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Added in 64 bits and clamped to int. Start 100 with 5 cases gives 104, while start INT_MAX with
// 2 cases would be INT_MAX + 1 and is clamped to INT_MAX.
int Grade::EndCaseFor(int startCase, int howMany) const {
    const qint64 end = static_cast<qint64>(startCase) + howMany - 1;
    if (end > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (end < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(end);
}

int Grade::LastPrizedCase(bool includeRunsInProgress) const {
    if (EndOfSet()) {
        return 0;
    }
    QString sql = QStringLiteral(
        "SELECT COALESCE(MAX(c.ContainerNumber), 0) FROM container c "
        "WHERE c.GradeId = ? AND c.DeletedFlag = 'N'");
    // Drops cases whose stage belongs to a run with PrizingStatus 'PR'; a case with no stage has
    // no match and is kept.
    if (!includeRunsInProgress) {
        sql += QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM prizedheaderstage s JOIN productionrun r ON "
            "r.ProductionRunId = s.ProductionRunId WHERE s.PrizedHeaderStageId = "
            "c.PrizedHeaderStageId AND r.PrizingStatus = 'PR')");
    }
    return RunScalar(sql, {GradeId()}).toInt();
}

int Grade::StartCaseDefault() const {
    if (EndOfSet()) {
        return 0;
    }
    // Last case 120 with FirstCaseNo 500 gives 500. With FirstCaseNo 0 the floor is 1. A last case
    // of 999999 gives 1000000, which is above MaxCaseNumber, so the result is 0.
    const qint64 next = static_cast<qint64>(LastPrizedCase(true)) + 1;
    const qint64 start = std::max<qint64>({next, FirstCaseNo(), 1});
    return start > MaxCaseNumber ? 0 : static_cast<int>(start);
}

bool Grade::FindStationRetag(int stationId) {
    // Set before the lookup, so a failed find still leaves SetLastRetag aiming at this station,
    // with LastRetag 0.
    m_retagStationId = stationId;
    m_lastRetag = 0;
    if (EndOfSet()) {
        return false;
    }
    const QVariant found = RunScalar(
        QStringLiteral("SELECT LastRetag FROM stationretag WHERE GradeId = ? AND StationId = ?"),
        {GradeId(), stationId});
    if (!found.isValid()) {
        return false;
    }
    m_lastRetag = found.toInt();
    return true;
}

int Grade::LastRetag() const {
    return m_lastRetag;
}

void Grade::SetLastRetag(int lastRetag) {
    if (EndOfSet() || GradeId() <= 0) {
        throw RecordError(QStringLiteral("No Grade To Set The Last Retag Of"));
    }
    if (m_retagStationId < 0) {
        throw RecordError(QStringLiteral("Find The Station's Retag Record Before Setting It"));
    }
    if (lastRetag < 0 || lastRetag > MaxCaseNumber) {
        throw RecordError(QStringLiteral("A Retag Number Runs From 0 To %1, Not %2")
                              .arg(MaxCaseNumber)
                              .arg(lastRetag));
    }
    // One upsert either creates the station's row or overwrites its number, so no separate
    // existence check is needed.
    Run(QStringLiteral("INSERT INTO stationretag (GradeId, StationId, LastRetag) VALUES (?, ?, ?) "
                       "ON CONFLICT (GradeId, StationId) DO UPDATE SET LastRetag = "
                       "excluded.LastRetag"),
        {GradeId(), m_retagStationId, lastRetag});
    m_lastRetag = lastRetag;
}

QString Grade::AssignedProfileIdList() const {
    // The id is written into the text rather than bound, so the caller can embed the sub-query
    // directly. With no assignments it returns no rows, and NOT IN then excludes nothing.
    return QStringLiteral("SELECT gc.ContainerProfileId FROM gradecase gc WHERE gc.GradeId = %1")
        .arg(GradeId());
}
