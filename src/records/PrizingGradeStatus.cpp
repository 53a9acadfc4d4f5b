/*
 * Binds PrizingGradeStatus to vprizinggradestatus; no write table is named, so it is read-only.
 */
#include "PrizingGradeStatus.h"

PrizingGradeStatus::PrizingGradeStatus()
    : Record(RecordSource::View(QStringLiteral("vprizinggradestatus"))) {}
