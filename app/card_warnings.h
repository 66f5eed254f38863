// The timed warnings of the card commands for outcomes that leave the catalogue unchanged.
#pragma once

#include "app/card_store.h"
#include "app/principal.h"

namespace cf::app {

// Another program holds the catalogue: a timed warning, and nothing else happens.
void warnCatalogueInUse(TPrincipal& main);

// A chosen file that gives no picture, or a stored picture that cannot be shown: a timed
// warning that says so.
void warnPictureUnusable(TPrincipal& main);
void warnPictureNotShown(TPrincipal& main);

// Shows the warning of an outcome that changed nothing (the catalogue in use, or a card that
// is no longer the one shown) and answers true; answers false for the others.
bool warnUnchanged(TPrincipal& main, CardOutcome outcome);

}  // namespace cf::app
