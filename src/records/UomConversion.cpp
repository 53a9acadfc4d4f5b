/*
 * Binds the unit conversion record to the uomconversion table.
 */
#include "UomConversion.h"

UomConversion::UomConversion() : Record(RecordSource::Table(QStringLiteral("uomconversion"))) {}
