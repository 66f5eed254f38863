/*
 * Runs a top-level window that stacks a menu bar above a client area, places itself on the screen
 * at its first showing and can hold its caller until it closes. Showing goes through setVisible,
 * which places the window with an assumed frame; move and resize events then call checkFrame,
 * which places it once more if the real frame differs. Changes of bounds or menu end in
 * layoutFrame, which divides the window between bar and client area. showModal and closeEvent work
 * together through closedInModal_ and modalLoop_: closing sets the flag and stops the loop.
 */
#include "ui/form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>

#include "ui/application.h"
#include "ui/control.h"
#include "ui/main_menu.h"
#include "ui/screen_placement.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

// The client area: holds the controls, paints the form's colour and docks the aligned controls
// when it changes size. The colour is painted rather than put in the palette, which the
// controls would inherit: a status bar or a button keeps the platform's own colours.
class ClientArea final : public QWidget {
public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {}
    void setColour(QColor colour) {
        colour_ = colour;
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { alignChildren(this); }
    // Until setColour is called the colour here is invalid and the palette's window colour is
    // painted, although Form::colour() answers 0.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(),
                                colour_.isValid() ? colour_ : palette().color(QPalette::Window));
    }

private:
    QColor colour_;
};

}  // namespace

Form::Form() : QWidget(nullptr, Qt::Window) {
    // The client area is made first because a resize leads to layoutFrame, which uses client_
    // without a null test.
    client_ = new ClientArea(this);
    applyBorderStyle();
}

Form::~Form() = default;

void Form::Create(Application* owner) {
    owner_ = owner;
}

void Form::setBorderStyle(int style) {
    borderStyle_ = style;
    applyBorderStyle();
}

void Form::applyBorderStyle() {
    Qt::WindowFlags flags = Qt::Window;
    switch (borderStyle_) {
        case kBorderNone:
            flags |= Qt::FramelessWindowHint;
            break;
        case kBorderDialog:
            // CustomizeWindowHint turns off the default title bar buttons, leaving those listed:
            // the system menu and the close box, without minimise or maximise.
            flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            break;
        // kBorderSingle keeps the ordinary window flags; the fixed size set below is what tells it
        // from kBorderSizeable.
        default:
            break;
    }
    // setWindowFlags hides a visible window, so the state is read before it and the window shown
    // again at the end.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (borderStyle_ == kBorderSizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
    if (wasVisible) show();
}

void Form::setBounds(int left, int top, int width, int height) {
    // The fixed size set earlier would hold setGeometry to the old measures, so it has to change
    // first.
    if (borderStyle_ != kBorderSizeable) setFixedSize(width, height);
    setGeometry(left, top, width, height);
    layoutFrame();
}

void Form::setCursorCode(int code) {
    cursorCode_ = code;
    applyCursor(this, code);
}

void Form::setIcon(const QIcon& icon) {
    setWindowIcon(icon);
}

void Form::setColour(ColourRef colour) {
    colour_ = colour;
    static_cast<ClientArea*>(client_)->setColour(colourFromRef(colour));
}

void Form::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

QString Form::caption() const {
    return windowTitle();
}

void Form::setPosition(int position) {
    position_ = position;
}

void Form::setMenu(MainMenu* menu) {
    // The old bar is deleted before its successor is built. With a null menu no bar remains and
    // the client area fills the window.
    delete menuBar_;
    menu_ = menu;
    menuBar_ = menu ? menu->buildBar(this) : nullptr;
    layoutFrame();
}

void Form::setOnCloseQuery(std::function<void(bool&)> handler) {
    onCloseQuery_ = std::move(handler);
}

void Form::setOnShow(std::function<void()> handler) {
    onShow_ = std::move(handler);
}

void Form::setVisible(bool visible) {
    // Only the first showing places the window; hiding and showing it again leaves it where it
    // was. This comes before QWidget::setVisible so that the window does not appear elsewhere
    // first.
    if (visible && !placed_ && !isVisible()) placeForPosition();
    QWidget::setVisible(visible);
    if (visible) checkFrame();
    if (Application* app = application()) app->formVisibilityChanged(this, visible);
}

void Form::placeForPosition() {
    placed_ = true;
    const Application* app = application();
    const Form* active = app ? app->activeForm(this) : nullptr;
    // Kept for checkFrame, which may centre the window again later; the QPointer turns null if
    // that form is destroyed meanwhile.
    centredOver_ = active;
    // Until the platform has framed this window, its frame is taken to be like that of the
    // program's other windows; the real one is checked once it is known.
    assumedFrame_ = frameMarginsOf(this, active ? active : (app ? app->mainForm() : nullptr));
    frameCheckPending_ = true;
    placeWithFrame(assumedFrame_);
}

void Form::placeWithFrame(const QMargins& frame) {
    const bool mayResize = borderStyle_ == kBorderSizeable;
    if (position_ == kPositionActiveCentre)
        centreOnScreen(*this, centredOver_.data(), frame, mayResize);
    else
        keepOnScreen(*this, frame, mayResize);
}

void Form::checkFrame() {
    if (!frameCheckPending_ || !isVisible()) return;
    const QMargins frame = frameMarginsOf(this);
    // Null margins count as a frame not yet known, so the check stays pending for a later event.
    if (frame.isNull()) return;
    // Cleared before placing, since the move and resize events that placing causes come back into
    // this method.
    frameCheckPending_ = false;
    if (frame != assumedFrame_) placeWithFrame(frame);
}

void Form::showModal() {
    // Reset before show(), because the show handler may already close the window. The flag then
    // keeps the loop from starting, where it would wait for a quit that has already passed.
    closedInModal_ = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    modalLoopRunning_ = true;
    if (testing::Session* session = testing::Session::active()) {
        session->runModal(*this);
        if (!closedInModal_) {
            // The test left the window open: end the modal showing as the close box would,
            // without asking, so that a test never waits.
            session->noteModalLeftOpen(*this);
            hide();
        }
    } else if (!closedInModal_) {
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        modalLoop_ = nullptr;
    }
    modalLoopRunning_ = false;
    setWindowModality(Qt::NonModal);
}

void Form::closeEvent(QCloseEvent* event) {
    // Stays true when there is no query handler, so such a window closes unasked.
    bool canClose = true;
    if (onCloseQuery_) onCloseQuery_(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    closedInModal_ = true;
    if (modalLoop_) modalLoop_->quit();
    emit closed();
}

void Form::keyPressEvent(QKeyEvent* event) {
    // A key that the focused control left unused comes here.
    if (closesOnEscape_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored,
    // and does not run the handler.
    if (!event->spontaneous() && onShow_) onShow_();
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFrame();
    checkFrame();
}

void Form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    checkFrame();
}

void Form::layoutFrame() {
    int top = 0;
    if (menuBar_) {
        // A narrow window can wrap the bar onto more rows, so its height depends on the width.
        // With a bar 22 pixels high, a window of 400 by 300 leaves a client area of 400 by 278 at
        // y 22.
        top = menuBar_->heightForWidth(width());
        if (top <= 0) top = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, width(), top);
    }
    client_->setGeometry(0, top, width(), height() - top);
}

}  // namespace cf::ui
