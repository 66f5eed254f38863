// Creating tables byte for byte, and opening tables written by us and by other programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/commands.h"
#include "engine/date.h"
#include "engine/settings.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using test::FieldDef;
using test::Raised;
using test::u16At;
using test::u32At;

// The tests work from both ends: they create a table through the commands and compare its raw
// bytes, or write a TableImage to disk and read it back through the commands. takeRaised() drains
// the errors gathered so far, so an empty result at the end of a test covers all that was raised
// since the last call.
class DbfCreateOpenTest : public test::DbfTest {};

// The update date as a header holds it: one byte each for the years since 1900, the month and the
// day, so 17 May 2024 gives 124, 5, 17.
std::string todayBytes() {
    const CivilDate d = civilFromJulian(today());
    return std::string{static_cast<char>(d.year - 1900), static_cast<char>(d.month),
                       static_cast<char>(d.day)};
}

TEST_F(DbfCreateOpenTest, NewTableIsWrittenByteForByte) {
    ASSERT_TRUE(create("Peliculas.dbf", {{"NU", "N", 10}, {"TN", "C", 45}, {"Datos", "M", 10}}));
    EXPECT_TRUE(USED());
    // With no records the table is at both ends at once, and the record number is that of the
    // empty record, one past the last: 0 + 1.
    EXPECT_TRUE(__EOF());
    EXPECT_TRUE(__BOF());
    EXPECT_EQ(__RECNO().asInteger(), 1);
    EXPECT_EQ(ALIAS(), Value::string("PELICULAS"));
    DBCLOSEAREA();

    const std::string b = bytesOf("Peliculas.dbf");
    // Header 32 + 3 * 32 for the descriptors + 2 for the 0x0D and the zero after it = 130, and the
    // 0x1A makes 131. A record is 1 byte of deletion flag + 10 + 45 + 10 = 66.
    ASSERT_EQ(b.size(), 131u);
    EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x83);
    EXPECT_EQ(b.substr(1, 3), todayBytes());
    EXPECT_EQ(u32At(b, 4), 0u);
    EXPECT_EQ(u16At(b, 8), 130);
    EXPECT_EQ(u16At(b, 10), 66);
    EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
    struct Descriptor {
        std::string name;
        char type;
        uint8_t length, decimals;
    };
    // "Datos" is given in mixed case and must be stored in capitals.
    const Descriptor expected[] = {{"NU", 'N', 10, 0}, {"TN", 'C', 45, 0}, {"DATOS", 'M', 10, 0}};
    for (int i = 0; i < 3; ++i) {
        const std::string d = b.substr(32 + 32 * i, 32);
        // The name takes 11 bytes and is filled up with zeros; comparing all 11 also catches stray
        // bytes left after a short name.
        EXPECT_EQ(d.substr(0, 11),
                  expected[i].name + std::string(11 - expected[i].name.size(), '\0'));
        EXPECT_EQ(d[11], expected[i].type);
        EXPECT_EQ(static_cast<uint8_t>(d[16]), expected[i].length);
        EXPECT_EQ(static_cast<uint8_t>(d[17]), expected[i].decimals);
    }
    // The length is passed because the text holds a zero byte, at which a plain literal would end.
    EXPECT_EQ(b.substr(128, 3), std::string("\x0D\0\x1A", 3));
    const std::string memo = bytesOf("Peliculas.dbt");
    ASSERT_EQ(memo.size(), 512u);
    // The memo file starts as its 512-byte header block alone, so the next free block, kept in the
    // first four bytes, is number 1.
    EXPECT_EQ(u32At(memo, 0), 1u);
}

TEST_F(DbfCreateOpenTest, VersionAndMemoFileFollowTheMemoFields) {
    struct Case {
        std::vector<FieldDef> fields;
        uint8_t version;
        bool memoFile;
    };
    const std::vector<Case> cases = {
        {{{"A", "C", 5}, {"B", "N", 4, 1}, {"C", "D", 8}, {"D", "L", 1}}, 0x03, false},
        {{{"Datos", "M", 10}}, 0x83, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a table name of its own, so that a memo file made for one case cannot
        // answer the existence check of another.
        const std::string name = std::string("t").append(std::to_string(++n));
        ASSERT_TRUE(create(name, c.fields));
        DBCLOSEAREA();
        EXPECT_EQ(static_cast<uint8_t>(bytesOf(name + ".dbf")[0]), c.version);
        EXPECT_EQ(std::filesystem::exists(path(name + ".dbt")), c.memoFile);
    }
}

TEST_F(DbfCreateOpenTest, FixedWidthsAndLongCharacterFields) {
    ASSERT_TRUE(create("t", {{"LARGO", "C", 300}, {"F", "D", 5}, {"L", "L", 7}, {"M", "M", 3}}));
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    // A character length over 255 is split across the length and decimals bytes, low byte first:
    // 300 = 1 * 256 + 44. Readers must join the two for type C, while for N the second byte really
    // is the decimals.
    EXPECT_EQ(static_cast<uint8_t>(b[32 + 16]), 44);
    EXPECT_EQ(static_cast<uint8_t>(b[32 + 17]), 1);
    // The lengths asked for the other three types (5, 7 and 3) are replaced by the fixed widths 8,
    // 1 and 10. The record length must be summed from these, or the fields would overlap.
    EXPECT_EQ(b[64 + 16], 8);
    EXPECT_EQ(b[96 + 16], 1);
    EXPECT_EQ(b[128 + 16], 10);
    EXPECT_EQ(u16At(b, 10), 1 + 300 + 8 + 1 + 10);

    ASSERT_TRUE(use("t"));
    // A full 300-character value shows that the reopened table takes the split length back as 300
    // and not as 44; kind 7 then confirms the record length of 320.
    const std::string text(300, 'z');
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("LARGO", Value::string(text)));
    ASSERT_TRUE(DBCOMMIT());
    EXPECT_EQ(get("LARGO").asString(), text);
    EXPECT_EQ(DBINFO(Value::integer(7)).asInteger(), 320);
}

// Fields that a descriptor cannot express exactly are refused before any file is made;
// written, they would give tables that no reader opens (lengths wrapped to a byte or to 16
// bits, a "U" type letter, two fields of one name).
TEST_F(DbfCreateOpenTest, FieldsTheHeaderCannotHoldAreRefused) {
    struct Case {
        const char* what;
        std::vector<FieldDef> fields;
        Raised raised;
    };
    // Two failures are told apart. The argument one answers values refused as such: a negative
    // length, an empty name, a length over 16 bits or decimals over a byte. The creation one
    // answers definitions that are well formed but make no valid field. N 5,4 is among these: 4
    // decimals, the point and one digit before it need 6 places.
    const Raised argument{1, 1014}, creation{20, 1004};
    const std::vector<Case> cases = {
        {"numeric 256 wide", {{"A", "N", 256}}, creation},
        {"numeric 300 wide, 2 decimals", {{"A", "N", 300, 2}}, creation},
        {"numeric 0 wide", {{"A", "N", 0}}, creation},
        {"decimals without room for the point", {{"A", "N", 5, 4}}, creation},
        {"decimals over 255", {{"A", "N", 10, 300}}, argument},
        {"character 0 long", {{"A", "C", 0}}, creation},
        {"character 70000 long", {{"A", "C", 70000}}, argument},
        {"negative length", {{"A", "C", -1}}, argument},
        {"empty name", {{"A", "C", 2}, {"", "C", 2}}, argument},
        {"unknown type", {{"A", "Q", 5}}, creation},
        {"duplicate name", {{"NU", "N", 3}, {"nu", "C", 2}}, creation},
        {"names equal in their first 10 characters",
         {{"NOMBRELARGO1", "C", 2}, {"NOMBRELARGO2", "C", 2}},
         creation},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(create("bad", c.fields)) << c.what;
        EXPECT_EQ(takeRaised(), std::vector<Raised>{c.raised}) << c.what;
        // The refusal must come before the file is created, so not even an empty one may be left
        // behind.
        EXPECT_FALSE(std::filesystem::exists(path("bad.dbf"))) << c.what;
        EXPECT_FALSE(USED()) << c.what;
    }
    // The limits themselves are written exactly.
    ASSERT_TRUE(create("good", {{"A", "N", 255, 253}, {"B", "C", 65000}, {"C", "N", 3, 1}}));
    DBCLOSEAREA();
    const std::string b = bytesOf("good.dbf");
    EXPECT_EQ(static_cast<uint8_t>(b[32 + 16]), 255);
    EXPECT_EQ(static_cast<uint8_t>(b[32 + 17]), 253);
    EXPECT_EQ(u16At(b, 64 + 16), 65000);
    EXPECT_EQ(u16At(b, 10), 1 + 255 + 65000 + 3);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(DbfCreateOpenTest, CreatingOverAnExistingFileReplacesIt) {
    // The old content is far longer than the new table, so a file that was overwritten but not
    // truncated would show up by its size.
    writeBytes("t.dbf", std::string(5000, 'x'));
    ASSERT_TRUE(create("t", {{"A", "C", 2}}));
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("t.dbf").size(), 32u + 32 + 2 + 1);
}

TEST_F(DbfCreateOpenTest, AliasIsTheBaseNameWhenItIsAValidName) {
    ASSERT_TRUE(create("mis-datos.dbf", {{"A", "C", 2}}));
    // A hyphen cannot stand in an alias; the table opens all the same, without an alias and
    // without raising an error.
    EXPECT_EQ(ALIAS(), Value::string(""));
    DBCLOSEAREA();
    ASSERT_TRUE(create("Peliculas.dbf", {{"A", "C", 2}}));
    DBCLOSEAREA();
    ASSERT_TRUE(use("Peliculas.dbf"));
    EXPECT_EQ(ALIAS(), Value::string("PELICULAS"));
    // Looking up an alias ignores case and gives the number of its work area, here the selected
    // one.
    EXPECT_EQ(__FSELECT1(Value::string("peliculas")), __FSELECT0());
    ASSERT_TRUE(use("mis-datos"));
    EXPECT_EQ(ALIAS(), Value::string(""));
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(DbfCreateOpenTest, TablesOfOtherProgramsOpen) {
    struct Case {
        const char* what;
        test::TableImage image;
    };
    // Each layout starts from the same two records and changes one trait, so one set of checks
    // serves all the cases.
    auto image = [](auto adjust) {
        test::TableImage t;
        t.fields = {{"NU", "N", 3}, {"TN", "C", 4}};
        t.records = {" 12 abcd", "* 7 wxyz"};
        adjust(t);
        return t;
    };
    const std::vector<Case> cases = {
        {"our own layout", image([](test::TableImage&) {})},
        {"only the 0x0D ends the descriptors",
         image([](test::TableImage& t) { t.terminatorZero = false; })},
        {"bytes after the terminator are counted in the header length",
         image([](test::TableImage& t) { t.afterTerminator = std::string(263, '\x01'); })},
        {"a record length beyond the fields", image([](test::TableImage& t) {
             // The fields end at 1 + 3 + 4 = 8; the last 2 bytes belong to no field. A reader that
             // stepped by the sum of the fields would find the second record 2 bytes too early.
             t.recordLength = 10;
             t.records = {" 12 abcd??", "* 7 wxyz!!"};
         })},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = std::string("o").append(std::to_string(++n)) + ".dbf";
        writeBytes(name, c.image.bytes());
        ASSERT_TRUE(use(name)) << c.what;
        EXPECT_EQ(__FCOUNT(), 2) << c.what;
        EXPECT_EQ(__LASTREC().asInteger(), 2) << c.what;
        EXPECT_EQ(get("NU").asInteger(), 12) << c.what;
        EXPECT_EQ(get("TN").asString(), "abcd") << c.what;
        EXPECT_FALSE(__DELETED()) << c.what;
        ASSERT_TRUE(DBSKIP());
        EXPECT_EQ(get("TN").asString(), "wxyz") << c.what;
        EXPECT_TRUE(__DELETED()) << c.what;
        DBCLOSEAREA();
    }
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(DbfCreateOpenTest, DescriptorLengthsOfFixedTypesAreIgnored) {
    test::TableImage t;
    t.fields = {{"F", "D", 5}, {"L", "L", 3}, {"X", "C", 1}};
    // The record is laid out by the fixed widths, not by the 5 and 3 declared: F at offset 1, L at
    // 9, X at 10. Trusting the descriptors would put X at 1 + 5 + 3 = 9 and read "T" instead of
    // "q".
    t.recordLength = 1 + 8 + 1 + 1;
    t.records = {" 20240229Tq"};
    writeBytes("t.dbf", t.bytes());
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(get("F"), Value::date(julianFromCivil(2024, 2, 29)));
    EXPECT_EQ(get("L"), Value::logical(true));
    EXPECT_EQ(get("X").asString(), "q");
}

// Other programs write "F" (floating) fields into plain 0x03 tables, numbers in exponent form,
// values with more decimals than declared, and blanks for missing values.
TEST_F(DbfCreateOpenTest, FloatFieldsAndExponentNumbersOfOtherPrograms) {
    test::TableImage t;
    t.fields = {{"PR", "F", 20, 5}, {"X", "N", 12, 3}, {"B", "N", 24, 15}};
    // Each value fills its field exactly: 13 blanks are the deletion flag and 12 of padding before
    // the 8 characters of PR, then come 12 for X and 24 for B. A record is thus 57 bytes long.
    t.records = {std::string(13, ' ') + "-2.5e+02" + "1.111049E-01" + "318622525.00000000000000",
                 std::string(1 + 20 + 12 + 24, ' ')};
    writeBytes("t.dbf", t.bytes());
    ASSERT_TRUE(use("t"));
    // Copied out, since the Value that DBSTRUCT returns is gone at the end of this statement and
    // pr refers into the array.
    const Array fields = *DBSTRUCT().asArray();
    ASSERT_EQ(fields.size(), 3u);
    const Array& pr = *fields[0].asArray();
    EXPECT_EQ(pr[0].asString(), "PR");
    EXPECT_EQ(pr[1].asString(), "N");
    EXPECT_EQ(pr[2].asInteger(), 20);
    EXPECT_EQ(pr[3].asInteger(), 5);
    EXPECT_DOUBLE_EQ(get("PR").asDouble(), -250);
    // The decimals come from the descriptor, not from the digits found in the text.
    EXPECT_EQ(get("PR").decimals(), 5);
    EXPECT_DOUBLE_EQ(get("X").asDouble(), 0.1111049);
    EXPECT_DOUBLE_EQ(get("B").asDouble(), 318622525);
    ASSERT_TRUE(DBSKIP());
    EXPECT_DOUBLE_EQ(get("PR").asDouble(), 0);
    // An "F" field is written as an "N" one, and its descriptor keeps its letter.
    ASSERT_TRUE(put("PR", Value::number(3.25)));
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(b[32 + 11], 'F');
    // The second record starts 57 bytes after the header, and its field one byte later, past the
    // deletion flag.
    EXPECT_EQ(b.substr(u16At(b, 8) + 57 + 1, 20), "             3.25000");
    EXPECT_TRUE(takeRaised().empty());
}

// Only deletion flags: header length 33 (the descriptors' 0x0D alone), record length 1.
TEST_F(DbfCreateOpenTest, ATableWithoutFieldsOpensCountsAndAppends) {
    test::TableImage t;
    t.records = {" ", "*", " "};
    t.terminatorZero = false;
    t.headerLength = 33;
    writeBytes("t.dbf", t.bytes());
    // Checks the test image itself, so that a failure below is not blamed on the driver.
    ASSERT_EQ(u16At(bytesOf("t.dbf"), 8), 33);
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(__FCOUNT(), 0);
    EXPECT_EQ(__LASTREC().asInteger(), 3);
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_TRUE(__DELETED());
    ASSERT_TRUE(DBAPPEND());
    DBCLOSEAREA();
    const std::string b = bytesOf("t.dbf");
    EXPECT_EQ(u32At(b, 4), 4u);
    // The appended record is nothing but a blank deletion flag, placed where the end of the three
    // old records was, with the 0x1A after it.
    EXPECT_EQ(b.substr(33), std::string(" * ") + " \x1A");
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(DbfCreateOpenTest, InformationKinds) {
    ASSERT_TRUE(create("t", {{"NU", "N", 10}, {"TN", "C", 45}}));
    struct Case {
        int kind;
        Value expected;
    };
    // Kind 3 is the header length, 32 + 2 * 32 + 2 = 98, and kind 7 the record length, 1 + 10 + 45
    // = 56.
    const std::vector<Case> cases = {
        {1, Value::logical(true)},   {2, Value::logical(true)},    {3, Value::integer(98)},
        {4, Value::date(today())},   {7, Value::integer(56)},      {9, Value::string(".dbf")},
        {20, Value::logical(false)}, {31, Value::integer(0)},      {32, Value::logical(true)},
        {36, Value::logical(false)}, {101, Value::string("3.19")}, {30, Value::integer(2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBINFO(Value::integer(c.kind)), c.expected) << c.kind;
    EXPECT_TRUE(DBINFO(Value::integer(23)).isNumber());
    EXPECT_EQ(DBINFO(Value::integer(8)).asArray()->size(), 0u);
    DBCLOSEAREA();
    EXPECT_EQ(DBTABLEEXT(), Value::string(".dbf")) << "asked of the driver without a work area";
}

TEST_F(DbfCreateOpenTest, HeaderBytesOfOtherDriversAreKeptAndTheDateRenewed) {
    test::TableImage t;
    t.fields = {{"A", "C", 2}};
    t.records = {" ab"};
    std::string b = t.bytes();
    b[28] = 1;
    b[29] = 0x57;
    b[20] = 9;  // reserved: written as zero
    writeBytes("t.dbf", b);
    ASSERT_TRUE(use("t"));
    // Read before anything is written, while the date is still the one in the file; the write
    // below renews it.
    EXPECT_EQ(DBINFO(Value::integer(4)), Value::date(julianFromCivil(2024, 5, 17)));
    ASSERT_TRUE(put("A", Value::string("cd")));
    ASSERT_TRUE(DBCOMMIT());
    const std::string after = bytesOf("t.dbf");
    EXPECT_EQ(after.substr(1, 3), todayBytes());
    EXPECT_EQ(after[28], 1);
    EXPECT_EQ(after[29], 0x57);
    EXPECT_EQ(after[20], 0);
    // The record was changed in place: three bytes of record and one end mark, with nothing
    // appended.
    EXPECT_EQ(after.substr(after.size() - 4), std::string(" cd\x1A"));
}

TEST_F(DbfCreateOpenTest, AMissingTableOrMemoFileFailsAndLeavesTheAreaEmpty) {
    EXPECT_FALSE(use("nada"));
    EXPECT_FALSE(USED());
    // The details are read from the last error first, because takeRaised() below empties the list.
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(lastError().genCode(), 21);
    EXPECT_EQ(lastError().subCode(), 1001);
    EXPECT_EQ(lastError().osCode(), 2);
    EXPECT_EQ(lastError().get("FILENAME"), Value::string(path("nada.dbf")));
    EXPECT_EQ(lastError().get("SUBSYSTEM"), Value::string("DBF"));
    EXPECT_EQ(lastError().flags(), EF_CANRETRY | EF_CANDEFAULT);
    takeRaised();

    ASSERT_TRUE(create("m", {{"Datos", "M", 10}}));
    DBCLOSEAREA();
    std::filesystem::remove(path("m.dbt"));
    EXPECT_FALSE(use("m"));
    EXPECT_FALSE(USED());
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{21, 1002}}));
    // The table file was closed again: it can be opened exclusively once more.
    writeBytes("m.dbt", std::string(512, '\0'));
    // An all-zero block is enough for the memo file to open. Had the failed attempt kept the table
    // file open, this one would be refused too.
    EXPECT_TRUE(use("m"));
}

TEST_F(DbfCreateOpenTest, OpeningIsRetriedWhileTheHandlerAsks) {
    // Two retries make three attempts. TRIES counts from 1, and the third failure, no longer
    // retried, makes the opening fail.
    retriesToAnswer_ = 2;
    EXPECT_FALSE(use("nada"));
    ASSERT_EQ(seen_.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(seen_[i].get("TRIES"), Value::integer(i + 1));
}

TEST_F(DbfCreateOpenTest, AnExclusiveTableRefusesEveryOtherOpen) {
    ASSERT_TRUE(create("t", {{"A", "C", 2}}));
    // The table that create() left open holds the file, so both ways of opening it meet system
    // code 32, the sharing violation.
    EXPECT_FALSE(use("t", true));
    EXPECT_FALSE(use("t", false, true));
    ASSERT_EQ(seen_.size(), 2u);
    for (const ErrorObject& e : seen_) {
        EXPECT_EQ(e.genCode(), 21);
        EXPECT_EQ(e.osCode(), 32);
    }
}

TEST_F(DbfCreateOpenTest, TablesAreFoundAlongTheSearchPathWithTheirMemoFileBesideThem) {
    std::filesystem::create_directory(path("otro"));
    settings().defaultDirectory = path("otro");
    // Called directly with a bare name, so that the directory comes from the settings.
    ASSERT_TRUE(DBCREATE(Value::string("lejos"), test::structure({{"M", "M", 10}}),
                         Value::string("DBF"), Value::logical(true)));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("M", Value::string("nota")));
    DBCLOSEAREA();
    EXPECT_TRUE(std::filesystem::exists(path("otro/lejos.dbf")));
    EXPECT_TRUE(std::filesystem::exists(path("otro/lejos.dbt")));

    // Neither "vacio" nor "nada" exists at this point: missing directories are passed over, and
    // the table is found in the second entry of the path.
    settings().defaultDirectory = path("vacio");
    settings().searchPath = path("nada") + ";" + path("otro");
    ASSERT_TRUE(DBUSEAREA(Value::logical(true), Value::string("DBF"), Value::string("lejos")));
    EXPECT_EQ(get("M").asString(), "nota");
    DBCLOSEAREA();
    // A memo file is looked for beside its table only, not along the path.
    std::filesystem::create_directory(path("nada"));
    // The memo file now lies in a directory of the path that comes before the table's own, and
    // still must not be found.
    std::filesystem::rename(path("otro/lejos.dbt"), path("nada/lejos.dbt"));
    EXPECT_FALSE(DBUSEAREA(Value::logical(true), Value::string("DBF"), Value::string("lejos")));
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{21, 1002}}));
    // The settings outlive the test, so they are put back for the next one.
    resetSettings();
}

}  // namespace
}  // namespace cf
