#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// The dark modules of one barcode symbol, in modules from its top left corner. A linear
// symbol (Code 128) is one row high: its bars have y 0 and height 1 and stand for the
// whole height of the field. A matrix symbol (QR Code) has `rows` rows of square modules.
struct EncodedBarcode {
    QList<QRectF> bars;  // x, y, width, height in modules
    double modules = 0;  // width of the symbol without quiet zones
    int rows = 1;        // height in modules: 1 for a linear symbol
    bool matrix = false;
};

// Encodes text with libzint. Empty text, text too long for a symbol, or characters Code
// 128 cannot carry give std::nullopt and the reason in `error`.
std::optional<EncodedBarcode> EncodeCode128(const QString& text, QString& error);

// The same text as a QR Code (error correction level M), for a field whose Code 128 symbol
// would not fit its width at a printable module size.
std::optional<EncodedBarcode> EncodeQrCode(const QString& text, QString& error);
