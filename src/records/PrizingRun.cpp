/*
 * Binds PrizingRun to the vrunlist view; no write table is named, so it is read-only.
 */
#include "PrizingRun.h"

PrizingRun::PrizingRun() : Record(RecordSource::View(QStringLiteral("vrunlist"))) {}
