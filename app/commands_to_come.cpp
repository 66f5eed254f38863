// Commands whose windows are not built yet: creating the film table and the card search do
// nothing for now.
#include "app/principal.h"
#include "engine/call_context.h"

namespace cf::app {

void TPrincipal::CrearBaseDatos() {
    CF_CALL_CONTEXT("TPRINCIPAL:CREARBASEDATOS");
}

void TPrincipal::BuscarFicha(int, int) {
    CF_CALL_CONTEXT("TPRINCIPAL:BUSCARFICHA");
}

}  // namespace cf::app
