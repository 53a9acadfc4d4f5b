#pragma once

#include "Record.h"

// A packing station and its scanner settings ("NONE" as port: no scanner).
class Station : public Record {
public:
    Station();

    RECORD_INT(StationID)
    RECORD_TEXT(StationCode)
    RECORD_TEXT(StationDescription)
    RECORD_TEXT(ScannerPort)
    RECORD_INT(ScannerBaudRate)
    RECORD_TEXT(ScannerParity)
    RECORD_TEXT(ScannerDataBits)
    RECORD_TEXT(ScannerStopBits)
    RECORD_TEXT(DeletedFlag)
};
