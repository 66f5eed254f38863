// The file header of a bag of an exclusively opened table is held between the allocations of
// an operation and written once at its end, and pages that allocation appends reach the file
// with the operation's other pages. The file must end every operation exactly as a bag of a
// shared table, which writes the header at every allocation, leaves it; and a header that
// cannot be written keeps the operation's pages off the file, so that the free list on file
// never names a page in use.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/order_list.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

constexpr int kRecords = 3000;
constexpr int kTitle = 20;

std::string titleOf(uint32_t n) {
    return scatteredTitle(n, 1000003, 7);
}

class CdxHeldHeaderTest : public CdxAreaTest {
protected:
    // Tables a and b with the same records and the same bag, made by the same steps.
    void makeTable(const std::string& name) {
        ASSERT_TRUE(create(name, {{"NU", "N", 6}, {"TN", "C", kTitle}}));
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string(titleOf(static_cast<uint32_t>(i)))));
        }
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        ASSERT_TRUE(createTag(Value(), "NU", "NU"));
        DBCLOSEAREA();
    }
    void openIn(const std::string& name, bool shared) {
        ASSERT_TRUE(use(name, shared, false, Value::string(name)));
        ASSERT_TRUE(ORDLISTADD(Value::string(path(name))));
        ORDSETFOCUS(Value::string("TN"));
    }
    void change(const std::string& table, uint32_t rec, const std::string& title) {
        DBSELECTAREA(Value::string(table));
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(DBRLOCK());
        ASSERT_TRUE(put("TN", Value::string(title)));
        ASSERT_TRUE(DBCOMMIT()) << ::testing::PrintToString(takeRaised());
        DBUNLOCK();
        ASSERT_TRUE(takeRaised().empty());
    }
};

// Random moves split full leaves (every leaf of a new tag is full), moves of a run of
// neighbouring titles to the end empty leaves and put their pages on the free list, and the
// moves after them take pages from it again.
TEST_F(CdxHeldHeaderTest, ExclusiveAndSharedTablesLeaveTheSameBagAfterEveryChange) {
    makeTable("a");
    makeTable("b");
    ASSERT_EQ(bytesOf("a.cdx"), bytesOf("b.cdx"));
    openIn("a", false);
    openIn("b", true);
    std::mt19937 random(4242);
    for (int step = 0; step < 600; ++step) {
        const auto rec = static_cast<uint32_t>(random() % kRecords + 1);
        std::string title;
        if (step >= 200 && step < 300) {
            title = "Z" + std::to_string(1000 + step);  // the run moved to the end
        } else {
            title = titleOf(static_cast<uint32_t>(random()));
        }
        change("a", step >= 200 && step < 300 ? static_cast<uint32_t>(step) : rec, title);
        change("b", step >= 200 && step < 300 ? static_cast<uint32_t>(step) : rec, title);
        ASSERT_EQ(bytesOf("a.cdx"), bytesOf("b.cdx")) << "after change " << step;
    }
    DBSELECTAREA(Value::string("a"));
    ORDLISTCLEAR();
    const CheckResult r = checkBagFile(path("a.cdx"), tableCheckOptions(current()));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

TEST_F(CdxHeldHeaderTest, AHeaderThatCannotBeWrittenKeepsTheOperationsPagesOffTheFile) {
    makeTable("a");
    openIn("a", false);
    WatchedFileEnv env("a.cdx");
    env.watch(bagHandle("a"));
    platform::setEnv(&env);
    // The greatest title moves before the first one: the first leaf is full and splits, so
    // the operation takes a page and changes the header, which goes out first.
    DBGOBOTTOM();
    const auto last = static_cast<uint32_t>(__RECNO().asInteger());
    const std::string before = bytesOf("a.cdx");
    ASSERT_TRUE(put("TN", Value::string("A")));
    env.writeFaultAt(1, WatchedFileEnv::Fault::Fail);
    EXPECT_FALSE(DBCOMMIT());
    bool reported = false;
    for (const ErrorObject& e : seen_)
        reported = reported || e.genCode() == EG_WRITE;
    EXPECT_TRUE(reported);
    takeRaised();
    EXPECT_EQ(bytesOf("a.cdx"), before);
    // The next change reads the header from the file again and writes a sound bag.
    env.disarmWatched();
    platform::setEnv(nullptr);
    ASSERT_TRUE(ORDLISTREBUILD());
    change("a", last, "B");
    ORDLISTCLEAR();
    const CheckResult r = checkBagFile(path("a.cdx"), tableCheckOptions(current()));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

}  // namespace
}  // namespace cf::test
