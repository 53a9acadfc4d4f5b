/*
 * Binds Location to the vlocation view, saving its stored columns through location.
 */
#include "Location.h"

Location::Location()
    : Record(RecordSource::View(QStringLiteral("vlocation"), QStringLiteral("location"))) {}
