#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// The bars of one Code 128 symbol, in modules: bar x and width in modules, heights 1.
struct EncodedBarcode {
    QList<QRectF> bars;  // x, width in modules; y 0, height 1
    double modules = 0;  // width of the symbol without quiet zones
};

// Encodes text with libzint. Empty text, text too long for a symbol, or characters Code
// 128 cannot carry give std::nullopt and the reason in `error`.
std::optional<EncodedBarcode> EncodeCode128(const QString& text, QString& error);
