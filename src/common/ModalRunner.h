#pragma once

#include <functional>

class QDialog;

// Runs a screen as a modal dialog. A test installs a handler that acts on the opened
// dialog (reads its controls, presses its buttons) instead of blocking in exec(); the
// handler must close the dialog (accept/reject/close) before it returns.
namespace ModalRunner {
int Exec(QDialog& dialog);

using Handler = std::function<void(QDialog&)>;
void setTestHandler(Handler handler);  // empty handler: back to the real exec()
}  // namespace ModalRunner
