// Takes the pictures of the label designer for the documentation (docs/designer.md): the
// designer on a label format, filled from a data source or sample values, with a field
// picked, and the same with a fault in the format text.
//
//   designer-screenshot <format.btw> <data source or -> <grade id> <field to pick> <label.png>
//                       [<fault.png>]

#include "frmLabelDesigner.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 6) {
        std::fprintf(stderr,
                     "usage: designer-screenshot <format.btw> <data source or -> <grade id> "
                     "<field> <label.png> [<fault.png>]\n");
        return 2;
    }
    const int field = args.at(4).toInt();
    frmLabelDesigner designer;
    if (args.at(2) != QStringLiteral("-")) {
        designer.UseDataSource(args.at(2), args.at(3).toInt());
    }
    designer.OpenFile(args.at(1));
    designer.resize(1360, 820);
    designer.show();
    QTimer::singleShot(300, &designer, [&] {
        designer.findChild<QListWidget*>(QStringLiteral("lstFields"))->setCurrentRow(field);
        QTimer::singleShot(300, &designer, [&] {
            bool saved = designer.grab().save(args.at(5), "PNG");
            if (args.size() > 6) {
                designer.findChild<QTabWidget*>(QStringLiteral("tabView"))->setCurrentIndex(1);
                auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("txtSource"));
                const int line = designer.Document().format()->elements[field].lineNumber;
                QTextCursor cursor(text->document()->findBlockByNumber(line - 1));
                cursor.movePosition(QTextCursor::EndOfBlock);
                cursor.insertText(QStringLiteral(" colour=red"));
                QApplication::processEvents();
                saved = designer.grab().save(args.at(6), "PNG") && saved;
            }
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    const int status = QApplication::exec();
    designer.CloseWithoutSaving();
    return status;
}
