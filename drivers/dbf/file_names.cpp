/*
 * Turns the name of a table, memo or index file into a path and opens or creates the file there.
 * Names are split into directory, base and extension, then joined again with the defaults filled
 * in. Opening tries that path first and the search path only for a name without a directory;
 * creating uses that path alone. Both leave the path in *path and the system code in the platform
 * environment, where the caller's failure report picks them up. Settings are read on every call,
 * so a change applies from the next one.
 */
#include "drivers/dbf/file_names.h"

#include "engine/names.h"
#include "engine/settings.h"

namespace cf::files {
namespace {

constexpr char kSeparator = '/';

// An empty directory stays empty: adding the separator would turn a relative name into one at the
// root.
std::string withSeparator(std::string_view directory) {
    std::string d(directory);
    if (!d.empty() && d.back() != kSeparator) d += kSeparator;
    return d;
}

// The search path's directories, in order; empty entries are skipped.
template <class F>
bool eachSearchDirectory(const std::string& path, F tryOne) {
    // For "a;;b" the rounds cover 0 to 1, 2 to 2 and 3 to 4: tryOne gets "a/", the empty entry is
    // skipped, then it gets "b/". Start becomes 5, past the size of 4, and the loop ends. The
    // first true from tryOne stops it earlier.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(",;", start);
        if (end == std::string::npos) end = path.size();
        if (end > start && tryOne(withSeparator(std::string_view(path).substr(start, end - start))))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

NameParts splitFileName(std::string_view name) {
    NameParts parts;
    // The directory is cut off before a dot is looked for, so "v1.2/items" has no extension.
    // "data/old.items.dbf" gives "data/", "old.items" and ".dbf"; joined, the parts always give
    // back the name.
    const size_t slash = name.rfind(kSeparator);
    const size_t baseStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.directory = std::string(name.substr(0, baseStart));
    std::string_view rest = name.substr(baseStart);
    // A leading dot belongs to the name (".hidden" has no extension).
    const size_t dot = rest.rfind('.');
    // A dot at the end counts as an extension of its own: "items." keeps "." and gets no default
    // extension.
    if (dot != std::string_view::npos && dot > 0) {
        parts.base = std::string(rest.substr(0, dot));
        parts.extension = std::string(rest.substr(dot));
    } else {
        parts.base = std::string(rest);
    }
    return parts;
}

std::string baseName(std::string_view name) {
    return splitFileName(name).base.substr(0, kMaxNameLength);
}

std::string replaceExtension(std::string_view name, std::string_view extension) {
    const NameParts parts = splitFileName(name);
    return parts.directory + parts.base + std::string(extension);
}

namespace {

// The base name and its own or the default extension.
std::string fileWithExtension(const NameParts& parts, std::string_view defaultExtension) {
    return parts.base + (parts.extension.empty() ? std::string(defaultExtension) : parts.extension);
}

}  // namespace

std::string resolveFileName(std::string_view name, std::string_view defaultExtension) {
    const NameParts parts = splitFileName(name);
    const std::string file = fileWithExtension(parts, defaultExtension);
    // Any directory in the name, even a relative one such as "sub/", keeps the default directory
    // out.
    if (!parts.directory.empty()) return parts.directory + file;
    return withSeparator(settings().defaultDirectory) + file;
}

platform::Handle openFile(std::string_view name, std::string_view defaultExtension,
                          platform::Access access, platform::Share share, std::string* path,
                          bool searchPath) {
    auto& env = platform::env();
    *path = resolveFileName(name, defaultExtension);
    platform::Handle h = env.open(*path, access, share);
    if (h != platform::kInvalidHandle) return h;
    const NameParts parts = splitFileName(name);
    if (!searchPath || !parts.directory.empty()) return h;
    // Saved before the search, since its attempts can replace the code.
    const uint16_t firstError = env.lastError();
    const std::string file = fileWithExtension(parts, defaultExtension);
    std::string found;
    // The search stops at the first file that opens. Until then the name stays in found, so that
    // *path still holds the resolved name if nothing opens.
    eachSearchDirectory(settings().searchPath, [&](const std::string& directory) {
        h = env.open(directory + file, access, share);
        if (h != platform::kInvalidHandle) found = directory + file;
        return h != platform::kInvalidHandle;
    });
    if (h != platform::kInvalidHandle) {
        *path = found;
        return h;
    }
    // A sharing violation where the file was first looked for must not read as "not found".
    env.setLastError(firstError);
    return platform::kInvalidHandle;
}

// The search path plays no part, so a new file cannot land on one of the same name in a searched
// directory.
platform::Handle createFile(std::string_view name, std::string_view defaultExtension,
                            std::string* path) {
    *path = resolveFileName(name, defaultExtension);
    return platform::env().create(*path);
}

}  // namespace cf::files
