// Film tables for the list and printing tests: the catalogue's own table in the test's
// working folder, holding the cards given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/main_window_fixture.h"

namespace cf::app::test {

struct FilmCard {
    int64_t number = 0;
    std::string title;  // TN
    std::string theme;  // TE
    std::string director;
    std::string actor1;
    std::string actor2;
    std::string year;
    std::string distribution;
    std::string notes;
};

// Makes the film table and its index file as the program does, then stores the cards in the
// order given.
void makeFilmTable(const std::vector<FilmCard>& cards);

// Card n of a made-up catalogue: number n, a title and theme that do not follow the numbers.
FilmCard numberedCard(int n);

}  // namespace cf::app::test
