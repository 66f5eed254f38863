// The order list, focus, seeks, scopes and the order queries of a DBFNTX work area, and the
// edge cases of building: unique orders, full pages, record numbers past 65,535.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "tests/drivers/ntx_fixture.h"

namespace cf::test {
namespace {

class NtxOrdersTest : public NtxTest {
protected:
    // Titles in record order.
    void films(const std::vector<std::string>& titles) {
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", 10}}));
        for (size_t i = 0; i < titles.size(); ++i) {
            ASSERT_TRUE(DBAPPEND());
            // NU repeats the record number, so tests can state conditions on records through a
            // field.
            ASSERT_TRUE(put("NU", Value::integer(static_cast<int64_t>(i + 1))));
            ASSERT_TRUE(put("TN", Value::string(titles[i])));
        }
        ASSERT_TRUE(DBCOMMIT());
    }
    // End of file counts as record 0, so one number can stand for both the place and a miss.
    uint32_t recno() { return __EOF() ? 0 : static_cast<uint32_t>(__RECNO().asInteger()); }
};

TEST_F(NtxOrdersTest, SeeksFindTheFirstOrLastKeyThatBeginsWithTheText) {
    films({"ABZ", "AC", "AB", "B", "ABA", "A"});
    ASSERT_TRUE(createOrder("tn", "TN"));
    struct Case {
        const char* text;
        bool soft, last;
        bool found;
        uint32_t record;
    };
    // The keys run A, AB, ABA, ABZ, AC, B, in records 6, 3, 5, 1, 2, 4. AB therefore finds record
    // 3 first and record 1 last, and the last key that begins with A is AC in record 2. A soft
    // seek for AA stops at AB.
    const std::vector<Case> cases = {
        {"AB", false, false, true, 3},  {"AB", false, true, true, 1},
        {"ABZ", false, false, true, 1}, {"AA", false, false, false, 0},
        {"AA", true, false, false, 3},  {"Z", true, false, false, 0},
        {"A", false, true, true, 2},    {"B", false, false, true, 4},
    };
    for (const Case& c : cases) {
        DBSEEK(Value::string(c.text), Value::logical(c.soft), Value::logical(c.last));
        EXPECT_EQ(__FOUND(), c.found) << c.text << (c.last ? " last" : "");
        EXPECT_EQ(recno(), c.record) << c.text << (c.last ? " last" : "");
    }
    // After a seek the skip goes on from the key found.
    DBSEEK(Value::string("AB"));
    DBSKIP();
    EXPECT_EQ(recno(), 5u);
}

TEST_F(NtxOrdersTest, NumericSeeksWithDecimalsAndNegatives) {
    ASSERT_TRUE(create("n", {{"V", "N", 7, 2}}));
    for (double v : {3.5, -12.25, 0.0, -3.5, 100.0, -0.75}) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("V", Value::number(v, 7, 2)));
    }
    ASSERT_TRUE(createOrder("v", "V"));
    // By value the records hold -12.25, -3.5, -0.75, 0, 3.5 and 100.
    EXPECT_EQ(walk(), (std::vector<uint32_t>{2, 4, 6, 3, 1, 5}));
    DBSEEK(Value::number(-3.5, 7, 2));
    EXPECT_TRUE(__FOUND());
    EXPECT_EQ(recno(), 4u);
    // The number has no decimals of its own and must still be compared in the key's form of width
    // 7 with 2 decimals; the next higher key is 100 in record 5.
    DBSEEK(Value::integer(50), Value::logical(true));
    EXPECT_EQ(recno(), 5u);
}

TEST_F(NtxOrdersTest, ScopesBoundTopBottomAndSkips) {
    films({"E", "A", "C", "G", "B", "F", "D"});
    ASSERT_TRUE(createOrder("tn", "TN"));
    // Scope 0 is the top and scope 1 the bottom, and both ends belong to the range: B, C, D, E are
    // records 5, 3, 7, 1.
    ORDSCOPE(Value::integer(0), Value::string("B"));
    ORDSCOPE(Value::integer(1), Value::string("E"));
    EXPECT_EQ(walk(), (std::vector<uint32_t>{5, 3, 7, 1}));
    EXPECT_EQ(walkBack(), (std::vector<uint32_t>{1, 7, 3, 5}));
    // The top scope beyond the bottom one: nothing is in range.
    ORDSCOPE(Value::integer(0), Value::string("F"));
    DBGOTOP();
    EXPECT_TRUE(__EOF());
    DBGOBOTTOM();
    EXPECT_TRUE(__EOF());
    // A direct move ignores the scope and reaches E, but the next skip respects it and ends at end
    // of file.
    DBGOTO(Value::integer(1));
    DBSKIP();
    EXPECT_TRUE(__EOF());
    EXPECT_EQ(DBORDERINFO(Value::integer(26)).asInteger(), 0);
    // An empty value removes a bound, so all seven keys are back.
    ORDSCOPE(Value::integer(0), Value());
    ORDSCOPE(Value::integer(1), Value());
    EXPECT_EQ(walk().size(), 7u);
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 7);
}

TEST_F(NtxOrdersTest, PositionsCountsFocusAndQueries) {
    films({"C", "A", "B"});
    ASSERT_TRUE(createOrder("tn", "TN"));
    // The order is taken off the list and added again by name without an extension, which must
    // find tn.ntx.
    ORDLISTCLEAR();
    ASSERT_TRUE(addOrder("tn"));
    ASSERT_TRUE(createOrder("nu", "NU"));  // closes the other orders
    EXPECT_EQ(ORDNAME(Value::integer(1)).asString(), "NU");
    EXPECT_EQ(ORDNAME(Value::integer(2)).asString(), "");
    ASSERT_TRUE(addOrder("tn"));
    // Focus stayed with NU when TN was added as the second order. The call returns the order that
    // was in control before, and without an argument it only asks.
    EXPECT_EQ(ORDSETFOCUS(Value::string("tn")).asString(), "NU");
    EXPECT_EQ(ORDSETFOCUS().asString(), "TN");
    DBGOTO(Value::integer(1));
    // The keys are A, B, C, so record 1 with C is at position 3.
    EXPECT_EQ(ORDKEYNO().asInteger(), 3);
    // With 1 as the fourth argument the call moves to the first key, which is A in record 2.
    DBORDERINFO(Value::integer(3), Value(), Value(), Value::integer(1));
    EXPECT_EQ(recno(), 2u);
    EXPECT_EQ(ORDNUMBER().asInteger(), 2);
    EXPECT_EQ(ORDKEY(Value::integer(1)).asString(), "NU");
    EXPECT_EQ(ORDBAGEXT().asString(), ".NTX");
    EXPECT_NE(ORDBAGNAME().asString().find("TN.NTX"), std::string::npos);
    EXPECT_TRUE(ORDDESCEND().isNil());
    EXPECT_TRUE(ORDISUNIQUE().isNil());
    // A name that matches nothing changes nothing; an empty one is record-number order.
    ORDSETFOCUS(Value::string("NONE"));
    EXPECT_EQ(ORDSETFOCUS().asString(), "TN");
    ORDSETFOCUS(Value::string(""));
    EXPECT_EQ(ORDSETFOCUS().asString(), "");
    EXPECT_EQ(walk(), (std::vector<uint32_t>{1, 2, 3}));
    // A number past the end of the list changes nothing either, so record-number order stays and
    // the seek below has no keys to search.
    ORDSETFOCUS(Value::integer(9));
    EXPECT_EQ(ORDSETFOCUS().asString(), "");
    DBSEEK(Value::string("A"));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{36, 1020}}));
}

TEST_F(NtxOrdersTest, ASixteenthOrderIsRefusedAndTheFifteenStayUsable) {
    films({"B", "A"});
    for (int i = 1; i <= 16; ++i) {
        // Each creation closes the orders opened before it, so sixteen files can be made without
        // filling the list.
        ASSERT_TRUE(createOrder(std::string("o").append(std::to_string(i)), "TN"));
    }
    ORDLISTCLEAR();
    for (int i = 1; i <= 15; ++i)
        ASSERT_TRUE(addOrder(std::string("o").append(std::to_string(i)).append(".ntx")));
    EXPECT_FALSE(addOrder("o16.ntx"));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{31, 1027}}));
    ORDSETFOCUS(Value::integer(15));
    EXPECT_EQ(walk(), (std::vector<uint32_t>{2, 1}));
    DBGOTO(Value::integer(1));
    // "0" sorts before "A", so record 1 moves to the front. Only order 15 is in control at this
    // point, and the loop shows that the other fourteen were kept up to date as well.
    ASSERT_TRUE(put("TN", Value::string("0")));
    for (int i = 1; i <= 15; ++i) {
        ORDSETFOCUS(Value::integer(i));
        EXPECT_EQ(walk(), (std::vector<uint32_t>{1, 2})) << i;
    }
}

TEST_F(NtxOrdersTest, BuildEdgeCases) {
    // A unique order over A, A, B keeps the first of the equal keys.
    films({"A", "A", "B"});
    ASSERT_TRUE(createOrder("u", "TN", true));
    EXPECT_EQ(walk(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(bytesOf("u.ntx")[278], 1);
    // The table must be closed before films creates it again under the same name.
    DBCLOSEAREA();
    // 51 keys with 50 to a page: the root holds one key between two leaves.
    std::vector<std::string> titles;
    // Starting at 100 keeps the numbers at three digits, so the text order is the record order.
    for (int i = 0; i < 51; ++i)
        titles.push_back(std::string("T").append(std::to_string(100 + i)));
    films(titles);
    ASSERT_TRUE(createOrder("t51", "TN"));
    const std::string b = bytesOf("t51.ntx");
    const uint32_t root = u32At(b, 4);
    // The header, two leaves and the root: 49 keys on the left, 1 in the root and 1 on the right
    // make 51.
    ASSERT_EQ(b.size(), 4u * 1024);
    EXPECT_EQ(u16At(b, root), 1);
    // A slot holds the item's offset within its page, and an item begins with its child; slot 1
    // lies past the only key and gives the right leaf.
    const auto child = [&](int i) { return u32At(b, root + u16At(b, root + 2 + 2 * i)); };
    EXPECT_NE(child(0), 0u);
    EXPECT_NE(child(1), 0u);
    EXPECT_EQ(u16At(b, child(0)), 49);
    EXPECT_EQ(u16At(b, child(1)), 1);
    EXPECT_EQ(walk().size(), 51u);
}

TEST_F(NtxOrdersTest, RecordNumbersPastSixteenBits) {
    TableImage image;
    image.fields = {{"NU", "N", 6}};
    char text[8];
    for (int i = 1; i <= 70000; ++i) {
        // The leading blank marks a record that is not deleted. 7919 and 70001 have no common
        // factor, so the 70000 values are all different and each seek has just one right answer.
        std::snprintf(text, sizeof text, " %6d", (i * 7919) % 70001);
        image.records.push_back(text);
    }
    writeBytes("big.dbf", image.bytes());
    ASSERT_TRUE(use("big"));
    ASSERT_TRUE(createOrder("nu", "NU"));
    // All of these lose their upper part in 16 bits: 65536 would become 0 and 70000 would become
    // 4464.
    for (int rec : {65536, 66000, 69999, 70000}) {
        const int value = (rec * 7919) % 70001;
        DBSEEK(Value::integer(value));
        EXPECT_TRUE(__FOUND()) << rec;
        EXPECT_EQ(recno(), static_cast<uint32_t>(rec));
    }
    DBGOTO(Value::integer(69000));
    // Every other value is at least 1, so this key moves to the very top, and the key count stays
    // at 70000.
    ASSERT_TRUE(put("NU", Value::integer(-1)));
    DBGOTOP();
    EXPECT_EQ(recno(), 69000u);
    const ntx::CheckResult r = check("nu.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    EXPECT_EQ(r.keyCount, 70000u);
}

// A numeric field's key is its value's key whatever text the field holds (blanks, a leading
// zero or tab, an exponent, asterisks, letters, more digits than a double keeps): the build,
// the changes and the checker agree on it, and the order walks in value order.
TEST_F(NtxOrdersTest, NumericKeysAreTheValuesKeysWhateverTheFieldsText) {
    struct Case {
        const char* v;  // N 7,2
        const char* w;  // N 20
        double value;   // what V reads as
    };
    const std::vector<Case> cases = {
        {"       ", "                    ", 0},     {"   1.50", "                   7", 1.5},
        {"  01.50", "    9007199254740993", 1.5},   {"\t  1.50", "                    ", 1.5},
        {"  15E-1", "    9007199254740992", 1.5},   {"  -0.00", "                  -0", 0},
        {"1.5    ", "                  07", 1.5},   {"*******", "                   7", 0},
        {"  -2.25", "  -12345678901234567", -2.25}, {"    1a2", "                 1e5", 1},
        {"    1e2", "                 1.5", 100},
    };
    TableImage image;
    image.fields = {{"V", "N", 7, 2}, {"W", "N", 20}};
    for (const Case& c : cases)
        image.records.push_back(std::string(" ") + c.v + c.w);
    writeBytes("n.dbf", image.bytes());
    ASSERT_TRUE(use("n"));
    ASSERT_TRUE(createOrder("w", "W"));
    ntx::CheckResult r = check("w.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    ASSERT_TRUE(createOrder("v", "V"));
    r = check("v.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    std::vector<uint32_t> byValue;
    for (uint32_t rec = 1; rec <= cases.size(); ++rec)
        byValue.push_back(rec);
    std::stable_sort(byValue.begin(), byValue.end(), [&](uint32_t a, uint32_t b) {
        return cases[a - 1].value < cases[b - 1].value;
    });
    EXPECT_EQ(walk(), byValue);
    DBSEEK(Value::integer(0));
    EXPECT_TRUE(__FOUND());
    EXPECT_EQ(recno(), byValue[1]);
    // Every record changed moves its key: the old one is found where the build put it.
    DBCLOSEAREA();
    ASSERT_TRUE(use("n"));
    ASSERT_TRUE(addOrder("v.ntx"));
    ASSERT_TRUE(addOrder("w.ntx"));
    for (uint32_t rec = 1; rec <= cases.size(); ++rec) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(put("V", Value::number(cases[rec - 1].value + 10, 7, 2)));
        ASSERT_TRUE(put("W", Value::integer(rec)));
    }
    EXPECT_TRUE(takeRaised().empty());
    for (const char* file : {"v.ntx", "w.ntx"}) {
        r = check(file);
        EXPECT_TRUE(r.ok()) << file << ": " << r.faults.front();
    }
}

// A key that fails to evaluate ends the program before the record is written; the orders
// before it in the list have not taken the record's new keys either.
TEST_F(NtxOrdersTest, AKeyThatFailsToEvaluateLeavesEveryOrderAsItWas) {
    films({"B", "A"});
    ASSERT_TRUE(createOrder("tn", "TN"));
    // Text plus number fails, for records whose NU is above 2 only.
    ASSERT_TRUE(createOrder("odd", "IIF(NU > 2, TN + NU, TN)"));
    DBCLOSEAREA();
    const std::string table = bytesOf("films.dbf"), tn = bytesOf("tn.ntx");
    EXPECT_EXIT(
        {
            use("films");
            addOrder("tn.ntx");
            addOrder("odd.ntx");
            DBGOTO(Value::integer(2));
            put("TN", Value::string("C"));
            put("NU", Value::integer(3));
            DBCOMMIT();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(bytesOf("films.dbf"), table);
    EXPECT_EQ(bytesOf("tn.ntx"), tn);
}

TEST_F(NtxOrdersTest, ForConditionsPackAndZap) {
    films({"D", "B", "E", "A", "C"});
    ASSERT_TRUE(createOrder("odd", "TN", false, "NU % 2 = 1"));
    // Records 1, 3 and 5 have an odd NU, with the titles D, E and C.
    EXPECT_EQ(walk(), (std::vector<uint32_t>{5, 1, 3}));
    EXPECT_EQ(ORDFOR().asString(), "NU % 2 = 1");
    EXPECT_EQ(u16At(bytesOf("odd.ntx"), 0), 7);
    // A record that leaves the condition leaves the order, one that enters it comes in.
    DBGOTO(Value::integer(1));
    ASSERT_TRUE(put("NU", Value::integer(2)));
    DBGOTO(Value::integer(4));
    ASSERT_TRUE(put("NU", Value::integer(7)));
    EXPECT_EQ(walk(), (std::vector<uint32_t>{4, 5, 3}));
    // Skipping from a record that is not in the order goes on from its key's place.
    DBGOTO(Value::integer(2));
    // Record 2 holds B, which has no key here; the next key after its place is C in record 5.
    DBSKIP();
    EXPECT_EQ(recno(), 5u);
    DBGOTO(Value::integer(5));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(__DBPACK());
    // The deleted record was the last one, so the others keep their numbers.
    EXPECT_EQ(walk(), (std::vector<uint32_t>{4, 3}));
    EXPECT_TRUE(check("odd.ntx").ok());
    ASSERT_TRUE(__DBZAP());
    EXPECT_EQ(walk(), (std::vector<uint32_t>{}));
    // Emptying the table also shrinks the order to its header and one empty leaf.
    EXPECT_EQ(bytesOf("odd.ntx").size(), 2048u);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(NtxOrdersTest, ARelationIntoAnOrderedChildSeeksTheParentsValue) {
    films({"B", "A", "C", "A"});
    ASSERT_TRUE(createOrder("tn", "TN"));
    const Value child = Value::integer(current()->uiArea);
    ASSERT_TRUE(create("rents", {{"FI", "C", 10}}));
    for (const char* wanted : {"A", "Z", "C"}) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("FI", Value::string(wanted)));
    }
    const Value parent = Value::integer(current()->uiArea);
    // Moves of the parent now evaluate FI and seek its value in the child's controlling order.
    ASSERT_TRUE(
        DBSETRELATION(child, makeEvaluator([this] { return get("FI"); }), Value::string("FI")));
    // A is in records 2 and 4, and the seek takes the first. Z has no match. Parent record 4 is
    // past the last record, so its FI is blank and matches nothing.
    const std::vector<uint32_t> reached = {2, 0, 3, 0};  // the first key of each title
    for (uint32_t p = 1; p <= 4; ++p) {
        ASSERT_TRUE(DBGOTO(Value::integer(p)));
        DBSELECTAREA(child);
        EXPECT_EQ(recno(), reached[p - 1]) << p;
        EXPECT_EQ(__FOUND(), reached[p - 1] != 0) << p;
        // The parent must be current again before the next DBGOTO, which moves whichever area is
        // selected.
        DBSELECTAREA(parent);
    }
}

TEST_F(NtxOrdersTest, CreationFailures) {
    films({"A"});
    EXPECT_FALSE(ORDCREATE(Value(), Value(), Value::string("TN")));
    // The whole list is compared, so exactly one failure may be raised; for the directory that
    // does not exist, further down, only the first counts.
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{1, 1006}}));
    EXPECT_FALSE(createOrder("e", "''"));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{34, 1026}}));
    EXPECT_FALSE(createOrder("missing/dir/x", "TN"));
    const std::vector<Raised> raised = takeRaised();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.front(), (Raised{20, 1006}));
}

}  // namespace
}  // namespace cf::test
