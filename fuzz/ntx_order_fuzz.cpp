// Reads each input as a single-order index file: the checker walks its tree and free list,
// then the DBFNTX driver opens it over a small table of the seeds' fields, walks it both
// ways, seeks, counts and changes a record's key through it. Order files come from other
// programs: no input may crash, hang or read outside a page; a file that cannot be used must
// fail as corruption.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/ntx/ntx_check.h"
#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "engine/termination.h"
#include "fuzz/fuzz_support.h"

namespace {

using cf::Value;

const std::string& table() {
    static const std::string path = cf::fuzz::scratchDirectory() + "/t";
    return path;
}

// The seeds' table: NU N 10, TN C 45, FE D 8, VI L 1, with a few records.
void makeTable() {
    const auto field = [](const char* name, const char* type, int length) {
        return Value::array(
            {Value::string(name), Value::string(type), Value::integer(length), Value::integer(0)});
    };
    cf::DBCREATE(Value::string(table()),
                 Value::array({field("NU", "N", 10), field("TN", "C", 45), field("FE", "D", 8),
                               field("VI", "L", 1)}),
                 Value::string("DBFNTX"));
    cf::DBUSEAREA(Value::logical(true), Value::string("DBFNTX"), Value::string(table()));
    for (int i = 1; i <= 40; ++i) {
        cf::DBAPPEND();
        cf::FIELDPUT(Value::string("NU"), Value::integer((i * 7919) % 1009));
        cf::FIELDPUT(Value::string("TN"), Value::string("T" + std::to_string(i * 37 % 101)));
        cf::FIELDPUT(Value::string("FE"), Value::date(2450000 + i));
    }
    cf::DBCLOSEAREA();
}

void walk(int direction) {
    for (int guard = 0; guard < 300 && !cf::__EOF() && !cf::__BOF(); ++guard) {
        cf::DBSKIP(Value::integer(direction));
        cf::takePendingBreak();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        cf::startTableEngine();
        cf::ERRORBLOCK(cf::fuzz::passingHandler);
        makeTable();
        // An input that ends the program (an unrecoverable internal error) is a finding.
        cf::setEngineShutdown([] { __builtin_trap(); });
        return true;
    }();
    (void)started;
    cf::ERRORBLOCK(cf::fuzz::passingHandler);
    const std::string input(reinterpret_cast<const char*>(data), size);
    cf::ntx::checkOrderBytes(input);
    const std::string order = cf::fuzz::scratchDirectory() + "/f.ntx";
    cf::fuzz::writeFile(order, input);
    if (cf::DBUSEAREA(Value::logical(true), Value::string("DBFNTX"), Value::string(table()))) {
        // A break answered by the handler is taken after each command, as the program's
        // recovery point would take it.
        const auto then = [](bool) { cf::takePendingBreak(); };
        then(cf::ORDLISTADD(Value::string(order)));
        if (!cf::ORDNAME().asString().empty()) {
            then(cf::DBGOTOP());
            walk(1);
            then(cf::DBGOBOTTOM());
            walk(-1);
            then(cf::DBSEEK(Value::string("T5")));
            then(cf::DBSEEK(Value::integer(500), Value::logical(true)));
            then(cf::ORDKEYCOUNT().isNil());
            then(cf::DBGOTO(Value::integer(3)));
            then(cf::FIELDPUT(Value::string("TN"), Value::string("T999")));
            then(cf::FIELDPUT(Value::string("NU"), Value::integer(3)));
            then(cf::DBCOMMIT());
        }
        cf::DBCLOSEAREA();
    }
    cf::takePendingBreak();
    return 0;
}
