#include "Code128.h"

#include <zint.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

}  // namespace

std::optional<EncodedBarcode> EncodeCode128(const QString& text, QString& error) {
    if (text.isEmpty()) {
        error = QStringLiteral("the barcode text is empty");
        return std::nullopt;
    }
    const Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        error = QStringLiteral("no memory for a barcode");
        return std::nullopt;
    }
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray utf8 = text.toUtf8();
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                        static_cast<int>(utf8.size()));
    if (result >= ZINT_ERROR) {
        error = QString::fromLatin1(symbol->errtxt);
        return std::nullopt;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        error = QString::fromLatin1(symbol->errtxt);
        return std::nullopt;
    }
    // The narrowest bar is one module wide (Code 128's stop pattern has one).
    double module = 0;
    double left = symbol->vector->width;
    double right = 0;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        module = module == 0 ? rect->width : std::min<double>(module, rect->width);
        left = std::min<double>(left, rect->x);
        right = std::max<double>(right, rect->x + rect->width);
    }
    if (module <= 0 || right <= left) {
        error = QStringLiteral("the barcode has no bars");
        return std::nullopt;
    }
    EncodedBarcode encoded;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        encoded.bars << QRectF((rect->x - left) / module, 0, rect->width / module, 1);
    }
    encoded.modules = (right - left) / module;
    return encoded;
}
