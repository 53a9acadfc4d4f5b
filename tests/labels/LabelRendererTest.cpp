#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelRenderer.h"
#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>

#include <memory>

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
