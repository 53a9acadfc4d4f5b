#pragma once

#include "TolvaneError.h"

// Why an engine refused a statement, as far as the operator is concerned. The engine's own
// words never reach the operator; they go to the log (Database::Execute).
enum class RecordFault {
    None,            // no engine was involved: a refused criteria text, a broken rule
    ConnectionLost,  // the server or the connection to it went away
    DiskFull,
    ReadOnly,        // the file or the database cannot be written
    ServerReadOnly,  // the server only reads now: a standby, or fenced off by its administrator
    Busy,            // another station held the data too long
    Conflict,        // the change conflicts with data already stored (a unique key, ...)
    NotPermitted,    // the login lacks the right
    TimedOut,        // stopped at its time limit
    Other,
};

// The error of the record library: a failed statement, a refused criteria text, a rule
// of a record class that was broken. Its message is meant for a person.
class RecordError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
    RecordError(const QString& message, RecordFault fault)
        : TolvaneError(message), m_fault(fault) {}

    RecordFault fault() const { return m_fault; }

private:
    RecordFault m_fault = RecordFault::None;
};
