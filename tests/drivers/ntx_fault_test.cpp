// Writes that fail: a rebuild that cannot finish leaves an order that is whole (the old tree
// or the new one) and passes the checker against the table; a creation that cannot finish
// leaves the folder as it was; a change whose page cannot be written leaves a tree that is
// sound and reports the failure.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace cf::test
