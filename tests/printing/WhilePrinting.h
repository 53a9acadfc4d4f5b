#pragma once

#include "frmJobProgress.h"

#include <QApplication>
#include <QProgressBar>
#include <QTimer>

#include <functional>
#include <utility>

// Runs `act` once on the progress window of the print command pressed next, while its job
// runs: as soon as the job has started (the window not shown yet), or once the window shows
// the dispatcher drawing (the bar at `atLeast` thousandths or more). For the tests and the
// screen tour, which act on a job while their print command runs.
class WhilePrinting {
public:
    enum class When { Started, Drawing };
    WhilePrinting(When when, std::function<void(frmJobProgress&)> act, int atLeast = 1)
        : m_when(when), m_atLeast(atLeast), m_act(std::move(act)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(10);
    }
    bool Acted() const { return m_acted; }

private:
    bool Ready(frmJobProgress& progress) const {
        if (m_when == When::Started)
            return !progress.isVisible();
        const auto* bar = progress.findChild<QProgressBar*>(QStringLiteral("prgDrawn"));
        return progress.isVisible() && bar && bar->maximum() > 0 && bar->value() >= m_atLeast;
    }
    void Poll() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<frmJobProgress*>(window);
            if (progress && Ready(*progress)) {
                m_poll.stop();
                m_acted = true;
                m_act(*progress);
                return;
            }
        }
    }

    When m_when;
    int m_atLeast;
    std::function<void(frmJobProgress&)> m_act;
    QTimer m_poll;
    bool m_acted = false;
};
