#include "EventGuard.h"

#include "FormServices.h"
#include "MessageBox.h"
#include "RecordError.h"
#include "TolvaneError.h"

#include <exception>

namespace {
void ShowUnexpected(QWidget* parent, const QString& what) {
    MessageBox::Show(QStringLiteral("An unexpected error occurred: %1").arg(what), MsgButtons::Ok,
                     MsgIcon::Stop, QString(), parent);
}

// A server that went away, a full disk, a file that cannot be written, another station
// holding the data, a time limit: the plant's conditions rather than faults of the program.
// The operator is told what happened, not that something unexpected did.
bool IsPlantCondition(RecordFault fault) {
    switch (fault) {
        case RecordFault::ConnectionLost:
        case RecordFault::DiskFull:
        case RecordFault::ReadOnly:
        case RecordFault::ServerReadOnly:
        case RecordFault::Busy:
        case RecordFault::TimedOut:
            return true;
        default:
            return false;
    }
}
}  // namespace

void Guarded(QWidget* parent, const std::function<void()>& handler) {
    const std::int16_t busyBefore = BusyCount();
    auto unwindBusy = [busyBefore] {
        // A handler that threw between BeginBusy and EndBusy would leave the hourglass on
        // for good: balance what it left open.
        while (BusyCount() > busyBefore)
            EndBusy();
    };
    try {
        handler();
    } catch (const RecordError& error) {
        unwindBusy();
        if (IsPlantCondition(error.fault())) {
            MessageBox::Show(error.message(), MsgButtons::Ok, MsgIcon::Exclamation, QString(),
                             parent);
        } else {
            ShowUnexpected(parent, error.message());
        }
    } catch (const TolvaneError& error) {
        unwindBusy();
        ShowUnexpected(parent, error.message());
    } catch (const std::exception& error) {
        unwindBusy();
        ShowUnexpected(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        unwindBusy();
        ShowUnexpected(parent, QStringLiteral("unknown error"));
    }
}
