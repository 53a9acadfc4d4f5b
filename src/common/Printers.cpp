/*
 * Supplies the printer names for the print screens, either from the system with the PDF-folder
 * entry appended, or from a list a test installed. The installed list lives in a function-local
 * optional, which Names and DefaultName check first. setTestPrinters fills that optional, and
 * clearTestPrinters and the callback handed to SeamRegistry empty it.
 */
#include "Printers.h"

#include "PdfFolder.h"
#include "SeamRegistry.h"

#include <QComboBox>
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

const SeamRegistry::Registrar kReset([] { Installed().reset(); });

bool PdfEntryListed() {
    return !PdfFolder::ForEntry().isEmpty();
}
}  // namespace

namespace Printers {

QStringList Names() {
    // An installed test list replaces the whole result, the PDF entry included.
    if (const auto& test = Installed())
        return test->names;
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (PdfEntryListed())
        names.append(PdfFolder::EntryName());
    return names;
}

QString DefaultName() {
    if (const auto& test = Installed())
        return test->defaultName;
    const QString system = QPrinterInfo::defaultPrinterName();
    if (system.isEmpty() && PdfEntryListed())
        return PdfFolder::EntryName();
    return system;
}

void FillList(QComboBox* list) {
    list->clear();
    const QString defaultName = DefaultName();
    list->addItems(Names());
    const int row = list->findText(defaultName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Example: names {"A","B"} with default "C" gives findText -1, so row 0 is selected; an empty
    // list gets -1.
    list->setCurrentIndex(row >= 0 ? row : (list->count() > 0 ? 0 : -1));
}

void setTestPrinters(const QStringList& names, const QString& defaultName) {
    Installed() = TestPrinters{names, defaultName};
}

void clearTestPrinters() {
    Installed().reset();
}

}  // namespace Printers
