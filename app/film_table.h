// The film table: its fields and index orders, the creation of its files when they are
// missing, and the one sequence by which every card and list operation opens it. Only table
// commands and field access reach the table from here; nothing here knows of windows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/failure_scope.h"
#include "engine/value.h"

namespace cf::app {

inline constexpr const char* kFilmTable = "Peliculas";
inline constexpr const char* kFilmTableFile = "Peliculas.dbf";
inline constexpr const char* kFilmMemoFile = "Peliculas.fpt";
inline constexpr const char* kFilmBagFile = "Peliculas.cdx";
// A damaged bag is kept beside the table under this name ("dañado", in UTF-8 as file names
// are written here), with a number after it when a file of that name is there already.
inline constexpr const char* kKeptBagFile =
    "Peliculas.cdx.da\xC3\xB1"
    "ado";
// A bag rebuilt from the table is written under this name and renamed into place once whole.
inline constexpr const char* kNewBagFile = "Peliculas.cdx.nuevo";
inline constexpr const char* kFilmDriver = "DbfCdx";

// The 18 fields that hold a card's values, in table order, and their widths.
inline constexpr size_t kCardValues = 18;
struct CardField {
    const char* name;
    uint16_t width;
};
extern const std::array<CardField, kCardValues> kCardFields;
inline constexpr const char* kPictureNameField = "Nom";
inline constexpr uint16_t kPictureNameWidth = 50;
inline constexpr const char* kPictureField = "Datos";
inline constexpr const char* kNotesField = "ME";

// The five index orders of the bag, in the order they are created; each key is its field.
inline constexpr std::array<const char*, 5> kFilmOrders = {"NU", "TN", "AN", "TE", "DI"};

// The structure list {name, type, length, decimals} of the 21 fields.
Value filmStructure();

// What an operation on the film table came to.
enum class TableOutcome {
    Done,
    InUse,         // another program holds the table: nothing was done
    ReadOnly,      // the catalogue can only be read, and the operation would change it
    BagDamaged,    // the bag cannot be read, or lacks one of the five orders
    TableDamaged,  // the table file cannot be read as a table
    MemoDamaged,   // the memo file cannot be read as the table's memo file
};

// The catalogue can only be read: its folder or one of its files may not be written (a
// read-only medium, folder or file).
bool catalogueReadOnly();

// Makes the table and its memo file when the table is missing, and the bag with its five
// orders (from the table's records) when the bag is missing. A bag left from an earlier
// table goes when a new table is made: its keys would point at records that are not there.
// In a catalogue that can only be read nothing is made: ReadOnly when the table is missing,
// BagDamaged when only the bag is.
TableOutcome createMissingFilmFiles();

// Opens the table and its bag as every operation does and checks that the bag holds exactly
// the five orders, each with its key and a key for every record.
TableOutcome checkFilmFiles();

// Builds the bag anew from the table in a file beside it (kNewBagFile), keeps the damaged bag
// under kKeptBagFile (numbered when that name is taken) and renames the new one into place;
// a kill at any point leaves the table and the damaged bag as they were. *keptAs receives
// the name the damaged bag was kept under (empty when there was none).
TableOutcome rebuildFilmBag(std::string* keptAs = nullptr);

// The film table opened for exclusive use in a new work area (shared and read-only in a
// catalogue that can only be read), the bag added and, when an order is named, that order
// focused; closed again when this ends. An open refused because another program holds a file
// of the table leaves it closed, with nothing changed.
//
// While it lives, a failure to open or read one of the table's files (a damaged table, memo
// file or bag, a bag without its five orders) does not end the program: the failed operation
// is given up and outcome() tells which file it was. The user of the table looks at usable()
// after each step that reads or changes it, and stops when it turns false.
class OpenFilmTable {
public:
    explicit OpenFilmTable(const char* order);
    ~OpenFilmTable();
    OpenFilmTable(const OpenFilmTable&) = delete;
    OpenFilmTable& operator=(const OpenFilmTable&) = delete;

    bool usable() const { return outcome() == TableOutcome::Done; }
    // Done while the table is open and none of its files failed; else why not.
    TableOutcome outcome() const;
    // Opened read-only: the catalogue can only be read.
    bool readOnly() const { return readOnly_; }

private:
    FailureScope failures_;
    uint16_t area_ = 0;
    bool readOnly_ = false;
    bool ordersMissing_ = false;
};

}  // namespace cf::app
