/*
 * Binds ProductionSettings to the productionsettings table for reading and saving.
 */
#include "ProductionSettings.h"

ProductionSettings::ProductionSettings()
    : Record(RecordSource::Table(QStringLiteral("productionsettings"))) {}
