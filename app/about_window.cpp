// The about window: the program's emblem and "Salir".
#include "app/principal.h"
#include "engine/call_context.h"
#include "ui/control.h"
#include "ui/image.h"

namespace cf::app {

using namespace Qt::StringLiterals;

// Fills a white dialog with a stretched bitmap resource and puts one closing button near its foot.
// The form is a local that the button's handler captures by reference. That holds because
// showModal returns only after the window has closed, before the form goes out of scope.
void TPrincipal::Copryng() {
    CF_CALL_CONTEXT("TPRINCIPAL:COPRYNG");
    ui::Form window;
    window.Create(nullptr);
    window.setBorderStyle(ui::kBorderDialog);
    window.setBounds(0, 0, 362, 538);
    window.setCaption(u"COPRYNG DEL PROGRAMA"_s);
    window.setColour(ui::kWhite);
    window.setPosition(ui::kPositionActiveCentre);

    CF_LINE();
    auto* emblem = new ui::Image(&window);
    emblem->setAutoSize(false);
    emblem->setAlign(ui::Align::Client);
    emblem->setStretch(true);
    emblem->setCentre(false);
    emblem->loadBitmapResource(u"Farolux"_s, ui::kOlive);

    CF_LINE();
    CrearBotones(&window, 120, 470, 106, 26, 11, u"Salir"_s, [&window] { window.close(); });
    CF_LINE();
    window.showModal();
}

}  // namespace cf::app
