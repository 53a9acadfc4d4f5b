/*
 * Binds LocationType to the locationtype table for reading and saving.
 */
#include "LocationType.h"

LocationType::LocationType() : Record(RecordSource::Table(QStringLiteral("locationtype"))) {}
