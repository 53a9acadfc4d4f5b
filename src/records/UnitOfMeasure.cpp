/*
 * Binds the unit of measure record to the unitofmeasure table.
 */
#include "UnitOfMeasure.h"

UnitOfMeasure::UnitOfMeasure() : Record(RecordSource::Table(QStringLiteral("unitofmeasure"))) {}
