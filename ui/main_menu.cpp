#include "ui/main_menu.h"

#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>

#include "ui/application.h"
#include "ui/control.h"

namespace cf::ui {

MainMenu::MainMenu(QObject* owner) : QObject(owner) {}

MenuItem& MainMenu::addItem(const QString& caption, const QString& hint,
                            std::function<void()> onClick) {
    items_.push_back(std::make_unique<MenuItem>(MenuItem{caption, hint, std::move(onClick)}));
    return *items_.back();
}

QMenuBar* MainMenu::buildBar(QWidget* window) {
    auto* bar = new QMenuBar(window);
    bar->setNativeMenuBar(false);
    // The platform's style marks a bar item only while its submenu is open, and these items
    // have none: the item under the pointer, or reached with Alt and the arrow keys, is shown
    // in the selection colours.
    bar->setStyleSheet(
        QStringLiteral("QMenuBar::item:selected { background: palette(highlight); "
                       "color: palette(highlighted-text); }"));
    for (const auto& item : items_) {
        item->action = bar->addAction(item->caption);
        MenuItem* raw = item.get();
        connect(item->action, &QAction::triggered, this, [raw] {
            if (auto handler = raw->onClick) handler();
        });
        connect(item->action, &QAction::hovered, this, [this, raw] { highlight(raw); });
    }
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
    bar->show();
    return bar;
}

void MainMenu::highlight(const MenuItem* item) {
    if (Application* app = application()) app->setHint(item ? longHint(item->hint) : QString());
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
    auto* bar = qobject_cast<QMenuBar*>(watched);
    if (bar && event->type() == QEvent::MouseMove) {
        const QAction* action =
            bar->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        const MenuItem* found = nullptr;
        for (const auto& item : items_)
            if (action && item->action == action) found = item.get();
        highlight(found);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cf::ui
