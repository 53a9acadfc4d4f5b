#pragma once

#include "Record.h"

// A company: grower, customer, supplier or the plant's own corporation.
class Company : public Record {
public:
    Company();

    RECORD_INT(CompanyId)
    RECORD_TEXT(CompanyCode)
    RECORD_TEXT(CompanyName)
    RECORD_TEXT(CorporateFlag)
    RECORD_TEXT(CustomerFlag)
    RECORD_TEXT(SupplierFlag)
    RECORD_TEXT(DeletedFlag)
};
