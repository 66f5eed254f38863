/*
 * Builds made-up film rows and replacement titles, each worked out from a number alone. filmRow
 * and changedTitle start a RowRandom from a fixed seed and that number, then pass it by reference
 * to the pickers, title and person, which draw from the word lists. All these draws advance one
 * state, so the order of calls decides the text: a draw added, removed or moved alters what
 * follows it in every row. No state outlives a call, so rows can be made in any order.
 */
#include "bench/film_rows.h"

#include "bench/film_table.h"

namespace cf::bench {
namespace {

// Both widths come from the table's field list: 45 for TN and 27 for A1, which the other name
// fields share. A name missing from that list would give 0, and title would then turn down every
// word.
const size_t kTitleWidth = filmFieldWidth("TN");
const size_t kNameWidth = filmFieldWidth("A1");

const char* const kArticles[] = {"EL", "LA", "LOS", "LAS", "UN", "UNA"};

// Position is weight here: pickSkewed favours the front, so about half of the draws fall in the
// first quarter of the list. Moving or adding a word changes the titles of existing rows.
const char* const kWords[] = {
    "AMOR",       "NOCHE",    "CIUDAD",   "SOMBRA",    "TIEMPO",    "CAMINO",   "MUJER",
    "HOMBRE",     "GUERRA",   "VIDA",     "MUERTE",    "SILENCIO",  "CORAZON",  "DESEO",
    "MAR",        "CIELO",    "FUEGO",    "TIERRA",    "VIENTO",    "LUNA",     "SOL",
    "TREN",       "PUERTA",   "VENTANA",  "CASA",      "CALLE",     "RIO",      "MONTE",
    "ULTIMO",     "PRIMER",   "GRAN",     "PEQUENO",   "NEGRO",     "BLANCO",   "ROJO",
    "AZUL",       "VERDE",    "DORADO",   "PERDIDO",   "ESCONDIDO", "SECRETO",  "OLVIDADO",
    "DIOSES",     "HEROES",   "LADRONES", "ESPIAS",    "AMANTES",   "HERMANOS", "HIJOS",
    "PADRE",      "MADRE",    "REY",      "REINA",     "PRINCIPE",  "CAPITAN",  "DOCTOR",
    "CREPUSCULO", "AMANECER", "TORMENTA", "INVIERNO",  "VERANO",    "OTONO",    "PRIMAVERA",
    "DESTINO",    "VENGANZA", "PASION",   "MISTERIO",  "AVENTURA",  "VIAJE",    "REGRESO",
    "FUGA",       "TESORO",   "ISLA",     "DESIERTO",  "SELVA",     "FRONTERA", "PUENTE",
    "TORRE",      "PALACIO",  "JARDIN",   "ESPEJO",    "RELOJ",     "CARTA",    "LLAVE",
    "CANCION",    "BAILE",    "SUENO",    "PESADILLA", "RECUERDO",  "PROMESA",  "MENTIRA",
    "VERDAD",     "JUSTICIA", "LEY",      "CRIMEN",    "CASTIGO",   "INOCENTE", "CULPABLE",
    "DE",         "DEL",      "Y",        "EN",        "CON",       "SIN",      "PARA",
    "MADRID",     "PARIS",    "ROMA",     "TOKIO",     "BERLIN",    "LONDRES",  "OESTE",
    "NORTE",      "SUR",      "ESTE",     "TRES",      "SIETE",     "MIL",      "CIEN",
    "DOS",        "2001",     "1942",     "II",        "III",       "FINAL",    "ETERNO",
};

const char* const kOriginalWords[] = {
    "THE",   "NIGHT", "CITY",  "LOVE",   "SHADOW", "TIME",   "ROAD",  "WOMAN", "MAN",
    "WAR",   "LIFE",  "DEATH", "HEART",  "SEA",    "SKY",    "FIRE",  "WIND",  "MOON",
    "TRAIN", "DOOR",  "HOUSE", "STREET", "RIVER",  "LAST",   "FIRST", "BIG",   "BLACK",
    "WHITE", "RED",   "BLUE",  "LOST",   "SECRET", "GODS",   "KING",  "QUEEN", "OF",
    "AND",   "IN",    "WITH",  "STORM",  "WINTER", "SUMMER", "DREAM", "TRUTH", "CRIME",
};

const char* const kFirstNames[] = {
    "JUAN",     "JOSE",   "ANTONIO", "MANUEL",    "FRANCISCO", "LUIS",     "CARLOS",  "JAVIER",
    "MIGUEL",   "PEDRO",  "ANGEL",   "RAFAEL",    "FERNANDO",  "JORGE",    "ALBERTO", "PABLO",
    "MARIA",    "CARMEN", "ANA",     "ISABEL",    "LAURA",     "CRISTINA", "MARTA",   "ELENA",
    "LUCIA",    "PILAR",  "ROSA",    "SARA",      "PAULA",     "TERESA",   "GLORIA",  "SOFIA",
    "JOHN",     "JAMES",  "ROBERT",  "WILLIAM",   "HENRY",     "GRACE",    "BETTE",   "KATHARINE",
    "MARCELLO", "SOPHIA", "JEAN",    "CATHERINE", "TOSHIRO",   "INGRID",   "GRETA",   "ORSON",
};

const char* const kSurnames[] = {
    "GARCIA",    "FERNANDEZ",   "GONZALEZ", "RODRIGUEZ", "LOPEZ",     "MARTINEZ",  "SANCHEZ",
    "PEREZ",     "GOMEZ",       "MARTIN",   "JIMENEZ",   "RUIZ",      "HERNANDEZ", "DIAZ",
    "MORENO",    "ALVAREZ",     "ROMERO",   "ALONSO",    "GUTIERREZ", "NAVARRO",   "TORRES",
    "DOMINGUEZ", "VAZQUEZ",     "RAMOS",    "GIL",       "RAMIREZ",   "SERRANO",   "BLANCO",
    "MOLINA",    "MORALES",     "SUAREZ",   "ORTEGA",    "DELGADO",   "CASTRO",    "ORTIZ",
    "RUBIO",     "MARIN",       "SANZ",     "IGLESIAS",  "MEDINA",    "FORD",      "HAWKS",
    "WILDER",    "WELLES",      "BERGMAN",  "FELLINI",   "KUROSAWA",  "BUNUEL",    "SAURA",
    "BERLANGA",  "MASTROIANNI", "LOREN",    "HEPBURN",   "DAVIS",     "SWANSON",   "GARBO",
    "STEWART",   "GRANT",       "KELLY",    "MIFUNE",    "DENEUVE",   "GABIN",     "HOLDEN",
};

const char* const kNations[] = {"ESPANA", "EE.UU.",    "FRANCIA",     "ITALIA",
                                "MEXICO", "ARGENTINA", "REINO UNIDO", "ALEMANIA",
                                "JAPON",  "SUECIA",    "CUBA",        "CHILE"};

const char* const kThemes[] = {"DRAMA",      "COMEDIA",    "WESTERN",   "POLICIACA",
                               "TERROR",     "MUSICAL",    "AVENTURAS", "BELICA",
                               "CIENCIA F.", "HISTORICA",  "ROMANTICA", "SUSPENSE",
                               "ANIMACION",  "DOCUMENTAL", "INFANTIL",  "CINE NEGRO"};

// The longer value fills the 14 characters of CL exactly.
const char* const kColours[] = {"COLOR", "BLANCO Y NEGRO"};

const char* const kCompanies[] = {
    "COLUMBIA",       "METRO GOLDWYN MAYER",  "PARAMOUNT", "WARNER BROS", "UNIVERSAL",
    "UNITED ARTISTS", "20TH CENTURY FOX",     "RKO",       "CIFESA",      "SUEVIA FILMS",
    "FILMAYER",       "ELIAS QUEREJETA P.C.", "GAUMONT",   "PATHE",       "TITANUS",
    "TOHO",
};

constexpr uint64_t kRowSeed = 0x43494E45464F4C49ULL;
// Must differ from kRowSeed: filmRow makes its title from the first draws of its stream, so with
// one seed changedTitle(k) would return the title row k already has.
constexpr uint64_t kChangeSeed = 0x4348414E47455321ULL;

template <size_t N>
const char* pick(RowRandom& r, const char* const (&list)[N]) {
    return list[r.below(N)];
}

template <size_t N>
const char* pickSkewed(RowRandom& r, const char* const (&list)[N]) {
    return list[r.skewed(N)];
}

// Words appended while they fit the field: an article for most titles, then one to five
// words, the frequent ones far more often than the rest.
template <size_t N>
std::string title(RowRandom& r, const char* const (&words)[N], bool articles) {
    std::string t;
    auto add = [&](const char* word) {
        const std::string w(word);
        // A word that does not fit is skipped, not cut, and a shorter one may still follow. With
        // 40 characters in t, NOCHE needs 40 + 1 + 5 = 46 and is dropped, while MAR needs 44 and
        // goes in.
        if (t.size() + (t.empty() ? 0 : 1) + w.size() > kTitleWidth) return;
        if (!t.empty()) t += ' ';
        t += w;
    };
    if (articles && r.below(10) < 6) add(pickSkewed(r, kArticles));
    // Counts attempts, not words kept. The first word tried on an empty title fits, so no title is
    // empty.
    const uint64_t count = 1 + r.below(5);
    for (uint64_t i = 0; i < count; ++i)
        add(pickSkewed(r, words));
    return t;
}

// A first name and one or two surnames, within the width of the name fields.
std::string person(RowRandom& r) {
    // Separate statements fix the order of the two draws; within one + expression the compiler
    // could choose either order and so change the names.
    std::string name = pick(r, kFirstNames);
    name += ' ';
    name += pick(r, kSurnames);
    if (r.below(3) == 0) {
        // Drawn before its length is known, so a dropped surname still uses up its draw. After
        // FRANCISCO MASTROIANNI (21 characters) GARCIA would make 28 and is dropped; GIL makes 25
        // and stays.
        const std::string second = pick(r, kSurnames);
        if (name.size() + 1 + second.size() <= kNameWidth) name += ' ' + second;
    }
    return name.substr(0, kNameWidth);
}

}  // namespace

// The position is mixed in by exclusive or because next() steps by the same constant: with a plain
// sum, stream n + 1 would repeat stream n one draw later.
RowRandom::RowRandom(uint64_t seed, uint64_t position)
    : state_(seed ^ (position * 0x9E3779B97F4A7C15ULL)) {}

uint64_t RowRandom::next() {
    // The step is odd, so the state takes all 2^64 values before it repeats; overflow wraps, as
    // unsigned arithmetic defines.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Needs n of at least 1. The shift keeps 53 bits and the divisor is 2^53, so u lies in [0, 1). For
// the six articles u = 0.5 gives 0.25 * 6 = 1.5, index 1; EL comes in about 41% of draws, UNA in
// about 9%.
uint64_t RowRandom::skewed(uint64_t n) {
    // The square of a uniform fraction: index i comes with a density falling like 1/sqrt(i).
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    const auto i = static_cast<uint64_t>(u * u * static_cast<double>(n));
    return i < n ? i : n - 1;
}

FilmRow filmRow(uint64_t n) {
    RowRandom r(kRowSeed, n);
    FilmRow row;
    row.number = static_cast<int64_t>(n);
    auto& t = row.text;
    t[0] = title(r, kWords, true);               // TN
    t[1] = title(r, kOriginalWords, false);      // TO
    t[2] = std::to_string(1920 + r.below(105));  // AN
    t[3] = pick(r, kNations);                    // NA
    t[4] = pickSkewed(r, kThemes);               // TE
    t[5] = pick(r, kColours);                    // CL
    // Gives 70 to 189, within the three characters of DU.
    t[6] = std::to_string(70 + r.below(120));    // DU
    for (size_t i = 7; i <= 10; ++i)
        t[i] = person(r);         // A1 to A4
    t[11] = pick(r, kCompanies);  // DS
    t[12] = pick(r, kCompanies);  // PR
    for (size_t i = 13; i <= 16; ++i)
        t[i] = person(r);                             // GI, FO, MU, DI
    t[17] = "PELICULA" + std::to_string(n) + ".JPG";  // NOM
    return row;
}

std::string changedTitle(uint64_t k) {
    RowRandom r(kChangeSeed, k);
    return title(r, kWords, true);
}

}  // namespace cf::bench
