// Writes a starting corpus for ntx_order_fuzz: order files made by the engine itself over
// small tables of the target's fields, covering an empty order, one leaf, trees of two and
// three levels, numeric, date and logical keys, keys of 256 bytes (two to a page), FOR
// conditions, unique and descending orders, and an order after changes (split and freed
// pages).
//
// Usage: ntx_seeds DIRECTORY   (the files are written there as seed-NN.ntx)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/termination.h"

namespace {

using cf::Array;
using cf::Value;

struct Seed {
    int records;
    const char* key;
    const char* forText;
    bool unique, descending, changes;
};

bool makeTable(const std::string& path, int records) {
    const auto field = [](const char* name, const char* type, int length) {
        return Value::array(
            {Value::string(name), Value::string(type), Value::integer(length), Value::integer(0)});
    };
    const Value structure = Value::array(
        {field("NU", "N", 10), field("TN", "C", 45), field("FE", "D", 8), field("VI", "L", 1)});
    if (!cf::DBCREATE(Value::string(path), structure, Value::string("DBFNTX"),
                      Value::logical(true))) {
        return false;
    }
    for (int i = 1; i <= records; ++i) {
        cf::DBAPPEND();
        cf::FIELDPUT(Value::string("NU"), Value::integer((i * 7919) % 100003 - 500));
        cf::FIELDPUT(Value::string("TN"),
                     Value::string(std::string("T").append(std::to_string(i * 37 % 1009))));
        cf::FIELDPUT(Value::string("FE"), Value::date(2450000 + i % 9000));
        cf::FIELDPUT(Value::string("VI"), Value::logical(i % 3 == 0));
    }
    return cf::DBCOMMIT();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: ntx_seeds DIRECTORY\n", stderr);
        return 2;
    }
    cf::programStartup();
    const std::filesystem::path dir = argv[1];
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directories(work);
    const std::vector<Seed> seeds = {
        {0, "TN", "", false, false, false},
        {5, "TN", "", false, false, false},
        {120, "NU", "", false, false, false},
        {3000, "TN", "", false, false, false},
        {600, "FE", "VI", false, true, false},
        {200, "VI", "", false, false, false},
        {60, "PADR(TN, 256)", "", false, false, false},
        {800, "UPPER(TN)", "NU > 500", true, false, false},
        {400, "TN", "", false, false, true},
    };
    int n = 0;
    for (const Seed& seed : seeds) {
        const std::string table = (work / std::string("t").append(std::to_string(n))).string();
        if (!makeTable(table, seed.records)) return 1;
        Array conditions(11);
        if (*seed.forText) conditions[0] = Value::string(seed.forText);
        conditions[10] = Value::logical(seed.descending);
        cf::ORDCONDSET(conditions);
        if (!cf::ORDCREATE(Value::string(table), Value::string("SEED"), Value::string(seed.key),
                           Value(), Value::logical(seed.unique))) {
            return 1;
        }
        if (seed.changes) {
            for (int r = 1; r <= seed.records; r += 2) {
                cf::DBGOTO({Value::integer(r)});
                cf::FIELDPUT(Value::string("TN"), Value::string(r % 4 ? "A" : "Z"));
            }
            cf::DBCOMMIT();
        }
        cf::DBCLOSEAREA();
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02d.ntx", n);
        std::filesystem::copy_file(table + ".ntx", dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
        ++n;
    }
    std::filesystem::remove_all(work);
    cf::orderlyTermination(0);
}
