// A film table made through the table engine in the test's working folder: "Peliculas.dbf",
// its memo file and "Peliculas.cdx" with the orders NU, TN, AN, TE and DI, holding the cards
// given.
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

void makeFilmTable(const std::vector<FilmCard>& cards);

// Card n of a made-up catalogue: number n, a title and theme that do not follow the numbers.
FilmCard numberedCard(int n);

// The main window over a running table engine.
class CatalogueTest : public MainWindowTest {
protected:
    CatalogueTest();
    ~CatalogueTest() override;
};

}  // namespace cf::app::test
