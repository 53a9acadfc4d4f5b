/*
 * Declares a record over container rows, with one accessor pair per listed column.
 * ContainerProfile::UpdateInventoryCases rewrites the weight columns and ContainerProfileId of
 * rows whose ContainerStatus is "IN".
 */
#pragma once

#include "Record.h"

// A case, as inventory sees it (ContainerStatus "IN" while in inventory).
class Container : public Record {
public:
    Container();

    RECORD_INT(ContainerId)
    RECORD_INT(ContainerNumber)
    RECORD_INT(GradeId)
    RECORD_INT(CompanyId)
    RECORD_INT(GrowingYear)
    RECORD_INT(ContainerProfileId)
    RECORD_DOUBLE(GrossWeight)
    RECORD_DOUBLE(TareWeight)
    RECORD_DOUBLE(NetWeight)
    RECORD_DOUBLE(AdjustedNetWeight)
    RECORD_TEXT(ContainerStatus)
    RECORD_INT(StationId)
    RECORD_INT(PrizedHeaderStageId)
    RECORD_INT(Copies)
    RECORD_DATE(DatePacked)
    RECORD_TEXT(LotPo)
    RECORD_TEXT(DeletedFlag)
    RECORD_DATETIME(CreatedTime)
};
