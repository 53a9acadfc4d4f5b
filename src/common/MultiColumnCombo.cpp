/*
 * Builds a combo box over a QStandardItemModel with a flat QTreeView popup, so each row holds one
 * item per TAB-separated column and the closed box shows a single model column. Item data lives in
 * column 0 under Qt::UserRole, and a row colour under the next role. Before the popup opens,
 * column widths are measured and shared out by ProportionalColumnWidths.
 */
#include "MultiColumnCombo.h"

#include "MultiColumnList.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>

namespace {
// Role that holds the colour given to SetRowBackground, read back by RowBackground; it has the
// same value as in MultiColumnList.
constexpr int kBackgroundRole = Qt::UserRole + 1;
constexpr int kMinimumPopupWidth = 320;
}  // namespace

MultiColumnCombo::MultiColumnCombo(QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this)), m_view(new QTreeView(this)) {
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->header()->setStretchLastSection(false);
    setModel(m_model);
    setView(m_view);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated fires for the user's pick, not for setCurrentIndex, so rowClicked marks only the
    // operator's choices.
    connect(this, &QComboBox::activated, this, [this](int row) { emit rowClicked(row); });
}

void MultiColumnCombo::SetColumns(const QStringList& headings,
                                  const QList<double>& relativeWidths) {
    m_model->setColumnCount(static_cast<int>(headings.size()));
    m_model->setHorizontalHeaderLabels(headings);
    m_relativeWidths = relativeWidths;
}

int MultiColumnCombo::ColumnCount() const {
    return m_model->columnCount();
}

void MultiColumnCombo::SetDisplayColumn(int column) {
    setModelColumn(column);
}

int MultiColumnCombo::AddRow(const QString& tabSeparatedText) {
    QList<QStandardItem*> items;
    for (const QString& text : tabSeparatedText.split(u'\t')) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        items.append(item);
    }
    // Each new row starts with item data 0; split always yields at least one part, so first()
    // exists even for an empty text.
    items.first()->setData(0, Qt::UserRole);
    // Adding rows never selects one (a plain combo box would select its first row).
    const QSignalBlocker blocker(this);
    const int before = currentIndex();
    m_model->appendRow(items);
    if (before < 0)
        setCurrentIndex(-1);
    return m_model->rowCount() - 1;
}

void MultiColumnCombo::SetRowItemData(int row, int data) {
    if (QStandardItem* item = m_model->item(row, 0))
        item->setData(data, Qt::UserRole);
}

int MultiColumnCombo::RowItemData(int row) const {
    const QStandardItem* item = m_model->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void MultiColumnCombo::SetRowBackground(int row, const QColor& color) {
    // Rows out of range are ignored; the colour is stored in column 0 and painted on every
    // existing cell of the row.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_model->item(row, 0)->setData(color, kBackgroundRole);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (QStandardItem* item = m_model->item(row, c))
            item->setBackground(color);
    }
}

QColor MultiColumnCombo::RowBackground(int row) const {
    const QStandardItem* item = m_model->item(row, 0);
    return item ? item->data(kBackgroundRole).value<QColor>() : QColor();
}

QString MultiColumnCombo::RowText(int row) const {
    if (row < 0 || row >= m_model->rowCount())
        return QString();
    QStringList columns;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QStandardItem* item = m_model->item(row, c);
        // Stops at the first missing cell, so a row that was given fewer parts than there are
        // columns returns only its filled columns.
        if (!item)
            break;
        columns.append(item->text());
    }
    return columns.join(u'\t');
}

QString MultiColumnCombo::CellText(int row, int column) const {
    const QStandardItem* item = m_model->item(row, column);
    return item ? item->text() : QString();
}

int MultiColumnCombo::RowCount() const {
    return m_model->rowCount();
}

void MultiColumnCombo::ClearRows() {
    m_model->removeRows(0, m_model->rowCount());
    m_currentRow = -1;
}

int MultiColumnCombo::SelectedIndex() const {
    return currentIndex();
}

int MultiColumnCombo::SelectedCount() const {
    return currentIndex() >= 0 ? 1 : 0;
}

void MultiColumnCombo::SelectRow(int row) {
    setCurrentIndex(row >= 0 && row < m_model->rowCount() ? row : -1);
}

void MultiColumnCombo::showPopup() {
    const int columns = m_model->columnCount();
    if (columns > 0) {
        const QFontMetrics metrics = m_view->fontMetrics();
        int needed = 0;
        for (int c = 0; c < columns; ++c) {
            int column = m_view->header()->sectionSizeHint(c);
            // The first rows are enough to size the columns of a long list.
            for (int row = 0; row < std::min(m_model->rowCount(), 500); ++row)
                column = qMax(column, metrics.horizontalAdvance(CellText(row, c)) + 12);
            needed += column;
        }
        // The popup is at least the box width, the measured total plus 24 and 320 pixels, with 24
        // held back from the columns; e.g. columns measuring 250 on a 200-pixel box give 320, with
        // 296 shared among the columns.
        const int popupWidth = std::max({width(), needed + 24, kMinimumPopupWidth});
        const QList<int> widths =
            ProportionalColumnWidths(m_relativeWidths, columns, popupWidth - 24);
        for (int c = 0; c < columns; ++c)
            m_view->setColumnWidth(c, widths[c]);
        m_view->setMinimumWidth(popupWidth);
    }
    QComboBox::showPopup();
}
