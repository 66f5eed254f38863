// The files a subcommand reaches besides the name it is given: the table's file, its memo
// file, and the order bag, which is the one named by --bag or else the table's production
// bag (the file beside the table with the table's name and the extension ".cdx", in any
// case of its letters).
#pragma once

#include <string>

#include "tools/dbfutil/table_session.h"

namespace cf::dbfutil {

// The table's file name as the driver resolves it: ".dbf" unless it has an extension.
std::string tableFileName(const std::string& table);

// Byte 0 of the file, the table's version; -1 when it cannot be read.
int versionByte(const std::string& path);

// What a subcommand reads of a table before the engine opens it, with one open of the file:
// the version byte and the table flags, -1 each where the file cannot be opened or is too
// short to hold them.
struct TableHead {
    int version = -1;
    int flags = -1;
};
// Reads them; ends the program saying so when the path names a directory, FIFO, socket or
// device: a table is a regular file.
TableHead readTableHead(const std::string& path);

// The memo file that the table header's version byte announces, "-" for none.
std::string memoFileName(const std::string& tablePath, int version);

// The production bag's file when it exists, else an empty text.
std::string productionBag(const std::string& table);

// The bag of --bag as given (the driver finds its file), else the production bag when it
// exists; empty when there is neither.
std::string bagOf(const std::string& table, const Options& options);
// When the table's header announces its production bag (table flags, bit 0) and the bag is
// missing or empty: what is wrong with it, in a sentence; else empty. Changes would leave such
// a bag stale, so they are refused until repair --drop-bag gives it up.
std::string missingProductionBag(const std::string& table);
// The same with the table's flags as already read.
std::string missingProductionBag(const std::string& table, const TableHead& head);

// The same, ending the program with a message when there is neither.
std::string requiredBagOf(const std::string& table, const Options& options);

// The file of a bag named as bagOf names it: ".cdx" added when the name has no extension.
std::string bagFileName(const std::string& bag);

}  // namespace cf::dbfutil
