// Damaged and hostile table files: a header or descriptors that cannot be used give the
// corruption failure (GENCODE 32, SUBCODE 1012) and leave the work area empty; whatever
// opens can be walked and read without reaching outside the record buffer.
#include <gtest/gtest.h>

#include <set>

#include "engine/commands.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using test::Raised;

class DbfCorruptionTest : public test::DbfTest {
protected:
    // Two fields, header length 98, record length 6, two records.
    static std::string validTable() {
        test::TableImage t;
        t.fields = {{"A", "C", 2}, {"B", "N", 3}};
        t.records = {" ab  1", "*cd 22"};
        return t.bytes();
    }
    // Opens, then walks every record reading every field; answers whether it opened.
    bool openAndWalk(const std::string& bytes) {
        writeBytes("t.dbf", bytes);
        if (!use("t")) return false;
        for (int guard = 0; guard < 10 && !__EOF(); ++guard) {
            for (uint16_t i = 1; i <= __FCOUNT(); ++i)
                FIELDGET(__FIELDNAME(Value::integer(i)));
            __DELETED();
            DBSKIP();
        }
        DBGOBOTTOM();
        DBSKIP(Value::integer(-1));
        DBCLOSEAREA();
        return true;
    }
};

TEST_F(DbfCorruptionTest, UnusableHeadersAndDescriptorsAreCorruption) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto with = [](size_t at, uint8_t b) {
        std::string s = validTable();
        s[at] = static_cast<char>(b);
        return s;
    };
    auto with16 = [](size_t at, uint16_t v) {
        std::string s = validTable();
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
        return s;
    };
    test::TableImage huge;
    huge.fields = {{"A", "C", 40000}, {"B", "C", 40000}};
    auto withCount = [](uint32_t count) {
        std::string s = validTable();
        for (int i = 0; i < 4; ++i)
            s[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        return s;
    };
    // The two descriptors fill the header length exactly: the 0x0D lies outside it.
    test::TableImage noTerminator;
    noTerminator.fields = {{"A", "C", 2}, {"B", "N", 3}};
    noTerminator.records = {" ab  1"};
    noTerminator.headerLength = 96;
    std::string terminatorOutside = noTerminator.bytes();
    terminatorOutside.insert(terminatorOutside.begin() + 96, '\x0D');
    // A header length that takes the first descriptor bytes of a third field for records.
    std::string threeFields = validTable();
    threeFields.replace(96, 2, std::string("C\0", 2));
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"header of 10 bytes", validTable().substr(0, 10)},
        {"header of 31 bytes", validTable().substr(0, 31)},
        {"descriptors cut short", validTable().substr(0, 50)},
        {"descriptors cut before the second", validTable().substr(0, 64)},
        {"memo driver's version byte", with(0, 0xF5)},
        {"version byte 0x30", with(0, 0x30)},
        {"version byte 0x00", with(0, 0x00)},
        {"header length 0", with16(8, 0)},
        {"header length 31", with16(8, 31)},
        {"header length leaves no room for the terminator", with16(8, 96)},
        {"record length 0", with16(10, 0)},
        {"record length shorter than the fields", with16(10, 5)},
        {"unknown type letter", with(64 + 11, 'X')},
        {"type letter zero", with(32 + 11, 0)},
        {"field without a name", with(64, 0)},
        {"fields wider than a record can be", huge.bytes()},
        // Records that the header places past the end of the file: an append or a pack would
        // pad the file up to them.
        {"count 0xFFFFFFFF in a table of two records", withCount(0xFFFFFFFF)},
        {"count 1,000,000 in a table of two records", withCount(1000000)},
        {"count 3 in a table of two records", withCount(3)},
        {"header length past the end of the file", with16(8, 2000)},
        {"header length that moves the last record past the end", with16(8, 104)},
        {"record length that moves the last record past the end", with16(10, 9)},
        {"last record cut short", validTable().substr(0, 98 + 6 + 3)},
        {"last record one byte short", validTable().substr(0, 98 + 6 + 6 - 1)},
        // The descriptors must end with the 0x0D inside the header length; else a record
        // write lands on descriptor bytes.
        {"header length that leaves the 0x0D outside", terminatorOutside},
        {"no 0x0D after the descriptors", threeFields},
    };
    for (const Case& c : cases) {
        writeBytes("t.dbf", c.bytes);
        EXPECT_FALSE(use("t")) << c.what;
        EXPECT_FALSE(USED()) << c.what;
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}})) << c.what;
        EXPECT_EQ(bytesOf("t.dbf"), c.bytes) << c.what << ": a damaged file is never changed";
        // Nor by a command that writes: the opening fails before anything is written.
        EXPECT_FALSE(
            DBUSEAREA(Value::logical(true), Value::string(driver_), Value::string(path("t.dbf"))) &&
            DBAPPEND())
            << c.what;
        takeRaised();
        EXPECT_EQ(bytesOf("t.dbf"), c.bytes) << c.what;
    }
}

TEST_F(DbfCorruptionTest, HeaderChecksNameTheFile) {
    writeBytes("t.dbf", validTable().substr(0, 20));
    EXPECT_FALSE(use("t"));
    EXPECT_EQ(lastError().get("FILENAME"), Value::string(path("t.dbf")));
    EXPECT_EQ(lastError().get("SUBSYSTEM"), Value::string("DBF"));
}

TEST_F(DbfCorruptionTest, EveryByteOfHeaderAndDescriptorsFlippedNeverReachesOutside) {
    const std::string valid = validTable();
    const std::set<Raised> allowed = {{32, 1012}, {23, 1010}};
    for (size_t at = 0; at < 98; ++at) {
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x0D}, uint8_t{'0'}}) {
            std::string bytes = valid;
            bytes[at] = static_cast<char>(value);
            const bool opened = openAndWalk(bytes);
            for (const Raised& r : takeRaised())
                EXPECT_TRUE(allowed.count(r)) << "byte " << at << " = " << int(value) << ": " << r;
            if (!opened) {
                EXPECT_FALSE(USED());
            }
        }
    }
}

// Whole records beyond the header's count are no records: every append is counted in the
// change that writes it, and a change a kill left half made is taken back by the table's
// journal. What lies beyond the count is left unread, and the next header written with the
// file's end cuts it off instead of making it records.
TEST_F(DbfCorruptionTest, WholeRecordsBeyondTheCountAreNoRecords) {
    test::TableImage t;
    t.fields = {{"A", "C", 2}, {"B", "N", 3}};
    t.records = {" ab  1", " cd  2", " ef  3"};
    t.recordCount = 1;
    std::string bytes = t.bytes();
    bytes.back() = ' ';  // the first byte of a fourth record cut short, no 0x1A
    writeBytes("t.dbf", bytes);
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(__LASTREC().asInteger(), 1);
    ASSERT_TRUE(DBGOBOTTOM());
    EXPECT_EQ(get("A").asString(), "ab");
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("A", Value::string("gh")));
    DBCLOSEAREA();
    EXPECT_TRUE(takeRaised().empty());
    const std::string after = bytesOf("t.dbf");
    EXPECT_EQ(test::u32At(after, 4), 2u);
    EXPECT_EQ(after.substr(98), " ab  1 gh   \x1A");
}

TEST_F(DbfCorruptionTest, MemoPointersOutsideTheMemoFileAreCorruption) {
    test::TableImage t;
    t.version = 0x83;
    t.fields = {{"M", "M", 10}};
    t.records = {"         99", std::string(11, ' ')};
    writeBytes("t.dbf", t.bytes());
    writeBytes("t.dbt", std::string(512, '\0'));
    ASSERT_TRUE(use("t"));
    EXPECT_TRUE(get("M").isNil());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(get("M"), Value::memo(""));
    EXPECT_TRUE(takeRaised().empty());
}

}  // namespace
}  // namespace cf
