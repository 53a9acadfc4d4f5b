#pragma once

#include <QColor>
#include <QComboBox>
#include <QList>
#include <QStringList>

class QStandardItemModel;
class QTreeView;

// The multi-column drop-down list: a combo box whose popup shows rows of TAB-separated
// columns with headings; the closed box shows the display column (0 unless set).
// Same row API as MultiColumnList; the selected row is the combo's current index.
class MultiColumnCombo : public QComboBox {
    Q_OBJECT
public:
    explicit MultiColumnCombo(QWidget* parent = nullptr);

    void SetColumns(const QStringList& headings, const QList<double>& relativeWidths);
    int ColumnCount() const;
    void SetDisplayColumn(int column);

    int AddRow(const QString& tabSeparatedText);
    void SetRowItemData(int row, int data);
    int RowItemData(int row) const;  // 0 for a row that does not exist
    void SetRowBackground(int row, const QColor& color);
    QColor RowBackground(int row) const;
    QString RowText(int row) const;
    QString CellText(int row, int column) const;
    int RowCount() const;
    void ClearRows();

    int SelectedIndex() const;  // -1 when no row is selected
    int SelectedCount() const;  // 0 or 1
    void SelectRow(int row);    // -1 clears the selection

    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row) { m_currentRow = row; }

    void showPopup() override;

signals:
    void rowClicked(int row);  // the operator picked a row in the popup

private:
    QStandardItemModel* m_model;
    QTreeView* m_view;
    QList<double> m_relativeWidths;
    int m_currentRow = -1;
};
