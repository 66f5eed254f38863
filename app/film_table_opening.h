// The one way every card and list operation opens the film table: "Peliculas" in a new work
// area with the compound index driver, for exclusive use (the engine's setting, never changed),
// its index file "Peliculas" added and the given order focused. The caller closes the work
// area again before control goes back to the user.
#pragma once

#include <string_view>

namespace cf::app {

bool openFilmTable(std::string_view order);

}  // namespace cf::app
