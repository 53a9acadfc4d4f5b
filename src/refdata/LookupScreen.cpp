/*
 * Wires a lookup's list and its OK and Cancel buttons, then answers entry 0 of the screen
 * parameter table when the dialog closes. ConnectChoice stores the Choice that every later handler
 * reads, so it must run before any row or button event can arrive.
 */
#include "LookupScreen.h"

#include "EventGuard.h"
#include "FormServices.h"
#include "MultiColumnList.h"

#include <QPushButton>

void LookupScreen::ConnectChoice(const Choice& choice) {
    m_choice = choice;
    InstallEscapeButton(this, choice.cancel);
    // Under FollowsTheSelection, OK tracks every selection change, including moves by the keys,
    // not only clicks.
    if (choice.okRule == OkRule::FollowsTheSelection)
        ConnectGuarded(choice.list, &QTreeWidget::itemSelectionChanged, this,
                       &LookupScreen::SelectionChanged);
    ConnectGuarded(choice.list, &MultiColumnList::rowClicked, this, &LookupScreen::RowClicked);
    ConnectGuarded(choice.list, &MultiColumnList::rowDoubleClicked, this,
                   &LookupScreen::RowDoubleClicked);
    ConnectGuarded(choice.ok, &QPushButton::clicked, this, &LookupScreen::Confirm);
    ConnectGuarded(choice.cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void LookupScreen::RowClicked() {
    // A click is treated as a selection change here, so a Ctrl-click that unselects the only row
    // disables OK again.
    if (m_choice.okRule == OkRule::FollowsTheSelection) {
        SelectionChanged();
        return;
    }
    m_choice.ok->setEnabled(true);
    m_choice.ok->setDefault(true);
}

void LookupScreen::SelectionChanged() {
    // Only exactly one selected row enables OK; with none, Find takes back the default button.
    const bool selected = m_choice.list->SelectedCount() == 1;
    m_choice.ok->setEnabled(selected);
    (selected ? m_choice.ok : m_choice.find)->setDefault(true);
}

void LookupScreen::RowDoubleClicked() {
    if (m_choice.ok->isEnabled() && m_choice.list->SelectedCount() > 0)
        Confirm();
}

void LookupScreen::Confirm() {
    if (m_choice.okRule == OkRule::FollowsTheSelection && m_choice.list->SelectedCount() == 0)
        return;
    AnswerScreen(kResultConfirmed, GetSelectedItemData(m_choice.list));
    accept();
}

void LookupScreen::reject() {
    // ClearedRecord writes an empty ScreenParms to entry 0 instead of a cancelled answer.
    if (m_choice.cancelAnswer == CancelAnswer::ClearedRecord)
        PutScreenParms(ScreenParms(), 0);
    else
        AnswerScreen(kResultCancelled, 0);
    QDialog::reject();
}
