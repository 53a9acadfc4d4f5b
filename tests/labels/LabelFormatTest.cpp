/*
 * Checks how label format text is read. ParseLabelFormat takes text and a file name, and
 * LoadLabelFormat takes a path; both give a LabelFormat with a size and elements. A fault is
 * thrown as a LabelError of kind Format whose line and message name the line at fault.
 * ParseTemplate splits a single value into literal text and column fields with optional patterns.
 * The cases cover the shipped formats, single bad statements, whole files that fail, the
 * 63-character limit on column names, the newer text settings with their defaults, and a file that
 * is not UTF-8.
 */
#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(LabelFormat, ShippedFormatsRead) {
    for (const char* name :
         {"StandardCase.btw", "RbhCase.btw", "PrizingGrades.btw", "SingleStemPrizingGrade.btw"}) {
        const LabelFormat format = LoadLabelFormat(ShippedFormat(QString::fromLatin1(name)));
        EXPECT_GT(format.widthMm, 0) << name;
        EXPECT_FALSE(format.elements.isEmpty()) << name;
    }
    // The case label formats carry the barcode the scan check reads back.
    EXPECT_TRUE(LoadLabelFormat(ShippedFormat(QStringLiteral("StandardCase.btw")))
                    .Columns()
                    .contains(QStringLiteral("CASEBARCODE")));
}

TEST(LabelFormat, FaultsNameTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    const QString header = QStringLiteral("tolvane-label version=1\nlabel width=50 height=30\n");
    const Case cases[] = {
        {"text x=1 y=1", 3},                     // no value
        {"text x=1 y=1 value=\"a", 3},           // unclosed quote
        {"text x=1 y=1 value=\"{a\"", 3},        // unclosed brace
        {"text x=1 y=1 value=\"a}\"", 3},        // stray brace
        {"text x=1 y=1 value=\"{1a}\"", 3},      // not a column name
        {"text x=1 y=1 value=\"{a:}\"", 3},      // empty pattern
        {"text x=-1 y=1 value=a", 3},            // out of the label
        {"text x=1 y=1 value=a colour=red", 3},  // unknown setting
        {"text x=1 y=1 value=a x=2", 3},         // repeated setting
        {"text x=1 y=1 value=a bold=maybe", 3},
        {"text x=1 y=1 value=a align=middle", 3},
        {"\n\nbarcode x=1 y=1 value=a", 5},  // no size
        {"barcode x=1 y=1 w=10 h=5 type=qr value=a", 3},
        {"circle x=1", 3},
        {"x=1", 3},
        {"label width=10 height=10", 3},  // size twice
        {"font family=A size=0", 3},
        {"text x=nan y=1 value=a", 3},  // no number at all
        {"text x=1 y=1 w=inf value=a", 3},
        {"font family=A size=NaN", 3},
        {"text x=1 y=1 value=a minsize=0", 3},
        {"text x=1 y=1 value=a valign=middle", 3},
        {"barcode x=1 y=1 w=10 h=5 valign=center value=a", 3},  // a text's setting
        {"text x=1 y=1 value=a group=\"two words\"", 3},
    };
    // A case that parses is itself a failure. A case that throws must throw a Format fault that
    // both carries the line number and says "line N:" in its message.
    for (const Case& c : cases) {
        try {
            ParseLabelFormat(header + QString::fromUtf8(c.text), QStringLiteral("t.btw"));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LabelError& error) {
            EXPECT_EQ(error.kind(), LabelError::Kind::Format);
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_TRUE(error.message().contains(QStringLiteral("line %1:").arg(c.line)))
                << c.text << " -> " << error.message().toStdString();
        }
    }
    // These whole files have no bad statement, yet each must still fail. They are empty, only a
    // comment, a label with no header line, an unknown version, and a header with no label size.
    for (const char* whole : {"", "# only a comment\n", "label width=5 height=5\n",
                              "tolvane-label version=2\n", "tolvane-label version=1\n"}) {
        EXPECT_EQ(FaultOf([&] { ParseLabelFormat(QString::fromUtf8(whole), "t.btw"); }),
                  LabelError::Kind::Format)
            << whole;
    }
}

// A column name has at most 63 characters (PostgreSQL keeps no more of a name): a longer one
// is told as too long, not as no name at all, and a name of 63 characters reads.
TEST(LabelFormat, AColumnNameOfMoreThan63CharactersIsToldSo) {
    // "C" plus 62 'x' gives 63 characters, the longest name that reads. The extra 'x' in the
    // template below makes 64.
    const QString name63 = QStringLiteral("C") + QString(62, u'x');
    EXPECT_EQ(ParseTemplate(u'{' + name63 + u'}').first().column, name63);
    try {
        // A pattern follows the 64-character name, so the length must be reported even when the
        // name is not closed by the brace.
        ParseTemplate(QStringLiteral("{%1x:0.00}").arg(name63));
        ADD_FAILURE() << "a name of 64 characters was read";
    } catch (const LabelError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("64 characters")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("at most 63")))
            << error.message().toStdString();
    }
    try {
        // A name that starts with a digit gets a different message, "does not name a column", and
        // not the length message.
        ParseTemplate(QStringLiteral("{1abc}"));
        ADD_FAILURE() << "a name starting with a digit was read";
    } catch (const LabelError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("does not name a column")));
    }
}

// The settings that keep a text legible: the smallest size, the vertical alignment and the
// group; a file without them reads as before (top, no group, the library's floor).
TEST(LabelFormat, TextsReadTheirSmallestSizeVerticalAlignmentAndGroup) {
    // The third text gives no w, h, minsize, valign or group, so it shows the defaults: minSize 0,
    // AlignTop and an empty group. The barcode shows that minsize is read for barcodes too.
    const LabelFormat format = ParseLabelFormat(
        QStringLiteral("tolvane-label version=1\nlabel width=50 height=30\n"
                       "text x=1 y=1 w=20 h=9 minsize=8 valign=center group=row-1 value=a\n"
                       "text x=1 y=11 w=20 h=9 valign=bottom value=b\n"
                       "text x=1 y=21 value=c\n"
                       "barcode x=1 y=1 w=40 h=20 minsize=7 value=d\n"),
        QStringLiteral("t.btw"));
    ASSERT_EQ(format.elements.size(), 4);
    EXPECT_EQ(format.elements[0].minSize, 8);
    EXPECT_EQ(format.elements[0].verticalAlign, Qt::AlignVCenter);
    EXPECT_EQ(format.elements[0].group, QStringLiteral("row-1"));
    EXPECT_EQ(format.elements[1].verticalAlign, Qt::AlignBottom);
    EXPECT_EQ(format.elements[2].minSize, 0);
    EXPECT_EQ(format.elements[2].verticalAlign, Qt::AlignTop);
    EXPECT_TRUE(format.elements[2].group.isEmpty());
    EXPECT_EQ(format.elements[3].minSize, 7);
}

TEST(LabelFormat, NonUtf8FileIsAFault) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("latin1.btw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The quoted value is a single byte that is not valid UTF-8. The whole file must fail with a
    // Format fault and is not read in some other encoding.
    file.write("tolvane-label version=1\nlabel width=5 height=5\ntext x=1 y=1 value=\"\xe9\"\n");
    file.close();
    EXPECT_EQ(FaultOf([&] { LoadLabelFormat(file.fileName()); }), LabelError::Kind::Format);
}

TEST(LabelFormat, TemplatesSplitIntoTextAndFields) {
    // "{{" and "}}" stand for single braces in the literal. "{NetWeight:0.00}" is column NetWeight
    // with pattern 0.00. The lone space between the two fields is a literal part of its own, which
    // makes four parts.
    const QList<TemplatePart> parts =
        ParseTemplate(QStringLiteral("Net {{kg}}: {NetWeight:0.00} {WeightUom}"));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].literal, QStringLiteral("Net {kg}: "));
    EXPECT_EQ(parts[1].column, QStringLiteral("NetWeight"));
    EXPECT_EQ(parts[1].pattern, QStringLiteral("0.00"));
    EXPECT_EQ(parts[2].literal, QStringLiteral(" "));
    EXPECT_EQ(parts[3].column, QStringLiteral("WeightUom"));
    EXPECT_TRUE(parts[3].pattern.isEmpty());
}

}  // namespace
