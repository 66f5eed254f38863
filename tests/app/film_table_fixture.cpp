/*
 * Fills the film table for the list and printing tests through the program's own routines. Each
 * FilmCard is spread over the numbered values of a Card and appended, so the records lie in the
 * order of the vector, whatever their numbers. numberedCard() makes cards whose order by number,
 * title and theme differ, so that a list in the wrong order shows.
 */
#include "tests/app/film_table_fixture.h"

#include "app/card_store.h"
#include "app/film_table.h"

namespace cf::app::test {

// A failed ASSERT leaves only this function, not the calling test, which then goes on with the
// cards stored so far.
void makeFilmTable(const std::vector<FilmCard>& cards) {
    ASSERT_EQ(createMissingFilmFiles(), TableOutcome::Done);
    for (const FilmCard& made : cards) {
        Card card;
        // Every value first becomes an empty string, so the columns that FilmCard does not cover
        // are stored blank and none is left unset.
        for (Value& value : card.values)
            value = Value::string("");
        card.values[0] = Value::integer(made.number, 10);
        card.values[1] = Value::string(made.title);
        card.values[3] = Value::string(made.year);
        card.values[5] = Value::string(made.theme);
        card.values[8] = Value::string(made.actor1);
        card.values[9] = Value::string(made.actor2);
        card.values[12] = Value::string(made.distribution);
        card.values[17] = Value::string(made.director);
        card.notes = made.notes;
        ASSERT_EQ(appendCard(card), CardOutcome::Done);
    }
}

FilmCard numberedCard(int n) {
    static const char* const kThemes[] = {"Drama", "Comedia", "Western", "Terror"};
    FilmCard card;
    card.number = n;
    // Titles run backwards against the numbers: "Pelicula 0999" for card 1.
    char title[32];
    // Four digits with leading zeros make the text order equal the numeric order: card 34 gets
    // "Pelicula 0966" and sorts before card 1.
    std::snprintf(title, sizeof title, "Pelicula %04d", 1000 - n);
    card.title = title;
    // The themes repeat every four cards: 1 and 5 get Comedia, 4 and 8 get Drama.
    card.theme = kThemes[n % 4];
    card.director = "Director " + std::to_string(n);
    card.actor1 = "Actor " + std::to_string(n);
    card.actor2 = "Actriz " + std::to_string(n);
    // The years run from 1930 to 1999 and then start again: card 69 gets 1999, card 70 gets 1930.
    card.year = std::to_string(1930 + n % 70);
    card.distribution = "Distribuidora";
    return card;
}

}  // namespace cf::app::test
