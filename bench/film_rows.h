// Film cards made up for the benchmarks: deterministic, each one a function of its number
// alone, so that separate processes can make the same rows, and any row, without keeping
// them. Titles come from a Spanish vocabulary with a skewed choice of words, so that many
// titles share their first words; names from lists of first names and surnames.
//
// Every text is made of capital letters A to Z, digits, spaces and a few punctuation marks
// (all below 0x80): over these bytes the Spanish collation of the compound index keeps plain
// byte order, so a byte-ordered index holds the same order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cf::bench {

// The character fields of the film table in table order (every field but NU and the memos).
inline constexpr size_t kFilmTextFields = 18;

struct FilmRow {
    int64_t number = 0;                             // NU
    std::array<std::string, kFilmTextFields> text;  // TN, TO, AN, ... NOM, without padding
};

// Index of a field of FilmRow::text.
enum FilmText : size_t { kTN = 0, kAN = 2, kTE = 4, kA1 = 7, kA2 = 8, kDS = 11, kDI = 16 };

// The card of record n (1-based); its number NU is n, as the catalogue numbers new cards.
FilmRow filmRow(uint64_t n);

// The title given to a record by the k-th change of a run.
std::string changedTitle(uint64_t k);

// A stream of pseudo-random numbers from a seed and a position (splitmix64).
class RowRandom {
public:
    RowRandom(uint64_t seed, uint64_t position);
    uint64_t next();
    // Uniform in [0, n).
    uint64_t below(uint64_t n) { return next() % n; }
    // Skewed to the front of [0, n): small indices come far more often.
    uint64_t skewed(uint64_t n);

private:
    uint64_t state_;
};

}  // namespace cf::bench
