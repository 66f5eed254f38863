// The gate through which every card and list command passes: the film table must exist, its
// files must be readable, and a catalogue that can only be read takes no command that would
// change it.
#include "app/card_warnings.h"
#include "app/film_table.h"
#include "app/principal.h"
#include "engine/call_context.h"
#include "engine/file_functions.h"

namespace cf::app {
namespace {

// Card operations 1 new, 2 correct and 3 delete change the catalogue.
bool changesCatalogue(int command, std::optional<int> operation) {
    return command == 1 && operation && *operation >= 1 && *operation <= 3;
}

}  // namespace

void TPrincipal::BuscaBaseDatos(int command, std::optional<int> operation, std::optional<int>,
                                std::optional<int> mode) {
    CF_CALL_CONTEXT("TPRINCIPAL:BUSCABASEDATOS");
    if (!FILE("Peliculas.dbf")) {
        CF_LINE();
        MensageAuto(514, 200, 1, ui::kRed);
        return;
    }
    TableOutcome outcome = TableOutcome::Done;
    bool readOnly = false;
    {
        CF_LINE();
        const OpenFilmTable table(nullptr);
        outcome = table.outcome();
        readOnly = table.readOnly();
    }
    // A damaged bag is rebuilt and the command goes on; a damaged table or memo file ends it.
    // Another program holding the table is told by the command when it comes to the table.
    CF_LINE();
    if (outcome == TableOutcome::BagDamaged) {
        if (!rebuildDamagedBag(*this)) return;
    } else if (outcome != TableOutcome::InUse && settleFilmTable(*this, outcome)) {
        return;
    }
    if (readOnly && changesCatalogue(command, operation)) {
        warnReadOnly(*this);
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
