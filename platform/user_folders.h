// The user's data folder and the making and entering of folders, for a program that keeps its
// files in a folder of its own.
#pragma once

#include <string>

namespace cf::platform {

// The folder where the user's programs keep their data: XDG_DATA_HOME when it holds an
// absolute path, else ".local/share" in the home folder (HOME, or the user database's entry
// when HOME is unset or empty). Empty when there is no home folder to be found.
std::string userDataDirectory();

// Makes the folder and each missing folder above it; the folders made get the given mode
// (less the umask). An existing folder is no failure. On failure `why` says what went wrong.
bool makeDirectories(const std::string& path, unsigned mode, std::string* why);

// Makes the folder the process's current directory.
bool changeDirectory(const std::string& path, std::string* why);

}  // namespace cf::platform
