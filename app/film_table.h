// The film table: its fields and index orders, the creation of its files when they are
// missing, and the one sequence by which every card and list operation opens it. Only table
// commands and field access reach the table from here; nothing here knows of windows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/value.h"

namespace cf::app {

inline constexpr const char* kFilmTable = "Peliculas";
inline constexpr const char* kFilmTableFile = "Peliculas.dbf";
inline constexpr const char* kFilmBagFile = "Peliculas.cdx";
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
    InUse,  // another program holds the table: nothing was done
};

// Makes the table and its memo file when the table is missing, and the bag with its five
// orders (from the table's records) when the bag is missing. A bag left from an earlier
// table goes when a new table is made: its keys would point at records that are not there.
TableOutcome createMissingFilmFiles();

// The film table opened for exclusive use in a new work area, the bag added and, when an
// order is named, that order focused; closed again when this ends. An open refused because
// another program holds a file of the table leaves it closed (inUse()), with nothing changed.
class OpenFilmTable {
public:
    explicit OpenFilmTable(const char* order);
    ~OpenFilmTable();
    OpenFilmTable(const OpenFilmTable&) = delete;
    OpenFilmTable& operator=(const OpenFilmTable&) = delete;

    bool inUse() const { return area_ == 0; }

private:
    uint16_t area_ = 0;
};

}  // namespace cf::app
