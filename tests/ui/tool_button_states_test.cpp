// The program's tool buttons as they are painted on the red bar, in each state a button goes
// through: their pictures stay readable, measured on the painted pixels.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QTest>

#include "tests/ui/ui_test_support.h"
#include "ui/form.h"
#include "ui/tool_bar.h"

namespace cf::ui {
namespace {

const char* const kPictures[] = {"FiNueva",  "CorFicha", "BorFicha", "ConFicha", "ImFicha",
                                 "ConLista", "ImLista",  "CerSalir", "Ayuda"};

enum class State { Normal, UnderPointer, Pressed };

double luminance(QColor c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours, from 1 (alike) to 21 (black and white).
double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ToolButtonStatesTest : public ::testing::Test {
protected:
    ToolButtonStatesTest() {
        bar = test::mainWindowToolBar(form);
        for (const char* name : kPictures) {
            bar->addButton(kToolButtonStyleSeparator);
            ToolButton* button = bar->addButton();
            EXPECT_TRUE(button->setPicture(QString::fromLatin1(name), kOlive)) << name;
            buttons.push_back(button);
        }
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The button as the bar paints it in the state.
    QImage painted(ToolButton* button, State state) {
        if (state == State::UnderPointer) {
            QTest::mouseMove(button, button->rect().center());
            if (!button->underMouse()) button->setAttribute(Qt::WA_UnderMouse, true);
        }
        if (state == State::Pressed) button->setDown(true);
        const QImage shot = test::snapshot(bar).copy(button->geometry());
        button->setDown(false);
        button->setAttribute(Qt::WA_UnderMouse, false);
        QTest::mouseMove(form.client(), QPoint(500, 400));
        return shot;
    }

    Form form;
    ToolBar* bar;
    std::vector<ToolButton*> buttons;
};

// How far the drawn pixels of a picture (those that are not transparent) stand out from the
// button's background as the button is painted, within the given columns of the picture.
struct Reading {
    QColor background;
    std::vector<double> contrasts;  // sorted
    double median() const { return contrasts.empty() ? 0 : contrasts[contrasts.size() / 2]; }
    // The share of the drawn pixels that stand out at least this much.
    double share(double atLeast) const {
        const auto from = std::lower_bound(contrasts.begin(), contrasts.end(), atLeast);
        return contrasts.empty() ? 0
                                 : static_cast<double>(contrasts.end() - from) / contrasts.size();
    }
};

Reading read(const QImage& shot, const QImage& picture, int firstColumn, int lastColumn,
             bool pressed) {
    Reading reading;
    // Beside the picture, inside the button's edge.
    reading.background = test::pixelAt(shot, 2, shot.height() / 2);
    QRect area(QPoint(0, 0), picture.size());
    area.moveCenter(shot.rect().center());
    if (pressed) area.translate(1, 1);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = firstColumn; x <= lastColumn; ++x)
            if (picture.pixelColor(x, y).alpha() > 0)
                reading.contrasts.push_back(contrast(
                    test::pixelAt(shot, area.left() + x, area.top() + y), reading.background));
    std::sort(reading.contrasts.begin(), reading.contrasts.end());
    return reading;
}

// The drawing stands in the pictures' left 20 columns, the word after it.
constexpr int kWordColumn = 20;

constexpr State kStates[] = {State::Normal, State::UnderPointer, State::Pressed};

// The words read in every state: most of their pixels stand out from what is behind them (a
// button that turned light under the pointer made white words all but vanish).
TEST_F(ToolButtonStatesTest, WordsAndDrawingsStandOutFromTheButtonInEveryState) {
    for (size_t i = 0; i < buttons.size(); ++i)
        for (const State state : kStates) {
            const QImage shot = painted(buttons[i], state);
            const QImage& picture = buttons[i]->picture();
            const bool pressed = state == State::Pressed;
            const Reading whole = read(shot, picture, 0, picture.width() - 1, pressed);
            const Reading word = read(shot, picture, kWordColumn, picture.width() - 1, pressed);
            ASSERT_GT(word.contrasts.size(), 150u) << kPictures[i];
            EXPECT_GE(word.median(), 3.0) << kPictures[i] << ", state " << static_cast<int>(state);
            EXPECT_GE(whole.median(), 2.5) << kPictures[i] << ", state " << static_cast<int>(state);
        }
}

// The red cross of "Borrar" where it stands beside the card, on the red bar: an edge of it
// stands out clearly.
TEST_F(ToolButtonStatesTest, TheCrossOfBorrarShowsOnTheRedBar) {
    ToolButton* borrar = buttons[2];
    for (const State state : kStates) {
        const Reading beside =
            read(painted(borrar, state), borrar->picture(), 13, 19, state == State::Pressed);
        ASSERT_GT(beside.contrasts.size(), 40u);
        EXPECT_GE(beside.share(3.0), 0.4) << static_cast<int>(state);
    }
}

// The states show: the pointer raises the button's edge, pressing sinks it and moves the picture
// by a pixel; the picture itself looks the same in each.
TEST_F(ToolButtonStatesTest, PointerRaisesTheEdgeAndPressingSinksIt) {
    ToolButton* button = buttons[0];
    const QImage normal = painted(button, State::Normal);
    const QImage raised = painted(button, State::UnderPointer);
    const QImage sunk = painted(button, State::Pressed);
    const QColor red = colourFromRef(kRed);
    const QColor light(255, 255, 255);
    const QColor shadow(128, 128, 128);
    const int middle = normal.height() / 2;
    EXPECT_EQ(test::pixelAt(normal, 0, middle), red);
    EXPECT_EQ(test::pixelAt(raised, 0, middle), light);
    EXPECT_EQ(test::pixelAt(raised, normal.width() - 1, middle), shadow);
    EXPECT_EQ(test::pixelAt(sunk, 0, middle), shadow);
    EXPECT_EQ(test::pixelAt(sunk, normal.width() - 1, middle), light);

    QRect area(QPoint(0, 0), button->picture().size());
    area.moveCenter(normal.rect().center());
    EXPECT_EQ(raised.copy(area), normal.copy(area));
    EXPECT_EQ(sunk.copy(area.translated(1, 1)), normal.copy(area));
}

}  // namespace
}  // namespace cf::ui
