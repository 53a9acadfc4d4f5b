/*
 * Reads stages through vprizedheaderstage and saves stored columns to prizedheaderstage.
 */
#include "PrizedHeaderStage.h"

PrizedHeaderStage::PrizedHeaderStage()
    : Record(RecordSource::View(QStringLiteral("vprizedheaderstage"),
                                QStringLiteral("prizedheaderstage"))) {}
