#include "ui/status_bar.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

namespace cf::ui {
namespace {

struct LayoutCase {
    bool reversed;
    std::vector<int> widths;
    int barWidth;
    std::vector<std::pair<int, int>> spans;  // left, width of each panel
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << (c.reversed ? "reversed" : "usual") << ", bar " << c.barWidth;
}

class StatusBarLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StatusBarLayoutTest, PanelsLieWhereTheirWidthsPutThem) {
    const LayoutCase& c = GetParam();
    QWidget parent;
    parent.resize(c.barWidth, 100);
    StatusBar bar(&parent);
    bar.setReversed(c.reversed);
    for (int width : c.widths)
        bar.addPanel()->setWidth(width);
    bar.resize(c.barWidth, bar.height());
    for (size_t i = 0; i < c.spans.size(); ++i) {
        const QRect r = bar.panelRect(static_cast<int>(i));
        EXPECT_EQ(r.left(), c.spans[i].first) << "panel " << i;
        EXPECT_EQ(r.width(), c.spans[i].second) << "panel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StatusBarLayoutTest,
    ::testing::Values(
        // The main window's bar: the clock keeps 350 pixels against the right edge.
        LayoutCase{true, {50, 350}, 1024, {{0, 674}, {674, 350}}},
        LayoutCase{true, {50, 350}, 600, {{0, 250}, {250, 350}}},
        LayoutCase{true, {10, 100, 200}, 1000, {{0, 700}, {700, 100}, {800, 200}}},
        // Narrower than the panels: the first panel has no room left.
        LayoutCase{true, {50, 350}, 300, {{0, 0}, {0, 300}}},
        // The usual layout: from the left, the last panel taking the rest.
        LayoutCase{false, {50, 350}, 1024, {{0, 50}, {50, 974}}},
        LayoutCase{false, {100, 200, 30}, 1000, {{0, 100}, {100, 200}, {300, 700}}}));

TEST(StatusBarTest, PanelsKeepTheirTextsAsGiven) {
    QWidget parent;
    StatusBar bar(&parent);
    StatusPanel* panel = bar.addPanel();
    panel->setText(QStringLiteral("        Seleccione una opción."));
    EXPECT_EQ(bar.panel(0)->text(), QStringLiteral("        Seleccione una opción."));
    EXPECT_EQ(bar.panelCount(), 1);
    EXPECT_EQ(bar.align(), Align::Bottom);
}

}  // namespace
}  // namespace cf::ui
