// Card printing is not built yet: the print command says so instead of doing nothing.
#include "app/principal.h"
#include "engine/call_context.h"
#include "ui/message_dialog.h"

namespace cf::app {

using namespace Qt::StringLiterals;

void TPrincipal::ImprimirFicha(const Value&, const Value&, const Value&, const Value&, const Value&,
                               const Value&, const Value&, const Value&, const Value&, const Value&,
                               const Value&, const Value&, const Value&, const Value&, const Value&,
                               const Value&, const Value&, const Value&, const QString&,
                               const Value&) {
    CF_CALL_CONTEXT("TPRINCIPAL:IMPRIMIRFICHA");
    ui::messageDialog(u"La impresión de fichas todavía no está disponible."_s,
                      ui::kMessageInformation, ui::kButtonsOk, 5);
}

}  // namespace cf::app
