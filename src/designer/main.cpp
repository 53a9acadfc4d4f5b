#include "DesignerArguments.h"
#include "LabelDesignerLauncher.h"
#include "QuitOnTerminate.h"
#include "Version.h"
#include "frmLabelDesigner.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i) {
        given << QString::fromLocal8Bit(argv[i]);
    }
    const DesignerArguments arguments = ReadDesignerArguments(given);
    if (arguments.version) {
        std::printf("tolvane-designer %d.%d.%d\n", TolvaneVersion::Major, TolvaneVersion::Minor,
                    TolvaneVersion::Revision);
        return 0;
    }
    if (arguments.help) {
        std::printf("usage: tolvane-designer [/f=\"<label format file>\"]\n");
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane Label Designer"));
    frmLabelDesigner window;
    // Tolvane closes the designer it started with SIGTERM: at once, without saving.
    const QuitOnTerminate quit([&window] { window.CloseWithoutSaving(); });
    // Tolvane tells its designer the plant's label data source and the grade.
    bool isGrade = false;
    const int grade = qEnvironmentVariable(kDesignerGradeVariable).toInt(&isGrade);
    window.UseDataSource(qEnvironmentVariable(kDesignerDataSourceVariable), isGrade ? grade : 0);
    if (!arguments.formatFile.isEmpty()) {
        window.OpenFile(arguments.formatFile);
    }
    // Tolvane starts its designer maximised, with the focus.
    window.showMaximized();
    return QApplication::exec();
}
