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

// The PDF folder setting: the environment variable QUILLON_PDF_DIR when set and not
// empty, otherwise PdfFolder in the [Output] group of $XDG_CONFIG_HOME/tolvane/quillon.conf;
// empty when neither names one (print on the printer).
QString PdfFolderSetting();

// The PDF folder when set; otherwise the printer: the one -p names, except that a
// printer named in the format wins unless the job says -x[FORCEPRINTER].
// Throws QuillonError (OutputFailed) when no printer is named at all.
OutputTarget ChooseOutput(const QuillonOptions& options, const LabelFormat& format,
                          const QString& pdfFolder);

// Renders a finished job into `render`'s device and delivers it to the target: a PDF
// file appears in the folder under its final name only once it is complete; a printer
// gets the finished document through lp. Returns a line that says where the job went.
// Throws QuillonError (OutputFailed); on failure nothing reaches the folder or printer.
QString DeliverJob(const OutputTarget& target, const LabelFormat& format, const QString& title,
                   const std::function<void(QIODevice&)>& render);

// The name of a job's PDF file: time stamp, process id and the format's base name.
QString PdfFileName(const QString& formatFile);
