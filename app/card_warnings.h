// The timed warnings of the card commands for outcomes that leave the catalogue unchanged.
#pragma once

#include "app/card_store.h"
#include "app/film_table.h"
#include "app/principal.h"

namespace cf::app {

// Another program holds the catalogue: a timed warning, and nothing else happens.
void warnCatalogueInUse(TPrincipal& main);

// A chosen file that gives no picture, or a stored picture that cannot be shown: a timed
// warning that says so.
void warnPictureUnusable(TPrincipal& main);
void warnPictureNotShown(TPrincipal& main);

// The catalogue can only be read: a timed warning for a command that would change it.
void warnReadOnly(TPrincipal& main);

// Rebuilds the damaged bag from the table and tells how that went; answers true when the bag
// is whole again. Only while the table is closed.
bool rebuildDamagedBag(TPrincipal& main);

// Tells why the film table could not be used, rebuilding a damaged bag first (only while the
// table is closed). Answers false for Done and true for every other outcome: the command that
// met it ends there.
bool settleFilmTable(TPrincipal& main, TableOutcome outcome);

// Shows the warning of an outcome that changed nothing (the catalogue in use, read-only or
// damaged, or a card that is no longer the one shown) and answers true; answers false for
// the others.
bool warnUnchanged(TPrincipal& main, CardOutcome outcome);

}  // namespace cf::app
