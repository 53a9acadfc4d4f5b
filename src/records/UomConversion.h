#pragma once

#include "Record.h"

// Links a case profile (FromID) to its equivalent profile in another unit (ToID).
class UomConversion : public Record {
public:
    UomConversion();

    RECORD_INT(UomConversionId)
    RECORD_INT(FromID)
    RECORD_INT(ToID)
};
