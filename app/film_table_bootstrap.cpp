// The film table's files made on the main window's first show when they are missing.
#include "app/card_warnings.h"
#include "app/film_table.h"
#include "engine/call_context.h"

namespace cf::app {

void TPrincipal::CrearBaseDatos() {
    CF_CALL_CONTEXT("TPRINCIPAL:CREARBASEDATOS");
    if (createMissingFilmFiles() == TableOutcome::InUse) warnCatalogueInUse(*this);
}

}  // namespace cf::app
