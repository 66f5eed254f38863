#include "tests/app/film_table_fixture.h"

#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/engine.h"

namespace cf::app::test {
namespace {

struct FieldSpec {
    const char* name;
    const char* type;
    int length;
};

constexpr FieldSpec kFields[] = {
    {"NU", "N", 10}, {"TN", "C", 45}, {"TO", "C", 45}, {"AN", "C", 6},   {"NA", "C", 20},
    {"TE", "C", 12}, {"CL", "C", 14}, {"DU", "C", 3},  {"A1", "C", 27},  {"A2", "C", 27},
    {"A3", "C", 27}, {"A4", "C", 27}, {"DS", "C", 27}, {"PR", "C", 27},  {"GI", "C", 27},
    {"FO", "C", 27}, {"MU", "C", 27}, {"DI", "C", 27}, {"Nom", "C", 50}, {"Datos", "M", 10},
    {"ME", "M", 10},
};

constexpr const char* kOrders[] = {"NU", "TN", "AN", "TE", "DI"};

}  // namespace

void makeFilmTable(const std::vector<FilmCard>& cards) {
    Array structure;
    for (const FieldSpec& f : kFields)
        structure.push_back(Value::array({Value::string(f.name), Value::string(f.type),
                                          Value::integer(f.length), Value::integer(0)}));
    ASSERT_TRUE(
        DBCREATE(Value::string("Peliculas.dbf"), Value::array(structure), Value::string("DBFCDX")));
    ASSERT_TRUE(
        DBUSEAREA(Value::logical(true), Value::string("DBFCDX"), Value::string("Peliculas")));
    for (const FilmCard& card : cards) {
        DBAPPEND();
        FIELDPUT(Value::string("NU"), Value::integer(card.number));
        FIELDPUT(Value::string("TN"), Value::string(card.title));
        FIELDPUT(Value::string("TE"), Value::string(card.theme));
        FIELDPUT(Value::string("DI"), Value::string(card.director));
        FIELDPUT(Value::string("A1"), Value::string(card.actor1));
        FIELDPUT(Value::string("A2"), Value::string(card.actor2));
        FIELDPUT(Value::string("AN"), Value::string(card.year));
        FIELDPUT(Value::string("DS"), Value::string(card.distribution));
        FIELDPUT(Value::string("ME"), Value::memo(card.notes));
    }
    for (const char* name : kOrders) {
        const Value field = Value::string(name);
        const std::string key = std::string("Field->") + name;
        ASSERT_TRUE(ORDCREATE(Value(), field, Value::string(key),
                              makeEvaluator([field] { return FIELDGET(field); }, key),
                              Value::logical(false)));
    }
    DBCLOSEAREA();
}

FilmCard numberedCard(int n) {
    static const char* const kThemes[] = {"Drama", "Comedia", "Western", "Terror"};
    FilmCard card;
    card.number = n;
    // Titles run backwards against the numbers: "Pelicula 0099" for card 1 of 99.
    char title[32];
    std::snprintf(title, sizeof title, "Pelicula %04d", 1000 - n);
    card.title = title;
    card.theme = kThemes[n % 4];
    card.director = "Director " + std::to_string(n);
    card.actor1 = "Actor " + std::to_string(n);
    card.actor2 = "Actriz " + std::to_string(n);
    card.year = std::to_string(1930 + n % 70);
    card.distribution = "Distribuidora";
    return card;
}

CatalogueTest::CatalogueTest() {
    startTableEngine();
}

CatalogueTest::~CatalogueTest() {
    engineStop();
}

}  // namespace cf::app::test
