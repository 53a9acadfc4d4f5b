/*
 * Writes a station's journal as one compact JSON object per line, each stamped with its event and
 * the milliseconds since the journal opened, and reads a journal back, keeping only the lines that
 * parse as objects.
 */
#include "SoakJournal.h"

#include <QDateTime>
#include <QJsonDocument>

SoakJournal::SoakJournal(const QString& path)
    : m_file(path), m_startMs(QDateTime::currentMSecsSinceEpoch()) {
    // Unbuffered, so each line reaches the file as Write returns. Truncate drops a journal left by
    // an earlier run.
    m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void SoakJournal::Write(const QString& event, QJsonObject fields) {
    fields.insert(QStringLiteral("event"), event);
    fields.insert(QStringLiteral("ms"), QDateTime::currentMSecsSinceEpoch() - m_startMs);
    m_file.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
}

QList<QJsonObject> SoakJournal::Read(const QString& path) {
    QList<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        const QJsonDocument line = QJsonDocument::fromJson(file.readLine());
        if (line.isObject())
            lines.append(line.object());
    }
    return lines;
}
