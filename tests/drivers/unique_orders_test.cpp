// Unique orders of both index drivers under changes: whatever records change, append or
// take each other's values, the order keeps exactly one key per distinct value among the
// records (values that the collated comparison calls equal, such as "u" and "\xFA", being
// one), held by a record that has it, checked against a plain model after every step and
// with the driver's checker.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/ntx/ntx_check.h"
#include "engine/collation.h"
#include "engine/commands.h"
#include "engine/workareas.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {
namespace {

// One run of the suite: the driver, and the FOR condition its order is built with.
struct UniqueCase {
    const char* driver;
    const char* forText;  // over NU; empty: none
};

class UniqueOrderTest : public DbfTest, public ::testing::WithParamInterface<UniqueCase> {
protected:
    void SetUp() override {
        // Set before the base set-up runs, so that it already finds the driver of this case.
        driver_ = GetParam().driver;
        DbfTest::SetUp();
    }

    bool ntx() const { return driver_ == "DBFNTX"; }
    // The model's form of the FOR text: any non-empty text counts as NU % 4 != 0. A record with NU
    // 8 stays out of the order, one with NU 9 is in. Records count from 1, the vectors from 0.
    bool passes(uint32_t rec) const {
        return std::string(GetParam().forText).empty() || nu_[rec - 1] % 4 != 0;
    }

    void openOrder() {
        ASSERT_TRUE(use("u"));
        ASSERT_TRUE(ORDLISTADD(Value::string(path(ntx() ? "uq.ntx" : "u.cdx"))));
    }

    void createOrder() {
        if (*GetParam().forText) {
            // The condition has to be set before ORDCREATE, which builds the order with it.
            Array conditions(1);
            conditions[0] = Value::string(GetParam().forText);
            ORDCONDSET(conditions);
        }
        ASSERT_TRUE(ORDCREATE(ntx() ? Value::string(path("uq")) : Value(), Value::string("UQ"),
                              Value::string("K"), Value(), Value::logical(true)));
    }

    static bool collatedLess(const std::string& a, const std::string& b) {
        return collatedCompare(reinterpret_cast<const uint8_t*>(a.data()),
                               reinterpret_cast<const uint8_t*>(b.data()), a.size()) < 0;
    }

    // The walk: strictly ascending values, one per distinct value of the records that pass,
    // each visited record holding the value it stands for.
    void expectModel(const std::string& when) {
        std::set<std::string, decltype(&collatedLess)> values(&collatedLess);
        for (uint32_t rec = 1; rec <= k_.size(); ++rec)
            if (passes(rec)) values.insert(k_[rec - 1]);
        std::vector<std::string> seen;
        DBGOTOP();
        while (!__EOF() && seen.size() <= k_.size()) {
            const auto rec = static_cast<uint32_t>(__RECNO().asInteger());
            ASSERT_TRUE(passes(rec)) << when;
            seen.push_back(k_[rec - 1]);
            ASSERT_EQ(get("K").asString(), seen.back()) << when;
            DBSKIP();
        }
        ASSERT_EQ(seen.size(), values.size()) << when;
        auto value = values.begin();
        for (const std::string& s : seen) {
            ASSERT_FALSE(collatedLess(s, *value) || collatedLess(*value, s)) << when << ": " << s;
            ++value;
        }
    }

    // Records with random values of the table, then 300 random changes and appends, the order
    // matched against the model after each and checked by the driver's checker now and then.
    void changeRandomly(const std::vector<std::string>& table) {
        std::mt19937 rng(4242);
        ASSERT_TRUE(create("u", {{"NU", "N", 4}, {"K", "C", 4}}));
        // The field's value: the text padded with blanks to the field's 4 bytes.
        const auto pick = [&] {
            std::string v = table[rng() % table.size()];
            v.resize(4, ' ');
            return v;
        };
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(DBAPPEND());
            nu_.push_back(static_cast<int>(rng() % 50));
            k_.push_back(pick());
            ASSERT_TRUE(put("NU", Value::integer(nu_.back())));
            ASSERT_TRUE(put("K", Value::string(k_.back())));
        }
        createOrder();
        expectModel("after the build");
        for (int step = 0; step < 300 && !HasFatalFailure(); ++step) {
            const std::string when = "step " + std::to_string(step);
            const int op = static_cast<int>(rng() % 10);
            if (op == 0) {
                ASSERT_TRUE(DBAPPEND());
                nu_.push_back(0);
                k_.emplace_back(4, ' ');
            } else {
                DBGOTO(Value::integer(1 + rng() % k_.size()));
            }
            const auto rec = static_cast<uint32_t>(__RECNO().asInteger());
            if (op < 8) {
                k_[rec - 1] = pick();
                ASSERT_TRUE(put("K", Value::string(k_[rec - 1])));
            }
            if (op == 0 || op >= 7) {
                nu_[rec - 1] = static_cast<int>(rng() % 50);
                ASSERT_TRUE(put("NU", Value::integer(nu_[rec - 1])));
            }
            ASSERT_TRUE(DBCOMMIT());
            expectModel(when);
            if (step % 25 == 24) expectChecked(when);
        }
        EXPECT_TRUE(takeRaised().empty());
    }

    // Runs the driver's checker on the index file with the table reopened, then opens table and
    // order again, so the steps that follow work on an order read back from its file.
    void expectChecked(const std::string& when) {
        DBCLOSEAREA();
        ASSERT_TRUE(use("u"));
        Area* area = currentArea();
        if (ntx()) {
            const ntx::CheckResult r =
                ntx::checkOrderFile(path("uq.ntx"), [area](const ntx::Header& h, auto* keys) {
                    return ntx::tableKeysOf(area, h, keys);
                });
            ASSERT_TRUE(r.ok()) << when << ": " << r.faults.front();
        } else {
            const cdx::CheckResult r =
                cdx::checkBagFile(path("u.cdx"), cdx::tableCheckOptions(area));
            ASSERT_TRUE(r.ok()) << when << ": " << cdx::describe(r.faults.front());
        }
        DBCLOSEAREA();
        openOrder();
    }

    // The model: K and NU of record i + 1 stand at index i.
    std::vector<std::string> k_;
    std::vector<int> nu_;
};

TEST_P(UniqueOrderTest, OneKeyPerDistinctValueThroughEveryChange) {
    changeRandomly({"A", "B", "C", "D", "E"});
}

// Accented and plain vowels weigh the same; capitals and the n-tilde do not; a short text is
// padded, so "u" and "u " are one byte-identical value.
TEST_P(UniqueOrderTest, CollatedEqualValuesAreOneValue) {
    changeRandomly({"u", "u ", "\xFA", "\xFC", "U", "\xDA", "a", "\xE1", "n", "\xF1"});
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, UniqueOrderTest,
    ::testing::Values(UniqueCase{"DBFNTX", ""}, UniqueCase{"DBFNTX", "NU % 4 != 0"},
                      UniqueCase{"DBFCDX", ""}, UniqueCase{"DBFCDX", "NU % 4 != 0"}),
    [](const auto& info) {
        return std::string(info.param.driver) + (*info.param.forText ? "For" : "");
    });

}  // namespace
}  // namespace cf::test
