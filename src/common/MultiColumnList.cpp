/*
 * Provides the width helper that both multi-column controls share, and a single-selection
 * QTreeWidget with flat rows. Rows carry TAB-split texts, item data in column 0 under Qt::UserRole
 * and a colour under the next role. Column widths are recomputed from the relative widths on every
 * resize so that they fill the viewport.
 */
#include "MultiColumnList.h"

#include <QHeaderView>
#include <QResizeEvent>

#include <numeric>

namespace {
constexpr int kBackgroundRole = Qt::UserRole + 1;
}  // namespace

// A column without a positive relative width weighs 1; each column gets its share, truncated, and
// the last takes what is left so the widths add up to available. E.g. weights 1,2,1 over 100 give
// 25, 50, 25, and over 10 give 2, 5, 3.
QList<int> ProportionalColumnWidths(const QList<double>& relativeWidths, int columns,
                                    int available) {
    QList<double> weights;
    for (int c = 0; c < columns; ++c)
        weights.append(c < relativeWidths.size() && relativeWidths[c] > 0 ? relativeWidths[c]
                                                                          : 1.0);
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    QList<int> widths;
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        const int width =
            c + 1 == columns ? available - used : static_cast<int>(available * weights[c] / total);
        // used adds the width from before the minimum of 1, so the total still matches available
        // unless a width had to be raised.
        widths.append(qMax(width, 1));
        used += width;
    }
    return widths;
}

MultiColumnList::MultiColumnList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setHeaderHidden(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The signals carry the clicked item's row number, so screens handle rows by number, as they
    // do with MultiColumnCombo.
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { emit rowClicked(indexOfTopLevelItem(item)); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { emit rowDoubleClicked(indexOfTopLevelItem(item)); });
}

void MultiColumnList::SetColumns(const QStringList& headings, const QList<double>& relativeWidths) {
    setColumnCount(static_cast<int>(headings.size()));
    setHeaderLabels(headings);
    m_relativeWidths = relativeWidths;
    ApplyColumnWidths();
}

int MultiColumnList::AddRow(const QString& tabSeparatedText) {
    auto* item = new QTreeWidgetItem(this, tabSeparatedText.split(u'\t'));
    // Each new row starts with item data 0, which RowItemData reads back.
    item->setData(0, Qt::UserRole, 0);
    return indexOfTopLevelItem(item);
}

void MultiColumnList::SetRowItemData(int row, int data) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setData(0, Qt::UserRole, data);
}

int MultiColumnList::RowItemData(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void MultiColumnList::SetRowBackground(int row, const QColor& color) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    item->setData(0, kBackgroundRole, color);
    // Colours as many cells as the wider of the header and the row, so TAB parts beyond the
    // headings are coloured too.
    for (int c = 0; c < qMax(columnCount(), item->columnCount()); ++c)
        item->setBackground(c, color);
}

QColor MultiColumnList::RowBackground(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kBackgroundRole).value<QColor>() : QColor();
}

QString MultiColumnList::RowText(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return QString();
    QStringList columns;
    for (int c = 0; c < item->columnCount(); ++c)
        columns.append(item->text(c));
    return columns.join(u'\t');
}

QString MultiColumnList::CellText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void MultiColumnList::ClearRows() {
    clear();
    m_currentRow = -1;
}

int MultiColumnList::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

int MultiColumnList::SelectedCount() const {
    return static_cast<int>(selectedItems().size());
}

// A row that does not exist clears the selection; otherwise, under single selection, the row
// becomes the only selected row and the current one, and is scrolled into view.
void MultiColumnList::SelectRow(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

void MultiColumnList::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // The widths follow the viewport, so the columns are shared out again whenever the list is
    // resized.
    ApplyColumnWidths();
}

void MultiColumnList::ApplyColumnWidths() {
    const int columns = columnCount();
    if (columns == 0)
        return;
    const QList<int> widths =
        ProportionalColumnWidths(m_relativeWidths, columns, viewport()->width());
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, widths[c]);
}
