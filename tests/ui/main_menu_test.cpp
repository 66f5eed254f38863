// The menu bar shows which item is selected, whether the pointer or the keyboard chose it.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include "tests/ui/ui_test_support.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/main_menu.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

// Declaration order matters here: app is constructed before the form and destroyed after it, so
// the window lives entirely within the initialised application.
class MenuHighlightTest : public ::testing::Test {
protected:
    MenuHighlightTest() {
        app.initialize();
        form.setBounds(0, 0, 800, 400);
        menu = new MainMenu(&form);
        for (const char* caption : {"          Alta de Fichas", "      Corregir Fichas", "Copryng"})
            menu->addItem(QString::fromUtf8(caption), QStringLiteral("pista"), {});
        form.setMenu(menu);
        form.show();
        // Item geometry and snapshots are only meaningful once the bar is laid out, hence the
        // wait. It is an EXPECT because ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        bar = form.menuBar();
    }

    QRect itemRect(int index) const { return bar->actionGeometry(menu->items()[index]->action); }

    // The share of an item's area painted in the selection colour.
    double selectedShare(int index) const {
        // A new snapshot is taken on each call, so two calls around an input event show the state
        // before and after it.
        const QImage shot = test::snapshot(bar);
        const QColor selection = bar->palette().color(QPalette::Highlight);
        const QRect r = itemRect(index);
        int count = 0;
        // QRect's right and bottom are inclusive, so the loops use <= and visit exactly width
        // times height pixels, the divisor below.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += test::pixelAt(shot, x, y) == selection ? 1 : 0;
        return static_cast<double>(count) / (r.width() * r.height());
    }

    void pointerAt(QPoint at) {
        QTest::mouseMove(bar, at);
        // The event is sent straight to the bar as well, with no button held. sendEvent returns
        // only after delivery, so the next snapshot already shows its effect.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(bar->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }

    Application app;
    testing::Session session;
    Form form;
    MainMenu* menu;
    QMenuBar* bar;
};

TEST_F(MenuHighlightTest, NothingIsMarkedUntilAnItemIsSelected) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(selectedShare(i), 0.0) << i;
}

TEST_F(MenuHighlightTest, TheItemUnderThePointerIsMarkedAndOnlyIt) {
    pointerAt(itemRect(1).center());
    // More than half is enough, since the caption's own pixels are not in the selection colour.
    EXPECT_GT(selectedShare(1), 0.5);
    EXPECT_EQ(selectedShare(0), 0.0);
    EXPECT_EQ(selectedShare(2), 0.0);
    // The pointer moves on: the mark follows it.
    pointerAt(itemRect(2).center());
    EXPECT_EQ(selectedShare(1), 0.0);
    EXPECT_GT(selectedShare(2), 0.5);
}

TEST_F(MenuHighlightTest, AltAndTheArrowKeysMarkTheItemTheyReach) {
    QTest::keyClick(&form, Qt::Key_Alt);
    // An ASSERT, because the shares below say nothing if the keyboard reached another item.
    ASSERT_EQ(bar->activeAction(), menu->items()[0]->action);
    EXPECT_GT(selectedShare(0), 0.5);
    QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(bar->activeAction(), menu->items()[1]->action);
    EXPECT_EQ(selectedShare(0), 0.0);
    EXPECT_GT(selectedShare(1), 0.5);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(selectedShare(1), 0.0);
}

}  // namespace
}  // namespace cf::ui
