// File queries and removals that the catalogue makes outside the table commands.
#pragma once

#include <string>

namespace cf {

// True when a file of that name exists (relative names: in the current directory).
bool FILE(const std::string& name);

// Removes the file; false (with the operating-system code in DOSERROR) when it cannot be.
bool FERASE(const std::string& name);

// True when this program may write the file, or make files in the directory, of that name
// (false on a read-only medium, folder or file, with the code in DOSERROR).
bool FWRITABLE(const std::string& name);

// Gives the file `from` the name `to` in one step, replacing a file of that name; false
// (with the operating-system code in DOSERROR) when it cannot be.
bool FRENAME(const std::string& from, const std::string& to);

}  // namespace cf
