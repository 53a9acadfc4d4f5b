#pragma once

#include "ScanReceiver.h"

#include <QDialog>

#include <memory>

class ScanVerification;
struct ScanVerdict;

namespace Ui {
class frmPrizingLabelTest;
}

// "Test Prizing Labels": the operator scans printed case labels and reads, for each, the
// fields of its barcode and one answer line saying whether the label is good and, if not,
// why (ScanVerification). Scans come from the board's scanner port: the screen registers
// with the board that opened it when it loads and unregisters when it closes; opened
// without the board it takes no scans from a port.
class frmPrizingLabelTest : public QDialog, public ScanReceiver {
    Q_OBJECT
public:
    explicit frmPrizingLabelTest(QWidget* parent = nullptr);
    ~frmPrizingLabelTest() override;

    // One scan: checked, shown and logged, with one beep; an empty scan only beeps.
    void SerialDispatch(const QString& sScan, const QString& sWt) override;
    // Empties the field boxes and the answer line (the scanned text stays).
    void ClearScanFields();
    // The barcode format of the last scan (0 before the first).
    int BarcodeFormat() const;

    // Closing the screen (Close, Escape, Enter, the window's close control) unloads it.
    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    void Command1_Click();
    void ShowVerdict(const ScanVerdict& verdict);
    void SetResultColour(const QColor& colour);

    std::unique_ptr<Ui::frmPrizingLabelTest> ui;
    std::unique_ptr<ScanVerification> m_check;
    ScanRegistry* m_registry = nullptr;  // the board this screen registered with
};
