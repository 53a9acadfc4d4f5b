#pragma once

#include "Permissions.h"

#include <QDialog>

#include <memory>

class Grade;
class MultiColumnList;

namespace Ui {
class frmGradeCase;
}

// The case profiles of one grade: which container profiles the grade may be packed in
// (the assigned list, with the grade's default) and which it may not yet (the unassigned
// list). Opened modally with the grade's id in Id1 of entry 0; answers nothing. Every
// command works on the database at once; there is nothing to save or cancel.
//
// "Update" gives every case of the grade in inventory the selected profile's weights and
// needs the right "Can Update Grade Cases"; it stays disabled for a user without it.
class frmGradeCase : public QDialog {
    Q_OBJECT
public:
    explicit frmGradeCase(QWidget* parent = nullptr);
    ~frmGradeCase() override;

    // Rebuilds the assigned list (true) or the unassigned list (false) from the database;
    // the rebuilt list has no row selected.
    void PopulateContainers(bool bAssigned);
    // Remove and Update follow the assigned selection, Add the unassigned one; then every
    // command the user holds no right for is disabled again.
    void UpdateButtons();

private:
    void Form_Load();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdSetDefault_Click();
    void cmdUpdate_Click();
    void cmdNew_Click();
    // A row picked in one list (by the mouse or the keys) takes the selection away from the
    // other, so that at most one list has a selection.
    void ListSelectionChanged(MultiColumnList& picked, MultiColumnList& other);
    // Rebuilds the assigned list and selects the assignment with that id again.
    void ShowAssignment(int gradeCaseId);
    // Lets the rebuilt lists repaint before the command goes on (no input is taken).
    static void LetListsRepaint();

    std::unique_ptr<Ui::frmGradeCase> ui;
    std::unique_ptr<Grade> m_grade;  // loaded once when the screen opens
    SecurityBinding m_security;
    // Off while the screen loads and while a selection handler runs: the selection
    // handlers then do nothing.
    bool m_eventsEnabled = false;
};
