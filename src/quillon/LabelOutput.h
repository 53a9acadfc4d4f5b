#pragma once

#include <QString>

#include <functional>

class QIODevice;
struct LabelFormat;
struct QuillonOptions;

// Where a job goes: one PDF file into a folder, or the named CUPS printer.
struct OutputTarget {
    enum class Kind { PdfFolder, Printer };
    Kind kind = Kind::Printer;
    QString where;  // the folder, or the printer's name
};

// The two PDF folder settings (src/core/PdfFolder.h): QUILLON_PDF_DIR, which takes every
// job whatever its printer (scripts and tests), and PdfFolder of quillon.conf, which takes
// the jobs whose printer is the PDF entry ("PDF Folder") or that name no printer at all.
struct PdfFolders {
    QString override;    // empty: not set
    QString configured;  // empty: not set
};
PdfFolders PdfFolderSettings();

// Where a job goes. The printer is the one -p names, whatever the format names and with or
// without -x[FORCEPRINTER]; only a job that names no printer takes the format's. Then:
// - with the override set, its folder, whatever the printer;
// - the PDF entry ("PDF Folder"), or no printer at all: the configured folder;
// - any other printer: that printer, also when a PDF folder is configured.
// Throws QuillonError (OutputFailed) when the job is for the PDF entry, or names no
// printer, and no PDF folder is set.
OutputTarget ChooseOutput(const QuillonOptions& options, const LabelFormat& format,
                          const PdfFolders& pdfFolders);

// For a printer: asks CUPS whether the printer exists and accepts jobs, so that a job for a
// printer that would refuse it is refused before a label is drawn, with the message and
// status of a job the printer did not take. Throws QuillonError (OutputFailed). A PDF
// folder target needs no check here.
void CheckPrinter(const OutputTarget& target);

// Renders a finished job into `render`'s device and delivers it to the target: a PDF
// file appears in the folder under its final name only once it is complete; a printer
// gets the finished document through lp. Returns a line that says where the job went.
// Throws QuillonError (OutputFailed); on failure nothing reaches the folder or printer.
QString DeliverJob(const OutputTarget& target, const LabelFormat& format, const QString& title,
                   const std::function<void(QIODevice&)>& render);

// The name of a job's PDF file: time stamp, process id and the format's base name.
QString PdfFileName(const QString& formatFile);
