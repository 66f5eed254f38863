// Opening and creating tables with the FXDBF driver: the version bytes it accepts, the memo
// file it needs, the "F" field type, and the twelve operations that it replaces.
#include <gtest/gtest.h>

#include <filesystem>

#include "drivers/fxdbf/fpt_module.h"
#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/registry.h"
#include "tests/drivers/fpt_fixture.h"

namespace cf {
namespace {

using test::Raised;
using test::TableImage;

// A table image with one numeric and one memo field, version as given.
TableImage memoTable(uint8_t version, const std::string& pointer) {
    TableImage t;
    t.version = version;
    t.fields = {{"NU", "N", 4}, {"ME", "M", 10}};
    t.records = {"    7" + pointer};
    return t;
}

// Field n of DBSTRUCT as "NAME TYPE LENGTH DECIMALS".
std::string shapeOf(size_t n) {
    const Value all = DBSTRUCT();
    const Array& f = *all.asArray()->at(n).asArray();
    return f[0].asString() + " " + f[1].asString() + " " + std::to_string(f[2].asInteger()) + " " +
           std::to_string(f[3].asInteger());
}

class FptOpenTest : public test::FptTest {};

TEST_F(FptOpenTest, ItsOwnTableReplacesTwelveOperationsOfDbf) {
    const int own[] = {11, 20, 22, 23, 27, 34, 35, 36, 38, 40, 41, 48};
    const MethodTable& table = __fptOwnTable();
    int filled = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        filled += table.has(slot) ? 1 : 0;
    EXPECT_EQ(filled, 12);
    for (int slot : own)
        EXPECT_TRUE(table.has(slot)) << slotName(slot);
    const MethodTable* built = nullptr;
    ASSERT_EQ(__xftableGetPtr(&built, "FXDBF"), 0);
    // Everything else comes from DBF: its append (12), its record lock (82).
    const MethodTable* dbf = nullptr;
    ASSERT_EQ(__xftableGetPtr(&dbf, "DBF"), 0);
    for (int slot : {12, 82, 4, 24})
        EXPECT_EQ(built->raw(slot), dbf->raw(slot)) << slotName(slot);
    EXPECT_EQ(built->raw(22), table.raw(22));
    __xftableDiscardPtr(built);
    __xftableDiscardPtr(dbf);
}

TEST_F(FptOpenTest, TablesWithoutMemoAndWithFptMemosOpen) {
    writeBytes("plain.dbf", memoTable(0x03, "          ").bytes());
    ASSERT_TRUE(use("plain"));
    EXPECT_EQ(get("NU").asInteger(), 7);
    EXPECT_EQ(get("ME"), Value::memo("")) << "no memo file: no value";

    writeBytes("memo.dbf", memoTable(0xF5, "         8").bytes());
    test::MemoImage m;
    m.values = {{8, "hola"}};
    m.nextFree = 9;
    writeBytes("memo.fpt", m.bytes());
    ASSERT_TRUE(use("memo"));
    EXPECT_EQ(get("ME").asString(), "hola");
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(FptOpenTest, OtherVersionBytesAreCorruption) {
    // 0x83 belongs to ".dbt" memos, which this driver does not read.
    for (const uint8_t version : {0x83, 0x30, 0x00, 0xF4}) {
        writeBytes("t.dbf", memoTable(version, "          ").bytes());
        writeBytes("t.dbt", std::string(512, '\0'));
        writeBytes("t.fpt", test::MemoImage{}.bytes());
        EXPECT_FALSE(use("t")) << int{version};
        const ErrorObject e = lastError();
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}})) << int{version};
        EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.dbf")));
        EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("FXDBF"));
        EXPECT_FALSE(USED());
    }
}

TEST_F(FptOpenTest, AMemoTableNeedsItsMemoFile) {
    writeBytes("t.dbf", memoTable(0xF5, "          ").bytes());
    EXPECT_FALSE(use("t"));
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{21, 1002}}));
    EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.fpt")));
    EXPECT_EQ(e.flags(), EF_CANRETRY | EF_CANDEFAULT);
    // The table file was closed again: an exclusive opening succeeds once the memo is there.
    writeBytes("t.fpt", test::MemoImage{}.bytes());
    EXPECT_TRUE(use("t"));
}

TEST_F(FptOpenTest, AMemoFileWithoutBlockSizeIsCorruption) {
    writeBytes("t.dbf", memoTable(0xF5, "          ").bytes());
    test::MemoImage zeroSize;
    zeroSize.blockSizeField = 0x00010000;  // only the low 16 bits count
    for (const std::string& memo : {zeroSize.bytes(), std::string("\0\0\0\x08\0\0", 6)}) {
        writeBytes("t.fpt", memo);
        EXPECT_FALSE(use("t"));
        EXPECT_EQ(lastError().get("FILENAME"), Value::string(path("t.fpt")));
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
        EXPECT_FALSE(USED());
    }
}

TEST_F(FptOpenTest, FloatFieldsReadAndWriteLikeNumbers) {
    TableImage t;
    t.version = 0x03;
    t.fields = {{"PR", "F", 8, 2}, {"NU", "N", 3}};
    t.records = {"     1.50  7"};
    writeBytes("f.dbf", t.bytes());
    ASSERT_TRUE(use("f"));
    EXPECT_DOUBLE_EQ(get("PR").asDouble(), 1.5);
    EXPECT_EQ(get("PR").decimals(), 2);
    EXPECT_EQ(shapeOf(0), "PR N 8 2");
    ASSERT_TRUE(put("PR", Value::number(-2.345)));
    ASSERT_TRUE(put("PR", Value::integer(12)));
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("f.dbf").substr(32 + 64 + 2 + 1, 11), "   12.00  7");
    EXPECT_EQ(bytesOf("f.dbf")[32 + 11], 'F') << "the descriptor keeps its letter";
    // The DBF driver reads the letter alike: other programs write it in 0x03 tables too.
    driver_ = "DBF";
    ASSERT_TRUE(use("f"));
    EXPECT_DOUBLE_EQ(get("PR").asDouble(), 12);
    EXPECT_EQ(shapeOf(0), "PR N 8 2");
    DBCLOSEAREA();
    EXPECT_TRUE(takeRaised().empty());
}

// AddField and Create called as a command would call them, with the sub-types of a creation
// list: a numeric field stays "N" whatever its sub-type; a field of no known type is "F" when
// its sub-type says so, and refused otherwise (a "U" descriptor no reader could open).
TEST_F(FptOpenTest, CreatedDescriptorsFollowTheSubType) {
    const MethodTable* table = nullptr;
    ASSERT_EQ(__xftableGetPtr(&table, "FXDBF"), 0);
    Area* area = makeArea(table);
    ASSERT_NE(area, nullptr);
    struct Field {
        const char* name;
        FieldType type;
        uint16_t subType;
        char letter;
    };
    const Field fields[] = {{"A", FieldType::Numeric, 'F', 'N'},
                            {"B", FieldType::Unknown, 'f', 'F'},
                            {"C", FieldType::Unknown, 'F', 'F'},
                            {"E", FieldType::Date, 0, 'D'}};
    ASSERT_EQ(call<Slot::SetFieldExtent>(area, uint16_t{4}), kSuccess);
    for (const Field& f : fields) {
        FieldInfo info;
        info.name = f.name;
        info.type = f.type;
        info.subType = f.subType;
        info.length = 5;
        info.decimals = 1;
        ASSERT_EQ(call<Slot::AddField>(area, &info), kSuccess);
    }
    EXPECT_EQ(area->lpFields[1].subType, 'F') << "AddField turns the sub-type \"f\" into \"F\"";
    EXPECT_EQ(area->lpFields[3].length, 8) << "a date is 8 wide whatever was asked";
    OpenInfo info;
    __xselect(0);
    info.areaNo = currentAreaNumber();
    info.fileName = path("sub");
    ASSERT_EQ(call<Slot::Create>(area, &info), kSuccess);
    ASSERT_TRUE(closeAndRelease(area));
    const std::string bytes = bytesOf("sub.dbf");
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(bytes[32 + 32 * i + 11], fields[i].letter) << fields[i].name;
    EXPECT_EQ(test::u16At(bytes, 10), 1 + 3 * 5 + 8);

    // The method table went with the work area that used it last: obtained again.
    ASSERT_EQ(__xftableGetPtr(&table, "FXDBF"), 0);
    Area* unknown = makeArea(table);
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(call<Slot::SetFieldExtent>(unknown, uint16_t{1}), kSuccess);
    FieldInfo u;
    u.name = "D";
    u.length = 5;
    ASSERT_EQ(call<Slot::AddField>(unknown, &u), kSuccess);
    __xselect(0);
    info.areaNo = currentAreaNumber();
    info.fileName = path("unknown");
    EXPECT_NE(call<Slot::Create>(unknown, &info), kSuccess);
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{20, 1004}}));
    EXPECT_FALSE(std::filesystem::exists(path("unknown.dbf")));
    call<Slot::Release>(unknown);
}

TEST_F(FptOpenTest, ADateFieldIsEightWideWhateverItsDescriptorSays) {
    TableImage t;
    t.fields = {{"FE", "D", 5}, {"NU", "N", 2}};
    t.recordLength = 1 + 8 + 2;
    t.records = {" 20240517 9"};
    writeBytes("d.dbf", t.bytes());
    ASSERT_TRUE(use("d"));
    EXPECT_EQ(shapeOf(0), "FE D 8 0");
    EXPECT_EQ(get("NU").asInteger(), 9);
}

TEST_F(FptOpenTest, AReadOnlyTableReadsItsMemos) {
    ASSERT_TRUE(create("t", {{"ME", "M", 10}}));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("ME", Value::string("leído")));
    DBCLOSEAREA();
    ASSERT_TRUE(use("t", false, true));
    EXPECT_EQ(get("ME").asString(), "leído");
    EXPECT_FALSE(put("ME", Value::string("no")));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{39, 1025}}));
}

TEST_F(FptOpenTest, CreatingReplacesAnExistingTableAndMemoFile) {
    ASSERT_TRUE(create("t", {{"ME", "M", 10}}));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("ME", Value::string(std::string(5000, 'x'))));
    DBCLOSEAREA();
    ASSERT_TRUE(create("t", {{"ME", "M", 10}, {"NU", "N", 3}}));
    DBCLOSEAREA();
    EXPECT_EQ(memoBytes("t").size(), 1024u);
    EXPECT_EQ(bytesOf("t.dbf").size(), 32u + 64 + 2 + 1);
}

TEST_F(FptOpenTest, AMemoFileThatCannotBeMadeLeavesTheTableWithoutValues) {
    platform::FaultEnv faults;
    platform::setEnv(&faults);
    faults.shortWriteAt(2);  // the table, then the memo file's header
    ASSERT_TRUE(create("t", {{"NU", "N", 3}, {"ME", "M", 10}}));
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{20, 1005}}));
    EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.fpt")));
    EXPECT_FALSE(std::filesystem::exists(path("t.fpt")));
    ASSERT_TRUE(DBAPPEND());
    EXPECT_TRUE(put("NU", Value::integer(1)));
    EXPECT_FALSE(put("ME", Value::string("would be lost")));
    EXPECT_EQ(lastError().get("FILENAME"), Value::string(path("t.fpt")));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_TRUE(put("ME", Value::string("")));
    platform::setEnv(nullptr);
}

}  // namespace
}  // namespace cf
