// A second program that holds files of the catalogue for exclusive use, as another running
// copy of the program does while it works: it opens each file named, prints "held" and keeps
// them until its standard input ends.
//
//   catalogue_holder FILE...
#include <cstdio>
#include <vector>

#include "platform/env.h"

int main(int argc, char** argv) {
    using namespace cf::platform;
    std::vector<Handle> held;
    for (int i = 1; i < argc; ++i) {
        const Handle h = env().open(argv[i], Access::ReadWrite, Share::Exclusive);
        if (h == kInvalidHandle) {
            std::fprintf(stderr, "cannot hold %s (code %u)\n", argv[i], env().lastError());
            return 1;
        }
        held.push_back(h);
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    for (Handle h : held)
        env().close(h);
    return 0;
}
