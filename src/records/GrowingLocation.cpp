/*
 * Locations from the table location, with a label joining code and name.
 */
#include "GrowingLocation.h"

GrowingLocation::GrowingLocation() : Record(RecordSource::Table(QStringLiteral("location"))) {}

QString GrowingLocation::DisplayText() const {
    const QString name = LocationName();
    // Code "LOC1" with name "North" gives "LOC1 (North)"; with an empty name it gives just "LOC1".
    return name.isEmpty() ? LocationCode() : LocationCode() + QStringLiteral(" (") + name + u')';
}
