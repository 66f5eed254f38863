/*
 * Exercises a grid of text cells through its own accessors and through the Qt model and view
 * beneath it. The fixture's tests start from a fresh three-column grid and fill it with setRows,
 * either from nested lists or from a GridRows built cell by cell. The fitting test builds a grid
 * of its own for each entry of a table, since grid width, column count and the column that must
 * show its text whole all vary there.
 */
#include "ui/string_grid.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QHeaderView>
#include <QScrollBar>

namespace cf::ui {
namespace {

class StringGridTest : public ::testing::Test {
protected:
    StringGridTest() : grid(&parent) {
        grid.setBounds(0, 0, 978, 600);
        grid.setFontFace(QStringLiteral("Arial"), 11);
        grid.setHeaderBold(true);
        grid.setRowSelect(true);
        // The last argument picks the alignment: 1 is right, 0 left and 2 centred, as the
        // alignment test reads back from the model.
        grid.addColumn(QStringLiteral("Codigo"), 82, 1);
        grid.addColumn(QStringLiteral("Titulo"), 230, 0);
        grid.addColumn(QStringLiteral("Año"), 48, 2);
    }
    // Declared before the grid because members are built in this order and destroyed in reverse:
    // the grid gets a living parent, and is gone before that parent would delete its remaining
    // children.
    QWidget parent;
    StringGrid grid;
};

TEST_F(StringGridTest, ColumnsHaveTheirHeadingsWidthsAndAlignments) {
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.columnHeader(2), QStringLiteral("Año"));
    EXPECT_EQ(grid.columnWidth(0), 82);
    EXPECT_EQ(grid.columnWidth(1), 230);
    EXPECT_TRUE(grid.horizontalHeader()->font().bold());
    EXPECT_FALSE(grid.font().bold());
    // The alignment is read from a cell, so a row must exist first: in an empty model index(0,
    // column) is invalid and its data holds nothing.
    grid.setRows(
        {{QStringLiteral("0000000001"), QStringLiteral("Casablanca"), QStringLiteral("1942")}});
    const auto alignment = [&](int column) {
        return grid.model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    // Masked rather than compared, so that a vertical flag beside the horizontal one does not
    // matter.
    EXPECT_TRUE(alignment(0) & Qt::AlignRight);
    EXPECT_TRUE(alignment(1) & Qt::AlignLeft);
    EXPECT_TRUE(alignment(2) & Qt::AlignHCenter);
}

TEST_F(StringGridTest, SettingRowsReplacesEveryRow) {
    grid.setRows({{QStringLiteral("1"), QStringLiteral("A")},
                  {QStringLiteral("2"), QStringLiteral("B")},
                  {QStringLiteral("3"), QStringLiteral("C")}});
    EXPECT_EQ(grid.rowCount(), 3);
    grid.setRows({{QStringLiteral("9"), QStringLiteral("Z"), QStringLiteral("2000")}});
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cell(0, 1), QStringLiteral("Z"));
    // One cell for three columns: column 2 held "2000" just before, so reading it empty shows that
    // nothing of the old row stays behind.
    grid.setRows({{QStringLiteral("7")}});
    EXPECT_EQ(grid.cell(0, 0), QStringLiteral("7"));
    EXPECT_EQ(grid.cell(0, 2), QString());
    grid.setRows(std::vector<QStringList>{});
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_F(StringGridTest, EmptyCellsKeepTheirPlaceAndTheViewShowsEveryCell) {
    // endRow closes a row, which may be shorter than the grid: the second row adds one cell and
    // its other two read as empty. An empty cell still has to be added, or "Bé" would slide into
    // column 0.
    GridRows rows;
    for (const QStringList& cells :
         {QStringList{QString(), QStringLiteral("Bé"), QString()}, QStringList{QStringLiteral("x")},
          QStringList{QStringLiteral("1"), QString(), QStringLiteral("2000")}}) {
        for (const QString& cell : cells)
            rows.addCell(cell);
        rows.endRow();
    }
    grid.setRows(std::move(rows));
    ASSERT_EQ(grid.rowCount(), 3);
    const QStringList expected[] = {{QString(), QStringLiteral("Bé"), QString()},
                                    {QStringLiteral("x"), QString(), QString()},
                                    {QStringLiteral("1"), QString(), QStringLiteral("2000")}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(grid.cell(r, c), expected[r][c]) << r << "," << c;
            EXPECT_EQ(grid.model()->index(r, c).data().toString(), expected[r][c]);
        }
    // Row 3 is one past the last; cell answers with an empty string there.
    EXPECT_EQ(grid.cell(3, 0), QString());
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Titulo"));
}

TEST_F(StringGridTest, CellsCannotBeEditedAndSelectionTakesTheRow) {
    grid.setRows({{QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("x")}});
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // One current cell brings three selected indexes, one per column, because the fixture turns
    // row selection on.
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 3);
}

TEST(StringGridFitTest, ColumnsThatOverflowAreNarrowedInProportionButNeverBelowTheirWholeText) {
    struct Case {
        const char* what;
        int gridWidth;
        std::vector<int> asked;
        int wholeColumn;  // -1: none
        bool narrowed;
    };
    // The asked widths add up to 602 of 978, 1024 of 978, 686 of 400 and 700 of 500, so only the
    // first case fits as asked.
    const Case cases[] = {
        {"room for all", 978, {82, 230, 290}, 0, false},
        {"the list window's columns", 978, {82, 230, 290, 84, 150, 48, 140}, 0, true},
        {"a narrow grid", 400, {82, 230, 290, 84}, 0, true},
        {"no whole text", 500, {100, 300, 300}, -1, true},
    };
    const QString digits = QStringLiteral("0000000000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        StringGrid grid(&parent);
        grid.setBounds(0, 0, c.gridWidth, 300);
        grid.setFontFace(QStringLiteral("Arial"), 11);
        grid.setAutoExpandColumns(true);
        for (int width : c.asked)
            grid.addColumn(QStringLiteral("Columna"), width, 0);
        if (c.wholeColumn >= 0) grid.setColumnWholeText(c.wholeColumn, digits);
        // Widths are read after showing, since Qt holds back a hidden widget's resize events and
        // the viewport's width would not be settled yet.
        parent.show();
        int sum = 0;
        for (size_t i = 0; i + 1 < c.asked.size(); ++i)
            sum += grid.columnWidth(static_cast<int>(i));
        // The last column takes what is left; beside the vertical scroll bar the others and
        // its own share still fit.
        const int room = grid.viewport()->width() - grid.verticalScrollBar()->sizeHint().width();
        if (!c.narrowed) {
            // Each column as asked, the one that shows a number whole at least as wide as that
            // needs.
            for (size_t i = 0; i + 1 < c.asked.size(); ++i)
                EXPECT_EQ(grid.columnWidth(static_cast<int>(i)),
                          static_cast<int>(i) == c.wholeColumn
                              ? std::max(c.asked[i], grid.cellWidthFor(digits))
                              : c.asked[i]);
            continue;
        }
        EXPECT_LE(sum + grid.columnWidth(static_cast<int>(c.asked.size()) - 1),
                  grid.viewport()->width());
        EXPECT_LE(sum, room);
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
        // The common factor is measured on a column without the whole-text minimum, here column 1
        // in each case. If its 230 became 184, the factor would be 0.8 and a column asked at 290
        // should be about 232.
        const size_t free = c.wholeColumn == 1 ? 0 : 1;
        const double factor =
            grid.columnWidth(static_cast<int>(free)) / static_cast<double>(c.asked[free]);
        EXPECT_LT(factor, 1.0);
        for (size_t i = 0; i + 1 < c.asked.size(); ++i) {
            if (static_cast<int>(i) == c.wholeColumn) {
                EXPECT_GE(grid.columnWidth(static_cast<int>(i)), grid.cellWidthFor(digits));
                // The minimum has to exceed the bare advance of the digits, which leaves out the
                // cell's margins.
                EXPECT_GT(grid.cellWidthFor(digits),
                          QFontMetrics(grid.font()).horizontalAdvance(digits));
            } else {
                // One pixel of tolerance, because widths are whole pixels and the factor itself
                // comes from a rounded width.
                EXPECT_NEAR(grid.columnWidth(static_cast<int>(i)), c.asked[i] * factor, 1.0);
            }
        }
    }
}

}  // namespace
}  // namespace cf::ui
