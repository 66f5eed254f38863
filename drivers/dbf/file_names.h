// File names of tables, memo files and index files: the default extension, the default
// directory and the search path settings. "/" separates directories.
//
// A name that has no directory is put in the default directory (when that setting is not
// empty); when it cannot be opened there, each directory of the search path (entries
// separated by "," or ";") is tried in turn. Failures report the name in the default
// directory, with the operating-system code of that first attempt.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace cf::files {

struct NameParts {
    std::string directory;  // with its trailing "/", or empty
    std::string base;
    std::string extension;  // with its ".", or empty
};

NameParts splitFileName(std::string_view name);
// The base name without directory and extension, cut at 58 characters: a table's alias when
// none is given.
std::string baseName(std::string_view name);
// The name with its extension replaced (a memo file beside its table).
std::string replaceExtension(std::string_view name, std::string_view extension);
// The name with its own extension or the default one and, when it has no directory, the
// default directory in front.
std::string resolveFileName(std::string_view name, std::string_view defaultExtension);

// Opens under the resolved name, then (unless told not to) along the search path. *path
// receives the name opened, or the resolved name when every attempt failed.
platform::Handle openFile(std::string_view name, std::string_view defaultExtension,
                          platform::Access access, platform::Share share, std::string* path,
                          bool searchPath = true);
// Creates (replacing an existing file) under the resolved name.
platform::Handle createFile(std::string_view name, std::string_view defaultExtension,
                            std::string* path);

}  // namespace cf::files
