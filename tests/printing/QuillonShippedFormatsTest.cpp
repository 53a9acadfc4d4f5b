#include "CaseBarcode.h"
#include "LabelFormat.h"
#include "LabelRenderer.h"
#include "PrintingTestSupport.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>

namespace {

// A text of `count` of the widest letter, after a few that reach above and below the line.
QString Widest(int count) {
    return QStringLiteral("ÄÖgjpq") + QString(count, u'W');
}

// The longest case barcode the record library writes: format 3 with every field as long as
// it takes one (company 13, grade 15, year, case 999999, net 999999.99, lot 20, alternate
// grade 15).
QString LongestCaseBarcode() {
    return CaseBarcode::EncodeFormat3(QString(13, u'W'), QString(15, u'W'), 2099, 999999, 999999.99,
                                      QString(20, u'W'), QString(15, u'W'));
}

// The longest value of each column the shipped formats show. Codes are as long as the screens
// and the record library take them (grade codes 15, company codes 13, six-digit case numbers,
// weights up to 999999.99, four-digit years); the texts the schema does not bound at all
// (names, descriptions, units, batch and lot numbers, the grade's user strings) are 200
// characters of the widest letter.
QVariant LongestValue(const QString& column) {
    static const QMap<QString, QVariant> values{
        {"COMPANYNAME", Widest(200)},
        {"STATIONCODE", Widest(200)},
        {"GRADEDESCRIPTION", Widest(200)},
        {"PRIZEDGRADECODE", QString(15, u'W')},
        {"GRADECODE", QString(15, u'W')},
        {"PRIZEDCOMPANYCODE", QString(13, u'W')},
        {"COMPANYCODE", QString(13, u'W')},
        {"CROPYEAR", 2099},
        {"CONTAINERNUMBER", 999999},
        {"GROSSWEIGHT", 999999.99},
        {"TAREWEIGHT", 999999.99},
        {"NETWEIGHT", 999999.99},
        {"WEIGHTUOM", Widest(200)},
        {"PRIZEDUOM", Widest(200)},
        {"DATEPACKED", QStringLiteral("2099-12-31")},
        {"PRODUCTIONDATE", QStringLiteral("2099-12-31")},
        {"JTIBATCHNO", Widest(200)},
        {"LOTPO", Widest(200)},
        {"USERSTRINGGRADE", Widest(200)},
        {"CATEGORY", QStringLiteral("BYPRODUCT")},
        {"SHIFTNUMBER", 2147483647},
        {"PRODUCTIONGRADECODE", Widest(200)},
        {"CASEBARCODE", LongestCaseBarcode()},
    };
    EXPECT_TRUE(values.contains(column)) << "no longest value for " << column.toStdString();
    return values.value(column);
}

constexpr double kCheckDotsPerMm = 16;

// The box of the ink one field leaves when painted alone, in millimetres; empty: no ink.
QRectF InkOf(const LabelRenderer& renderer, qsizetype field, const FieldLayout& layout) {
    const LabelFormat& format = renderer.format();
    // A margin around the label, so that ink beyond its edges is seen too.
    const int margin = 200;
    QImage image(qRound(format.widthMm * kCheckDotsPerMm) + 2 * margin,
                 qRound(format.heightMm * kCheckDotsPerMm) + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(margin, margin);
        painter.scale(kCheckDotsPerMm / kLayoutDotsPerMm, kCheckDotsPerMm / kLayoutDotsPerMm);
        renderer.PaintField(painter, field, layout);
    }
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return QRectF((left - margin) / kCheckDotsPerMm, (top - margin) / kCheckDotsPerMm,
                  (right - left + 1) / kCheckDotsPerMm, (bottom - top + 1) / kCheckDotsPerMm);
}

bool Inside(const QRectF& inner, const QRectF& outer) {
    const double slack = 1 / kCheckDotsPerMm;  // one check dot of rounding
    return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack &&
           inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

QString Describe(const LabelElement& element) {
    return QStringLiteral("line %1 %2").arg(element.lineNumber).arg(TemplateText(element.value));
}

// The capitals of a text laid out as it is painted, in millimetres: the smallest of its fonts'.
double CapitalsMm(const FieldLayout& layout) {
    double smallest = std::numeric_limits<double>::max();
    for (const QGlyphRun& run : layout.glyphs) {
        smallest = std::min(smallest, run.rawFont().capHeight() / kLayoutDotsPerMm);
    }
    return smallest;
}

// Every field of every shipped format has a box of its own (a width and a height), no two
// boxes overlap, and with the longest value of each column every field paints inside its box,
// every box lies on the label and every text stays legible: capitals of at least 1.8 mm
// (about 7 pt), a text too long for that wrapped or cut instead.
TEST(ShippedFormats, EveryFieldStaysInItsOwnBoxAndLegibleWithTheLongestValues) {
    const QStringList formats{"StandardCase.btw", "RbhCase.btw", "PrizingGrades.btw",
                              "SingleStemPrizingGrade.btw"};
    for (const QString& name : formats) {
        SCOPED_TRACE(name.toStdString());
        const LabelFormat format = LoadLabelFormat(ShippedLabel(name));
        const QStringList columns = format.Columns();
        QVariantList row;
        for (const QString& column : columns) {
            row << LongestValue(column);
        }
        const LabelRenderer renderer(format, columns, {});
        const QRectF label(0, 0, format.widthMm, format.heightMm);
        const QList<FieldLayout> layouts = renderer.LayOut(row, 1);
        QList<QPair<QRectF, QString>> boxes;
        for (qsizetype i = 0; i < format.elements.size(); ++i) {
            const LabelElement& element = format.elements[i];
            const QString what = Describe(element);
            const FieldLayout& layout = layouts[i];
            const QRectF ink = InkOf(renderer, i, layout);
            EXPECT_TRUE(Inside(ink, label)) << what.toStdString() << " leaves the label";
            if (element.kind != LabelElement::Kind::Text &&
                element.kind != LabelElement::Kind::Barcode) {
                continue;
            }
            ASSERT_GT(element.w, 0) << what.toStdString() << " has no width";
            ASSERT_GT(element.h, 0) << what.toStdString() << " has no height";
            const QRectF box(element.x, element.y, element.w, element.h);
            EXPECT_TRUE(Inside(box, label)) << what.toStdString();
            EXPECT_TRUE(Inside(ink, box))
                << what.toStdString() << ": ink " << ink.x() << "," << ink.y() << " " << ink.width()
                << "x" << ink.height() << " leaves its box";
            for (const auto& [other, otherWhat] : boxes) {
                EXPECT_FALSE(box.intersects(other))
                    << what.toStdString() << " overlaps " << otherWhat.toStdString();
            }
            boxes.append({box, what});
            if (!layout.glyphs.isEmpty()) {
                EXPECT_GE(CapitalsMm(layout), 1.8)
                    << what.toStdString() << " at " << layout.fontPoints
                    << " pt: " << layout.lines.join(u'|').toStdString();
            }
        }
    }
}

// The same longest values through the real dispatcher: every page's barcode reads back
// from the PDF rasterised as a 203 dpi printer prints it, without grey edges. A case
// barcode too long for Code 128 at a printable module prints as a QR Code; a format 1
// barcode as Code 128.
TEST(ShippedFormats, EveryBarcodeReadsBackAt203DpiWithTheLongestValues) {
    const TestDatabase db;
    QTemporaryDir pdfFolder;
    const ScopedEnv pdf("QUILLON_PDF_DIR", pdfFolder.path());
    const QString format1 = CaseBarcode::EncodeFormat1(QStringLiteral("RBH"), QStringLiteral("803"),
                                                       2010, 12150, 90.41);
    const QString issueExample =
        CaseBarcode::EncodeFormat3(QStringLiteral("RBH"), QStringLiteral("C2LX"), 2010, 12150,
                                   90.41, QStringLiteral("PO-4471-ABCD"));
    struct Case {
        const char* format;
        QStringList barcodes;  // the CaseBarcode of each row, in order
        const char* options;
    };
    const Case cases[] = {
        {"StandardCase.btw", {LongestCaseBarcode(), issueExample, format1}, ""},
        {"RbhCase.btw", {LongestCaseBarcode(), issueExample, format1}, ""},
        {"PrizingGrades.btw", {QString(15, u'W')}, ""},
        {"SingleStemPrizingGrade.btw",
         {QString(15, u'W')},
         " -GROSSWEIGHT[999999.9] -TAREWEIGHT[999999.9] -NETWEIGHT[999999.9]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString path = ShippedLabel(QString::fromLatin1(c.format));
        const LabelFormat format = LoadLabelFormat(path);
        // One select of literals per row, in the columns the format shows.
        QStringList selects;
        for (const QString& barcode : c.barcodes) {
            QStringList values;
            for (const QString& column : format.Columns()) {
                QVariant value = LongestValue(column);
                if (column == QStringLiteral("CASEBARCODE") ||
                    column == QStringLiteral("GRADECODE")) {
                    value = barcode;
                }
                values << (value.typeId() == QMetaType::QString
                               ? QStringLiteral("'%1'").arg(
                                     value.toString().replace(u'\'', QStringLiteral("''")))
                               : value.toString()) +
                              QStringLiteral(" AS ") + column;
            }
            selects << QStringLiteral("SELECT ") + values.join(QStringLiteral(", "));
        }
        const QString options =
            QStringLiteral("-f[%1] -c[1] -d[%2] -p[] -s[%3]%4")
                .arg(path, db.Name(), selects.join(QStringLiteral(" UNION ALL ")),
                     QString::fromLatin1(c.options));
        const ToolRun run = RunQuillon(options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList files = QDir(pdfFolder.path()).entryList({"*.pdf"}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QList<QStringList> pages = DecodeAsPrintedAt203Dpi(pdfFolder.filePath(files.first()));
        ASSERT_EQ(pages.size(), c.barcodes.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i], QStringList{c.barcodes[i]}) << "page " << i + 1;
        }
        QFile::remove(pdfFolder.filePath(files.first()));
    }
}

}  // namespace
