// The settings that the table commands read. The program has no configuration of its own:
// these are fixed at start-up (exclusive use on, soft seek off, unique off, deleted records
// shown, no default directory or search path) and the entry procedure sets the date format.
#pragma once

#include <string>

namespace cf {

struct Settings {
    bool exclusive = true;
    bool softSeek = false;
    bool unique = false;
    bool deleted = false;  // on: deleted records are hidden
    std::string dateFormat = "mm/dd/yy";
    std::string defaultDirectory;
    std::string searchPath;
};

Settings& settings();
void resetSettings();

}  // namespace cf
