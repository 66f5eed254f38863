// Opens each input as a table file with the DBF driver (and, beside it, a memo file whose
// blocks after the header repeat the input), walks it, reads every field, changes, appends
// and packs. Table files come from other programs: no input may crash, hang or throw, and a
// header that cannot be used must fail as corruption.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "fuzz/fuzz_support.h"

namespace {

using cf::fuzz::passingHandler;
using cf::fuzz::writeFile;

const std::string& directory() {
    return cf::fuzz::scratchDirectory();
}

void walk() {
    for (int guard = 0; guard < 50 && !cf::__EOF(); ++guard) {
        for (uint16_t i = 1; i <= cf::__FCOUNT(); ++i)
            cf::FIELDGET(cf::__FIELDNAME(cf::Value::integer(i)));
        cf::__DELETED();
        cf::DBSKIP();
        cf::takePendingBreak();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        cf::startTableEngine();
        return true;
    }();
    (void)started;
    cf::ERRORBLOCK(passingHandler);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string memo(512, '\0');
    memo[0] = 1;
    writeFile(directory() + "/t.dbf", input);
    writeFile(directory() + "/t.dbt", memo + input);
    if (cf::DBUSEAREA(cf::Value::logical(true), cf::Value::string("DBF"),
                      cf::Value::string(directory() + "/t.dbf"))) {
        walk();
        cf::DBGOTOP();
        if (cf::__FCOUNT() > 0) {
            const cf::Value name = cf::__FIELDNAME(cf::Value::integer(1));
            cf::FIELDPUT(name, cf::FIELDGET(name));
        }
        if (cf::__LASTREC().asInteger() < 1000) {
            cf::DBAPPEND();
            cf::DBDELETE();
            cf::DBCOMMIT();
            cf::__DBPACK();
        }
        cf::takePendingBreak();
        cf::DBCLOSEAREA();
    }
    cf::takePendingBreak();
    return 0;
}
