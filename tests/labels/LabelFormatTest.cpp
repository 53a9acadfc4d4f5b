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
    };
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
    for (const char* whole : {"", "# only a comment\n", "label width=5 height=5\n",
                              "tolvane-label version=2\n", "tolvane-label version=1\n"}) {
        EXPECT_EQ(FaultOf([&] { ParseLabelFormat(QString::fromUtf8(whole), "t.btw"); }),
                  LabelError::Kind::Format)
            << whole;
    }
}

TEST(LabelFormat, NonUtf8FileIsAFault) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("latin1.btw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tolvane-label version=1\nlabel width=5 height=5\ntext x=1 y=1 value=\"\xe9\"\n");
    file.close();
    EXPECT_EQ(FaultOf([&] { LoadLabelFormat(file.fileName()); }), LabelError::Kind::Format);
}

TEST(LabelFormat, TemplatesSplitIntoTextAndFields) {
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
