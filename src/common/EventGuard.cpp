#include "EventGuard.h"

#include "FormServices.h"
#include "MessageBox.h"
#include "TolvaneError.h"

#include <exception>

namespace {
void ShowUnexpected(QWidget* parent, const QString& what) {
    MessageBox::Show(QStringLiteral("An unexpected error occurred: %1").arg(what), MsgButtons::Ok,
                     MsgIcon::Stop, QString(), parent);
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
