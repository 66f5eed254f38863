// The status bar of the main window: hints on the left, the clock on the right.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QHelpEvent>
#include <QMenuBar>
#include <QToolTip>

#include "app/status_clock.h"
#include "tests/app/main_window_fixture.h"
#include "ui/main_menu.h"
#include "ui/status_bar.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// Searches the descendants of the client area and gives null when there is no status bar. The hint
// test asserts that it is found; the others use the result directly.
ui::StatusBar* statusBarOf(TPrincipal* main) {
    return main->client()->findChild<ui::StatusBar*>();
}

// The hint panel's text begins with eight spaces, which the comparisons must include.
const QString kEight(8, u' ');

TEST_F(MainWindowTest, HintPanelShowsTheButtonsLongHintAndTheInvitationWithout) {
    TPrincipal* main = showMain();
    ui::StatusBar* bar = statusBarOf(main);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->panelCount(), 2);
    ui::ToolButton* first = main->BarraMenu->buttons().at(1);

    // The pointer starts away from the button, so that the next move enters it. Moving back at the
    // end leaves it, which must bring the invitation back.
    QTest::mouseMove(main->client(), QPoint(500, 400));
    QTest::mouseMove(first, first->rect().center());
    // Sending the help event directly shows the tip without waiting for the hover delay. The tip
    // has the short hint, while the panel has the long one.
    QHelpEvent tip(QEvent::ToolTip, first->rect().center(),
                   first->mapToGlobal(first->rect().center()));
    QCoreApplication::sendEvent(first, &tip);
    EXPECT_EQ(QToolTip::text(), u"Ficha Nueva"_s);
    EXPECT_EQ(bar->panel(0)->text(), kEight + u"Hacer Fichas Nuevas"_s);
    QTest::mouseMove(main->client(), QPoint(500, 400));
    EXPECT_EQ(bar->panel(0)->text(), kEight + u"Seleccione una opción."_s);
}

TEST_F(MainWindowTest, HighlightedMenuItemShowsItsHint) {
    TPrincipal* main = showMain();
    ui::StatusBar* bar = statusBarOf(main);
    QMenuBar* menuBar = main->menuBar();
    QAction* copryng = main->menu()->items().at(8)->action;
    // The item is only pointed at, not clicked: its rectangle comes from the menu bar, so the
    // pointer lands on it wherever the layout puts it.
    QTest::mouseMove(menuBar, menuBar->actionGeometry(copryng).center());
    EXPECT_EQ(bar->panel(0)->text(), kEight + u"Copryng del Programa"_s);
}

TEST_F(MainWindowTest, ClockPanelIsEmptyUntilTheFirstTickThenTellsTheTimeEachSecond) {
    TPrincipal* main = showMain();
    ui::StatusPanel* clock = statusBarOf(main)->panel(1);
    EXPECT_EQ(clock->width(), 350);
    EXPECT_EQ(clock->text(), QString());
    // The session's time moves only by what the test advances. At 999 ms the panel is still empty;
    // the 1000th brings the first tick, and 1000 ms more change the seconds from 07 to 08.
    session.advance(999);
    EXPECT_EQ(clock->text(), QString());
    session.advance(1);
    EXPECT_EQ(clock->text(), u"Son las: 09:05:07 del Lunes dia 03 de Marzo del Año 2008"_s);
    session.advance(1000);
    EXPECT_EQ(clock->text(), u"Son las: 09:05:08 del Lunes dia 03 de Marzo del Año 2008"_s);
}

TEST_F(MainWindowTest, ClockPanelKeeps350PixelsAtTheRightEdgeWhenResized) {
    TPrincipal* main = showMain();
    ui::StatusBar* bar = statusBarOf(main);
    // The sizes go down and then up, so the panels must follow both a shrinking and a growing
    // window.
    for (const QSize size : {QSize(1024, 736), QSize(800, 600), QSize(1280, 900)}) {
        main->resize(size);
        EXPECT_EQ(bar->width(), size.width());
        // The bottom and right of a QRect are its last pixels, hence the minus one. In a window
        // 800 wide, the clock panel runs from 450 to 799 and the hint panel from 0 to 449, with no
        // gap or overlap.
        EXPECT_EQ(bar->geometry().bottom(), main->client()->height() - 1);
        EXPECT_EQ(bar->panelRect(1).width(), 350);
        EXPECT_EQ(bar->panelRect(1).right(), size.width() - 1);
        EXPECT_EQ(bar->panelRect(0).left(), 0);
        EXPECT_EQ(bar->panelRect(0).right() + 1, bar->panelRect(1).left());
    }
}

TEST_F(MainWindowTest, LongestClockTextFitsItsPanel) {
    TPrincipal* main = showMain();
    const QFontMetrics metrics(statusBarOf(main)->font());
    // A Wednesday in September joins the longest Spanish weekday name to the longest month name,
    // with a two-digit day.
    const QString longest = clockText(QDateTime(QDate(2008, 9, 24), QTime(23, 58, 58)));
    EXPECT_TRUE(longest.contains(u"Miércoles"_s) && longest.contains(u"Septiembre"_s));
    // The text must be narrower than 342 pixels, which leaves at least 8 of the panel's 350 free.
    EXPECT_LT(metrics.horizontalAdvance(longest), 350 - 8);
}

struct ClockCase {
    QDate date;
    QTime time;
    // UTF-16 literals keep the accented letters independent of the narrow character set. The
    // pointer stays valid because literals last for the whole run.
    const char16_t* text;
};

// GoogleTest finds this function by the type's namespace and uses it to describe the parameter in
// its output, instead of dumping the bytes of the struct.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.date.toString(Qt::ISODate).toStdString() << ' ' << c.time.toString().toStdString();
}

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, SpanishNamesTwoDigitDayFourDigitYear) {
    const ClockCase& c = GetParam();
    EXPECT_EQ(clockText(QDateTime(c.date, c.time)), QString::fromUtf16(c.text));
}

// Each month appears once and every weekday at least once. The times include midnight as 00:00:00,
// noon as 12:00:00 and 23:59:59, so the hour must count to 24, and single digits must gain a
// leading zero.
INSTANTIATE_TEST_SUITE_P(
    EveryWeekdayAndMonth, ClockTextTest,
    ::testing::Values(
        ClockCase{
            {2008, 3, 3}, {9, 5, 7}, u"Son las: 09:05:07 del Lunes dia 03 de Marzo del Año 2008"},
        ClockCase{
            {2008, 1, 1}, {0, 0, 0}, u"Son las: 00:00:00 del Martes dia 01 de Enero del Año 2008"},
        ClockCase{{2008, 2, 6},
                  {13, 45, 9},
                  u"Son las: 13:45:09 del Miércoles dia 06 de Febrero del Año 2008"},
        ClockCase{{2008, 4, 10},
                  {23, 59, 59},
                  u"Son las: 23:59:59 del Jueves dia 10 de Abril del Año 2008"},
        ClockCase{
            {2008, 5, 9}, {12, 0, 0}, u"Son las: 12:00:00 del Viernes dia 09 de Mayo del Año 2008"},
        ClockCase{
            {2008, 6, 21}, {7, 7, 7}, u"Son las: 07:07:07 del Sábado dia 21 de Junio del Año 2008"},
        ClockCase{{2008, 7, 6},
                  {18, 30, 0},
                  u"Son las: 18:30:00 del Domingo dia 06 de Julio del Año 2008"},
        ClockCase{{2008, 8, 31},
                  {1, 2, 3},
                  u"Son las: 01:02:03 del Domingo dia 31 de Agosto del Año 2008"},
        ClockCase{{2008, 9, 1},
                  {1, 2, 3},
                  u"Son las: 01:02:03 del Lunes dia 01 de Septiembre del Año 2008"},
        ClockCase{{2009, 10, 2},
                  {1, 2, 3},
                  u"Son las: 01:02:03 del Viernes dia 02 de Octubre del Año 2009"},
        ClockCase{{2010, 11, 3},
                  {1, 2, 3},
                  u"Son las: 01:02:03 del Miércoles dia 03 de Noviembre del Año 2010"},
        ClockCase{{1999, 12, 31},
                  {23, 0, 0},
                  u"Son las: 23:00:00 del Viernes dia 31 de Diciembre del Año 1999"}));

}  // namespace
}  // namespace cf::app::test
