#include "LabelDocument.h"
#include "LabelError.h"
#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

const char* const kCaseLabel =
    "tolvane-label version=1\n"
    "# A case label\n"
    "label width=100 height=60\n"
    "\n"
    "box x=2 y=2 w=96 h=56\n"
    "text x=5 y=4 size=12 value=\"{CompanyName}\"\n"
    "# the case number\n"
    "text x=60 y=20 w=30 bold=yes value=\"{ContainerNumber:000000}\"\n"
    "line x1=2 y1=30 x2=98 y2=30 width=0.5\n"
    "barcode x=4 y=35 w=92 h=20 value=\"{CaseBarcode}\"\n";

enum Field { kBox, kCompany, kCaseNumber, kLine, kBarcode };

// A document over a copy of a format text in a folder of its own.
class Document : public ::testing::Test {
protected:
    QString Write(const QByteArray& text, const QString& name = QStringLiteral("case.btw")) {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(WriteBytes(path, text));
        return path;
    }
    LabelDocument Opened(const QByteArray& text = kCaseLabel) {
        LabelDocument document;
        document.Open(Write(text));
        EXPECT_FALSE(document.fault()) << document.fault()->message.toStdString();
        return document;
    }
    static const LabelElement& At(const LabelDocument& document, int field) {
        return document.format()->elements[field];
    }
    // The lines of two texts that differ, by line number.
    static QStringList ChangedLines(const QString& before, const QString& after) {
        const QStringList a = before.split(u'\n');
        const QStringList b = after.split(u'\n');
        QStringList changed;
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (a.value(i) != b.value(i)) {
                changed << QString::number(i + 1) + u' ' + b.value(i);
            }
        }
        return changed;
    }

    QTemporaryDir m_folder;
};

// Every shipped format opened and saved, unchanged, is its file byte for byte: under another
// name and in its own place.
TEST_F(Document, ShippedFormatsOpenedAndSavedAreTheirFiles) {
    const QStringList formats = ShippedFormats();
    ASSERT_FALSE(formats.isEmpty());
    for (const QString& shipped : formats) {
        SCOPED_TRACE(shipped.toStdString());
        const QByteArray bytes = ReadBytes(shipped);
        const QString path = Write(bytes, QFileInfo(shipped).fileName());
        LabelDocument document;
        document.Open(path);
        ASSERT_FALSE(document.fault());
        EXPECT_FALSE(document.IsModified());
        document.Save();
        EXPECT_EQ(ReadBytes(path), bytes);
        const QString other = m_folder.filePath(QStringLiteral("other.btw"));
        document.SaveAs(other);
        EXPECT_EQ(ReadBytes(other), bytes);
        EXPECT_EQ(document.path(), other);
        EXPECT_FALSE(document.IsModified());
    }
}

// A move changes the one field's place by the millimetres asked for and nothing else: the
// other fields, and every other line of the file, stay as they were. A line moves with
// both its ends; nothing moves off the label's coordinates.
TEST_F(Document, AMoveChangesOnlyThatFieldsPlace) {
    const struct {
        int field;
        double dx, dy;
        double x, y, x2, y2;
        int line;
        const char* statement;
    } cases[] = {
        {kCaseNumber, 0.1, 0, 60.1, 20, 0, 0, 8,
         "text x=60.1 y=20 w=30 bold=yes value=\"{ContainerNumber:000000}\""},
        {kCaseNumber, 0.3, -1, 60.3, 19, 0, 0, 8,
         "text x=60.3 y=19 w=30 bold=yes value=\"{ContainerNumber:000000}\""},
        {kCompany, -10, -10, 0, 0, 0, 0, 6, "text x=0 y=0 size=12 value=\"{CompanyName}\""},
        {kLine, 1, 0.5, 3, 30.5, 99, 30.5, 9, "line x1=3 y1=30.5 x2=99 y2=30.5 width=0.5"},
        {kLine, -5, 0, 0, 30, 96, 30, 9, "line x1=0 y1=30 x2=96 y2=30 width=0.5"},
        {kBox, 0, 1000, 2, 1000, 0, 0, 5, "box x=2 y=1000 w=96 h=56"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        LabelDocument document = Opened();
        const LabelFormat before = *document.format();
        document.MoveElement(c.field, c.dx, c.dy);

        const LabelElement& moved = At(document, c.field);
        EXPECT_DOUBLE_EQ(moved.x, c.x);
        EXPECT_DOUBLE_EQ(moved.y, c.y);
        if (moved.kind == LabelElement::Kind::Line) {
            EXPECT_DOUBLE_EQ(moved.x2, c.x2);
            EXPECT_DOUBLE_EQ(moved.y2, c.y2);
        }
        EXPECT_EQ(ChangedLines(before.original.text, document.text()),
                  QStringList{QString::number(c.line) + u' ' + QString::fromUtf8(c.statement)});
        for (int i = 0; i < before.elements.size(); ++i) {
            if (i != c.field) {
                EXPECT_EQ(TemplateText(At(document, i).value),
                          TemplateText(before.elements[i].value));
                EXPECT_EQ(At(document, i).x, before.elements[i].x);
                EXPECT_EQ(At(document, i).y, before.elements[i].y);
            }
        }
        EXPECT_TRUE(document.IsModified());
    }
}

// Steps with one merge key make one step of the history (a drag, a held arrow key); undo
// and redo walk it; undoing to the text as read leaves nothing unsaved.
TEST_F(Document, UndoAndRedoWalkTheStepsAndMergeWhatBelongsTogether) {
    LabelDocument document = Opened();
    const QString read = document.text();
    for (int i = 0; i < 5; ++i) {
        document.MoveElement(kCaseNumber, 0.1, 0, QStringLiteral("keys:2"));
    }
    const QString afterKeys = document.text();
    document.MoveElement(kCompany, 0, 1, QStringLiteral("drag:1"));
    document.MoveElement(kCompany, 0, 1, QStringLiteral("drag:1"));
    document.MoveElement(kCaseNumber, 1, 0, QStringLiteral("keys:2"));  // after another step
    EXPECT_DOUBLE_EQ(At(document, kCaseNumber).x, 61.5);
    EXPECT_DOUBLE_EQ(At(document, kCompany).y, 6);

    document.Undo();
    EXPECT_DOUBLE_EQ(At(document, kCaseNumber).x, 60.5);
    document.Undo();
    EXPECT_EQ(document.text(), afterKeys);
    document.Undo();
    EXPECT_EQ(document.text(), read);
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.CanUndo());

    document.Redo();
    EXPECT_EQ(document.text(), afterKeys);
    EXPECT_TRUE(document.IsModified());
    // A new step after an undo drops what could be redone.
    document.Undo();
    document.AddElement(LabelElement::Kind::Box);
    EXPECT_FALSE(document.CanRedo());

    // A drag that comes back where it started is no step at all.
    LabelDocument back = Opened();
    back.MoveElement(kLine, 2, 0, QStringLiteral("drag:7"));
    back.MoveElement(kLine, -2, 0, QStringLiteral("drag:7"));
    EXPECT_FALSE(back.CanUndo());
    EXPECT_FALSE(back.IsModified());
}

// A text typed with a fault keeps the text, reports the fault at its line and keeps the
// last format that read; it refuses field changes and saving until it is mended or undone.
TEST_F(Document, AFaultyTextIsReportedAtItsLineAndKeepsTheLastGoodFormat) {
    const struct {
        int line;
        const char* replacement;
        const char* says;
    } cases[] = {
        {6, "text x=5 y=4 size=12 value=\"{CompanyName}\" colour=red", "unknown setting"},
        {6, "txt x=5 y=4 value=a", "unknown line kind"},
        {8, "text x=60 y=20 value=\"{ContainerNumber:000000}", "not closed"},
        {9, "line x1=2 y1=30 x2=98 y2=-1", "\"y2\" must be a number"},
        {10, "barcode x=4 y=35 w=92 value=\"{CaseBarcode}\"", "\"h\" is missing"},
        {5, "box x=2 y=2 w=96 h=56 value=\"{Oops\"", "unknown setting"},
        {6, "text x=5 y=4 value=\"{Company Name}\"", "does not name a column"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        LabelDocument document = Opened();
        const LabelFormat good = *document.format();
        QStringList lines = document.text().split(u'\n');
        lines[c.line - 1] = QString::fromUtf8(c.replacement);
        document.SetText(lines.join(u'\n'));

        ASSERT_TRUE(document.fault());
        EXPECT_EQ(document.fault()->line, c.line);
        EXPECT_TRUE(document.fault()->message.contains(QString::fromUtf8(c.says)))
            << document.fault()->message.toStdString();
        EXPECT_EQ(document.text(), lines.join(u'\n'));
        ASSERT_TRUE(document.format());
        EXPECT_EQ(document.format()->elements.size(), good.elements.size());
        EXPECT_EQ(document.format()->original.text, good.original.text);
        EXPECT_THROW(document.MoveElement(kBox, 1, 0), LabelError);
        EXPECT_THROW(document.Save(), LabelError);
        EXPECT_EQ(ReadBytes(document.path()), QByteArray(kCaseLabel));

        document.Undo();
        EXPECT_FALSE(document.fault());
        EXPECT_EQ(document.text(), good.original.text);
    }
}

// A file with a fault opens with its text and the fault, nothing to show yet. A file that is
// no label text at all does not open, and the document stays as it was.
TEST_F(Document, FilesWithAFaultOpenForMendingAndOthersDoNot) {
    LabelDocument document;
    document.Open(Write("tolvane-label version=1\nlabel width=50 height=30\n\ntext x=1 value=a\n"));
    ASSERT_TRUE(document.fault());
    EXPECT_EQ(document.fault()->line, 4);
    EXPECT_FALSE(document.format());
    document.SetText(QStringLiteral(
        "tolvane-label version=1\nlabel width=50 height=30\n\ntext x=1 y=2 value=a\n"));
    EXPECT_FALSE(document.fault());
    document.Save();
    EXPECT_EQ(ReadBytes(document.path()),
              "tolvane-label version=1\nlabel width=50 height=30\n\ntext x=1 y=2 value=a\n");

    const QString opened = document.path();
    for (const QByteArray& bytes : {QByteArray("\xFF\xFE\x00t", 4), QByteArray(2 << 20, 'x')}) {
        EXPECT_THROW(document.Open(Write(bytes, QStringLiteral("bad.btw"))), LabelError);
        EXPECT_EQ(document.path(), opened);
    }
    EXPECT_THROW(document.Open(m_folder.filePath(QStringLiteral("missing.btw"))), LabelError);
    EXPECT_EQ(document.path(), opened);
}

// Fields added and removed, the label's size, font and printer: each is written into the text
// with the comments and the other statements where they were.
TEST_F(Document, FieldsAddedAndRemovedAndTheLabelsSettingsAreWrittenInPlace) {
    const struct {
        const char* what;
        std::function<void(LabelDocument&)> change;
        QStringList changed;
    } cases[] = {
        {"text added",
         [](LabelDocument& d) { EXPECT_EQ(d.AddElement(LabelElement::Kind::Text), 5); },
         {"11 text x=5 y=5 value=\"Text\""}},
        {"barcode added",
         [](LabelDocument& d) { d.AddElement(LabelElement::Kind::Barcode); },
         {"11 barcode x=5 y=5 w=60 h=20 value=\"123456\""}},
        {"line added",
         [](LabelDocument& d) { d.AddElement(LabelElement::Kind::Line); },
         {"11 line x1=5 y1=5 x2=45 y2=5"}},
        {"box added",
         [](LabelDocument& d) { d.AddElement(LabelElement::Kind::Box); },
         {"11 box x=5 y=5 w=40 h=20"}},
        {"case number removed",
         [](LabelDocument& d) { d.RemoveElement(kCaseNumber); },
         {"8 line x1=2 y1=30 x2=98 y2=30 width=0.5",
          "9 barcode x=4 y=35 w=92 h=20 value=\"{CaseBarcode}\"", "10 "}},
        {"label size",
         [](LabelDocument& d) { d.SetLabelSize(101.6, 76.2); },
         {"3 label width=101.6 height=76.2"}},
        {"label font",
         [](LabelDocument& d) { d.SetLabelFont(QStringLiteral("DejaVu Serif"), 8.5); },
         {"4 font family=\"DejaVu Serif\" size=8.5", "5 ", "6 box x=2 y=2 w=96 h=56",
          "7 text x=5 y=4 size=12 value=\"{CompanyName}\"", "8 # the case number",
          "9 text x=60 y=20 w=30 bold=yes value=\"{ContainerNumber:000000}\"",
          "10 line x1=2 y1=30 x2=98 y2=30 width=0.5",
          "11 barcode x=4 y=35 w=92 h=20 value=\"{CaseBarcode}\""}},
        {"field settings",
         [](LabelDocument& d) {
             LabelElement element = d.format()->elements[kCompany];
             element.value = ParseTemplate(QStringLiteral("Packed for {CompanyName}"));
             element.size = 14;
             element.align = Qt::AlignRight;
             element.w = 40;
             d.SetElement(kCompany, element);
         },
         {"6 text x=5 y=4 w=40 size=14 align=right value=\"Packed for {CompanyName}\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelDocument document = Opened();
        c.change(document);
        EXPECT_EQ(ChangedLines(QString::fromUtf8(kCaseLabel), document.text()), c.changed);
        document.Save();
        EXPECT_EQ(ReadBytes(document.path()), document.text().toUtf8());
    }
}

// A change that would not read back is refused and changes nothing.
TEST_F(Document, AChangeThatWouldNotReadBackIsRefused) {
    LabelDocument document = Opened();
    LabelElement element = document.format()->elements[kCompany];
    element.value = ParseTemplate(QStringLiteral("two\nlines"));
    EXPECT_THROW(document.SetElement(kCompany, element), LabelError);
    EXPECT_THROW(document.SetLabelSize(0, 60), LabelError);
    EXPECT_EQ(document.text(), QString::fromUtf8(kCaseLabel));
    EXPECT_FALSE(document.CanUndo());
}

// Line ends and a byte order mark stay through changes and saving.
TEST_F(Document, LineEndsAndAByteOrderMarkStay) {
    QByteArray crlf = QByteArray(kCaseLabel).replace("\n", "\r\n");
    LabelDocument document = Opened("\xEF\xBB\xBF" + crlf);
    EXPECT_TRUE(document.UsesCrLf());
    document.MoveElement(kCaseNumber, 0, 2);
    document.Save();
    QByteArray expected = crlf;
    expected.replace("text x=60 y=20", "text x=60 y=22");
    EXPECT_EQ(ReadBytes(document.path()), "\xEF\xBB\xBF" + expected);
}

// A format file that does not exist yet: a new label that saving writes there.
TEST_F(Document, ANewLabelIsSavedWhereItWasNamed) {
    LabelDocument document;
    EXPECT_TRUE(document.path().isEmpty());
    EXPECT_THROW(document.Save(), LabelError);
    const QString path = m_folder.filePath(QStringLiteral("new.btw"));
    document.NewAt(path);
    EXPECT_EQ(document.format()->widthMm, 101.6);
    document.AddElement(LabelElement::Kind::Text);
    document.Save();
    EXPECT_EQ(ReadBytes(path),
              "tolvane-label version=1\nlabel width=101.6 height=76.2\n"
              "text x=5 y=5 value=\"Text\"\n");
}

}  // namespace
