/*
 * Records label jobs in the table labeljoblog, with the job kinds and results as named constants.
 * LoadGradeHistory loads a grade's jobs newest first, up to a limit. FindPrintedBefore loads the
 * grade's printed case and sample jobs that overlap a case range. CaseNumbersInRanges then counts
 * how many numbers of that range those jobs covered, minus the ones left out. The newest job names
 * the station, login and time.
 */
#include "LabelJobLog.h"

#include "Criteria.h"

#include <algorithm>

const QString LabelJobLog::kCaseLabels = QStringLiteral("CASES");
const QString LabelJobLog::kSamples = QStringLiteral("SAMPLE");
const QString LabelJobLog::kStemList = QStringLiteral("STEMLIST");
const QString LabelJobLog::kTestLabel = QStringLiteral("TESTLABEL");
const QString LabelJobLog::kPrinted = QStringLiteral("PRINTED");
const QString LabelJobLog::kFailed = QStringLiteral("FAILED");
const QString LabelJobLog::kCancelled = QStringLiteral("CANCELLED");

LabelJobLog::LabelJobLog() : Record(RecordSource::Table(QStringLiteral("labeljoblog"))) {}

void LabelJobLog::LoadGradeHistory(int gradeId, int most) {
    LoadWhere(KeyCriteria(QStringLiteral("GradeId"), gradeId) +
                  QStringLiteral(" ORDER BY StartedTime DESC, LabelJobLogId DESC"),
              most);
}

LabelJobLog::EarlierPrints LabelJobLog::FindPrintedBefore(int gradeId, int firstCase, int lastCase,
                                                          const QList<int>& leftOut) {
    // A job overlaps the range when it starts at or before lastCase and ends at or after
    // firstCase. The order puts the most recently ended job first.
    LoadWhere(QStringLiteral("GradeId = %1 AND Result = %2 AND JobKind IN (%3, %4) AND "
                             "FirstCase <= %5 AND LastCase >= %6 "
                             "ORDER BY EndedTime DESC, LabelJobLogId DESC")
                  .arg(gradeId)
                  .arg(SqlText(kPrinted), SqlText(kCaseLabels), SqlText(kSamples))
                  .arg(lastCase)
                  .arg(firstCase));
    EarlierPrints printed;
    QList<QPair<int, int>> ranges;
    for (MoveFirst(); !EndOfSet(); MoveNext()) {
        ranges.append({FirstCase(), LastCase()});
    }
    printed.cases = CaseNumbersInRanges(ranges, firstCase, lastCase, leftOut);
    // Back to the first, newest row, so the fields read below describe the latest job.
    MoveFirst();
    if (printed.cases > 0) {
        printed.last = EndedTime();
        printed.stationCode = StationCode();
        printed.loginName = LoginName();
    }
    return printed;
}

// Ranges (1,5), (4,8) and (10,12) over 3..11 with leftOut {4,4,9} are cut to (3,5), (4,8) and
// (10,11), then merged to (3,8) and (10,11). That gives 6 + 2 = 8; the left-out numbers become
// {4,9}, only 4 lies inside, so the result is 7.
int CaseNumbersInRanges(const QList<QPair<int, int>>& ranges, int firstCase, int lastCase,
                        const QList<int>& leftOut) {
    // The ranges cut to firstCase..lastCase, in order, merged where they overlap or touch.
    QList<QPair<int, int>> cut;
    for (const auto& [first, last] : ranges) {
        const int from = std::max(first, firstCase);
        const int to = std::min(last, lastCase);
        if (from <= to) {
            cut.append({from, to});
        }
    }
    std::sort(cut.begin(), cut.end());
    QList<QPair<int, int>> merged;
    for (const auto& range : cut) {
        // The + 1 also joins ranges that only touch: (3,5) and (6,7) become (3,7).
        if (!merged.isEmpty() && range.first <= merged.last().second + 1) {
            merged.last().second = std::max(merged.last().second, range.second);
        } else {
            merged.append(range);
        }
    }
    // Summed in 64 bits, so the width of a range from a very low to a very high number does not
    // overflow during the addition.
    qint64 count = 0;
    for (const auto& [from, to] : merged) {
        count += qint64(to) - from + 1;
    }
    // Sorted and deduplicated, so a number given twice is subtracted once.
    QList<int> left = leftOut;
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    for (const int number : left) {
        const bool inside = std::any_of(merged.cbegin(), merged.cend(), [number](const auto& r) {
            return number >= r.first && number <= r.second;
        });
        if (inside) {
            --count;
        }
    }
    return static_cast<int>(count);
}
