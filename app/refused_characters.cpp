/*
 * Shows refusals through a closure over the new bar's one panel, which writes the same text each
 * time.
 */
#include "app/refused_characters.h"

#include <QPointer>

#include "ui/form.h"
#include "ui/status_bar.h"

namespace cf::app {

using namespace Qt::StringLiterals;

QString refusedCharacterText() {
    return u"Carácter no admitido: el catálogo solo guarda caracteres de Windows-1252"_s;
}

std::function<void()> addRefusalStatusBar(ui::Form& window) {
    auto* bar = new ui::StatusBar(&window);
    ui::StatusPanel* panel = bar->addPanel();
    bar->show();
    // A handler kept longer than the bar finds this pointer null and does nothing.
    QPointer<ui::StatusBar> alive(bar);
    return [alive, panel] {
        if (alive) panel->setText(refusedCharacterText());
    };
}

}  // namespace cf::app
