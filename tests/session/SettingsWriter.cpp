// Saves one login setting over and over, as a Tolvane program of the same user would, and
// exits with the number of saves it was told did not stick. The settings store test runs
// several at once.
//   settings_writer NAME VALUE TIMES
#include "LoginSettings.h"

#include <QCoreApplication>

#include <algorithm>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 255;
    int notSaved = 0;
    const int times = arguments[3].toInt();
    for (int i = 0; i < times; ++i) {
        if (!SaveSettingText(arguments[1], arguments[2]))
            ++notSaved;
    }
    return std::min(notSaved, 254);
}
