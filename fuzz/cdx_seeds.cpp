// Writes a starting corpus for cdx_bag_fuzz: order bags made by the engine itself over small
// tables, covering one-leaf tags, trees of two and three levels, numeric, date and logical
// keys, FOR conditions, unique and descending tags, an empty tag and a bag after changes.
//
// Usage: cdx_seeds DIRECTORY   (the bags are written there as seed-NN.cdx)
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
    std::vector<std::vector<std::string>> tags;  // name, key, FOR
    bool changes = false;
};

std::string title(int i) {
    static const char* words[] = {"EL ", "LA ", "NOCHE ", "CIUDAD ", "AMOR ", "GUERRA ", "MAR "};
    std::string t;
    for (int n = i; t.size() < 30; n = n / 7 + 3)
        t += words[n % 7];
    return t + std::to_string(i);
}

bool makeTable(const std::string& path, int records) {
    const Value structure = Value::array({Value::array({Value::string("NU"), Value::string("N"),
                                                        Value::integer(10), Value::integer(0)}),
                                          Value::array({Value::string("TN"), Value::string("C"),
                                                        Value::integer(45), Value::integer(0)}),
                                          Value::array({Value::string("FE"), Value::string("D"),
                                                        Value::integer(8), Value::integer(0)}),
                                          Value::array({Value::string("VI"), Value::string("L"),
                                                        Value::integer(1), Value::integer(0)})});
    if (!cf::DBCREATE(Value::string(path), structure, Value::string("DBFCDX"),
                      Value::logical(true))) {
        return false;
    }
    for (int i = 1; i <= records; ++i) {
        cf::DBAPPEND();
        cf::FIELDPUT(Value::string("NU"), Value::integer((i * 7919) % 100003));
        cf::FIELDPUT(Value::string("TN"), Value::string(title(i)));
        cf::FIELDPUT(Value::string("FE"), Value::date(2450000 + i % 9000));
        cf::FIELDPUT(Value::string("VI"), Value::logical(i % 3 == 0));
    }
    return cf::DBCOMMIT();
}

void createTag(const std::vector<std::string>& tag, bool descending, bool unique) {
    Array conditions(15);
    if (tag.size() > 2) conditions[0] = Value::string(tag[2]);
    conditions[10] = Value::logical(descending);
    conditions[12] = Value::logical(true);
    cf::ORDCONDSET(conditions);
    cf::ORDCREATE(Value(), Value::string(tag[0]), Value::string(tag[1]), Value(),
                  Value::logical(unique));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: cdx_seeds DIRECTORY\n", stderr);
        return 2;
    }
    cf::programStartup();
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directories(work);
    const std::vector<Seed> seeds = {
        {0, {{"TN", "TN"}}},
        {5, {{"TN", "TN"}, {"NU", "NU"}}},
        {600, {{"TN", "TN"}, {"FE", "FE", "VI"}, {"VI", "VI"}}},
        {3000, {{"NU", "NU"}, {"UP", "UPPER(TN)", "NU > 500"}}},
        {200, {{"TN", "TN"}}, true},
    };
    int n = 0;
    for (const Seed& seed : seeds) {
        // Appended rather than "t" + text: GCC 12 warns (-Wrestrict, wrongly) on the operator+
        // that inserts at the front once it is inlined.
        std::string base = "t";
        base += std::to_string(n);
        const std::string table = (work / base).string();
        if (!makeTable(table, seed.records)) return 1;
        for (size_t i = 0; i < seed.tags.size(); ++i)
            createTag(seed.tags[i], i == 1, i == 2);
        if (seed.changes) {
            // Key maintenance leaves split, widened and freed pages behind.
            for (int r = 1; r <= seed.records; r += 3) {
                cf::DBGOTO({Value::integer(r)});
                std::string changed = "Z";
                changed += title(r);
                cf::FIELDPUT(Value::string("TN"), Value::string(changed));
                if (r % 2 == 0) cf::DBDELETE();
            }
            cf::DBCOMMIT();
        }
        cf::DBCLOSEAREA();
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02d.cdx", n);
        std::filesystem::copy_file(table + ".cdx", dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
        ++n;
    }
    std::filesystem::remove_all(work);
    cf::orderlyTermination(0);
}
