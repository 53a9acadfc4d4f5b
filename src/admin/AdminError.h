#pragma once

#include "TolvaneError.h"

// The error of tolvane-admin's library when the database is not the cause: a password that
// could not be read or is refused, an argument that cannot be used. A database's failure
// is the record library's RecordError.
class AdminError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};

// A command line that cannot be carried out as written: tolvane-admin answers it with the
// usage text and exit status 2, and nothing is done.
class ArgumentError : public AdminError {
public:
    using AdminError::AdminError;
};
