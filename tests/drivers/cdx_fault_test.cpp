// Reads, writes, opens and locks of a bag that go wrong. A page that cannot be read ends a
// seek or skip with no current key and no report; a page or header that cannot be written
// is a write failure naming the bag, and the table stays usable: it can be walked, closed and
// its orders rebuilt. A bag that cannot be opened is the open failure, tried again while the
// handler asks; a lock refused for another reason than someone else holding it is reported
// at once.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "engine/commands.h"
#include "engine/default_error.h"
#include "engine/error_codes.h"
#include "engine/events.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;
using Fault = WatchedFileEnv::Fault;

constexpr uint16_t kTitle = 12;
constexpr int kRecords = 3000;

class CdxFaultTest : public CdxAreaTest {
protected:
    void SetUp() override {
        CdxAreaTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", kTitle}}));
        std::mt19937 rng(31);
        static const char letters[] = "ABCDE\xC1\xD1 aeo";
        for (int i = 0; i < kRecords; ++i) {
            std::string t;
            const size_t n = 1 + rng() % 9;
            for (size_t j = 0; j < n; ++j)
                t.push_back(letters[rng() % (sizeof letters - 1)]);
            titles_.push_back(t);
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i + 1)));
            ASSERT_TRUE(put("TN", Value::string(t)));
        }
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        ASSERT_TRUE(createTag(Value(), "NU", "NU"));
        DBCLOSEAREA();
        ASSERT_TRUE(use("films"));
        ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
        ORDSETFOCUS(Value::string("TN"));
        env_.watch(bagHandle("films"));
        platform::setEnv(&env_);
    }

    // The tags as the records give them now.
    std::vector<TagDef> tags() const {
        std::vector<TagDef> t;
        t.emplace_back("TN", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, kRecords));
        t.emplace_back("NU", KeyModel{{8, kPadZero, false}, {}, {}}, buildLeafParams(8, kRecords));
        t[0].keyText = "TN";
        t[1].keyText = "NU";
        for (uint32_t rec = 1; rec <= titles_.size(); ++rec) {
            t[0].model.add(titles_[rec - 1], rec);
            t[1].model.add(numberKey(rec), rec);
        }
        for (TagDef& d : t)
            d.model.normalize();
        return t;
    }
    std::vector<uint32_t> inTitleOrder() const { return tags()[0].model.records; }

    Tag& tag() { return *controllingTag(current()); }
    Bag& bag() { return controllingBag(current())->bag; }

    // After a failure: the faults go, the orders are rebuilt from the table, and the work
    // area, the bag on disk and a fresh opening all agree with the records.
    void expectRecoverable(const char* what) {
        env_.disarmWatched();
        EXPECT_TRUE(DBGOTO(Value::integer(5))) << what;
        EXPECT_EQ(get("TN").asString(), titles_[4] + std::string(kTitle - titles_[4].size(), ' '))
            << what;
        takeRaised();
        ASSERT_TRUE(ORDLISTREBUILD()) << what << ": a rebuild after the failure";
        ORDSETFOCUS(Value::string("TN"));
        EXPECT_EQ(walk(), inTitleOrder()) << what;
        DBCLOSEAREA();
        const CheckResult r = cdx::checkBagFile(path("films.cdx"), optionsFor(tags()));
        EXPECT_TRUE(r.ok()) << what << "\n" << faultsText(r);
        ASSERT_TRUE(use("films")) << what;
        ASSERT_TRUE(ORDLISTADD(Value::string(path("films")))) << what;
        EXPECT_EQ(walk(), inTitleOrder()) << what;
        EXPECT_TRUE(takeRaised().empty()) << what;
    }

    // Among the reports raised so far: the write failure of the bag.
    void expectWriteFailure(const char* what, uint16_t osCode) {
        bool reported = false;
        for (const ErrorObject& e : seen_) {
            if (e.genCode() != EG_WRITE) continue;
            reported = true;
            EXPECT_EQ(e.get("FILENAME"), Value::string(path("films.cdx"))) << what;
            EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("DBFCDX")) << what;
            EXPECT_EQ(e.osCode(), osCode) << what;
        }
        EXPECT_TRUE(reported) << what << ": no write failure among " << seen_.size() << " reports";
    }

    std::vector<std::string> titles_;
    WatchedFileEnv env_{"films.cdx"};
};

struct ReadCase {
    Fault kind;
    uint64_t nth;  // the bag read that fails: the root, the interior page, the leaf
};
const ReadCase kReadCases[] = {{Fault::Fail, 1},  {Fault::Fail, 2},  {Fault::Fail, 3},
                               {Fault::Short, 1}, {Fault::Short, 2}, {Fault::Short, 3}};

std::string describe(const ReadCase& c) {
    return std::string(c.kind == Fault::Fail ? "failed" : "short") + " read " +
           std::to_string(c.nth);
}

TEST_F(CdxFaultTest, APageThatCannotBeReadEndsASeekAtTheEndOfTheFile) {
    const std::string title = titles_[1234];
    for (const ReadCase& c : kReadCases) {
        const std::string what = describe(c);
        ASSERT_TRUE(DBGOTO(Value::integer(1)));
        // The exclusive table keeps pages between operations: the seek is to read its path.
        forgetPages(bag(), 0, UINT64_MAX);
        env_.resetWatchedCounts();
        env_.readFaultAt(c.nth, c.kind);
        EXPECT_FALSE(DBSEEK(Value::string(title))) << what;
        EXPECT_FALSE(__FOUND()) << what;
        EXPECT_TRUE(__EOF()) << what;
        EXPECT_EQ(env_.reads(), c.nth) << what << ": the descent stops at the failed page";
        EXPECT_TRUE(bag().cache.readFailed) << what;
        EXPECT_FALSE(tag().tree.cursor.valid) << what;
        EXPECT_TRUE(takeRaised().empty()) << what;
        // The next seek reads the pages again.
        EXPECT_TRUE(DBSEEK(Value::string(title))) << what;
        EXPECT_EQ(get("TN").asString().substr(0, title.size()), title) << what;
    }
}

TEST_F(CdxFaultTest, APageThatCannotBeReadEndsASkip) {
    const std::vector<uint32_t> order = inTitleOrder();
    for (const ReadCase& c : kReadCases) {
        const std::string what = describe(c);
        // Forward: the skip ends at the end of the file.
        ASSERT_TRUE(DBGOTOP());
        // The exclusive table keeps pages between operations: the skip is to read its pages.
        forgetPages(bag(), 0, UINT64_MAX);
        env_.resetWatchedCounts();
        env_.readFaultAt(c.nth, c.kind);
        ASSERT_TRUE(DBSKIP(Value::integer(500))) << what;
        EXPECT_TRUE(__EOF()) << what;
        EXPECT_EQ(env_.reads(), c.nth) << what;
        EXPECT_FALSE(tag().tree.cursor.valid) << what;
        const auto forward = takeRaised();
        EXPECT_TRUE(forward.empty()) << what << ": " << ::testing::PrintToString(forward);
        ASSERT_TRUE(DBSKIP(Value::integer(-1))) << what;
        EXPECT_EQ(__RECNO().asInteger(), order.back()) << what;
        // Backward: the skip runs off like a skip past the first key, to the top.
        ASSERT_TRUE(DBGOBOTTOM());
        forgetPages(bag(), 0, UINT64_MAX);
        env_.readFaultAt(c.nth, c.kind);
        ASSERT_TRUE(DBSKIP(Value::integer(-500))) << what;
        EXPECT_TRUE(__BOF()) << what;
        EXPECT_EQ(__RECNO().asInteger(), order.front()) << what;
        const auto backward = takeRaised();
        EXPECT_TRUE(backward.empty()) << what << ": " << ::testing::PrintToString(backward);
        ASSERT_TRUE(DBSKIP(Value::integer(500)));
        EXPECT_EQ(__RECNO().asInteger(), order[500]) << what;
    }
}

struct WriteCase {
    const char* what;
    Fault kind;
    uint64_t nth;  // the bag write that fails
};
const WriteCase kWriteCases[] = {
    {"the first page written back fails", Fault::Fail, 1},
    {"the second page written back fails", Fault::Fail, 2},
    {"the first page written back comes up short", Fault::Short, 1},
};

// The greatest key moves before every other one: its leaf, the first leaf and the pages above
// them are written back when the record is written.
TEST_F(CdxFaultTest, AFailedPageWriteAtTheEndOfAKeyUpdateIsReported) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.what);
        const uint32_t rec = inTitleOrder().back();
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        const std::string moved = "\x01" + std::to_string(c.nth);
        ASSERT_TRUE(put("TN", Value::string(moved)));
        titles_[rec - 1] = moved;
        env_.resetWatchedCounts();
        env_.writeFaultAt(c.nth, c.kind);
        EXPECT_FALSE(DBCOMMIT()) << c.what;
        EXPECT_GE(env_.writes(), c.nth);
        expectWriteFailure(c.what, platform::kOsDiskFull);
        expectRecoverable(c.what);
        ORDSETFOCUS(Value::string("TN"));
    }
}

TEST_F(CdxFaultTest, AFailedPageWriteOfAKeyAddedByHandIsReported) {
    ASSERT_TRUE(DBGOTO(Value::integer(9)));
    env_.writeFaultAt(1, Fault::Fail);
    ORDKEYADD(Value(), Value(), Value::string("\x02"));
    expectWriteFailure("ORDKEYADD", platform::kOsDiskFull);
    expectRecoverable("ORDKEYADD");
}

// Creating a tag in a new bag: the file structure, the tag's header and its pages are each
// written straight to the file.
TEST_F(CdxFaultTest, AFailedWriteDuringTagCreationIsReportedAndLeavesNoHalfBag) {
    const std::string other = path("other");
    WatchedFileEnv faults("other.cdx");
    platform::setEnv(&faults);
    for (uint64_t nth : {1, 2, 4, 10}) {
        SCOPED_TRACE(nth);
        faults.writeFaultAt(nth, Fault::Fail);
        EXPECT_FALSE(createTag(Value::string(other), "X", "TN")) << nth;
        bool reported = false;
        for (const ErrorObject& e : seen_) {
            if (e.genCode() != EG_WRITE) continue;
            reported = true;
            EXPECT_EQ(e.get("FILENAME"), Value::string(other + ".cdx"));
            EXPECT_EQ(e.osCode(), platform::kOsDiskFull);
        }
        EXPECT_TRUE(reported) << nth;
        takeRaised();
        // The order list holds no half-made bag, the table walks in natural order, and the
        // same creation works once the disk takes the writes.
        EXPECT_EQ(ORDNAME().asString(), "") << nth;
        EXPECT_EQ(walk().size(), titles_.size()) << nth;
        faults.disarmWatched();
        ASSERT_TRUE(createTag(Value::string(other), "X", "TN"))
            << nth << ": " << ::testing::PrintToString(takeRaised());
        EXPECT_EQ(walk(), inTitleOrder()) << nth;
        EXPECT_TRUE(takeRaised().empty()) << nth;
        ASSERT_TRUE(ORDLISTCLEAR());
    }
    DBCLOSEAREA();
    std::vector<TagDef> x = {tags()[0]};
    x[0].name = "X";
    const CheckResult r = cdx::checkBagFile(other + ".cdx", optionsFor(x));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

// A new tag in a bag that is open: the bag's other tags stay as they were.
TEST_F(CdxFaultTest, AFailedWriteOfATagAddedToAnOpenBagKeepsTheOtherTags) {
    for (uint64_t nth : {1, 3}) {
        SCOPED_TRACE(nth);
        env_.writeFaultAt(nth, Fault::Fail);
        EXPECT_FALSE(createTag(Value(), "UP", "UPPER(TN)", TagCreation().asAdditive()));
        expectWriteFailure("additive creation", platform::kOsDiskFull);
        takeRaised();
        env_.disarmWatched();
        ORDSETFOCUS(Value::string("TN"));
        EXPECT_EQ(ORDNAME().asString(), "TN");
        EXPECT_EQ(walk(), inTitleOrder());
        EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 2);
    }
    expectRecoverable("additive creation");
}

TEST_F(CdxFaultTest, AFailedWriteDuringARebuildIsReportedAndTheTableStaysUsable) {
    for (uint64_t nth : {1, 2, 5, 40}) {
        SCOPED_TRACE(nth);
        env_.writeFaultAt(nth, Fault::Fail);
        EXPECT_FALSE(ORDLISTREBUILD());
        expectWriteFailure("rebuild", platform::kOsDiskFull);
        takeRaised();
        // Whatever the half-written bag holds, moving in it must not go wrong.
        env_.disarmWatched();
        DBGOTOP();
        DBSKIP(Value::integer(10));
        DBSEEK(Value::string(titles_[100]));
        DBGOBOTTOM();
        takeRaised();
        expectRecoverable("rebuild");
    }
}

// Another handle holds the bag exclusively; the handler answers retry for the first
// `retries` reports, and may close that handle before the last of those answers.
struct Refusal {
    const char* what;
    int retries;
    bool releaseAtLastRetry;  // so the open after the last retry succeeds
};

TEST_F(CdxFaultTest, ABagThatCannotBeOpenedIsReportedAndTriedAgainWhenAsked) {
    ORDLISTCLEAR();
    const Refusal cases[] = {
        {"refused, no retry", 0, false},
        {"refused, one retry, still refused", 1, false},
        {"refused twice, then free", 2, true},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Handle holder = platform::posixEnv().open(
            path("films.cdx"), platform::Access::ReadWrite, platform::Share::Exclusive);
        ASSERT_NE(holder, platform::kInvalidHandle);
        std::vector<ErrorObject> seen;
        const ErrorHandler record = recordingHandler(&seen);
        ERRORBLOCK([&](ErrorObject& e) -> Value {
            if (static_cast<int>(seen.size()) < c.retries) {
                seen.push_back(e);
                if (c.releaseAtLastRetry && static_cast<int>(seen.size()) == c.retries) {
                    platform::posixEnv().close(holder);
                    holder = platform::kInvalidHandle;
                }
                return Value::logical(true);
            }
            return record(e);
        });
        const bool opened = c.releaseAtLastRetry;
        EXPECT_EQ(ORDLISTADD(Value::string(path("films"))), opened);
        ASSERT_EQ(static_cast<int>(seen.size()), opened ? c.retries : c.retries + 1);
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].genCode(), EG_OPEN);
            EXPECT_EQ(seen[i].subCode(), 1003);
            EXPECT_EQ(seen[i].osCode(), platform::kOsSharingViolation);
            EXPECT_EQ(seen[i].flags(), EF_CANRETRY | EF_CANDEFAULT);
            EXPECT_EQ(seen[i].get("TRIES"), Value::integer(static_cast<int64_t>(i + 1)));
            EXPECT_EQ(seen[i].get("FILENAME"), Value::string(path("films.cdx")));
            EXPECT_EQ(seen[i].get("SUBSYSTEM"), Value::string("DBFCDX"));
        }
        EXPECT_EQ(ORDNAME().asString(), opened ? "TN" : "");
        if (holder != platform::kInvalidHandle) platform::posixEnv().close(holder);
        ERRORBLOCK(recordingHandler(&seen_));
        ORDLISTCLEAR();
    }
    // A file that is not there, and a refusal under the default handler.
    ERRORBLOCK(ErrorHandler(&DEFERROR));
    env_.failOpenAt(1, platform::kOsSharingViolation);
    EXPECT_FALSE(ORDLISTADD(Value::string(path("films"))));
    EXPECT_TRUE(NETERR()) << "a sharing violation fails quietly";
    EXPECT_TRUE(boxes_.empty());
    std::vector<ErrorObject> seen;
    ERRORBLOCK(recordingHandler(&seen));
    EXPECT_FALSE(ORDLISTADD(Value::string(path("nothere"))));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].osCode(), platform::kOsFileNotFound);
    EXPECT_EQ(seen[0].get("FILENAME"), Value::string(path("nothere.cdx")));
    EXPECT_EQ(ORDNAME().asString(), "");
    EXPECT_TRUE(ORDLISTADD(Value::string(path("films"))));
    EXPECT_EQ(walk(), inTitleOrder());
}

// A lock that the file layer refuses for another reason than another holder is not tried
// again: the failure is raised after the first try.
TEST_F(CdxFaultTest, AHardLockErrorIsReportedAfterOneTry) {
    DBCLOSEAREA();
    ASSERT_TRUE(use("films", true));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    int events = 0;
    setPendingEventsHook([&] { ++events; });
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    env_.resetCounts();
    env_.failLockAt(1, platform::kOsAccessDenied);
    EXPECT_FALSE(DBGOTOP());
    setPendingEventsHook(nullptr);
    EXPECT_EQ(env_.counts().locks, 1u);
    EXPECT_EQ(events, 0);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].osCode(), platform::kOsAccessDenied);
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_LOCK, 1031}}));
    EXPECT_EQ(__RECNO().asInteger(), 3);
    EXPECT_TRUE(DBGOTOP());
    EXPECT_EQ(__RECNO().asInteger(), inTitleOrder().front());
}

}  // namespace
}  // namespace cf::test
