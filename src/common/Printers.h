#pragma once

#include <QStringList>

// The system's printer list and default printer (CUPS through Qt Print Support).
// A test installs its own list; an empty default means "no default printer".
namespace Printers {
QStringList Names();
QString DefaultName();

void setTestPrinters(const QStringList& names, const QString& defaultName);
void clearTestPrinters();
}  // namespace Printers
