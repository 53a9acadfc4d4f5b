/*
 * Binds the station record to the database table named station.
 */
#include "Station.h"

Station::Station() : Record(RecordSource::Table(QStringLiteral("station"))) {}
