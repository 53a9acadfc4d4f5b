/*
 * Builds the texts of the board's run list: rows joined by TAB, status row colours, criteria
 * fragments for the run queries, and dates as yyyy/MM/dd.
 */
#include "RunList.h"

// Tabs inside a column become spaces, so the joined row splits back into the same columns.
QString JoinColumns(QStringList columns) {
    for (QString& column : columns)
        column.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return columns.join(QLatin1Char('\t'));
}

std::optional<QColor> RunStatusBackground(const QString& statusCode) {
    if (statusCode == RunStatus::Prizing)
        return QColor(0, 255, 255);
    if (statusCode == RunStatus::Missing)
        return QColor(255, 255, 0);
    return std::nullopt;
}

QString RunListCriteria(bool showAll) {
    // Show all drops only CL runs; otherwise only RL and PR runs are listed. Both are ordered by
    // runsequence.
    return showAll ? QStringLiteral("prizingstatus <> 'CL' order by runsequence")
                   : QStringLiteral("prizingstatus in ('RL', 'PR') order by runsequence");
}

// An invalid date gives an empty column.
QString FormatRunDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString RunRowText(const QString& customerCode, const QString& runGradeCode,
                   const QString& packGradeCode, const QDate& runDate, int runSequence,
                   const QString& statusCode) {
    return JoinColumns({customerCode, runGradeCode, packGradeCode, FormatRunDate(runDate),
                        QString::number(runSequence), RunStatusCaption(statusCode)});
}

// Looks for the captions anywhere in the joined row, case-sensitively, rather than in the status
// column alone.
bool IsOpenRunText(const QString& rowText) {
    for (const char* caption : {"Pending", "Prizing Now", "Released"}) {
        if (rowText.contains(QLatin1String(caption), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString PrizingRunCriteria(int productionRunId) {
    return QStringLiteral("ProductionRunId = ") + QString::number(productionRunId);
}
