/*
 * Checks the two multi-column widgets through their public calls: a list whose row text is split
 * at tabs into cells, with per-row integer data, a background colour and single selection, and a
 * combo box built on the same row calls. Column widths are checked both on a shown widget and
 * through ProportionalColumnWidths directly. Clicks are driven with QTest on the viewport, so the
 * row signals are seen as a user's click would cause them.
 */
#include "MultiColumnCombo.h"
#include "MultiColumnList.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

TEST(MultiColumnList, RowsKeepTheirColumnsDataAndColour) {
    MultiColumnList list;
    list.SetColumns({QStringLiteral("Grade"), QStringLiteral("Description")}, {1, 3});
    EXPECT_FALSE(list.rootIsDecorated());
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);

    // Quotes, a semicolon, comment and wildcard characters and a tab: the row text must come back
    // exactly as it was added, with nothing escaped or altered on the way.
    const QString hostile = QStringLiteral("O'Brien; --%_\t\"quoted\"");
    EXPECT_EQ(list.AddRow(QStringLiteral("803\tLeaf")), 0);
    EXPECT_EQ(list.AddRow(hostile), 1);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.RowText(1), hostile);
    // "803\tLeaf" is split at the tab, so column 1 of row 0 holds the part after it.
    EXPECT_EQ(list.CellText(0, 1), QStringLiteral("Leaf"));
    EXPECT_EQ(list.RowItemData(0), 0);
    list.SetRowItemData(0, 42);
    EXPECT_EQ(list.RowItemData(0), 42);
    // Row 5 does not exist, and the test expects 0 for it rather than a failure.
    EXPECT_EQ(list.RowItemData(5), 0);
    EXPECT_FALSE(list.RowBackground(0).isValid());
    list.SetRowBackground(0, Qt::yellow);
    EXPECT_EQ(list.RowBackground(0), QColor(Qt::yellow));
    // The colour is checked on column 1 too, so it must reach more than the row's first cell.
    EXPECT_EQ(list.topLevelItem(0)->background(1).color(), QColor(Qt::yellow));

    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(list.SelectedCount(), 0);
    list.SelectRow(1);
    EXPECT_EQ(list.SelectedIndex(), 1);
    EXPECT_EQ(list.SelectedCount(), 1);
    list.SelectRow(0);
    EXPECT_EQ(list.SelectedCount(), 1);  // single selection
    // An index of -1 clears the selection rather than picking a row.
    list.SelectRow(-1);
    EXPECT_EQ(list.SelectedIndex(), -1);

    list.ClearRows();
    EXPECT_EQ(list.RowCount(), 0);
    // After ClearRows, row 0 is out of range and RowText gives an empty string for it.
    EXPECT_EQ(list.RowText(0), QString());
}

TEST(MultiColumnList, ColumnWidthsFollowTheRelativeWidths) {
    MultiColumnList list;
    list.SetColumns({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {1, 2, 1});
    list.resize(600, 200);
    list.show();
    const int a = list.columnWidth(0);
    const int b = list.columnWidth(1);
    const int c = list.columnWidth(2);
    // With relative widths 1, 2 and 1, the viewport is shared in quarters, so B should be twice A
    // and A should equal C. The 2-pixel tolerance absorbs rounding and the last column taking the
    // remainder.
    EXPECT_NEAR(b, 2 * a, 2);
    EXPECT_NEAR(a, c, 2);
    EXPECT_NEAR(a + b + c, list.viewport()->width(), 2);
}

TEST(MultiColumnList, ProportionalColumnWidthsFillTheRoom) {
    const struct {
        QList<double> relative;
        int columns;
        int available;
        QList<int> widths;
    } cases[] = {
        {{1, 2, 1}, 3, 400, {100, 200, 100}},
        {{}, 2, 101, {50, 51}},                 // missing widths count 1; the last takes the rest
        {{0, -3, 2}, 3, 400, {100, 100, 200}},  // so do widths that are not positive
        {{1, 1}, 2, 0, {1, 1}},                 // no room: every column keeps one pixel
    };
    // Worked example from the second case: two columns with no relative widths count 1 each, so
    // the first gets 101/2 rounded down to 50 and the last gets 101 - 50 = 51.
    for (const auto& c : cases) {
        EXPECT_EQ(ProportionalColumnWidths(c.relative, c.columns, c.available), c.widths)
            << c.columns << " columns in " << c.available;
    }
}

TEST(MultiColumnList, ClicksReportTheRow) {
    MultiColumnList list;
    list.SetColumns({QStringLiteral("Run")}, {1});
    list.AddRow(QStringLiteral("first"));
    list.AddRow(QStringLiteral("second"));
    list.resize(300, 200);
    list.show();
    // The test waits until the window is exposed, so that visualItemRect gives the laid-out
    // position of the row to click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicked(&list, &MultiColumnList::rowClicked);
    QSignalSpy doubleClicked(&list, &MultiColumnList::rowDoubleClicked);
    const QPoint second = list.visualItemRect(list.topLevelItem(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    ASSERT_EQ(clicked.size(), 1);
    // The signal's first argument is the row index, here 1 for the second row.
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(list.SelectedIndex(), 1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked[0][0].toInt(), 1);
}

TEST(MultiColumnCombo, RowsAreAddedWithoutSelectingOne) {
    MultiColumnCombo combo;
    combo.SetColumns({QStringLiteral("Printer"), QStringLiteral("Place")}, {2, 1});
    // The spy lets the test prove that adding rows does not move the current index away from -1.
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    combo.AddRow(QStringLiteral("Zebra 1\tLine 1"));
    combo.AddRow(QStringLiteral("Zebra 2\tLine 2"));
    EXPECT_EQ(combo.SelectedIndex(), -1);
    EXPECT_EQ(combo.SelectedCount(), 0);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(combo.RowText(1), QStringLiteral("Zebra 2\tLine 2"));
    EXPECT_EQ(combo.ColumnCount(), 2);

    combo.SelectRow(1);
    EXPECT_EQ(combo.SelectedIndex(), 1);
    // The combo shows column 0 of the selected row until SetDisplayColumn picks another cell for
    // currentText.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Zebra 2"));
    combo.SetDisplayColumn(1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Line 2"));
    combo.SetRowBackground(0, Qt::red);
    EXPECT_EQ(combo.RowBackground(0), QColor(Qt::red));
    // Row 7 does not exist, and selecting it leaves no selection at all rather than keeping row 1.
    combo.SelectRow(7);
    EXPECT_EQ(combo.SelectedIndex(), -1);

    combo.ClearRows();
    EXPECT_EQ(combo.RowCount(), 0);
}

}  // namespace
