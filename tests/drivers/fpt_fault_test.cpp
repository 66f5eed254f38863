// Memo reads and writes that fail or come up short: a placement that cannot read the file
// header or cannot write is a write failure with the memo file's name, and the field keeps
// the value it had; a failed read is reported, a value header that is not there is no value.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "tests/drivers/fpt_fixture.h"

namespace cf {
namespace {

using test::Raised;

class FptFaultTest : public test::FptTest {
protected:
    void SetUp() override {
        FptTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}, {"ME", "M", 10}}));
        appendNumbered(1);
        ASSERT_TRUE(put("ME", Value::memo(old_)));
        ASSERT_TRUE(DBCOMMIT());
        ASSERT_EQ(pointer("ME"), 16u);
        get("NU");  // the record is in the buffer: the reads below are the memo file's
        platform::setEnv(&faults_);
    }
    // The failure must be a write failure naming the memo file, and nothing of the old value
    // may be lost: the same pointer, the same bytes, also read from a fresh opening.
    void expectOldValueKept(uint16_t osCode) {
        const ErrorObject e = lastError();
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
        EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.fpt")));
        EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("FXDBF"));
        EXPECT_EQ(e.osCode(), osCode);
        faults_.disarm();
        EXPECT_EQ(pointer("ME"), 16u);
        EXPECT_TRUE(get("ME").asString() == old_);
        DBCLOSEAREA();
        platform::setEnv(nullptr);
        ASSERT_TRUE(use("t"));
        EXPECT_TRUE(get("ME").asString() == old_);
        EXPECT_TRUE(takeRaised().empty());
    }
    const std::string old_ = test::everyByte(100, 9);
    const std::string larger_ = test::everyByte(30000, 8);
    platform::FaultEnv faults_;
};

// The reads and writes of a placement at the end, in order: the old value's header, the file
// header, then the writes of the file header and of the value (in pieces of 8192 bytes).
TEST_F(FptFaultTest, AShortReadOfTheFileHeaderStoresNothing) {
    const std::string before = memoBytes("t");
    faults_.shortReadAt(2);
    EXPECT_FALSE(put("ME", Value::memo(larger_)));
    EXPECT_EQ(memoBytes("t"), before);
    expectOldValueKept(0);
}

TEST_F(FptFaultTest, AFailedFileHeaderWriteStoresNothing) {
    const std::string before = memoBytes("t");
    faults_.failWriteAt(1, platform::kOsAccessDenied);
    EXPECT_FALSE(put("ME", Value::memo(larger_)));
    EXPECT_EQ(memoBytes("t"), before);
    expectOldValueKept(platform::kOsAccessDenied);
}

TEST_F(FptFaultTest, AShortWriteOfTheValueKeepsTheOldPointer) {
    for (const uint64_t n : {2, 3, 5}) {  // the first piece, the second, the last
        faults_.shortWriteAt(n);
        EXPECT_FALSE(put("ME", Value::memo(larger_))) << n;
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}})) << n;
        EXPECT_EQ(pointer("ME"), 16u);
    }
    faults_.shortWriteAt(2);
    EXPECT_FALSE(put("ME", Value::memo(larger_)));
    expectOldValueKept(platform::kOsDiskFull);
}

TEST_F(FptFaultTest, AFailedReadOfTheOldHeaderStoresNothing) {
    faults_.failReadAt(1, platform::kOsAccessDenied);
    EXPECT_FALSE(put("ME", Value::memo(larger_)));
    expectOldValueKept(platform::kOsAccessDenied);
}

TEST_F(FptFaultTest, AWriteAfterAFailureGoesOnNormally) {
    faults_.shortWriteAt(2);
    EXPECT_FALSE(put("ME", Value::memo(larger_)));
    takeRaised();
    EXPECT_TRUE(put("ME", Value::memo(larger_)));
    EXPECT_TRUE(get("ME").asString() == larger_);
    DBCLOSEAREA();
    platform::setEnv(nullptr);
    ASSERT_TRUE(use("t"));
    EXPECT_TRUE(get("ME").asString() == larger_);
}

TEST_F(FptFaultTest, AFailedReadIsReportedWithTheMemoFile) {
    faults_.failReadAt(1, platform::kOsAccessDenied);
    get("ME");
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{23, 1010}}));
    EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.fpt")));
    EXPECT_EQ(e.osCode(), platform::kOsAccessDenied);
    EXPECT_TRUE(get("ME").asString() == old_) << "read again";
}

TEST_F(FptFaultTest, AValueHeaderThatDoesNotArriveIsNoValue) {
    faults_.shortReadAt(1);
    uint32_t length = 7;
    EXPECT_EQ(call<Slot::GetVarLen>(currentArea(), uint16_t{1}, &length), kSuccess);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(FptFaultTest, DataThatStopsShortIsCorruption) {
    // The length is read, then the data comes up short: the file changed under the reader.
    faults_.shortReadAt(2);  // the header for the length, then the header with the data
    get("ME");
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
    EXPECT_TRUE(get("ME").asString() == old_);
}

// A value longer than the first read: its length, then the header with the first piece of
// the data, then the rest in one read straight into the value. A rest that fails or comes up
// short is reported, and no part of the value is handed on.
TEST_F(FptFaultTest, TheRestOfALongValueThatDoesNotArrive) {
    platform::setEnv(nullptr);
    ASSERT_TRUE(put("ME", Value::memo(larger_)));
    ASSERT_TRUE(DBCOMMIT());
    get("NU");
    struct Case {
        bool fail;
        Raised expected;
    } cases[] = {{true, {23, 1010}}, {false, {32, 1012}}};
    for (const Case& c : cases) {
        platform::setEnv(&faults_);
        if (c.fail) {
            faults_.failReadAt(3, platform::kOsAccessDenied);
        } else {
            faults_.shortReadAt(3);
        }
        const Value v = get("ME");
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{c.expected}));
        EXPECT_TRUE(v.asString() == std::string(larger_.size(), ' '));
        faults_.disarm();
        EXPECT_TRUE(get("ME").asString() == larger_) << "read again";
        platform::setEnv(nullptr);
    }
}

}  // namespace
}  // namespace cf
