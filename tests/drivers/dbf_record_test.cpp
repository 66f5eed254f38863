// The record buffer: values written into the file byte for byte, hot and cold, the memo
// file, and the refusals that change nothing.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/date.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using test::Raised;

// Runs field and record commands on a small open table and compares what the driver gives back
// with the raw bytes in t.dbf and t.dbt. A put of a plain field changes only the buffered record,
// which reaches the table file when the area leaves the record, commits or closes. Tests that look
// at record bytes therefore commit first, through recordOnFile(), and tests about timing count
// writes through faults_. Refusals are checked by the codes that takeRaised() hands over, together
// with the bytes that had to stay the same.
class DbfRecordTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        // A record is 36 bytes: the delete mark at 0, NU at 1, TN at 6, F at 10, L at 18, M at 19
        // and P at 29. The offsets used in the tests rest on this order and these widths.
        ASSERT_TRUE(create("t", {{"NU", "N", 5},
                                 {"TN", "C", 4},
                                 {"F", "D", 8},
                                 {"L", "L", 1},
                                 {"M", "M", 10},
                                 {"P", "N", 7, 2}}));
    }
    // Record n as the file holds it, after writing everything back.
    std::string recordOnFile(int n) {
        // Without the commit the change could still be only in the buffer and the file would show
        // the old bytes.
        EXPECT_TRUE(DBCOMMIT());
        const std::string b = bytesOf("t.dbf");
        // The header takes 32 + 6 * 32 + 2 = 226 bytes, so record 1 starts at 226 and record 2 at
        // 262.
        return b.substr(32 + 6 * 32 + 2 + static_cast<size_t>(n - 1) * 36, 36);
    }
    // Counts only from the moment a test hands it to setEnv, which keeps the writes of the
    // preparation out of the figures.
    platform::FaultEnv faults_;
};

TEST_F(DbfRecordTest, ValuesReachTheFileInTheirEncodings) {
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::number(1.5)));
    ASSERT_TRUE(put("TN", Value::string("ab")));
    ASSERT_TRUE(put("F", Value::date(julianFromCivil(1999, 12, 31))));
    ASSERT_TRUE(put("L", Value::logical(true)));
    ASSERT_TRUE(put("P", Value::number(-3.14159)));
    // Numbers are right-aligned and rounded to the field's decimals: 1.5 becomes 2 in NU, -3.14159
    // becomes -3.14 in P. TN is padded on the right, and the first ten blanks after T are the memo
    // field, not yet set.
    EXPECT_EQ(recordOnFile(1), "     2ab  19991231T            -3.14");
    EXPECT_EQ(get("NU"), Value::integer(2, 5));
    EXPECT_EQ(get("NU").width(), 5);
    EXPECT_DOUBLE_EQ(get("P").asDouble(), -3.14);
    EXPECT_EQ(get("P").decimals(), 2);
    ASSERT_TRUE(put("F", Value::date(0)));
    ASSERT_TRUE(put("TN", Value::string("abcdefgh")));
    // Twelve bytes from offset 6 cover TN and F: text that is too long is cut to four characters
    // without an error, and the empty date is stored as eight blanks.
    EXPECT_EQ(recordOnFile(1).substr(6, 12), "abcd        ");
    EXPECT_EQ(get("F"), Value::date(0));
}

TEST_F(DbfRecordTest, ANumberThatDoesNotFitFillsTheFieldWithStars) {
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(7)));
    // 123456 needs six digits and NU has five. Unlike a value of the wrong type, this refused put
    // does change the record: the earlier 7 is lost to the stars.
    EXPECT_FALSE(put("NU", Value::integer(123456)));
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{34, 1021}}));
    EXPECT_EQ(e.flags(), EF_CANDEFAULT);
    EXPECT_EQ(recordOnFile(1).substr(1, 5), "*****");
}

TEST_F(DbfRecordTest, ValuesOfTheWrongTypeChangeNothing) {
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(7)));
    ASSERT_TRUE(DBCOMMIT());
    const std::string before = bytesOf("t.dbf");
    // Counting starts after the commit, so a write seen below could come only from the refused
    // puts or the move.
    platform::setEnv(&faults_);
    struct Case {
        const char* field;
        Value value;
    };
    // A string is refused for the date field even when it has the very form in which dates are
    // stored.
    const std::vector<Case> cases = {{"NU", Value::string("8")},
                                     {"TN", Value::integer(1)},
                                     {"F", Value::string("20240101")},
                                     {"L", Value()},
                                     {"M", Value::date(3)},
                                     {"P", Value::logical(true)}};
    for (const Case& c : cases) {
        EXPECT_FALSE(put(c.field, c.value)) << c.field;
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{33, 1020}})) << c.field;
    }
    // Leaving the record would write it back if a refused put had marked it as changed.
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(faults_.counts().writes, 0u) << "nothing became hot";
    EXPECT_EQ(bytesOf("t.dbf"), before);
}

TEST_F(DbfRecordTest, AChangedRecordIsWrittenOnceWhenTheAreaLeavesIt) {
    appendNumbered(2);
    ASSERT_TRUE(DBCOMMIT());  // the appended records are in the file
    ASSERT_TRUE(DBGOTOP());
    platform::setEnv(&faults_);
    ASSERT_TRUE(put("TN", Value::string("a")));
    ASSERT_TRUE(put("TN", Value::string("b")));
    ASSERT_TRUE(put("NU", Value::integer(9)));
    EXPECT_EQ(faults_.counts().writes, 0u);
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(faults_.counts().writes, 1u);
    ASSERT_TRUE(DBSKIP(Value::integer(-1)));
    EXPECT_EQ(faults_.counts().writes, 1u) << "a record only read is not written";
    EXPECT_EQ(get("NU").asInteger(), 9);
    EXPECT_EQ(get("TN").asString(), "b   ");
}

TEST_F(DbfRecordTest, CommitWritesTheRecordAndTheHeader) {
    appendNumbered(3);
    ASSERT_TRUE(DBCOMMIT());
    const std::string b = bytesOf("t.dbf");
    const size_t headerLength = 32 + 6 * 32 + 2;
    // 226 header bytes, three records of 36 and the closing 0x1A byte make 335.
    ASSERT_EQ(b.size(), headerLength + 3 * 36 + 1);
    EXPECT_EQ(test::u32At(b, 4), 3u);
    EXPECT_EQ(b.back(), '\x1A');
    const CivilDate d = civilFromJulian(today());
    // The year is one byte counted from 1900, so 2024 is stored as 124.
    EXPECT_EQ(b[1], static_cast<char>(d.year - 1900));
    EXPECT_EQ(b[2], static_cast<char>(d.month));
    EXPECT_EQ(b[3], static_cast<char>(d.day));
}

TEST_F(DbfRecordTest, MemoValuesLiveInTheDbtFile) {
    ASSERT_TRUE(DBAPPEND());
    const std::string note(100, 'n');
    ASSERT_TRUE(put("M", Value::string(note)));
    // The field holds a block number as right-aligned text. Blocks are 512 bytes, so block 2
    // starts at 1024, and 100 characters with their end byte give a file of 1125 bytes, not padded
    // to a full block.
    EXPECT_EQ(recordOnFile(1).substr(19, 10), "         2");
    std::string memo = bytesOf("t.dbt");
    ASSERT_EQ(memo.size(), 1125u);
    EXPECT_EQ(memo.substr(1024, 101), note + "\x1A");
    EXPECT_EQ(get("M"), Value::memo(note));

    struct Rewrite {
        size_t length;
        const char* block;
    };
    // The two lengths pin the limit for reusing a block: 510 characters stay in block 2, while 511
    // move to block 3 although they and one end byte would come to exactly 512.
    for (const Rewrite r : {Rewrite{510, "         2"}, Rewrite{511, "         3"}}) {
        const std::string value(r.length, 'r');
        ASSERT_TRUE(put("M", Value::string(value)));
        EXPECT_EQ(recordOnFile(1).substr(19, 10), r.block) << r.length;
        EXPECT_EQ(get("M").asString(), value);
    }
    memo = bytesOf("t.dbt");
    ASSERT_TRUE(put("M", Value::string("")));
    EXPECT_EQ(recordOnFile(1).substr(19, 10), std::string(10, ' '));
    EXPECT_EQ(bytesOf("t.dbt"), memo) << "an empty value does not touch the memo file";
    EXPECT_EQ(get("M"), Value::memo(""));
}

TEST_F(DbfRecordTest, AMemoValueHoldingTheEndByteIsRefused) {
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("M", Value::string("kept")));
    const std::string memo = bytesOf("t.dbt");
    // 0x1A ends a stored memo, so this value would read back as "cut". It is refused before either
    // the field or the memo file changes.
    EXPECT_FALSE(put("M", Value::string(std::string("cut\x1Ahere"))));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{33, 1020}}));
    EXPECT_EQ(get("M").asString(), "kept");
    EXPECT_EQ(bytesOf("t.dbt"), memo);
}

TEST_F(DbfRecordTest, BinaryMemoValuesComeBackWhole) {
    std::string value;
    // The cast wraps every 256 steps, so all byte values but the end byte occur, zero included.
    // Eight are skipped, leaving 1992 bytes, which span several blocks.
    for (int i = 0; i < 2000; ++i)
        if (static_cast<char>(i) != '\x1A') value += static_cast<char>(i);
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("M", Value::string(value)));
    // Closing and reopening makes the value come from the file and not from anything the area
    // still held.
    DBCLOSEAREA();
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(get("M").asString(), value);
}

TEST_F(DbfRecordTest, AReadOnlyTableRefusesChanges) {
    appendNumbered(1);
    DBCLOSEAREA();
    const std::string before = bytesOf("t.dbf");
    ASSERT_TRUE(use("t", false, true));
    EXPECT_FALSE(put("NU", Value::integer(5)));
    EXPECT_FALSE(DBDELETE());
    EXPECT_FALSE(DBAPPEND());
    EXPECT_FALSE(__DBPACK());
    EXPECT_FALSE(__DBZAP());
    // One error for each of the five refused commands, all with the same codes.
    EXPECT_EQ(takeRaised(), (std::vector<Raised>(5, Raised{39, 1025})));
    EXPECT_EQ(get("NU").asInteger(), 1);
    DBCLOSEAREA();
    // Compared after the close, so closing a read-only table must not rewrite the header either.
    EXPECT_EQ(bytesOf("t.dbf"), before);
}

TEST_F(DbfRecordTest, DeletingAndRecallingMarkTheFirstByte) {
    appendNumbered(2);
    ASSERT_TRUE(DBGOTOP());
    ASSERT_TRUE(DBDELETE());
    EXPECT_TRUE(__DELETED());
    EXPECT_EQ(recordOnFile(1)[0], '*');
    ASSERT_TRUE(DBRECALL());
    EXPECT_FALSE(__DELETED());
    EXPECT_EQ(recordOnFile(1)[0], ' ');
}

}  // namespace
}  // namespace cf
