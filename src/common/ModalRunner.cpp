#include "ModalRunner.h"

#include "SeamRegistry.h"

#include <QDialog>

namespace {
ModalRunner::Handler& TestHandler() {
    static ModalRunner::Handler handler;
    return handler;
}

const SeamRegistry::Registrar kReset([] { TestHandler() = nullptr; });
}  // namespace

namespace ModalRunner {

int Exec(QDialog& dialog) {
    const Handler& handler = TestHandler();
    if (!handler)
        return dialog.exec();

    // A test acts on the open dialog instead of blocking in exec(). A dialog the handler
    // left open is closed the way its window's own close control would close it.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    handler(dialog);
    if (dialog.isVisible())
        dialog.close();
    return dialog.result();
}

void setTestHandler(Handler handler) {
    TestHandler() = std::move(handler);
}

}  // namespace ModalRunner
