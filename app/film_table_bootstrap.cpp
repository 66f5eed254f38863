// The film table's files made on the main window's first show when they are missing, and
// checked when they are there: a damaged, empty or incomplete bag is rebuilt from the table.
#include <QTimer>

#include "app/card_warnings.h"
#include "app/film_table.h"
#include "app/timed_messages.h"
#include "engine/call_context.h"
#include "engine/termination.h"

namespace cf::app {

void TPrincipal::CrearBaseDatos() {
    CF_CALL_CONTEXT("TPRINCIPAL:CREARBASEDATOS");
    const TableOutcome created = createMissingFilmFiles();
    if (created == TableOutcome::ReadOnly) {
        // No catalogue, and none can be made here: the program has nothing to work on. It
        // ends, with exit code 1, once the message has been read; the close asks nothing.
        MensageAuto(kLongMessageWidth, kShortMessageHeight, kMessageCannotCreate, ui::kRed);
        setStoredExitCode(1);
        setOnCloseQuery(nullptr);
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    CF_LINE();
    if (created != TableOutcome::Done) {
        settleFilmTable(*this, created);
        return;
    }
    CF_LINE();
    const TableOutcome checked = checkFilmFiles();
    // A table that another program holds is told by the first command that needs it.
    if (checked != TableOutcome::InUse) settleFilmTable(*this, checked);
}

}  // namespace cf::app
