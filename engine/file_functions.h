// File queries that the catalogue makes outside the table commands.
#pragma once

#include <string>

namespace cf {

// True when a file of that name exists (relative names: in the current directory).
bool FILE(const std::string& name);

}  // namespace cf
