#pragma once

#include "Record.h"

// One scan at the scan verification screen and the answer it got.
class CaseScanLog : public Record {
public:
    CaseScanLog();

    RECORD_INT(CaseScanLogId)
    RECORD_INT(StationId)
    RECORD_INT(UserId)
    RECORD_DATETIME(ScanTime)
    RECORD_TEXT(ScannedText)
    RECORD_TEXT(ResultText)
    RECORD_INT(GradeId)
    RECORD_INT(CompanyId)
    RECORD_TEXT(ScannedCompanyCode)
    RECORD_TEXT(ScannedGradeCode)
};
