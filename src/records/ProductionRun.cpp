/*
 * Binds ProductionRun to the productionrun table for reading and saving.
 */
#include "ProductionRun.h"

ProductionRun::ProductionRun() : Record(RecordSource::Table(QStringLiteral("productionrun"))) {}
