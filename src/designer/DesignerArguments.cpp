#include "DesignerArguments.h"

#include <QDir>

DesignerArguments ReadDesignerArguments(const QStringList& arguments) {
    DesignerArguments read;
    const QString text = arguments.join(u' ').trimmed();
    if (text == QStringLiteral("--version")) {
        read.version = true;
        return read;
    }
    if (text == QStringLiteral("--help")) {
        read.help = true;
        return read;
    }
    QString file = text;
    if (text.startsWith(QStringLiteral("/f="), Qt::CaseInsensitive)) {
        file = text.mid(3).trimmed();
        if (file.startsWith(u'"')) {
            file.remove(0, 1);
            if (file.endsWith(u'"')) {
                file.chop(1);
            }
        }
    }
    if (!file.isEmpty()) {
        // Taken from the current folder by hand: QFileInfo would read ":name" as a Qt
        // resource rather than a file.
        read.formatFile =
            QDir::cleanPath(file.startsWith(u'/') ? file : QDir::currentPath() + u'/' + file);
    }
    return read;
}
