// Commands whose windows are not built yet: creating the film table, the card search and the
// list window do nothing for now.
#include "app/principal.h"
#include "engine/call_context.h"

namespace cf::app {

void TPrincipal::CrearBaseDatos() {
    CF_CALL_CONTEXT("TPRINCIPAL:CREARBASEDATOS");
}

void TPrincipal::BuscarFicha(int, int) {
    CF_CALL_CONTEXT("TPRINCIPAL:BUSCARFICHA");
}

void TPrincipal::ListaImprimir(int) {
    CF_CALL_CONTEXT("TPRINCIPAL:LISTAIMPRIMIR");
}

}  // namespace cf::app
