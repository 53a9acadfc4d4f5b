/*
 * Helpers for the label tests. They locate the shipped .btw formats under the labels folder of the
 * directory named by TOLVANE_SOURCE_DIR and report which kind of LabelError an action throws. They
 * also read and write whole files, signalling failure by an empty result or false instead of
 * throwing.
 */
#include "LabelTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

QDir ShippedFolder() {
    // An unset TOLVANE_SOURCE_DIR leaves only the bare path /labels.
    return QDir(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/labels"));
}

}  // namespace

QString ShippedFormat(const QString& fileName) {
    return ShippedFolder().filePath(fileName);
}

QStringList ShippedFormats() {
    QStringList paths;
    const QDir folder = ShippedFolder();
    for (const QString& name : folder.entryList({QStringLiteral("*.btw")}, QDir::Files)) {
        paths << folder.filePath(name);
    }
    return paths;
}

std::optional<LabelError::Kind> FaultOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const LabelError& error) {
        return error.kind();
    }
    return std::nullopt;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A write that stores fewer bytes than given counts as a failure, the same as a file that
    // cannot be opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
