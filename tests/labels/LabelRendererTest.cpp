#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelRenderer.h"
#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <limits>
#include <memory>
#include <utility>

namespace {

TEST(LabelValues, FormattedAsTheirPatternsSay) {
    struct Case {
        QVariant value;
        const char* pattern;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QVariant(), "0.00", QString()},
        {QVariant(90.41), "", QStringLiteral("90.41")},
        {QVariant(52.0), "", QStringLiteral("52")},
        {QVariant(90.4), "0.00", QStringLiteral("90.40")},
        {QVariant(12150), "000000", QStringLiteral("012150")},
        {QVariant(QStringLiteral(" 049.8 ")), "0.0", QStringLiteral("49.8")},
        {QVariant(QStringLiteral("heavy")), "0.0", std::nullopt},
        {QVariant(QDate(2004, 3, 5)), "", QStringLiteral("2004-03-05")},
        {QVariant(QDate(2004, 3, 5)), "yyyy/MM/dd", QStringLiteral("2004/03/05")},
        {QVariant(QStringLiteral("2004-03-05")), "dd.MM.yyyy", QStringLiteral("05.03.2004")},
        {QVariant(QStringLiteral("2004-03-05 13:45:00")), "HH:mm", QStringLiteral("13:45")},
        {QVariant(QStringLiteral("last spring")), "yyyy", std::nullopt},
        {QVariant(QStringLiteral("O'Neil \"x\" ; -- %_")), "",
         QStringLiteral("O'Neil \"x\" ; -- %_")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLabelValue(c.value, QString::fromLatin1(c.pattern)), c.expected)
            << c.value.toString().toStdString() << " / " << c.pattern;
    }
}

// The top and bottom of a laid-out text's glyphs, in millimetres (their baselines' span).
std::pair<double, double> BaselinesMm(const FieldLayout& layout) {
    double top = std::numeric_limits<double>::max(), bottom = 0;
    for (const QGlyphRun& run : layout.glyphs) {
        for (const QPointF& position : run.positions()) {
            top = std::min(top, position.y() / kLayoutDotsPerMm);
            bottom = std::max(bottom, position.y() / kLayoutDotsPerMm);
        }
    }
    return {top, bottom};
}

// A text keeps to its size down to its smallest, then wraps onto a second line within its
// box, and only past that is it cut with "…"; it sits in its box as its vertical alignment
// says; the texts of a group share the size of the one that needs the smallest.
TEST(LabelRenderer, TextsShrinkToTheirSmallestThenWrapThenCutAndShareTheirGroupsSize) {
    const LabelFormat format = ParseLabelFormat(
        QStringLiteral("tolvane-label version=1\nlabel width=100 height=60\n"
                       "text x=0 y=0 w=30 h=9 size=20 minsize=8 valign=center value=\"{a}\"\n"
                       "text x=0 y=10 w=30 h=4 size=9 minsize=8 group=row value=\"{b}\"\n"
                       "text x=31 y=10 w=30 h=4 size=9 minsize=8 group=row value=\"{c}\"\n"
                       "text x=0 y=20 w=30 h=9 size=20 valign=bottom value=\"{a}\"\n"),
        QStringLiteral("t.btw"));
    const LabelRenderer renderer(format, {"a", "b", "c"}, {});
    struct Case {
        const char* what;
        const char* a;
        int lines;
        bool cut;
    };
    const Case cases[] = {
        {"a short code keeps its size", "803", 1, false},
        {"a code of 15 wide letters wraps onto a second line", "WWWWWWWWWWWWWWW", 2, false},
        {"past two lines the text is cut", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 2, true},
    };
    for (const Case& c : cases) {
        const QList<FieldLayout> layouts =
            renderer.LayOut({QString::fromLatin1(c.a), QStringLiteral("Gross 999999.99 KG"),
                             QStringLiteral("Tare 2.50 KG")},
                            1);
        const FieldLayout& centred = layouts[0];
        EXPECT_EQ(centred.lines.size(), c.lines) << c.what;
        EXPECT_EQ(centred.lines.last().endsWith(u'…'), c.cut) << c.what;
        EXPECT_GE(centred.fontPoints, 8) << c.what;
        if (c.lines == 1) {
            EXPECT_EQ(centred.fontPoints, 20) << c.what;
        }
        // Centred: as much room above the text as below it (within a tenth of a millimetre).
        const double above = centred.glyphs.first().positions().first().y() / kLayoutDotsPerMm -
                             centred.glyphs.first().rawFont().ascent() / kLayoutDotsPerMm;
        const double below = 9 - above - centred.textSize.height() / kLayoutDotsPerMm;
        EXPECT_NEAR(above, below, 0.1) << c.what;
        // The same text at the bottom of its box, which has no smallest size of its own: the
        // library's floor lets it stay on one line longer.
        EXPECT_NEAR(20 + 9 - BaselinesMm(layouts[3]).second,
                    layouts[3].glyphs.first().rawFont().descent() / kLayoutDotsPerMm, 0.1)
            << c.what;
    }
    // The weights of one row: the gross weight needs a smaller size than its own, and the tare
    // weight beside it takes the same.
    const QList<FieldLayout> row =
        renderer.LayOut({QStringLiteral("803"), QStringLiteral("Gross 999999.99 KG"),
                         QStringLiteral("Tare 2.50 KG")},
                        1);
    EXPECT_LT(row[1].fontPoints, 9);
    EXPECT_EQ(row[2].fontPoints, row[1].fontPoints);
    const QList<FieldLayout> small = renderer.LayOut(
        {QStringLiteral("803"), QStringLiteral("Gross 9.99 KG"), QStringLiteral("Tare 2.50 KG")},
        1);
    EXPECT_EQ(small[1].fontPoints, 9);
    EXPECT_EQ(small[2].fontPoints, 9);
}

// A QR Code standing in for a Code 128 symbol too wide for its field sits in the middle of
// the field with its text right below it.
TEST(LabelRenderer, AQrCodeFallbackIsCentredWithItsTextRightBelow) {
    const LabelFormat format = ParseLabelFormat(
        QStringLiteral("tolvane-label version=1\nlabel width=101.6 height=152.4\n"
                       "barcode x=3 y=98 w=95.6 h=40 fallback=qrcode size=11 minsize=8 "
                       "value=\"{code}\"\n"),
        QStringLiteral("t.btw"));
    const LabelRenderer renderer(format, {"code"}, {});
    const FieldLayout layout =
        renderer
            .LayOut({QStringLiteral("RBH|C2LX|2010|12151|90.41|PO-4471-ABCD-") + QString(40, u'W')},
                    1)
            .first();
    ASSERT_TRUE(layout.qr);
    const double symbolMm = (layout.modules + 8) * layout.moduleDots * 25.4 / 203;
    const double textTop =
        BaselinesMm(layout).first - layout.glyphs.first().rawFont().ascent() / kLayoutDotsPerMm;
    EXPECT_NEAR(textTop, layout.symbolTop + symbolMm, 0.1);
    const double above = layout.symbolTop - 98;
    const double below = 98 + 40 - (textTop + layout.textSize.height() / kLayoutDotsPerMm);
    EXPECT_NEAR(above, below, 0.2);
}

TEST(LabelRenderer, JobFieldsStandInForColumnsAndMissingColumnsAreFaults) {
    const LabelFormat format =
        ParseLabelFormat(QStringLiteral("tolvane-label version=1\nlabel width=50 height=30\n"
                                        "text x=1 y=1 value=\"{GradeCode} {grossweight:0.0}\"\n"),
                         QStringLiteral("t.btw"));
    const LabelRenderer renderer(format,
                                 {QStringLiteral("GradeCode"), QStringLiteral("GrossWeight")},
                                 {{QStringLiteral("GROSSWEIGHT"), QStringLiteral("052.2")}});
    const PreparedLabel label = renderer.Prepare({QStringLiteral("ST1"), 10.0}, 1);
    ASSERT_EQ(label.size(), 1);
    EXPECT_EQ(label.first().text, QStringLiteral("ST1 52.2"));

    EXPECT_EQ(FaultOf([&] { LabelRenderer(format, {QStringLiteral("GradeCode")}, {}); }),
              LabelError::Kind::Format);
}

// A row's value that the format cannot show fails while preparing, naming the row and the
// field's line.
TEST(LabelRenderer, ValuesThatDoNotSuitTheFormatNameRowAndLine) {
    const LabelFormat format =
        ParseLabelFormat(QStringLiteral("tolvane-label version=1\nlabel width=50 height=30\n"
                                        "text x=1 y=1 value=\"{Weight:0.0}\"\n"
                                        "barcode x=1 y=5 w=40 h=20 value=\"{Code}\"\n"),
                         QStringLiteral("t.btw"));
    const LabelRenderer renderer(format, {QStringLiteral("Weight"), QStringLiteral("Code")}, {});
    struct Case {
        QVariantList row;
        int line;
    };
    const Case cases[] = {
        {{QStringLiteral("heavy"), QStringLiteral("A1")}, 3},
        {{1.5, QString()}, 4},
        {{1.5, QStringLiteral("漢字")}, 4},
    };
    for (const Case& c : cases) {
        try {
            renderer.Prepare(c.row, 7);
            ADD_FAILURE() << "prepared line " << c.line;
        } catch (const LabelError& error) {
            EXPECT_EQ(error.kind(), LabelError::Kind::Data);
            EXPECT_EQ(error.line(), c.line);
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Row 7: ")))
                << error.message().toStdString();
        }
    }
}

constexpr double kDotsPerMm = 8;

QImage Painted(const LabelRenderer& renderer, const PreparedLabel& label) {
    const LabelFormat& format = renderer.format();
    QImage image(qRound(format.widthMm * kDotsPerMm), qRound(format.heightMm * kDotsPerMm),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.Paint(painter, label, kDotsPerMm);
    painter.end();
    return image;
}

// An editor may change or drop the format a renderer was made from while the renderer is
// still in use: the renderer prepares and paints what it was made with.
TEST(LabelRenderer, PaintsWhatItWasMadeWithAfterItsFormatChangesOrIsGone) {
    const QString text = QStringLiteral(
        "tolvane-label version=1\nlabel width=60 height=30\n"
        "text x=2 y=2 w=56 size=12 value=\"Grade {GradeCode}\"\n"
        "barcode x=2 y=10 w=56 h=18 value=\"{GradeCode}\"\n"
        "box x=1 y=1 w=58 h=28\n");
    const QStringList columns{QStringLiteral("GradeCode")};
    const QVariantList row{QStringLiteral("ST1")};
    const LabelRenderer untouched(ParseLabelFormat(text, QStringLiteral("t.btw")), columns, {});
    const QImage expected = Painted(untouched, untouched.Prepare(row, 1));
    QImage blank = expected;
    blank.fill(Qt::white);
    ASSERT_NE(expected, blank);

    auto format = std::make_unique<LabelFormat>(ParseLabelFormat(text, QStringLiteral("t.btw")));
    const LabelRenderer renderer(*format, columns, {});
    const PreparedLabel prepared = renderer.Prepare(row, 1);

    format->fontFamily = QStringLiteral("DejaVu Serif");
    format->fontSize = 30;
    for (LabelElement& element : format->elements) {
        element.x += 20;
        element.bold = true;
        element.value = ParseTemplate(QStringLiteral("changed {GradeCode}"));
    }
    format->elements.removeLast();
    // The change itself would show on a label.
    const LabelRenderer changed(*format, columns, {});
    EXPECT_NE(Painted(changed, changed.Prepare(row, 1)), expected);

    EXPECT_EQ(Painted(renderer, prepared), expected);
    EXPECT_EQ(Painted(renderer, renderer.Prepare(row, 1)), expected);

    format.reset();
    EXPECT_EQ(Painted(renderer, prepared), expected);
    EXPECT_EQ(Painted(renderer, renderer.Prepare(row, 1)), expected);
    QBuffer pdf;
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    WriteLabelsPdf(pdf, renderer, {prepared}, 2, QStringLiteral("t"));
    EXPECT_TRUE(pdf.data().startsWith("%PDF"));
}

}  // namespace
