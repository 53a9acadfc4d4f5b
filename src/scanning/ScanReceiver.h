#pragma once

#include <QString>
#include <QWidget>

// The scan broadcast contract between the run board, which owns the station's scanner
// port, and the screens that want scans (docs/scanning.md).
//
// A screen that wants scans is a ScanReceiver: it registers with the board when it loads
// (RegisterForm) and unregisters when it unloads (unRegisterForm). The board opens the port
// while at least one screen is registered and hands every complete scan, in the order
// scanned, to the first two registered screens through their SerialDispatch.

// A screen's side: its reaction to one scan. `sScan` is the scanned text without its line
// terminator; `sWt` is a second text that scans from the port always carry as "N".
class ScanReceiver {
public:
    virtual void SerialDispatch(const QString& sScan, const QString& sWt) = 0;

protected:
    ~ScanReceiver() = default;
};

// The board's side, as a screen sees it.
class ScanRegistry {
public:
    // Adds the screen at the end of the registered screens (a screen already registered
    // keeps its place), then opens the port afresh with the station's settings.
    virtual void RegisterForm(ScanReceiver& screen) = 0;
    // Removes the screen (nothing when it is not registered), then closes the port when
    // no screen is left, or opens it afresh.
    virtual void unRegisterForm(ScanReceiver& screen) = 0;

protected:
    ~ScanRegistry() = default;
};

// The registry a screen registers with: the nearest window among the screen's parents
// that is one (the run board that opened it); null for a screen opened without the board.
inline ScanRegistry* FindScanRegistry(QWidget* screen) {
    for (QWidget* w = screen ? screen->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* registry = dynamic_cast<ScanRegistry*>(w))
            return registry;
    }
    return nullptr;
}
