#pragma once

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>

// One station's journal: a JSON object per line, written and flushed as each step ends,
// so that the lines before a crash survive it. Every line has "event" and "ms" (the
// milliseconds since the station started).
//
// Events: "start" (station, stationId, userId, at: the time in
// milliseconds since 1970), "print" (grade, start, howMany, dispatched) before
// a print, "printed" (created: new cases, -1 when the print ran through the print command,
// which does not say), "question" (title, text, answer: what the print command asked and the
// station answered), "labels" (rows of the label query), "scan" (text, result), "unsure-scan"
// (text: a scan whose answer an outage took; the server may have logged it), "error" (message,
// fatal), "outage" (message: the first fault of an outage), "resumed" (outageMs: how long the
// station was without a server), "done" (prints, scans, errors).
class SoakJournal {
public:
    explicit SoakJournal(const QString& path);

    bool IsOpen() const { return m_file.isOpen(); }
    void Write(const QString& event, QJsonObject fields = {});

    // Every line of a journal file that parses (a torn last line is left out).
    static QList<QJsonObject> Read(const QString& path);

private:
    QFile m_file;
    qint64 m_startMs = 0;
};
