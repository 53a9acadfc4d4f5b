// The label format parser over any file content: read or refused with a LabelError. A
// format that was read is written back (LabelFormatWriter) and must read back; each
// field's template text is parsed again from its parts, and its number patterns format a
// few values.
#include "FuzzSupport.h"

#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelFormatWriter.h"
#include "NumberPattern.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = Fuzz::Text(data, size);
    // A template on its own, as the designer's field box reads it.
    try {
        const QList<TemplatePart> parts = ParseTemplate(text);
        const QString again = TemplateText(parts);
        Fuzz::Check(TemplateText(ParseTemplate(again)) == again, "a template reads back", text);
    } catch (const LabelError&) {
    }
    for (const double value :
         {0.0, -1.5, 1234.5, 0.15, 1e300, -1e-300, std::numeric_limits<double>::quiet_NaN()}) {
        const auto formatted = FormatNumberPattern(value, text);
        Fuzz::Check(formatted.has_value() == (IsNumberPattern(text) && value == value),
                    "a number pattern formats exactly when it is a pattern", text);
    }

    LabelFormat format;
    try {
        format = ParseLabelFormat(text, QStringLiteral("fuzz.btw"));
    } catch (const LabelError&) {
        return 0;
    }
    (void)format.Columns();
    QString written;
    try {
        written = WriteLabelFormat(format);
    } catch (const LabelError& e) {
        Fuzz::Fail("a format that was read cannot be written back", text + u'\n' + e.message());
    }
    try {
        const LabelFormat reread = ParseLabelFormat(written, QStringLiteral("fuzz.btw"));
        Fuzz::Check(reread.elements.size() == format.elements.size(),
                    "a format written back has the same fields", text);
    } catch (const LabelError& e) {
        Fuzz::Fail("a format written back does not read", written + u'\n' + e.message());
    }
    return 0;
}
