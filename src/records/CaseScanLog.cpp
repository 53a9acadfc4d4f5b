/*
 * Ties the scan log record to the casescanlog table through Record.
 */
#include "CaseScanLog.h"

CaseScanLog::CaseScanLog() : Record(RecordSource::Table(QStringLiteral("casescanlog"))) {}
