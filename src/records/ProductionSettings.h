#pragma once

#include "Record.h"

// The plant's production settings (one row): label folder, label data source, season.
class ProductionSettings : public Record {
public:
    ProductionSettings();

    RECORD_INT(ProductionSettingsId)
    RECORD_TEXT(PlantName)
    RECORD_TEXT(LabelDataSource)
    RECORD_TEXT(LabelFolder)
    RECORD_DATE(SeasonDate)
};
