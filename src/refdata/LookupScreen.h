#pragma once

#include <QDialog>

class MultiColumnList;
class QPushButton;

// What the three lookups (frmGradeLookup, frmCompanyLookup, frmLocationLookup) share once
// a search has filled their list: picking a row and answering in entry 0 of the screen
// parameter table (docs/lookups.md). Each lookup makes its controls from its .ui file and
// hands its list and buttons to ConnectChoice.
//
// - A click on a row: OK as the screen's OkRule says, and OK the default button.
// - A double-click on a row is OK, while OK is enabled and a row is selected.
// - OK: Result 1 (kResultConfirmed) and ResultId the item data of the selected row.
// - Cancel, Escape and the window's close control: the screen's CancelAnswer.
class LookupScreen : public QDialog {
    Q_OBJECT
public:
    void reject() override;  // Cancel, Escape and the window's close control

protected:
    enum class OkRule {
        // Enabled by a click on a row, and left enabled when the click unselected it (with
        // Ctrl): OK then answers ResultId -1.
        ARowClickedEnables,
        // Enabled exactly while a row is selected, so OK always answers a row; Find is the
        // default button while none is.
        FollowsTheSelection,
    };
    enum class CancelAnswer {
        Cancelled,      // Result 2 (kResultCancelled), ResultId 0
        ClearedRecord,  // a cleared record: no choice, and none of the opener's parameters
    };
    struct Choice {
        MultiColumnList* list = nullptr;
        QPushButton* find = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        OkRule okRule = OkRule::ARowClickedEnables;
        CancelAnswer cancelAnswer = CancelAnswer::Cancelled;
    };

    explicit LookupScreen(QWidget* parent) : QDialog(parent) {}
    // Wires the list, OK, Cancel and Escape, once the screen's controls are made.
    void ConnectChoice(const Choice& choice);

private:
    void RowClicked();
    void RowDoubleClicked();
    void SelectionChanged();
    void Confirm();

    Choice m_choice;
};
