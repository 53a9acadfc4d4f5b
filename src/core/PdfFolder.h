#pragma once

#include <QString>

// The PDF folder: where label jobs are written as PDF files, one per job, for a station
// without a label printer (and for the demo and the tests). Tolvane lists it as one more
// printer; the dispatcher Quillon writes into it. Both read the setting here.
//
// The setting is PdfFolder in the [Output] group of $XDG_CONFIG_HOME/tolvane/quillon.conf
// (default ~/.config/tolvane/quillon.conf):
//
//   [Output]
//   PdfFolder=/srv/labels/out
//
// The environment variable QUILLON_PDF_DIR, when set and not empty, overrides it for every
// job whatever its printer (scripts and tests).
namespace PdfFolder {

// The printer-list entry whose jobs are written into the PDF folder: "PDF Folder". It holds
// a blank, which no CUPS queue name can, so it never names a real printer.
QString EntryName();

// The settings file, whether it exists or not.
QString SettingsFile();

// PdfFolder of the settings file, trimmed; empty when the file or the value is missing.
QString Configured();

// QUILLON_PDF_DIR, trimmed; empty when not set.
QString Override();

// Where a job to the PDF entry goes: the override when set, otherwise the configured
// folder; empty when neither names one (then the entry is not listed).
QString ForEntry();

// Writes PdfFolder into the settings file when it names none yet, keeping whatever else the
// file holds. Returns the folder the file names afterwards (the one it already named, or
// `folder`), or an empty text when the file could not be written.
QString ConfigureIfUnset(const QString& folder);

}  // namespace PdfFolder
