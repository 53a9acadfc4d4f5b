#pragma once

#include "DesignerData.h"
#include "LabelDocument.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class frmLabelDesigner;
}

// The label designer's window: a label format shown as it prints (the label library's
// renderer, filled from a row of the plant's label data source or from sample values), its
// fields picked on the label or in the list, moved with the mouse or the arrow keys, their
// settings changed in the field panel, fields added and removed, the label's size and font
// set, the format text itself shown and editable (a fault is shown at its line while the
// label keeps its last good picture), undo and redo, saving, and a test label printed
// through the dispatcher.
class frmLabelDesigner : public QMainWindow {
    Q_OBJECT
public:
    explicit frmLabelDesigner(QWidget* parent = nullptr);
    ~frmLabelDesigner() override;

    // Opens a format file, without asking about the label shown before. A file that does
    // not exist yet opens as a new label that Save writes there; one that cannot be read
    // at all is told, and the label shown stays.
    void OpenFile(const QString& path);
    // Fills the label from the rows of a data source (named as the dispatcher names one),
    // with the grade's own cases first when gradeId is not 0. Empty: sample values only.
    void UseDataSource(const QString& dataSource, int gradeId);
    // Closes at once, without asking and without saving (Tolvane asks its designer to quit
    // this way): an open question is dismissed and unsaved changes are discarded.
    void CloseWithoutSaving();

    const LabelDocument& Document() const { return m_document; }
    // The field picked (-1: none).
    int SelectedField() const { return m_selected; }
    // The zoom: 100 % is 4 pixels a millimetre.
    void SetZoomPercent(int percent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectHandlers();
    void FillChoices();

    // --- Showing the document ---
    void ShowAll();
    void ShowTitle();
    void ShowFieldList();
    void ShowFieldPanel();
    void ShowLabelPanel();
    void ShowSourceText();
    void ShowFault();
    void UpdateCommands();
    // Renders the label with the chosen row; a row the format cannot show keeps the last
    // picture and shows the fault.
    void Render();
    bool CanEdit() const;
    const RowSet* ChosenRowSet() const;

    // --- Changing it ---
    void Select(int index);
    // A change of the document: an edit that would not read back is shown as a fault and
    // changes nothing.
    void Change(const std::function<void()>& change);
    void ChangeField(const std::function<void(LabelElement&)>& change, const QString& key);
    void FieldValueEdited();
    void LabelSizeChanged();
    void LabelFontChanged();
    void SourceEdited();
    void AddField(LabelElement::Kind kind);
    void RemoveField(int index);
    void MoveField(int index, double dxMm, double dyMm, const QString& mergeKey);

    // --- Files ---
    bool MaySaveOrDiscard();
    bool SaveDocument();
    bool SaveDocumentAs();
    void NewLabel();
    void OpenLabel();

    // --- Data and printing ---
    void ReadRows();
    void RowSetChosen();
    void PrintTest();
    void Zoom(int step);

    std::unique_ptr<Ui::frmLabelDesigner> ui;
    QComboBox* m_zoom = nullptr;

    LabelDocument m_document;
    int m_selected = -1;
    bool m_filling = false;
    bool m_closingWithoutSaving = false;

    QString m_dataSource;
    int m_gradeId = 0;
    QList<RowSet> m_rowSets;
    QString m_dataFault;       // why the data source's rows could not be read
    int m_valueShownFor = -1;  // the field whose value the value box shows

    // What the label shows now, and a fault of the last rendering or edit (the label then
    // keeps its last good picture).
    std::optional<FillRow> m_shownRow;
    std::optional<FormatFault> m_renderFault;
    std::optional<FormatFault> m_editFault;
};
