/*
 * Numbers each added scan and hands the head of the queue to positions 1 and 2 in turn. The number
 * tells each step whether that scan is still first, since a screen's work can clear the queue.
 * m_delivering stops a nested Deliver from starting while one runs, and m_busy marks the screen
 * inside SerialDispatch.
 */
#include "ScanQueue.h"

#include "ScanReceiver.h"

#include <QScopeGuard>

void ScanQueue::Add(const QString& text, const QString& wt) {
    m_pending.enqueue({++m_lastNumber, text, wt, {}});
}

bool ScanQueue::IsBusy(int position) const {
    return position >= 1 && position <= Positions && m_busy[position - 1];
}

void ScanQueue::Deliver() {
    if (m_delivering)
        return;
    m_delivering = true;
    const auto done = qScopeGuard([this] { m_delivering = false; });

    while (!m_pending.isEmpty()) {
        const std::uint64_t number = m_pending.head().number;
        for (int position = 1; position <= Positions && IsFirst(number); ++position)
            HandOver(position, number);
        // A screen that throws leaves the head in place, not yet in its handedTo. A head that no
        // screen could take is dropped here.
        if (IsFirst(number))
            m_pending.dequeue();
    }
}

void ScanQueue::HandOver(int position, std::uint64_t number) {
    ScanReceiver* screen = m_receiverAt(position);
    if (!screen || m_pending.head().handedTo.contains(screen))
        return;
    // The screen's own copies: the queue may change while it works.
    const QString text = m_pending.head().text;
    const QString wt = m_pending.head().wt;
    m_busy[position - 1] = true;
    {
        const auto notBusy = qScopeGuard([this, position] { m_busy[position - 1] = false; });
        screen->SerialDispatch(text, wt);
    }
    if (IsFirst(number))
        m_pending.head().handedTo.append(screen);
}
