/*
 * Checks that writing a label format changes only what was edited. A format read by
 * LoadLabelFormat or ParseLabelFormat keeps each element's line, so WriteLabelFormat can rewrite
 * an edited statement in its place and leave every other byte as it was. SaveLabelFormat writes to
 * a path and returns the format as the saved file reads, lines included, so editing can go on from
 * it. Formats that would not read back are refused, and the file is left unchanged. A path that
 * cannot be written gives an Output fault instead.
 */
#include "LabelError.h"
#include "LabelFormat.h"
#include "LabelFormatWriter.h"
#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Every shipped format, read and saved unchanged, is its file again byte for byte.
TEST(LabelFormatWriter, ShippedFormatsSavedUnchangedAreTheirFiles) {
    const QStringList formats = ShippedFormats();
    // An empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(formats.isEmpty());
    QTemporaryDir folder;
    for (const QString& path : formats) {
        // The copy keeps the shipped file's name but goes in the temporary folder, so the shipped
        // file is only read.
        const QString copy = folder.filePath(QFileInfo(path).fileName());
        SaveLabelFormat(LoadLabelFormat(path), copy);
        EXPECT_EQ(ReadBytes(copy), ReadBytes(path)) << path.toStdString();
    }
}

// What a person's editor may leave in a file stays as it was: line ends, a byte order
// mark, blanks, tabs, repeated statements, a missing final line break.
TEST(LabelFormatWriter, FilesSavedUnchangedKeepEveryByte) {
    // Each text has a quirk to keep: CRLF with a comment; CRLF with no final break; a byte order
    // mark and a two-byte UTF-8 character; and last, blank and indented lines, tabs, settings out
    // of order, numbers spelled 30.0, 5e1 and 09, two font statements, an escaped quote, an
    // unknown escape and trailing blank lines.
    const QByteArray texts[] = {
        "tolvane-label version=1\r\nlabel width=50 height=30\r\n# c\r\ntext x=1 y=1 value=a\r\n",
        "tolvane-label version=1\r\nlabel width=50 height=30\r\ntext x=1 y=1 value=a",
        "\xEF\xBB\xBFtolvane-label version=1\nlabel width=50 height=30\ntext x=1 y=1 "
        "value=\"\xC3\xA9\"\n",
        "\n  # lead\ntolvane-label  version=1 \t\n\tlabel height=30.0 width=5e1\n \n"
        "font family=A size=8\nfont size=09 family=\"B\"\nprinter name=P\n"
        "text value=\"x \\\"y\\\" \\q\" y=1 x=1  \nbox x=0 y=0 w=50 h=30 width=0.30\n\n\n",
    };
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.btw"));
    const QString saved = folder.filePath(QStringLiteral("saved.btw"));
    for (const QByteArray& text : texts) {
        // Each text overwrites the source and the saved file, so each comparison sees only its own
        // round.
        ASSERT_TRUE(WriteBytes(source, text));
        SaveLabelFormat(LoadLabelFormat(source), saved);
        EXPECT_EQ(ReadBytes(saved), text);
    }
}

const char* const kGradeLabel =
    "tolvane-label version=1\n"
    "# Grade label\n"
    "label width=50  height=30\n"
    "\n"
    "# the grade\n"
    "text x=1 y=1 value=\"{GradeCode}\"\n"
    "line x1=0 y1=10 x2=50 y2=10\n"
    "# weight\n"
    "  text x=1  y=12 bold=yes value=\"Net {NetWeight:0.0}\"\n";

const char* const kPrinterLabel =
    "tolvane-label version=1\n"
    "label width=50 height=30\n"
    "font family=A size=8\n"
    "printer name=Old\n"
    "font family=\"DejaVu Sans\" size=9\n"
    "text x=1 y=1 value=a\n";

const char* const kWindowsLabel =
    "tolvane-label version=1\r\nlabel width=50 height=30\r\ntext x=1 y=1 value=a";

// Only kind and value are set, so a written element shows the other settings at their defaults,
// x=0 y=0, as the expected texts do.
LabelElement Field(LabelElement::Kind kind, const QString& value) {
    LabelElement field;
    field.kind = kind;
    field.value = ParseTemplate(value);
    return field;
}

// The text with some of its lines (1-based) replaced: "$&" in a replacement stands for the
// line it replaces, nullptr drops the line.
QString Replaced(const char* text,
                 std::initializer_list<std::pair<const int, const char*>> changes) {
    const std::map<int, const char*> byLine(changes);
    // Splitting on '\n' leaves any '\r' on its line and gives an empty last item after a final
    // break, so joining gives the text back exactly. kGradeLabel ends with a break and splits into
    // 10 items.
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // i counts from 0 and the change keys from 1.
        const auto change = byLine.find(static_cast<int>(i + 1));
        if (change == byLine.end()) {
            out << lines[i];
        } else if (change->second) {
            out << QString::fromUtf8(change->second).replace(QStringLiteral("$&"), lines[i]);
        }
    }
    return out.join(u'\n');
}

// An editor's changes: a changed statement is written anew where it stood, everything
// else keeps its place and spelling.
TEST(LabelFormatWriter, ChangesRewriteOnlyTheirStatements) {
    struct Case {
        const char* what;
        const char* text;
        std::function<void(LabelFormat&)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"nothing changed", kGradeLabel, [](LabelFormat&) {}, kGradeLabel},
        {"a setting set to what it was", kGradeLabel,
         [](LabelFormat& f) {
             f.elements[2].x = 1;
             f.elements[2].bold = true;
         },
         kGradeLabel},
        {"a field moved", kGradeLabel, [](LabelFormat& f) { f.elements[0].x = 2.5; },
         Replaced(kGradeLabel, {{6, "text x=2.5 y=1 value=\"{GradeCode}\""}})},
        {"every text setting, the indent kept", kGradeLabel,
         [](LabelFormat& f) {
             // The rewritten line keeps its two-space indent but loses the double space. Settings
             // come in a fixed order, x y w h size family italic align value, and bold=no is left
             // out.
             LabelElement& e = f.elements[2];
             e.w = 48;
             e.h = 6;
             e.size = 9;
             e.family = QStringLiteral("DejaVu Serif");
             e.bold = false;
             e.italic = true;
             e.align = Qt::AlignRight;
         },
         Replaced(kGradeLabel, {{9,
                                 "  text x=1 y=12 w=48 h=6 size=9 family=\"DejaVu Serif\" "
                                 "italic=yes align=right value=\"Net {NetWeight:0.0}\""}})},
        {"the smallest size, the vertical alignment and the group", kGradeLabel,
         [](LabelFormat& f) {
             LabelElement& e = f.elements[2];
             // In the written order, minsize comes before bold, then valign and group follow it,
             // and value comes last.
             e.minSize = 8;
             e.verticalAlign = Qt::AlignVCenter;
             e.group = QStringLiteral("weights");
         },
         Replaced(kGradeLabel, {{9,
                                 "  text x=1 y=12 minsize=8 bold=yes valign=center group=weights "
                                 "value=\"Net {NetWeight:0.0}\""}})},
        {"quotes, backslashes and braces in a value", kGradeLabel,
         [](LabelFormat& f) {
             // Quotes and the backslash are written as \" and \\, and the doubled braces stay
             // doubled.
             f.elements[0].value = ParseTemplate(QStringLiteral("Say \"hi\" \\ {{x}} {Code:000}"));
         },
         Replaced(kGradeLabel,
                  {{6, "text x=1 y=1 value=\"Say \\\"hi\\\" \\\\ {{x}} {Code:000}\""}})},
        {"a line made a box", kGradeLabel,
         [](LabelFormat& f) {
             LabelElement& e = f.elements[1];
             e.kind = LabelElement::Kind::Box;
             e.w = 50;
             e.h = 0.5;
             e.lineWidth = 0.25;
         },
         Replaced(kGradeLabel, {{7, "box x=0 y=10 w=50 h=0.5 width=0.25"}})},
        {"a field removed", kGradeLabel, [](LabelFormat& f) { f.elements.removeAt(1); },
         Replaced(kGradeLabel, {{7, nullptr}})},
        {"a field added", kGradeLabel,
         [](LabelFormat& f) {
             // An added element goes after the last statement, and humanReadable false is written
             // as text=no.
             LabelElement barcode = Field(LabelElement::Kind::Barcode, "{GradeCode}");
             barcode.x = 1;
             barcode.y = 15;
             barcode.w = 48;
             barcode.h = 14;
             barcode.humanReadable = false;
             f.elements << barcode;
         },
         Replaced(kGradeLabel,
                  {{9, "$&\nbarcode x=1 y=15 w=48 h=14 text=no value=\"{GradeCode}\""}})},
        {"a field added before the first and one between", kGradeLabel,
         [](LabelFormat& f) {
             f.elements.insert(1, Field(LabelElement::Kind::Text, "between"));
             f.elements.prepend(Field(LabelElement::Kind::Text, "first"));
         },
         Replaced(kGradeLabel, {{6,
                                 "text x=0 y=0 value=\"first\"\n$&\n"
                                 "text x=0 y=0 value=\"between\""}})},
        {"a field copied", kGradeLabel, [](LabelFormat& f) { f.elements << f.elements[0]; },
         Replaced(kGradeLabel, {{9, "$&\ntext x=1 y=1 value=\"{GradeCode}\""}})},
        {"the last field painted first", kGradeLabel, [](LabelFormat& f) { f.elements.move(2, 0); },
         Replaced(kGradeLabel, {{6, nullptr},
                                {7, nullptr},
                                {9,
                                 "$&\ntext x=1 y=1 value=\"{GradeCode}\"\n"
                                 "line x1=0 y1=10 x2=50 y2=10"}})},
        {"every field removed", kGradeLabel, [](LabelFormat& f) { f.elements.clear(); },
         Replaced(kGradeLabel, {{6, nullptr}, {7, nullptr}, {9, nullptr}})},
        {"label size, font and printer", kGradeLabel,
         [](LabelFormat& f) {
             // The label line is rewritten in place. The font and printer statements, which
             // kGradeLabel lacks, are added right after it, and the quotes in the printer's name
             // are escaped.
             f.widthMm = 101.6;
             f.fontFamily = QStringLiteral("Liberation Sans");
             f.fontSize = 9.5;
             f.printer = QStringLiteral("Zebra \"2\"");
         },
         Replaced(kGradeLabel, {{3,
                                 "label width=101.6 height=30\n"
                                 "font family=\"Liberation Sans\" size=9.5\n"
                                 "printer name=\"Zebra \\\"2\\\"\""}})},
        {"the font that counts is rewritten", kPrinterLabel,
         [](LabelFormat& f) { f.fontSize = 11; },
         Replaced(kPrinterLabel, {{5, "font family=\"DejaVu Sans\" size=11"}})},
        {"another printer", kPrinterLabel,
         [](LabelFormat& f) { f.printer = QStringLiteral("New"); },
         Replaced(kPrinterLabel, {{4, "printer name=\"New\""}})},
        {"no printer", kPrinterLabel, [](LabelFormat& f) { f.printer.clear(); },
         Replaced(kPrinterLabel, {{4, nullptr}})},
        {"windows line ends, no final break: changed", kWindowsLabel,
         [](LabelFormat& f) { f.elements[0].y = 2; },
         "tolvane-label version=1\r\nlabel width=50 height=30\r\ntext x=1 y=2 value=\"a\""},
        {"windows line ends, no final break: added", kWindowsLabel,
         [](LabelFormat& f) { f.elements << Field(LabelElement::Kind::Text, "b"); },
         "tolvane-label version=1\r\nlabel width=50 height=30\r\ntext x=1 y=1 value=a\r\n"
         "text x=0 y=0 value=\"b\""},
        {"windows line ends, no final break: last removed", kWindowsLabel,
         [](LabelFormat& f) { f.elements.clear(); },
         "tolvane-label version=1\r\nlabel width=50 height=30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFormat format = ParseLabelFormat(QString::fromUtf8(c.text), QStringLiteral("t.btw"));
        c.edit(format);
        // The texts are compared as std::string so that a failure prints both.
        const QString written = WriteLabelFormat(format);
        EXPECT_EQ(written.toStdString(), c.expected.toStdString());
        // What is written reads back as the format that was written.
        const LabelFormat back = ParseLabelFormat(written, QStringLiteral("t.btw"));
        EXPECT_EQ(WriteLabelFormat(back), written);
        ASSERT_EQ(back.elements.size(), format.elements.size());
        for (qsizetype i = 0; i < back.elements.size(); ++i) {
            EXPECT_EQ(back.elements[i].kind, format.elements[i].kind);
            EXPECT_EQ(TemplateText(back.elements[i].value), TemplateText(format.elements[i].value));
        }
    }
}

// A format made in code is written from the first two statements of every file on, and
// saving gives back the format as its file reads, to go on editing from.
TEST(LabelFormatWriter, FormatsMadeInCodeAndEditedAgainAfterSaving) {
    // A format made in code has no source lines, so it is written from the header and label
    // statement. Without heightMm it is refused, as the last refusal case shows.
    LabelFormat format;
    format.widthMm = 50;
    format.heightMm = 30;
    format.printer = QStringLiteral("Zebra");
    LabelElement grade = Field(LabelElement::Kind::Text, "{GradeCode}");
    grade.x = 1;
    grade.y = 2;
    format.elements << grade;
    const QByteArray first =
        "tolvane-label version=1\nlabel width=50 height=30\nprinter name=\"Zebra\"\n"
        "text x=1 y=2 value=\"{GradeCode}\"\n";
    // The printer follows the label statement, and no font statement is written, since fontFamily
    // and fontSize were left unset.
    EXPECT_EQ(WriteLabelFormat(format).toUtf8(), first);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("new.btw"));
    LabelFormat saved = SaveLabelFormat(format, path);
    EXPECT_EQ(ReadBytes(path), first);
    EXPECT_EQ(saved.source, path);
    ASSERT_EQ(saved.elements.size(), 1);
    // Because this line is known, the next save can rewrite the element in place.
    EXPECT_EQ(saved.elements[0].lineNumber, 4);

    // The field added before now has its line: a change rewrites it there.
    saved.elements[0].x = 3;
    saved.elements << Field(LabelElement::Kind::Text, "second");
    SaveLabelFormat(saved, path);
    EXPECT_EQ(ReadBytes(path),
              "tolvane-label version=1\nlabel width=50 height=30\nprinter name=\"Zebra\"\n"
              "text x=3 y=2 value=\"{GradeCode}\"\ntext x=0 y=0 value=\"second\"\n");
}

// A format that would not read back as it is is not written, and the file it was to
// replace stays as it was.
TEST(LabelFormatWriter, FormatsThatWouldNotReadBackAreRefused) {
    struct Case {
        const char* what;
        std::function<void(LabelFormat&)> edit;
    };
    const Case cases[] = {
        {"a line break in a value",
         [](LabelFormat& f) {
             // The braces give literal, column and pattern in that order. A line break in a
             // literal would split the statement.
             f.elements[0].value = {TemplatePart{"two\nlines", {}, {}}};
         }},
        {"a line break in a font", [](LabelFormat& f) { f.fontFamily = "Dejavu\nSans"; }},
        {"a column that is no name",
         [](LabelFormat& f) {
             // A column with a space in it could not be read back as a name.
             f.elements[0].value = {TemplatePart{{}, "Grade Code", {}}};
         }},
        {"a brace in a pattern",
         [](LabelFormat& f) {
             // The brace would end the field early when the text is read back.
             f.elements[0].value = {TemplatePart{{}, "Code", "0}0"}};
         }},
        {"a number that is none", [](LabelFormat& f) { f.elements[0].x = std::nan(""); }},
        {"a field off the label", [](LabelFormat& f) { f.elements[0].y = -1; }},
        {"no label size", [](LabelFormat& f) { f.heightMm = 0; }},
        {"more fields than a format holds",
         [](LabelFormat& f) {
             // The loop stops at 501 elements, a count the writer refuses.
             while (f.elements.size() <= 500) {
                 f.elements << f.elements[0];
             }
         }},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("grade.btw"));
    // Each case loads this file again, so no case sees another's edit.
    ASSERT_TRUE(WriteBytes(path, kGradeLabel));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFormat format = LoadLabelFormat(path);
        c.edit(format);
        EXPECT_EQ(FaultOf([&] { WriteLabelFormat(format); }), LabelError::Kind::Format);
        // The save must fail before it touches the file, which the next check shows by reading
        // back the same bytes.
        EXPECT_EQ(FaultOf([&] { SaveLabelFormat(format, path); }), LabelError::Kind::Format);
        EXPECT_EQ(ReadBytes(path), kGradeLabel);
    }
    // A format made in code has no size until one is given.
    EXPECT_EQ(FaultOf([] { WriteLabelFormat(LabelFormat()); }), LabelError::Kind::Format);
}

TEST(LabelFormatWriter, AFileThatCannotBeWrittenIsAnOutputFault) {
    QTemporaryDir folder;
    const LabelFormat format =
        ParseLabelFormat(QString::fromUtf8(kGradeLabel), QStringLiteral("t.btw"));
    // The first path lies in folders that do not exist, and the second is the temporary folder
    // itself. The format is valid, so the fault is Output and not Format.
    for (const QString& path :
         {folder.filePath(QStringLiteral("no/such/folder/grade.btw")), folder.path()}) {
        EXPECT_EQ(FaultOf([&] { SaveLabelFormat(format, path); }), LabelError::Kind::Output)
            << path.toStdString();
    }
}

}  // namespace
