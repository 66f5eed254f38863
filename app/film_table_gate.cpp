// The gate through which every card and list command passes: the film table must exist.
#include "app/principal.h"
#include "engine/call_context.h"
#include "engine/file_functions.h"

namespace cf::app {

void TPrincipal::BuscaBaseDatos(int command, std::optional<int> operation, std::optional<int>,
                                std::optional<int> mode) {
    CF_CALL_CONTEXT("TPRINCIPAL:BUSCABASEDATOS");
    if (!FILE("Peliculas.dbf")) {
        CF_LINE();
        MensageAuto(514, 200, 1, ui::kRed);
        return;
    }
    CF_LINE();
    switch (command) {
        case 1:
            BuscarFicha(operation.value_or(0), mode.value_or(0));
            break;
        case 2:
            ListaImprimir(1);
            break;
        case 3:
            ListaImprimir(2);
            break;
        default:
            break;
    }
}

}  // namespace cf::app
