/*
 * Keeps one settings object for the whole program, built on first use.
 */
#include "engine/settings.h"

namespace cf {

Settings& settings() {
    static Settings s;
    return s;
}

void resetSettings() {
    settings() = Settings();
}

}  // namespace cf
