// Looking fields and aliases up by name: the spellings that reach the same name entry and
// those that do not, names by the thousand, the values a read starts from, and the names that
// failed lookups report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/names.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_driver.h"

namespace cf {
namespace {

FieldInfo field(std::string name, FieldType type, uint16_t length, uint16_t decimals = 0) {
    return {std::move(name), type, 0, length, decimals};
}

// A name of 58 characters, the longest that a name entry holds.
const std::string kLongest = "TITULO" + std::string(52, 'X');

class FieldNamesTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        test::startEngineWithMemoryDriver();
        ERRORBLOCK(test::recordingHandler(&seen_));
        test::makeMemoryTable(
            "peliculas",
            {field("NU", FieldType::Numeric, 8, 2), field("TN", FieldType::Character, 45),
             field("FECHA", FieldType::Date, 8), field("COLOR", FieldType::Logical, 1),
             field("NOTAS", FieldType::Memo, 10), field(kLongest, FieldType::Character, 3),
             field("\xE9POCA", FieldType::Character, 4)},
            {{Value::number(1.5, 8, 2), Value::string("Uno"), Value::date(2454530),
              Value::logical(true), Value::memo("nota"), Value::string("abc"),
              Value::string("1950")}});
    }
    void TearDown() override {
        engineStop();
        test::memoryTables().clear();
        EngineTest::TearDown();
    }
    bool open() {
        return DBUSEAREA(Value::logical(true), Value(), Value::string("peliculas"),
                         Value::string("  pelis"));
    }
    std::vector<ErrorObject> seen_;
};

TEST_F(FieldNamesTest, SpellingsOfOneNameReachTheSameField) {
    ASSERT_TRUE(open());
    struct Case {
        std::string spelling, name;
        Value value;
    };
    const Value tn = Value::string("Uno");
    const Value longest = Value::string("abc");
    const Case cases[] = {
        {"TN", "TN", tn},
        {"tn", "TN", tn},
        {"tN", "TN", tn},
        {"   tn", "TN", tn},           // leading blanks skipped
        {"tn   ", "TN", tn},           // the name ends at the first blank
        {"  Tn otra cosa", "TN", tn},  // and the rest is ignored
        {"fecha", "FECHA", Value::date(2454530)},
        {"Color", "COLOR", Value::logical(true)},
        {kLongest, kLongest, longest},
        {"titulo" + std::string(52, 'x'), kLongest, longest},
        {kLongest + "Y", kLongest, longest},  // cut at 58 characters
        {kLongest + "yyyy zz", kLongest, longest},
        {"  " + kLongest + "Y", kLongest, longest},       // the blanks do not count
        {"\xE9poca", "\xE9POCA", Value::string("1950")},  // only a to z change case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FIELDGET(Value::string(c.spelling)), c.value) << c.spelling;
        const NameEntry* entry = findNameEntry(c.spelling);
        ASSERT_NE(entry, nullptr) << c.spelling;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(nameEntry(c.spelling), entry) << c.spelling;
    }
    EXPECT_EQ(FIELDGET(Value::string("NU"), Value::string("PELIS ")), Value::number(1.5, 8, 2));
    EXPECT_EQ(FIELDGET(Value::string("nu"), Value::string("  Pelis")), Value::number(1.5, 8, 2));
    EXPECT_TRUE(seen_.empty());
}

TEST_F(FieldNamesTest, OtherSpellingsFindNoField) {
    ASSERT_TRUE(open());
    const std::string misses[] = {
        "T N",                                   // cut at the blank: "T"
        "\ttn",                                  // only blanks are skipped
        "tn\t",                                  // and only a blank ends the name
        std::string("tn\0", 3),                  // a zero byte is part of the name
        "TN_",                                   //
        "\xC9POCA",                              // 0xE9 is not upper-cased to 0xC9
        kLongest.substr(0, 57),                  // one short of the longest name
        "TITULO" + std::string(51, 'X') + " X",  // cut at the blank before 58 characters
        "",
        "     ",
    };
    for (const std::string& m : misses) {
        seen_.clear();
        EXPECT_TRUE(FIELDGET(Value::string(m)).isNil()) << m;
        EXPECT_EQ(seen_.size(), 1u) << m;
    }
    EXPECT_EQ(findNameEntry(""), nullptr);
    EXPECT_EQ(nameEntry("   "), nullptr);
}

TEST_F(FieldNamesTest, FailedLookupsReportTheNormalisedName) {
    ASSERT_TRUE(open());
    struct Case {
        std::string name, alias;
        int64_t genCode, subCode;
        std::string operation;
    };
    const Case cases[] = {
        {"  nombre largo", "", 14, 1003, "NOMBRE"},
        {"x" + std::string(70, 'y'), "", 14, 1003, "X" + std::string(57, 'Y')},
        {"\xE9poca2", "", 14, 1003, "\xE9POCA2"},
        {"z{|}~\x7F", "", 14, 1003, "Z{|}~\x7F"},  // the bytes after z stay
        {"tn", "  nada mas", 15, 1002, "NADA"},
        {"tn", "otra" + std::string(60, 'z'), 15, 1002, "OTRA" + std::string(54, 'Z')},
    };
    for (const Case& c : cases) {
        seen_.clear();
        EXPECT_TRUE(FIELDGET(Value::string(c.name), Value::string(c.alias)).isNil()) << c.name;
        EXPECT_FALSE(FIELDPUT(Value::string(c.name), Value::string("x"), Value::string(c.alias)));
        ASSERT_EQ(seen_.size(), 2u) << c.name;
        for (const ErrorObject& e : seen_) {
            EXPECT_EQ(e.get("GENCODE"), Value::integer(c.genCode));
            EXPECT_EQ(e.get("SUBCODE"), Value::integer(c.subCode));
            EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("BASE"));
            EXPECT_EQ(e.get("OPERATION"), Value::string(c.operation));
            EXPECT_EQ(e.get("CANRETRY"), Value::logical(true));
        }
    }
}

TEST_F(FieldNamesTest, TheEmptyRecordReadsAsThePreparedValues) {
    ASSERT_TRUE(open());
    DBGOBOTTOM();
    DBSKIP();
    ASSERT_TRUE(__EOF());
    EXPECT_EQ(FIELDGET(Value::string("TN")), Value::string(std::string(45, ' ')));
    EXPECT_EQ(FIELDGET(Value::string(kLongest)), Value::string("   "));
    const Value nu = FIELDGET(Value::string("NU"));
    EXPECT_EQ(nu, Value::number(0.0, 8, 2));
    EXPECT_EQ(nu.width(), 8);
    EXPECT_EQ(nu.decimals(), 2);
    EXPECT_EQ(FIELDGET(Value::string("FECHA")), Value::date(0));
    EXPECT_EQ(FIELDGET(Value::string("COLOR")), Value::logical(false));
    // The memory driver gives memo fields the length 0.
    EXPECT_EQ(FIELDGET(Value::string("NOTAS")), Value::memo(""));
}

TEST(FilledValues, HoldCountCopiesOfTheByte) {
    struct Case {
        size_t count;
        char fill;
    };
    for (const Case& c :
         {Case{0, ' '}, Case{1, 'x'}, Case{15, ' '}, Case{16, '\0'}, Case{254, 'z'}}) {
        const Value s = Value::string(c.count, c.fill);
        const Value m = Value::memo(c.count, c.fill);
        EXPECT_EQ(s.type(), ValueType::String);
        EXPECT_EQ(m.type(), ValueType::Memo);
        EXPECT_EQ(s.asString(), std::string(c.count, c.fill));
        EXPECT_EQ(m.asString(), std::string(c.count, c.fill));
    }
}

// Whatever the value held before, it becomes the character value of the bytes and nothing of
// the old value is left.
TEST(FilledValues, SetStringReplacesAnyValue) {
    const Value before[] = {Value(),
                            Value::string(std::string(45, ' ')),
                            Value::string("ab"),
                            Value::memo("a memo text"),
                            Value::number(2.5, 10, 2),
                            Value::logical(true),
                            Value::array(Array(3))};
    for (const std::string& bytes : {std::string(), std::string("TITLE"), std::string(60, 'x')}) {
        for (const Value& old : before) {
            Value v = old;
            v.setString(bytes);
            EXPECT_EQ(v, Value::string(bytes)) << bytes;
        }
    }
}

// Enough names to make the table grow several times: every name keeps its entry, and each is
// found again under any spelling.
TEST_F(FieldNamesTest, ThousandsOfNamesKeepTheirEntries) {
    ASSERT_TRUE(open());
    const NameEntry* tn = findNameEntry("TN");
    std::vector<std::string> names;
    std::vector<NameEntry*> made;
    for (int i = 0; i < 5000; ++i) {
        names.push_back(std::string("n").append(std::to_string(i)) + (i % 3 ? "_a" : ""));
        made.push_back(nameEntry(names.back()));
        ASSERT_NE(made.back(), nullptr);
        EXPECT_EQ(made.back()->name, normaliseName(names.back()));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(findNameEntry("  " + names[i]), made[i]) << names[i];
        EXPECT_EQ(nameEntry(names[i] + " tail"), made[i]) << names[i];
    }
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_NE(made[i], made[i - 1]);
    EXPECT_EQ(findNameEntry("n5000"), nullptr);
    // The open table's fields are still bound to their names.
    EXPECT_EQ(findNameEntry("tn"), tn);
    EXPECT_EQ(FIELDGET(Value::string("tn")), Value::string("Uno"));
    EXPECT_TRUE(seen_.empty());
}

// Two names whose 32-bit FNV-1a hashes agree: the table tells them apart by their text.
TEST_F(FieldNamesTest, NamesWithEqualHashesStayApart) {
    NameEntry* first = nameEntry("N57707");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(findNameEntry("n294430"), nullptr);
    NameEntry* second = nameEntry("n294430");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->name, "N294430");
    EXPECT_EQ(findNameEntry("n57707"), first);
    EXPECT_EQ(findNameEntry("N294430"), second);
}

}  // namespace
}  // namespace cf
