#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include <cstdint>
#include <functional>

class ScanReceiver;

// The scans waiting for the screens, and their handing over (docs/scanning.md, "From
// characters to scans"). It knows no device and no widget: the screens are whatever
// `ReceiverAt` gives at the moment each is called.
//
// - Every scan goes, oldest first, to the screens at positions 1 and 2 (SerialDispatch).
// - A screen handling a scan is never entered again: a scan added meanwhile (from inside
//   SerialDispatch, or by a notification that screen's work let in) only waits; the
//   handing over under way takes it in turn.
// - A screen that throws keeps the scan first in line for it: the exception goes to the
//   caller of Deliver, and the next Deliver hands that scan to it again before any newer
//   one. Screens that took it already do not get it twice.
// - The screens may change while a scan is handed over: each position is asked afresh, and
//   a queue cleared meanwhile stays cleared.
class ScanQueue {
public:
    static constexpr int Positions = 2;
    // The screen at position 1 or 2 now; null when there is none.
    using ReceiverAt = std::function<ScanReceiver*(int position)>;

    explicit ScanQueue(ReceiverAt receiverAt) : m_receiverAt(std::move(receiverAt)) {}

    // Queues a scan; Deliver hands it over.
    void Add(const QString& text, const QString& wt);
    // Hands every waiting scan over (nothing when a handing over is under way already). A
    // scan with no screen to take it is dropped.
    void Deliver();
    // Drops every waiting scan (nobody is left to take them).
    void Clear() { m_pending.clear(); }

    // Scans not yet handed to every screen.
    int Pending() const { return static_cast<int>(m_pending.size()); }
    // Whether the screen at position 1 or 2 is handling a scan now.
    bool IsBusy(int position) const;

private:
    struct Scan {
        std::uint64_t number = 0;
        QString text;
        QString wt;
        QList<ScanReceiver*> handedTo;  // screens that have taken it already
    };

    bool IsFirst(std::uint64_t number) const {
        return !m_pending.isEmpty() && m_pending.head().number == number;
    }
    void HandOver(int position, std::uint64_t number);

    ReceiverAt m_receiverAt;
    QQueue<Scan> m_pending;
    std::uint64_t m_lastNumber = 0;
    bool m_busy[Positions] = {false, false};
    bool m_delivering = false;
};
