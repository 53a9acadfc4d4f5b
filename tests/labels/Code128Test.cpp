#include "Code128.h"

#include <gtest/gtest.h>

namespace {

// A Code 128 symbol is its start character (11 modules), 11 modules a symbol character,
// the check character (11) and the stop pattern (13). Digits go two to a character.
TEST(Code128, SymbolsAreAsWideAsTheirCharacters) {
    struct Case {
        const char* text;
        double modules;
    };
    const Case cases[] = {
        {"A", 11 + 11 + 11 + 13},
        {"ABC", 11 + 3 * 11 + 11 + 13},
        {"123456", 11 + 3 * 11 + 11 + 13},
        {"O'B ]-s[ \"x\"", 11 + 12 * 11 + 11 + 13},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<EncodedBarcode> barcode =
            EncodeCode128(QString::fromUtf8(c.text), error);
        ASSERT_TRUE(barcode.has_value()) << c.text << ": " << error.toStdString();
        EXPECT_DOUBLE_EQ(barcode->modules, c.modules) << c.text;
        // The bars run from the symbol's first module to its last, each at least one wide.
        ASSERT_FALSE(barcode->bars.isEmpty());
        EXPECT_DOUBLE_EQ(barcode->bars.first().left(), 0) << c.text;
        EXPECT_DOUBLE_EQ(barcode->bars.last().right(), c.modules) << c.text;
        for (const QRectF& bar : barcode->bars) {
            EXPECT_GE(bar.width(), 1) << c.text;
        }
    }
}

TEST(Code128, TextItCannotCarryIsRefusedWithTheReason) {
    for (const QString& text : {QString(), QStringLiteral("漢字"), QString(1000, u'7')}) {
        QString error;
        EXPECT_FALSE(EncodeCode128(text, error).has_value()) << text.toStdString();
        EXPECT_FALSE(error.isEmpty()) << text.toStdString();
    }
}

}  // namespace
