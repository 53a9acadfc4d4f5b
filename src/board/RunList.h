#pragma once

#include "RunStatus.h"  // RunStatusCaption

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The run list of the board: status captions and colours, the row text, the filters.
// Plain functions, no widget, so the rules are tested on their own.

// The row text of a list: the columns joined by TAB. A TAB inside a column's text becomes a
// blank, so the row keeps its columns whatever the database holds.
QString JoinColumns(QStringList columns);

// The background of a run row: cyan while prizing ("PR"), yellow when missing ("MI");
// no value keeps the list's own background.
std::optional<QColor> RunStatusBackground(const QString& statusCode);

// The run list criteria: every run that is not done, or only released and prizing runs;
// both in run sequence order.
QString RunListCriteria(bool showAll);

// A run date as the board shows it: YYYY/MM/DD. An empty (null) date shows empty.
QString FormatRunDate(const QDate& date);

// The row text of one run: the six columns joined by TAB.
QString RunRowText(const QString& customerCode, const QString& runGradeCode,
                   const QString& packGradeCode, const QDate& runDate, int runSequence,
                   const QString& statusCode);

// A run is open when its row text shows "Pending", "Prizing Now" or "Released".
bool IsOpenRunText(const QString& rowText);

// The criteria that loads one run by its key (a PrizingRun or a ProductionRun record).
QString PrizingRunCriteria(int productionRunId);
