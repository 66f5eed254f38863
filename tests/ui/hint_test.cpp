// The application's hint handler, driven by real pointer movements and menu highlighting.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/main_menu.h"
#include "ui/testing.h"
#include "ui/tool_bar.h"

namespace cf::ui {
namespace {

// A visible form with two menu items and two tool buttons. Each hint the application reports is
// appended to a list, so a test can look at the latest one or count the changes. The list is
// declared before the form and so outlives it, should a hint still change while the form is torn
// down.
class HintTest : public ::testing::Test {
protected:
    HintTest() {
        app.initialize();
        app.setOnHint([this](const QString& hint) { hints.append(hint); });
        form.setBounds(0, 0, 800, 400);
        menu = new MainMenu(&form);
        menu->addItem(QStringLiteral("          Alta de Fichas"),
                      QStringLiteral("Alta de Fichas Nuevas."), {});
        menu->addItem(QStringLiteral("Copryng"), QStringLiteral("Copryng del Programa"), {});
        form.setMenu(menu);
        bar = new ToolBar(&form);
        bar->setHeight(60);
        button = bar->addButton();
        // The text before the bar is the short hint and the text after it the long one, which the
        // handler receives. A hint without a bar, as on the next button, serves whole.
        button->setHint(QStringLiteral("Ficha Nueva|Hacer Fichas Nuevas"));
        plain = bar->addButton();
        plain->setHint(QStringLiteral("Todo"));
        form.show();
        // Pointer movements need a window that is really on screen. EXPECT is used because the
        // ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The position is in the widget's own coordinates.
    void pointTo(QWidget* widget, QPoint at) { QTest::mouseMove(widget, at); }

    Application app;
    testing::Session session;
    QStringList hints;
    Form form;
    MainMenu* menu;
    ToolBar* bar;
    ToolButton* button;
    ToolButton* plain;
};

TEST_F(HintTest, RestingOnAToolButtonGivesItsLongHintAndLeavingGivesNone) {
    // Starts on an empty spot, so that reaching the button is a true entry.
    pointTo(form.client(), QPoint(400, 300));
    pointTo(button, button->rect().center());
    // Stops the test here if nothing arrived, since back() on an empty list is undefined.
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.back(), QStringLiteral("Hacer Fichas Nuevas"));
    EXPECT_EQ(app.hint(), QStringLiteral("Hacer Fichas Nuevas"));
    pointTo(form.client(), QPoint(400, 300));
    EXPECT_EQ(hints.back(), QString());
    pointTo(plain, plain->rect().center());
    EXPECT_EQ(hints.back(), QStringLiteral("Todo"));
}

TEST_F(HintTest, HandlerRunsOnlyWhenTheHintChanges) {
    pointTo(button, button->rect().center());
    // Only the difference counts, so hints reported earlier do no harm.
    const qsizetype count = hints.size();
    pointTo(button, button->rect().center() + QPoint(1, 1));
    // Setting the current hint again must not run the handler either.
    app.setHint(app.hint());
    EXPECT_EQ(hints.size(), count);
}

TEST_F(HintTest, ControlsWithoutAHintShowTheirParentsHint) {
    auto* label = new Label(bar);
    label->setCaption(QStringLiteral("sin pista"));
    label->moveTo(700, 5);
    // A child added to a parent that is already visible stays hidden until it is shown.
    label->show();
    // The label has no hint of its own, so the search goes up to the bar and takes the long part
    // of its hint.
    bar->setHint(QStringLiteral("Barra|Barra de botones"));
    pointTo(label, QPoint(2, 2));
    EXPECT_EQ(hints.back(), QStringLiteral("Barra de botones"));
}

TEST_F(HintTest, HighlightingAMenuItemGivesItsHint) {
    QMenuBar* menuBar = form.menuBar();
    QAction* copryng = menu->items()[1]->action;
    ASSERT_NE(copryng, nullptr);
    pointTo(menuBar, menuBar->actionGeometry(copryng).center());
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.back(), QStringLiteral("Copryng del Programa"));
    QAction* alta = menu->items()[0]->action;
    // Moving straight from one item to the other must replace the hint, without leaving the menu
    // bar first.
    pointTo(menuBar, menuBar->actionGeometry(alta).center());
    EXPECT_EQ(hints.back(), QStringLiteral("Alta de Fichas Nuevas."));
}

TEST_F(HintTest, KeyboardHighlightOfAMenuItemGivesItsHintToo) {
    // hover() emits the action's hovered signal without any pointer, just as arrow keys would.
    menu->items()[1]->action->hover();
    EXPECT_EQ(app.hint(), QStringLiteral("Copryng del Programa"));
}

TEST_F(HintTest, MenuCaptionsKeepTheirLeadingSpaces) {
    QMenuBar* menuBar = form.menuBar();
    QAction* alta = menu->items()[0]->action;
    EXPECT_EQ(alta->text(), QStringLiteral("          Alta de Fichas"));
    // The spaces take room on the bar: the item is wider than its words alone.
    const int words = menuBar->fontMetrics().horizontalAdvance(QStringLiteral("Alta de Fichas"));
    const int spaces = menuBar->fontMetrics().horizontalAdvance(QString(10, u' '));
    // At least, not exactly, because the style adds its own padding around an item.
    EXPECT_GE(menuBar->actionGeometry(alta).width(), words + spaces);
}

TEST_F(HintTest, ClickingAMenuItemRunsItsAction) {
    int runs = 0;
    MenuItem& item = *menu->items()[1];
    // Set after the menu was built, so the action has to look the handler up when it is triggered.
    item.onClick = [&] { ++runs; };
    item.action->trigger();
    QTest::mouseClick(form.menuBar(), Qt::LeftButton, {},
                      form.menuBar()->actionGeometry(item.action).center());
    // One run from trigger() and one from the real click on the bar.
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace cf::ui
