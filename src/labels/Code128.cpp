/*
 * Turns text into the dark modules of a Code 128 or QR Code symbol through libzint. The symbol is
 * encoded and drawn as zint's vector rectangles, and those rectangles are then rescaled from
 * zint's drawing units into whole modules measured from the symbol's top left. Both public
 * functions share this one path and differ only in the symbology.
 */
#include "Code128.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Lets unique_ptr free the zint symbol on every return, the error returns included.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

std::optional<EncodedBarcode> Encode(int symbology, const QString& text, QString& error) {
    if (text.isEmpty()) {
        error = QStringLiteral("the barcode text is empty");
        return std::nullopt;
    }
    const Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        error = QStringLiteral("no memory for a barcode");
        return std::nullopt;
    }
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    // No human-readable text, quiet zone or border from zint, so the rectangles hold only bars and
    // their outer bounds are the symbol's own.
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    if (symbology == BARCODE_QRCODE) {
        symbol->option_1 = 2;  // error correction level M
    }
    const QByteArray utf8 = text.toUtf8();
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                        static_cast<int>(utf8.size()));
    // Results below ZINT_ERROR are warnings, and the symbol is kept.
    if (result >= ZINT_ERROR) {
        error = QString::fromLatin1(symbol->errtxt);
        return std::nullopt;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector ||
        symbol->width <= 0) {
        error = QString::fromLatin1(symbol->errtxt);
        return std::nullopt;
    }
    // zint draws a module some units wide; its symbol is `width` modules wide.
    double left = symbol->vector->width;
    double right = 0;
    double top = symbol->vector->height;
    // left and top start at the drawing's far edges and shrink to the outermost rectangle, while
    // right grows from 0.
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        left = std::min<double>(left, rect->x);
        right = std::max<double>(right, rect->x + rect->width);
        top = std::min<double>(top, rect->y);
    }
    if (right <= left) {
        error = QStringLiteral("the barcode has no bars");
        return std::nullopt;
    }
    // Example: bars spanning units 10 to 230 of a 110-module symbol give a module of 2 units, so a
    // bar at x 14 that is 4 units wide becomes x 2, width 2.
    const double module = (right - left) / symbol->width;
    EncodedBarcode encoded;
    encoded.matrix = symbology == BARCODE_QRCODE;
    encoded.modules = symbol->width;
    encoded.rows = encoded.matrix ? symbol->rows : 1;
    // Whole modules: zint's drawing units divide into them, give or take rounding.
    const auto modules = [module](double units) { return std::round(units / module); };
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        if (encoded.matrix) {
            encoded.bars << QRectF(modules(rect->x - left), modules(rect->y - top),
                                   modules(rect->width), modules(rect->height));
        } else {
            encoded.bars << QRectF(modules(rect->x - left), 0, modules(rect->width), 1);
        }
    }
    return encoded;
}

}  // namespace

std::optional<EncodedBarcode> EncodeCode128(const QString& text, QString& error) {
    return Encode(BARCODE_CODE128, text, error);
}

std::optional<EncodedBarcode> EncodeQrCode(const QString& text, QString& error) {
    return Encode(BARCODE_QRCODE, text, error);
}
