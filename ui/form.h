// A window. Its bounds are the window's own area, menu bar included; the platform's title bar
// and frame lie outside them. Controls made "on" a form live in its client area, below the menu
// bar, and their positions count from the client area's top left corner.
#pragma once

#include <functional>

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include "ui/colour.h"

class QEventLoop;
class QMenuBar;

namespace cf::ui {

class Application;
class MainMenu;

inline constexpr int kBorderNone = 0;
inline constexpr int kBorderSingle = 1;
inline constexpr int kBorderSizeable = 2;
inline constexpr int kBorderDialog = 3;

// Every window, wherever it is placed, keeps its frame on the screen's available area (see
// screen_placement.h): a sizeable window larger than the area is made smaller.
inline constexpr int kPositionDesigned = 0;
// Centred over the window that is active when the form is shown, or on the screen when none is.
inline constexpr int kPositionActiveCentre = 5;

class Form : public QWidget {
    Q_OBJECT

public:
    Form();
    ~Form() override;

    // The creation step that a window class runs first: the owner (the application, or none)
    // is the object that keeps the window.
    virtual void Create(Application* owner);
    Application* owner() const { return owner_; }

    QWidget* client() const { return client_; }

    void setBorderStyle(int style);
    int borderStyle() const { return borderStyle_; }
    void setBounds(int left, int top, int width, int height);
    void setCursorCode(int code);
    int cursorCode() const { return cursorCode_; }
    void setIcon(const QIcon& icon);
    void setColour(ColourRef colour);
    ColourRef colour() const { return colour_; }
    void setCaption(const QString& caption);
    QString caption() const;
    void setPosition(int position);
    int position() const { return position_; }
    // Attaches the menu: its items become the window's menu bar.
    void setMenu(MainMenu* menu);
    MainMenu* menu() const { return menu_; }
    QMenuBar* menuBar() const { return menuBar_; }

    // Asked before the window closes, by its close box or by close(); false keeps it open.
    void setOnCloseQuery(std::function<void(bool& canClose)> handler);
    // Run each time the window is shown.
    void setOnShow(std::function<void()> handler);
    // The Esc key closes the window as its close box does (its close query applies).
    void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }
    bool closesOnEscape() const { return closesOnEscape_; }

    // Shows the window and returns when it has closed; other windows wait meanwhile.
    void showModal();
    bool inModalShow() const { return modalLoopRunning_; }

    void setVisible(bool visible) override;

signals:
    // The window has closed (its close query allowed it).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void applyBorderStyle();
    void placeForPosition();
    void placeWithFrame(const QMargins& frame);
    // Places the window again once the platform's frame turns out other than assumed.
    void checkFrame();
    void layoutFrame();

    Application* owner_ = nullptr;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    MainMenu* menu_ = nullptr;
    int borderStyle_ = kBorderSizeable;
    int cursorCode_ = 0;
    ColourRef colour_ = 0;
    int position_ = kPositionDesigned;
    bool placed_ = false;
    QPointer<const QWidget> centredOver_;
    QMargins assumedFrame_;
    bool frameCheckPending_ = false;
    bool closesOnEscape_ = false;
    bool modalLoopRunning_ = false;
    bool closedInModal_ = false;
    QEventLoop* modalLoop_ = nullptr;
    std::function<void(bool&)> onCloseQuery_;
    std::function<void()> onShow_;
};

}  // namespace cf::ui
