// A window's main menu: items that stand on the menu bar itself, each with a caption, a hint
// and a click action. The caption is shown as given, leading spaces included; "&" marks an
// accelerator as usual. While an item is highlighted, by the pointer resting on it or by the
// keyboard, it is shown in the selection colours and the application's hint handler receives
// the long part of its hint.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

namespace cf::ui {

struct MenuItem {
    QString caption;
    QString hint;
    std::function<void()> onClick;
    QAction* action = nullptr;  // once the menu is attached to a window
};

class MainMenu : public QObject {
    Q_OBJECT

public:
    explicit MainMenu(QObject* owner);

    MenuItem& addItem(const QString& caption, const QString& hint, std::function<void()> onClick);
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }

    // Makes the menu bar of a window; the form does this when the menu is attached.
    QMenuBar* buildBar(QWidget* window);

protected:
    // The pointer resting on an item highlights it, as keyboard navigation does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void highlight(const MenuItem* item);

    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace cf::ui
