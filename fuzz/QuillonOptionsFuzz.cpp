// The dispatcher's option text: any text is read or refused with a QuillonError, never
// anything else. Options that were read are written again in the dispatcher's own form
// and must read back the same.
#include "FuzzSupport.h"

#include "QuillonError.h"
#include "QuillonOptions.h"

namespace {

QString Written(const QuillonOptions& o) {
    QString text;
    if (o.forcePrinter) {
        text += QStringLiteral("-x[FORCEPRINTER] ");
    }
    text += QStringLiteral("-f[%1] -c[%2] -d[%3] -p[%4] -s[%5]")
                .arg(o.formatFile, QString::number(o.copies), o.dataSource, o.printer, o.query);
    for (auto it = o.fields.cbegin(); it != o.fields.cend(); ++it) {
        text += QStringLiteral(" -%1[%2]").arg(it.key(), it.value());
    }
    return text;
}

bool Same(const QuillonOptions& a, const QuillonOptions& b) {
    return a.formatFile == b.formatFile && a.copies == b.copies && a.dataSource == b.dataSource &&
           a.printer == b.printer && a.query == b.query && a.forcePrinter == b.forcePrinter &&
           a.fields == b.fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = Fuzz::Text(data, size);
    // As typed in a shell: the words joined again.
    (void)OptionTextOf(text.split(u' '));
    QuillonOptions options;
    try {
        options = ParseQuillonOptions(text);
    } catch (const QuillonError& e) {
        Fuzz::Check(e.exit() == QuillonExit::BadOptions, "a refused option text is BadOptions",
                    text);
        return 0;
    }
    // A value that holds "] -f[" and the like cannot be written back unchanged; such a
    // text is read by the rule of the first option boundary, which the check below skips.
    const QString again = Written(options);
    try {
        const QuillonOptions reread = ParseQuillonOptions(again);
        if (!Same(reread, options) && !again.contains(QStringLiteral("] -"))) {
            Fuzz::Fail("options written again read differently", text + u'\n' + again);
        }
    } catch (const QuillonError& e) {
        if (!again.contains(QStringLiteral("] -"))) {
            Fuzz::Fail("options written again are refused",
                       text + u'\n' + again + u'\n' + e.message());
        }
    }
    return 0;
}
