// Appending, packing, emptying, and transferring records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "drivers/dbf/dbf_module.h"
#include "engine/commands.h"
#include "engine/workareas.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

// Each test starts with an empty table "t" of three fields, one of them a memo, open in the
// current area.
class DbfAppendPackTest : public test::DbfTest {
protected:
    // 32 bytes of header, 32 for each of the three fields and 2 that close the list: 130 in all.
    static constexpr size_t kHeaderLength = 32 + 3 * 32 + 2;
    // The deletion mark and the widths of the three fields make 18 bytes, so a table of three
    // records has 130 + 54 + 1 = 185 bytes, counting the closing 0x1A.
    static constexpr size_t kRecordLength = 1 + 4 + 3 + 10;
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}, {"TN", "C", 3}, {"M", "M", 10}}));
    }
    // Walks the whole table and leaves the area at end of file, so checks of the position have to
    // come before it. A blank number reads as 0.
    std::vector<int64_t> numbers() {
        std::vector<int64_t> out;
        for (DBGOTOP(); !__EOF(); DBSKIP())
            out.push_back(get("NU").asInteger());
        return out;
    }
};

TEST_F(DbfAppendPackTest, AnExclusiveAppendReachesTheFileWhenTheAreaGoesCold) {
    ASSERT_TRUE(DBAPPEND());
    EXPECT_EQ(__RECNO().asInteger(), 1);
    EXPECT_EQ(__LASTREC().asInteger(), 1);
    EXPECT_FALSE(__EOF());
    EXPECT_FALSE(__BOF());
    EXPECT_EQ(get("TN").asString(), "   ");
    // The record exists in the area but not yet in the file, which still has only the header and
    // the end byte: 131 bytes.
    EXPECT_EQ(bytesOf("t.dbf").size(), kHeaderLength + 1);
    ASSERT_TRUE(put("NU", Value::integer(1)));
    ASSERT_TRUE(DBCOMMIT());
    const std::string b = bytesOf("t.dbf");
    ASSERT_EQ(b.size(), kHeaderLength + kRecordLength + 1);
    // One blank for the deletion mark and "   1" for NU give the first five characters. The other
    // 13 are the empty TN and M.
    EXPECT_EQ(b.substr(kHeaderLength, kRecordLength), "    1" + std::string(13, ' '));
    EXPECT_EQ(test::u32At(b, 4), 1u);
}

// The date of the last update (bytes 1 to 3) aside, the file as it was.
std::string withoutDate(const std::string& table) {
    // Two writes of the same table on either side of midnight would otherwise compare as
    // different.
    return table.substr(0, 1) + table.substr(4);
}

// A record taken back leaves the table with the records it had: whether the records before
// it reached the file (committed) or still wait to be written (appended just before it).
TEST_F(DbfAppendPackTest, ATakenBackAppendLeavesTheRecordsThereWere) {
    appendNumbered(2);
    ASSERT_TRUE(DBCOMMIT());
    const std::string before = bytesOf("t.dbf");
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(3)));
    ASSERT_TRUE(put("M", Value::string("given up")));
    ASSERT_EQ(__dbfDropAppended(currentArea()), kSuccess);
    EXPECT_EQ(__LASTREC().asInteger(), 2);
    EXPECT_TRUE(__EOF());
    // With two records left, the area stands on the empty position after the last one, which has
    // the number 3.
    EXPECT_EQ(__RECNO().asInteger(), 3);
    ASSERT_TRUE(DBCOMMIT());
    // Only the table is compared, not the memo file that received the text.
    EXPECT_EQ(withoutDate(bytesOf("t.dbf")), withoutDate(before));
    // The next append takes the number again.
    appendNumbered(2);
    // Record 5 is taken back before anything is committed, so records 3 and 4 must still reach the
    // file on close. They are numbered from 1 again, hence 1, 2, 1, 2 below.
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(9)));
    ASSERT_EQ(__dbfDropAppended(currentArea()), kSuccess);
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(test::u32At(b, 4), 4u);
    EXPECT_EQ(b.size(), kHeaderLength + 4 * kRecordLength + 1);
    EXPECT_EQ(b.back(), '\x1A');
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 1, 2}));
    EXPECT_TRUE(takeRaised().empty());
}

// Only the record that the append just made is taken back, and only in exclusive use: in
// shared use other programs may see it already.
TEST_F(DbfAppendPackTest, TakingBackIsRefusedOnAnyOtherRecordAndInSharedUse) {
    appendNumbered(2);
    ASSERT_TRUE(DBCOMMIT());
    ASSERT_NE(__dbfDropAppended(currentArea()), kSuccess);  // appended, but no longer hot
    ASSERT_TRUE(DBGOTO(Value::integer(1)));
    // Writing a field makes an existing record hot, so being hot alone cannot be the test for a
    // new record. The value also stays: the last check finds the 7.
    ASSERT_TRUE(put("NU", Value::integer(7)));
    ASSERT_NE(__dbfDropAppended(currentArea()), kSuccess);  // hot, but no new record
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{30, 0}, {30, 0}}));
    DBCLOSEAREA();
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_NE(__dbfDropAppended(currentArea()), kSuccess);
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{37, 1023}}));
    // The refusal leaves the new record in place.
    EXPECT_EQ(__LASTREC().asInteger(), 3);
    DBCLOSEAREA();
    ASSERT_TRUE(use("t", false, true));
    ASSERT_NE(__dbfDropAppended(currentArea()), kSuccess);
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{39, 1025}}));
    // The third record is the one appended in shared use. It never got a number, so it reads as 0.
    EXPECT_EQ(numbers(), (std::vector<int64_t>{7, 2, 0}));
}

TEST_F(DbfAppendPackTest, PackKeepsTheLiveRecordsInOrder) {
    appendNumbered(5);
    for (int n : {2, 4}) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(__DBPACK());
    // Checked before numbers() moves the record pointer: after a pack the area stands on the first
    // record.
    EXPECT_EQ(__RECNO().asInteger(), 1);
    EXPECT_FALSE(__EOF());
    EXPECT_EQ(__LASTREC().asInteger(), 3);
    // The live records close up, so the values 3 and 5 are now in records 2 and 3.
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 3, 5}));
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(b.size(), kHeaderLength + 3 * kRecordLength + 1);
    EXPECT_EQ(test::u32At(b, 4), 3u);
    EXPECT_EQ(b.back(), '\x1A');
}

// The packed table is written beside the old one and renamed into its place: the file keeps
// its access bits, nothing is left beside it, and the memo file is not touched (the kept
// records point at the same values).
TEST_F(DbfAppendPackTest, PackReplacesTheFileWholeAndLeavesTheMemoFile) {
    appendNumbered(5);
    for (int n : {1, 4}) {
        // Memo 1 lies before the deleted record and memo 4 after it, so only the second one's
        // record gets a new number.
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(put("M", Value::string("memo " + std::to_string(n))));
    }
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(DBCOMMIT());
    namespace fs = std::filesystem;
    fs::permissions(path("t.dbf"), fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    // The bits are read back from the file system, so the comparison uses what it really stored.
    const fs::perms bits = fs::status(path("t.dbf")).permissions();
    const std::string memo = bytesOf("t.dbt");
    ASSERT_TRUE(__DBPACK());
    EXPECT_EQ(fs::status(path("t.dbf")).permissions(), bits);
    EXPECT_EQ(bytesOf("t.dbt"), memo);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. A temporary table left behind would show up as a
    // third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"t.dbf", "t.dbt"}));
    // The packed file is complete at once, before any flush or close.
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(b.size(), kHeaderLength + 4 * kRecordLength + 1);
    EXPECT_EQ(test::u32At(b, 4), 4u);
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 3, 4, 5}));
    // Record 4 has become record 3, and its unchanged memo reference still finds the same text in
    // the untouched memo file.
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    EXPECT_EQ(get("M").asString(), "memo 4");
    // Shows that the area writes to the new file. A handle kept on the replaced one would accept
    // the record, but it would be missing after the table is opened again.
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(6)));
    DBCLOSEAREA();
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 3, 4, 5, 6}));
}

// A table reached through a symbolic link is packed where the link points: the link stays,
// and the file behind it holds the packed records, which the work area goes on writing.
TEST_F(DbfAppendPackTest, PackThroughASymbolicLinkPacksTheFileItPointsTo) {
    appendNumbered(4);
    DBCLOSEAREA();
    namespace fs = std::filesystem;
    fs::create_directory(path("real"));
    for (const char* name : {"t.dbf", "t.dbt"}) {
        fs::rename(path(name), path(std::string("real/") + name));
        fs::create_symlink(std::string("real/") + name, path(name));
    }
    ASSERT_TRUE(use("t"));
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(__DBPACK());
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(9)));
    DBCLOSEAREA();
    EXPECT_TRUE(fs::is_symlink(path("t.dbf")));
    EXPECT_EQ(fs::read_symlink(path("t.dbf")), "real/t.dbf");
    const std::string b = bytesOf("real/t.dbf");
    EXPECT_EQ(b.size(), kHeaderLength + 4 * kRecordLength + 1);
    EXPECT_EQ(test::u32At(b, 4), 4u);
    ASSERT_TRUE(use("real/t"));
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 4, 9}));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path("real")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"t.dbf", "t.dbt"}));
}

// In shared use the new record goes to the file at once, and the file keeps its closing 0x1A
// at every moment, for the readers of other programs.
TEST_F(DbfAppendPackTest, ASharedAppendKeepsTheEndOfFileByte) {
    appendNumbered(2);
    DBCLOSEAREA();
    ASSERT_TRUE(use("t", true));
    for (int n = 3; n <= 4; ++n) {
        ASSERT_TRUE(DBAPPEND());
        // Read before the number is put, so the blank record must already be there. For n = 3 the
        // file has 130 + 54 + 1 = 185 bytes.
        const std::string b = bytesOf("t.dbf");
        ASSERT_EQ(b.size(), kHeaderLength + n * kRecordLength + 1) << n;
        EXPECT_EQ(b.back(), '\x1A') << n;
        ASSERT_TRUE(put("NU", Value::integer(n)));
    }
    // Another program's append left the file without it: the header's rewrite adds it.
    std::filesystem::resize_file(path("t.dbf"), kHeaderLength + 4 * kRecordLength);
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(b.size(), kHeaderLength + 4 * kRecordLength + 1);
    EXPECT_EQ(b.back(), '\x1A');
    EXPECT_EQ(test::u32At(b, 4), 4u);
}

TEST_F(DbfAppendPackTest, PackingEveryRecordAwayLeavesAnEmptyTable) {
    appendNumbered(3);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(__DBPACK());
    EXPECT_TRUE(__EOF());
    EXPECT_EQ(__LASTREC().asInteger(), 0);
    // An empty table has no record to stand on, and the position is the last record plus one,
    // which is 1.
    EXPECT_EQ(__RECNO().asInteger(), 1);
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("t.dbf").size(), kHeaderLength + 1);
}

TEST_F(DbfAppendPackTest, ZapEmptiesTheTableAndItsMemoFile) {
    appendNumbered(4);
    // Goes into record 4, which the last append left current. The text is longer than one block of
    // 512 bytes, so the emptied memo file must really shrink.
    ASSERT_TRUE(put("M", Value::string(std::string(2000, 'm'))));
    ASSERT_TRUE(DBCOMMIT());
    ASSERT_GT(bytesOf("t.dbt").size(), 2000u);
    ASSERT_TRUE(__DBZAP());
    EXPECT_TRUE(__EOF());
    EXPECT_TRUE(__BOF());
    EXPECT_EQ(__LASTREC().asInteger(), 0);
    EXPECT_EQ(__RECNO().asInteger(), 1);
    const std::string memo = bytesOf("t.dbt");
    // What remains is the header block alone. Its first number is the next free block, 1, directly
    // after the header.
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(test::u32At(memo, 0), 1u);
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(b.size(), kHeaderLength + 1);
    EXPECT_EQ(test::u32At(b, 4), 0u);
    ASSERT_TRUE(use("t"));
    // After the table is opened again, a new memo must go into the emptied file and be read back.
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("M", Value::string("again")));
    EXPECT_EQ(get("M").asString(), "again");
}

TEST_F(DbfAppendPackTest, TransferCopiesWholeRecordsWhenTheLayoutsAgree) {
    DBCLOSEAREA();
    ASSERT_TRUE(create("src", {{"NU", "N", 4}, {"TN", "C", 3}}));
    // Each create makes its new area the current one, so the pointers are kept for selecting and
    // passing the areas later.
    Area* source = currentArea();
    appendNumbered(3);
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(create("dst", {{"NU", "N", 4}, {"TN", "C", 3}}));
    Area* destination = currentArea();
    ASSERT_TRUE(create("other", {{"TN", "C", 3}, {"NU", "N", 6}}));
    Area* other = currentArea();
    // The pairs swap the two fields, which is right for "other", where TN comes first. In "dst",
    // with the layout of the source, following them would put NU into TN, so the right numbers
    // there show that the records were copied whole.
    TransInfo::FieldPair pairs[] = {{0, 1}, {1, 0}};
    for (Area* to : {destination, other}) {
        TransInfo info;
        info.destination = to;
        info.flags = 1;
        info.fields = pairs;
        info.fieldCount = 2;
        ASSERT_EQ(call<Slot::Trans>(source, &info), kSuccess);
    }
    for (Area* to : {destination, other}) {
        DBSELECTAREA(Value::integer(to->uiArea));
        EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 3}));
        ASSERT_TRUE(DBGOTO(Value::integer(2)));
        // The deletion mark travels with the record on both ways of copying, and the deleted
        // record is not left out.
        EXPECT_TRUE(__DELETED());
    }
}

TEST_F(DbfAppendPackTest, SortWalksTheScopeAndLeavesTheTableAsItWas) {
    appendNumbered(6);
    ASSERT_TRUE(DBCOMMIT());
    const std::string before = bytesOf("t.dbf");
    std::vector<int64_t> visited;
    SortInfo::SortField byNumber[] = {{0, 0x04}};
    SortInfo info;
    info.fields = byNumber;
    info.fieldCount = 1;
    // The condition accepts each record and only notes which ones the walk reaches. It holds
    // visited by reference, so that vector is declared first and outlives info.
    info.trans.scope.forCondition = makeEvaluator([&] {
        visited.push_back(FIELDGET(Value::string("NU")).asInteger());
        return Value::logical(true);
    });
    info.trans.scope.nextCount = Value::integer(3);
    // The count of three starts at the current record: 2, 3 and 4 are visited, and the area ends
    // on 5.
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_EQ(call<Slot::Sort>(currentArea(), &info), kSuccess);
    EXPECT_EQ(visited, (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(__RECNO().asInteger(), 5);
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("t.dbf"), before);
    ASSERT_TRUE(use("t"));
    // info.fields points at this array, so the change reaches the next call directly. The table
    // has only three fields, and field 7 must be refused with an error.
    byNumber[0].field = 7;
    EXPECT_NE(call<Slot::Sort>(currentArea(), &info), kSuccess);
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{33, 1020}}));
}

}  // namespace
}  // namespace cf
