#pragma once

#include "TolvaneError.h"

// The error of the record library: a failed statement, a refused criteria text, a rule
// of a record class that was broken. Its message is meant for a person.
class RecordError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};
