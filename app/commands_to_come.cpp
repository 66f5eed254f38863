// Commands whose windows are not built yet: the list window does nothing for now.
#include "app/principal.h"
#include "engine/call_context.h"

namespace cf::app {

void TPrincipal::ListaImprimir(int) {
    CF_CALL_CONTEXT("TPRINCIPAL:LISTAIMPRIMIR");
}

}  // namespace cf::app
