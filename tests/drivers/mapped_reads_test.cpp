// A table and its index file that another process cuts short while they are open, between two
// reads: the files are read through maps by then, and the reads after the cut go as short
// reads go (never a fault that ends the process, never bytes that are gone), and nothing is
// written on the strength of the missing bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands.h"
#include "engine/error_codes.h"
#include "engine/order_failures.h"
#include "tests/drivers/cdx_fixture.h"
#include "tests/platform/test_support.h"

namespace cf {
namespace {

using test::Raised;

constexpr int kRecords = 20000;
constexpr uint64_t kRecordLength = 1 + 6 + 30;
constexpr uint64_t kHeaderLength = 32 + 2 * 32 + 2;

std::string titleOf(int i) {
    return "Title " + std::to_string(i * 7919 % 100003);
}

// Cuts the file at path to size from a process of its own, as another program would.
void cutInAnotherProcess(const std::string& path, uint64_t size) {
    const std::string answer = platform::test::runInChild([&] {
        return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0 ? "cut" : "not cut";
    });
    ASSERT_EQ(answer, "cut") << path;
}

class MappedReadsTest : public test::CdxAreaTest {
protected:
    void SetUp() override {
        CdxAreaTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", 30}}));
        ASSERT_EQ(current()->recordLength, kRecordLength);
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string(titleOf(i))));
        }
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        DBCLOSEAREA();
        ASSERT_TRUE(takeRaised().empty());
    }

    // Reads record n; answers its number, or 0 when the read failed.
    int64_t numberOf(int n) {
        EXPECT_TRUE(DBGOTO(Value::integer(n)));
        const Value v = get("NU");
        return v.isNumber() ? v.asInteger() : 0;
    }
};

// Opened shared, so that every record and page is read from the file at each visit.
TEST_F(MappedReadsTest, RecordsPastACutAreReportedAsShortReads) {
    ASSERT_TRUE(use("films", true));
    for (int n = 1; n <= kRecords; n += 3)
        ASSERT_EQ(numberOf(n), n);
    const std::string before = bytesOf("films.dbf");
    const int kept = 500;
    const uint64_t cut = kHeaderLength + kept * kRecordLength + 10;
    cutInAnotherProcess(path("films.dbf"), cut);
    EXPECT_EQ(numberOf(kept), kept);
    EXPECT_TRUE(takeRaised().empty());
    for (const int n : {kept + 1, kRecords, kept + 200}) {
        EXPECT_EQ(numberOf(n), 0) << n;
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{23, 1010}})) << n;
    }
    EXPECT_EQ(numberOf(3), 3);
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("films.dbf"), before.substr(0, cut)) << "nothing written after the cut";
}

TEST_F(MappedReadsTest, SeeksInAnIndexFileCutShortFindNothingFromTheMissingPages) {
    ASSERT_TRUE(use("films"));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ORDSETFOCUS(Value::string("TN"));
    // The first titles in order, whose leaves lie apart from the last title's: its leaf is
    // read for the first time after the cut (the bag keeps the pages it read while nobody
    // changes the file).
    std::vector<std::pair<std::string, int>> titles;
    for (int i = 1; i <= kRecords; ++i)
        titles.emplace_back(titleOf(i), i);
    std::sort(titles.begin(), titles.end());
    for (int round = 0; round < 10; ++round) {
        for (size_t k = 0; k < 5; ++k) {
            ASSERT_TRUE(DBSEEK(Value::string(titles[k].first))) << k;
            ASSERT_EQ(__RECNO().asInteger(), titles[k].second);
        }
    }
    ASSERT_TRUE(takeRaised().empty());
    const std::string before = bytesOf("films.cdx");
    // The file header and the tag catalogue stay, and the first half of the tag's pages.
    const uint64_t cut = before.size() / 2 + 100;
    cutInAnotherProcess(path("films.cdx"), cut);
    // Every seek after the cut either finds its own record (its pages were read before, or
    // lie before the cut) or fails; what it reports is the corruption of the order, never
    // anything read from bytes that are gone.
    size_t found = 0;
    for (const auto& [title, record] : titles) {
        if (DBSEEK(Value::string(title))) {
            EXPECT_EQ(__RECNO().asInteger(), record) << title;
            ++found;
        }
        for (const Raised& r : takeRaised())
            EXPECT_EQ(r, (Raised{EG_CORRUPTION, kSubOrderCorrupt})) << title;
    }
    EXPECT_LT(found, titles.size()) << "the titles whose pages are gone are not found";
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("films.cdx"), before.substr(0, cut)) << "nothing written after the cut";
}

}  // namespace
}  // namespace cf
