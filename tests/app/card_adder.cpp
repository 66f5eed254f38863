// Another copy of the program adding a new card, without its windows, in the folder it is
// started in: it numbers the card as the new-card window does when it opens and prints
// "shown N"; when a line arrives on its standard input it stores the card as "Archivar Esta
// Ficha" does and prints "stored N" with the number the card got.
//
//   card_adder TITLE
#include <cstdio>
#include <string>

#include "app/card_store.h"
#include "drivers/startup.h"

int main(int argc, char** argv) {
    using namespace cf::app;
    if (argc != 2) return 2;
    cf::programStartup();
    int64_t shown = 0;
    if (nextCardNumber(&shown) != CardOutcome::Done) return 1;
    std::printf("shown %lld\n", static_cast<long long>(shown));
    std::fflush(stdout);
    if (std::getchar() == EOF) return 1;

    Card card;
    for (cf::Value& value : card.values)
        value = cf::Value::string("");
    card.values[0] = cf::Value::integer(shown, 10);
    card.values[1] = cf::Value::string(argv[1]);
    int64_t stored = 0;
    if (appendNewCard(card, &stored) != CardOutcome::Done) return 1;
    std::printf("stored %lld\n", static_cast<long long>(stored));
    std::fflush(stdout);
    return 0;
}
