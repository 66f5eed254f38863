// The card commands at work on a large catalogue, measured through the catalogue's own data
// code (the code behind the windows, no window shown): a search to the card loaded, the
// number of a new card, storing a new card (the five orders rebuilt afterwards), storing a
// correction and deleting a card (pack and rebuild). Each figure is followed by the parts it
// is made of, measured alone, to show where its time goes.
//
// Usage: catalogue_bench [CARDS] [DIRECTORY]   (defaults: 100000 cards, the current one)
// The catalogue is made in DIRECTORY/catalogue_bench (pictures of 2 to 6 KB).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/card_store.h"
#include "app/film_table.h"
#include "bench/film_rows.h"
#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/file_functions.h"

namespace {

using Clock = std::chrono::steady_clock;
using cf::Value;
using namespace cf::app;

double milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
};

// Runs the step n times; the step's own answer says whether it did what it should.
Figures timed(int n, const std::function<bool(int)>& step) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto start = Clock::now();
        if (!step(i)) {
            std::fprintf(stderr, "a measured step failed (run %d)\n", i);
            std::exit(1);
        }
        ms.push_back(milliseconds(start));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

void report(const char* what, const Figures& f) {
    std::printf("%-44s median %9.2f ms   p95 %9.2f ms   max %9.2f ms\n", what, f.median, f.p95,
                f.max);
}

// A picture of 2 to 6 KB, different for every card.
std::string pictureOf(uint64_t n) {
    cf::bench::RowRandom random(77, n);
    std::string bytes(2048 + random.below(4096), '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.next());
    return bytes;
}

Card cardOf(uint64_t n) {
    const cf::bench::FilmRow row = cf::bench::filmRow(n);
    Card card;
    card.values[0] = Value::integer(row.number, 10);
    for (size_t i = 1; i < kCardValues; ++i)
        card.values[i] = Value::string(row.text[i - 1]);
    card.pictureName = row.text[cf::bench::kFilmTextFields - 1];
    card.picture = pictureOf(n);
    card.notes = "Notas de la ficha " + std::to_string(n);
    return card;
}

// The key that a person types to find card n: the beginning of its title.
std::string keyOf(uint64_t n) {
    std::string title = cf::bench::filmRow(n).text[cf::bench::kTN];
    return title.substr(0, std::min<size_t>(title.size(), 14));
}

// The whole title, as the first card in title order that begins with it may be another.
std::string fullKeyOf(uint64_t n) {
    return cf::bench::filmRow(n).text[cf::bench::kTN];
}

// Fills the table with the cards, writing records and memos straight through the table
// commands (without the bag, which is built afterwards as the program does at start).
void fill(uint64_t cards) {
    cf::DBUSEAREA(Value::logical(true), Value::string(kFilmDriver), Value::string(kFilmTable));
    const Value names[] = {Value::string(kPictureField), Value::string(kPictureNameField),
                           Value::string(kNotesField)};
    for (uint64_t n = 1; n <= cards; ++n) {
        const Card card = cardOf(n);
        cf::DBAPPEND();
        for (size_t i = 0; i < kCardValues; ++i)
            cf::FIELDPUT(Value::string(kCardFields[i].name), card.values[i]);
        cf::FIELDPUT(names[0], Value::string(card.picture));
        cf::FIELDPUT(names[1], Value::string(card.pictureName));
        cf::FIELDPUT(names[2], Value::string(card.notes));
    }
    cf::DBCLOSEAREA();
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t cards = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const std::filesystem::path folder =
        std::filesystem::path(argc > 2 ? argv[2] : ".") / "catalogue_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    cf::programStartup();

    auto start = Clock::now();
    createMissingFilmFiles();
    cf::FERASE(kFilmBagFile);
    fill(cards);
    std::printf("%llu cards filled in %.1f s\n", static_cast<unsigned long long>(cards),
                milliseconds(start) / 1000);
    start = Clock::now();
    if (createMissingFilmFiles() != TableOutcome::Done) return 1;
    std::printf("%-44s %9.2f ms\n", "bag of five orders built at start", milliseconds(start));
    std::printf("files: table %.1f MB, memo %.1f MB, bag %.1f MB\n\n",
                std::filesystem::file_size(kFilmTableFile) / 1e6,
                std::filesystem::file_size("Peliculas.fpt") / 1e6,
                std::filesystem::file_size(kFilmBagFile) / 1e6);

    // Searches for cards spread over the table, as BuscarFicha and then the card window do.
    const int searches = 200;
    auto sampled = [&](int i) { return 1 + (static_cast<uint64_t>(i) * 7919 * 13) % cards; };
    report("search to card loaded (seek, then load)", timed(searches, [&](int i) {
               const std::string key = keyOf(sampled(i));
               Card card;
               return seekCard(key) == CardOutcome::Done &&
                      loadCard(key, &card) == CardOutcome::Done && !card.picture.empty();
           }));
    report("  of which: opening and closing the table", timed(searches, [](int) {
               OpenFilmTable table("TN");
               return table.usable();
           }));
    report("  of which: one seek and close (seekCard)", timed(searches, [&](int i) {
               return seekCard(keyOf(sampled(i))) == CardOutcome::Done;
           }));
    report("number of a new card (window opening)", timed(20, [](int) {
               int64_t number = 0;
               return nextCardNumber(&number) == CardOutcome::Done && number > 0;
           }));
    std::puts("");

    const int saves = 5;
    report("saving a new card (append, five orders rebuilt)", timed(saves, [&](int i) {
               return appendCard(cardOf(cards + 1 + static_cast<uint64_t>(i))) == CardOutcome::Done;
           }));
    report("  of which: rebuilding the five orders", timed(saves, [](int) {
               OpenFilmTable table(nullptr);
               return table.usable() && cf::ORDLISTREBUILD();
           }));
    report("saving a correction (seek, store, rebuild)", timed(saves, [&](int i) {
               const uint64_t n = sampled(i);
               Card card;
               if (loadCard(fullKeyOf(n), &card) != CardOutcome::Done) return false;
               card.notes = "Corregida " + std::to_string(i);
               return correctCard(fullKeyOf(n), card) == CardOutcome::Done;
           }));
    std::puts("");

    const int deletions = 3;
    report("deleting a card (seek, delete, pack)", timed(deletions, [&](int i) {
               const uint64_t n = sampled(searches + i);
               Card card;
               if (loadCard(fullKeyOf(n), &card) != CardOutcome::Done) return false;
               return deleteCard(fullKeyOf(n), card.values[0]) == CardOutcome::Done;
           }));
    // The same deletion in its two halves: the record marked, then the table packed.
    std::vector<double> marking, packing;
    for (int i = 0; i < deletions; ++i) {
        const std::string key = fullKeyOf(sampled(searches + deletions + i));
        auto start = Clock::now();
        {
            OpenFilmTable table("TN");
            cf::DBSEEK(Value::string(key));
            if (!table.usable() || cf::__EOF() || !cf::DBDELETE()) return 1;
        }
        marking.push_back(milliseconds(start));
        start = Clock::now();
        {
            OpenFilmTable table(nullptr);
            if (!table.usable() || !cf::__DBPACK()) return 1;
        }
        packing.push_back(milliseconds(start));
    }
    auto median = [](std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    std::printf("%-44s median %9.2f ms\n", "  of which: seeking and marking it deleted",
                median(marking));
    std::printf("%-44s median %9.2f ms\n", "  of which: packing it out (orders rebuilt)",
                median(packing));
    report("  of which: packing with nothing to remove", timed(deletions, [](int) {
               OpenFilmTable table(nullptr);
               return table.usable() && cf::__DBPACK();
           }));
    return 0;
}
