/*
 * Binds the stage case summary record to the read-only view vstagecasesummary.
 */
#include "StageCaseSummary.h"

StageCaseSummary::StageCaseSummary()
    : Record(RecordSource::View(QStringLiteral("vstagecasesummary"))) {}
