#include "Printers.h"

#include <QPrinterInfo>

#include <optional>

namespace {
struct TestPrinters {
    QStringList names;
    QString defaultName;
};

std::optional<TestPrinters>& Installed() {
    static std::optional<TestPrinters> installed;
    return installed;
}
}  // namespace

namespace Printers {

QStringList Names() {
    if (const auto& test = Installed())
        return test->names;
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultName() {
    if (const auto& test = Installed())
        return test->defaultName;
    return QPrinterInfo::defaultPrinterName();
}

void setTestPrinters(const QStringList& names, const QString& defaultName) {
    Installed() = TestPrinters{names, defaultName};
}

void clearTestPrinters() {
    Installed().reset();
}

}  // namespace Printers
