#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

// Column widths in pixels that fill `available` in proportion to the relative widths (a
// missing or non-positive width counts 1); the last column takes what rounding left.
QList<int> ProportionalColumnWidths(const QList<double>& relativeWidths, int columns,
                                    int available);

// The multi-column list of the screens: rows of TAB-separated column texts, relative
// column widths, a background colour and an item datum per row, single selection and a
// current row (the row the last row operation worked on).
class MultiColumnList : public QTreeWidget {
    Q_OBJECT
public:
    explicit MultiColumnList(QWidget* parent = nullptr);

    // Headings and relative widths (stretch proportions; a missing width counts 1).
    void SetColumns(const QStringList& headings, const QList<double>& relativeWidths);
    int ColumnCount() const { return columnCount(); }

    // Adds a row; its columns are the TAB-separated parts of the text. Returns its index.
    int AddRow(const QString& tabSeparatedText);
    void SetRowItemData(int row, int data);
    int RowItemData(int row) const;  // 0 for a row that does not exist
    void SetRowBackground(int row, const QColor& color);
    QColor RowBackground(int row) const;  // invalid colour when none was set
    QString RowText(int row) const;       // columns joined by TAB
    QString CellText(int row, int column) const;
    int RowCount() const { return topLevelItemCount(); }
    void ClearRows();

    int SelectedIndex() const;  // -1 when no row is selected
    int SelectedCount() const;
    void SelectRow(int row);  // -1 clears the selection

    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row) { m_currentRow = row; }

signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyColumnWidths();

    QList<double> m_relativeWidths;
    int m_currentRow = -1;
};
