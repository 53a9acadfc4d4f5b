#pragma once

#include <QStringList>

class QComboBox;

// The printers the print screens offer: the system's printers (CUPS through Qt Print
// Support), then, when a PDF folder is set (src/core/PdfFolder.h), the entry
// PdfFolder::EntryName() ("PDF Folder") whose jobs Quillon writes into that folder as
// PDF files. A test installs its own list instead (the whole list, the PDF entry too when
// it wants one); an empty default means "no default printer".
namespace Printers {
QStringList Names();
// The system's default printer; when the system has none and the PDF entry is listed, the
// PDF entry, so that a station without a printer has its one way to print preselected.
QString DefaultName();

// A print screen's printer list: emptied, filled with Names() in their order, and the row
// of DefaultName() selected (matched exactly), or the first row when the default is not
// listed.
void FillList(QComboBox* list);

void setTestPrinters(const QStringList& names, const QString& defaultName);
void clearTestPrinters();
}  // namespace Printers
