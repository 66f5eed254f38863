/*
 * Places windows by their outer frame: the margins are added to the window's own area, the
 * resulting rectangle is moved or shrunk to fit the screen's available area, and the margins are
 * taken off again before the geometry is set. Callers pass in the margins, which frameMarginsOf()
 * can measure once a window is visible.
 */
#include "ui/screen_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace cf::ui {
namespace {

const QScreen* screenFor(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Where the window's own area goes for the frame rectangle, with the smallest size the window
// allows.
void applyFrame(QWidget& window, const QRect& frame, const QMargins& margins) {
    QRect own = frame.marginsRemoved(margins);
    // The minimum size is applied last, so it wins over the space available on the screen.
    own.setSize(own.size().expandedTo(window.minimumSize()));
    window.setGeometry(own);
}

}  // namespace

QRect keptOnArea(QRect frame, const QRect& area, bool mayResize) {
    if (area.isEmpty()) return frame;
    if (mayResize) frame.setSize(frame.size().boundedTo(area.size()));
    // The left edge wins over the right. On an area 1000 wide starting at 0, a frame 300 wide at
    // 900 moves to 700; one 1200 wide would get -200 and is put at 0.
    frame.moveLeft(std::max(std::min(frame.left(), area.right() + 1 - frame.width()), area.left()));
    frame.moveTop(std::max(std::min(frame.top(), area.bottom() + 1 - frame.height()), area.top()));
    return frame;
}

QMargins frameMarginsOf(const QWidget* window, const QWidget* alike) {
    for (const QWidget* w : {window, alike}) {
        if (!w || !w->isVisible()) continue;
        const QRect frame = w->frameGeometry();
        const QRect own = w->geometry();
        const QMargins margins(own.left() - frame.left(), own.top() - frame.top(),
                               frame.right() - own.right(), frame.bottom() - own.bottom());
        // Null margins tell nothing about the frame, so the second window is tried.
        if (!margins.isNull()) return margins;
    }
    return {};
}

void centreOnScreen(QWidget& window, const QWidget* over, const QMargins& frame, bool mayResize) {
    const QScreen* screen = screenFor(over ? over : &window);
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect wanted(QPoint(0, 0), window.size().grownBy(frame));
    wanted.moveCenter(over ? over->frameGeometry().center() : area.center());
    applyFrame(window, keptOnArea(wanted, area, mayResize), frame);
}

void keepOnScreen(QWidget& window, const QMargins& frame, bool mayResize) {
    const QScreen* screen = screenFor(&window);
    if (!screen) return;
    const QRect wanted = window.geometry().marginsAdded(frame);
    const QRect kept = keptOnArea(wanted, screen->availableGeometry(), mayResize);
    if (kept != wanted) applyFrame(window, kept, frame);
}

}  // namespace cf::ui
