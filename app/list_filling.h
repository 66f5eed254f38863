// Filling the list grid: one row per card, in the order of an index of the film table.
#pragma once

#include <string_view>

#include "app/principal.h"

namespace cf::app {

// Replaces the grid's rows with every card in the order; false, with the grid unchanged and
// the user warned, when another program holds the catalogue.
bool fillListGrid(TPrincipal& main, ui::StringGrid* grid, std::string_view order);

}  // namespace cf::app
