// Writes that fail: a rebuild that cannot finish leaves an order that is whole (the old tree
// or the new one) and passes the checker against the table; a creation that cannot finish
// leaves the folder as it was; a change whose page cannot be written leaves a tree that is
// sound and reports the failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engine/commands.h"
#include "platform/fault_env.h"
#include "tests/drivers/ntx_fixture.h"

namespace cf::test {
namespace {

class NtxFaultTest : public NtxTest {
protected:
    void SetUp() override {
        NtxTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", 10}}));
        for (int i = 1; i <= 600; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(
                put("TN", Value::string(std::string("T").append(std::to_string(i * 7919 % 1000)))));
        }
        ASSERT_TRUE(createOrder("tn", "TN"));
        // Changes leave split pages behind, so that the rebuilt tree is smaller.
        for (int i = 1; i <= 600; i += 3) {
            DBGOTO(Value::integer(i));
            ASSERT_TRUE(put("TN", Value::string(std::string("C").append(std::to_string(i)))));
        }
        DBCLOSEAREA();
    }
    void TearDown() override {
        platform::setEnv(nullptr);
        NtxTest::TearDown();
    }
};

TEST_F(NtxFaultTest, ARebuildThatFailsLeavesAWholeOrder) {
    const std::string before = bytesOf("tn.ntx");
    bool finished = false;
    for (uint64_t n = 1; !finished && n < 200; ++n) {
        writeBytes("tn.ntx", before);
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(addOrder("tn.ntx"));
        platform::FaultEnv faults;
        platform::setEnv(&faults);
        faults.failWriteAt(n);
        finished = ORDLISTREBUILD();
        platform::setEnv(nullptr);
        DBCLOSEAREA();
        takeRaised();
        ASSERT_TRUE(use("t"));
        const ntx::CheckResult r = check("tn.ntx");
        EXPECT_TRUE(r.ok()) << "write " << n << ": " << r.faults.front();
        EXPECT_EQ(r.keyCount, 600u) << "write " << n;
        DBCLOSEAREA();
    }
    EXPECT_TRUE(finished) << "some number of writes lets the rebuild finish";
    EXPECT_LT(bytesOf("tn.ntx").size(), before.size()) << "the rebuilt tree took the old place";
}

// Creating an order in the place of an order file, or where there is none, through every
// write, commit and rename that can fail: a failure leaves every file as it was and nothing
// beside them; the creation that finishes gives the new order.
TEST_F(NtxFaultTest, ACreationThatFailsLeavesTheFilesAsTheyWere) {
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(path("")))
            found.insert(e.path().filename().string());
        return found;
    };
    const std::string order = bytesOf("tn.ntx");
    const std::set<std::string> files = names();
    using Strike = void (platform::FaultEnv::*)(uint64_t, uint16_t);
    const struct {
        const char* call;
        Strike strike;
    } kinds[] = {{"write", &platform::FaultEnv::failWriteAt},
                 {"commit", &platform::FaultEnv::failCommitAt},
                 {"rename", &platform::FaultEnv::failRenameAt}};
    for (const char* file : {"tn.ntx", "nu.ntx"}) {
        for (const auto& kind : kinds) {
            bool finished = false;
            for (uint64_t n = 1; !finished && n < 200; ++n) {
                const std::string at =
                    std::string(file) + ", " + kind.call + " " + std::to_string(n);
                ASSERT_TRUE(use("t"));
                platform::FaultEnv faults;
                platform::setEnv(&faults);
                (faults.*kind.strike)(n, platform::kOsDiskFull);
                finished = createOrder(file, "NU");
                platform::setEnv(nullptr);
                DBCLOSEAREA();
                const std::vector<Raised> raised = takeRaised();
                if (finished) {
                    EXPECT_TRUE(raised.empty()) << at;
                    break;
                }
                EXPECT_EQ(names(), files) << at;
                EXPECT_EQ(bytesOf("tn.ntx"), order) << at;
            }
            ASSERT_TRUE(finished) << file << ", " << kind.call;
            ASSERT_TRUE(use("t"));
            const ntx::CheckResult r = check(file);
            EXPECT_TRUE(r.ok()) << file << ": " << r.faults.front();
            EXPECT_EQ(r.keyCount, 600u);
            DBCLOSEAREA();
            // Back to the files the next round starts from.
            writeBytes("tn.ntx", order);
            std::filesystem::remove(path("nu.ntx"));
        }
    }
}

TEST_F(NtxFaultTest, AChangeWhosePageCannotBeWrittenLeavesASoundTree) {
    for (uint64_t n = 1; n <= 4; ++n) {
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(addOrder("tn.ntx"));
        DBGOTO(Value::integer(static_cast<int64_t>(10 + n)));
        ASSERT_TRUE(put("TN", Value::string(std::string("A").append(std::to_string(n)))));
        platform::FaultEnv faults;
        platform::setEnv(&faults);
        faults.failWriteAt(n);
        DBCOMMIT();
        platform::setEnv(nullptr);
        const std::vector<Raised> raised = takeRaised();
        ASSERT_FALSE(raised.empty()) << "write " << n;
        EXPECT_EQ(raised.front(), (Raised{24, 1011})) << "write " << n;
        DBCLOSEAREA();
        EXPECT_TRUE(takeRaised().empty()) << "write " << n << ": nothing more at the close";
        // The tree is whole; its keys may miss the change, which the checker against the
        // table names and a rebuild puts right.
        const ntx::CheckResult r = ntx::checkOrderBytes(bytesOf("tn.ntx"));
        EXPECT_TRUE(r.ok()) << "write " << n << ": " << r.faults.front();
        // A fresh rebuild puts the order right with the table again.
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(addOrder("tn.ntx"));
        ASSERT_TRUE(ORDLISTREBUILD());
        EXPECT_TRUE(check("tn.ntx").ok());
        DBCLOSEAREA();
        takeRaised();
    }
}

// A change of a record with two open orders whose n-th write fails, through every write it
// makes: the failure is reported and the files stay exactly as they were. Given up at the
// close, the change leaves them so (the closing does not make it again) and no journal
// behind; tried again by the next commit, it is whole, its keys in both orders (the failed
// try had its keys taken back with the record), or still absent from every file.
TEST_F(NtxFaultTest, AChangeWhoseWriteFailsIsMadeAgainWholeOrGivenUp) {
    ASSERT_TRUE(use("t"));
    ASSERT_TRUE(createOrder("nu.ntx", "NU"));
    DBCLOSEAREA();
    const std::vector<std::string> names = {"t.dbf", "tn.ntx", "nu.ntx"};
    std::vector<std::string> start;
    for (const std::string& name : names)
        start.push_back(bytesOf(name));
    // The files that differ from the ones the change started from.
    const auto changedFiles = [&] {
        std::string changed;
        for (size_t i = 0; i < names.size(); ++i)
            if (bytesOf(names[i]) != start[i]) changed += names[i] + " ";
        return changed;
    };
    const struct {
        const char* name;
        uint32_t keys;  // in each order once the change is made
        std::function<bool()> change;
    } changes[] = {
        {"append", 601,
         [this] {
             return DBAPPEND() && put("NU", Value::integer(1000)) &&
                    put("TN", Value::string("NUEVO"));
         }},
        {"put", 600,
         [this] {
             DBGOTO(Value::integer(20));
             return put("NU", Value::integer(2000)) && put("TN", Value::string("CAMBIADO"));
         }},
    };
    for (const auto& c : changes) {
        for (const bool tryAgain : {false, true}) {
            bool finished = false;
            for (uint64_t n = 1; !finished && n < 100; ++n) {
                const std::string at = std::string(c.name) + (tryAgain ? ", tried again" : "") +
                                       ", write " + std::to_string(n);
                for (size_t i = 0; i < names.size(); ++i)
                    writeBytes(names[i], start[i]);
                ASSERT_TRUE(use("t"));
                ASSERT_TRUE(addOrder("tn.ntx"));
                ASSERT_TRUE(addOrder("nu.ntx"));
                ASSERT_TRUE(c.change()) << at;
                platform::FaultEnv faults;
                platform::setEnv(&faults);
                faults.failWriteAt(n);
                DBCOMMIT();
                platform::setEnv(nullptr);
                finished = takeRaised().empty();
                if (!finished) {
                    EXPECT_EQ(changedFiles(), "") << at << ": reported, yet changed";
                    if (tryAgain) {
                        DBCOMMIT();
                        EXPECT_TRUE(takeRaised().empty()) << at << ": the second try";
                    }
                }
                DBCLOSEAREA();
                EXPECT_TRUE(takeRaised().empty()) << at << ": nothing more at the close";
                EXPECT_FALSE(std::filesystem::exists(path("t.dbf.jnl"))) << at;
                const std::string changed = changedFiles();
                if (!finished && !tryAgain) {
                    EXPECT_EQ(changed, "") << at << ": the closing made the change";
                    continue;
                }
                // Whole: the table and both orders changed, or none of them.
                const bool made = changed == "t.dbf tn.ntx nu.ntx ";
                EXPECT_TRUE(made || changed.empty()) << at << ": only " << changed << "changed";
                EXPECT_TRUE(made || !finished) << at << ": a change that reported success";
                ASSERT_TRUE(use("t"));
                for (const char* order : {"tn.ntx", "nu.ntx"}) {
                    ASSERT_TRUE(addOrder(order));
                    const ntx::CheckResult r = check(order);
                    EXPECT_TRUE(r.ok()) << at << ", " << order << ": " << r.faults.front();
                    EXPECT_EQ(r.keyCount, made ? c.keys : 600u) << at << ", " << order;
                    ASSERT_TRUE(ORDLISTCLEAR());
                }
                DBCLOSEAREA();
            }
            EXPECT_TRUE(finished) << c.name << ": some number of writes lets the change finish";
        }
    }
}
}  // namespace
}  // namespace cf::test
