// The ".ntx" layout byte by byte: the header and first page of new files, the key form of
// every value type, files made by hand from the layout read and changed by the driver, and
// damaged files that give the corruption failure instead of a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/ntx/ntx_keys.h"
#include "drivers/ntx/ntx_layout.h"
#include "engine/commands.h"
#include "engine/date.h"
#include "tests/drivers/ntx_fixture.h"

namespace cf::test {
namespace {

class NtxLayoutTest : public NtxTest {};

TEST_F(NtxLayoutTest, NewOrderOnAnEmptyTableIsAHeaderAndAnEmptyLeaf) {
    ASSERT_TRUE(create("films", {{"TN", "C", 10}}));
    ASSERT_TRUE(createOrder("tn", "TN"));
    const std::string b = bytesOf("tn.ntx");
    // One 1024-byte header and one page: even an empty order has a root.
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(u16At(b, 0), 6);
    EXPECT_EQ(u16At(b, 2), 1);
    EXPECT_EQ(u32At(b, 4), 1024u);
    EXPECT_EQ(u32At(b, 8), 0u);
    const std::vector<uint16_t> fields = {u16At(b, 12), u16At(b, 14), u16At(b, 16), u16At(b, 18),
                                          u16At(b, 20)};
    // Item size 18 is the key length 10 plus 4 bytes of child and 4 of record number. The page
    // takes 1020 / 20 - 1 = 50 keys, and half of that is 25.
    EXPECT_EQ(fields, (std::vector<uint16_t>{18, 10, 0, 50, 25}));
    EXPECT_EQ(b.substr(22, 3), std::string("TN\0", 3));
    EXPECT_EQ(b[278], 0);
    EXPECT_EQ(b[280], 0);
    // The rest of the header block after the order name must be zero, so that no stray memory
    // reaches the file.
    EXPECT_EQ(b.substr(549, 475), std::string(475, '\0'));
    // The root: no keys, the slot table in storage order.
    EXPECT_EQ(u16At(b, 1024), 0);
    // The first item follows the 2-byte count and 51 slots of 2 bytes, at 2 + 102 = 104; the next
    // ones are 18 bytes apart. The slots are filled although the page holds no key yet.
    EXPECT_EQ(u16At(b, 1026), 104);
    EXPECT_EQ(u16At(b, 1028), 122);
    EXPECT_EQ(u16At(b, 1030), 140);
}

TEST_F(NtxLayoutTest, HeaderFieldsFollowTheKeyAndTheConditions) {
    struct Case {
        const char* what;
        FieldDef field;
        std::string key;
        bool unique;
        std::string forText;
        bool descending;
        std::vector<uint16_t> header;  // bytes 0, 12, 14, 16, 18, 20 as 16-bit numbers
        uint8_t uniqueByte, descendingByte;
    };
    // The lengths run from 1 to 256 to test the rounding of the page capacity. For 45 bytes, 1020
    // / 55 is 18, less 1 is 17, halved to 8, so a page takes 16 keys and not 17. For 256 bytes,
    // 1020 / 266 is 3, which gives 2 keys and a half of 1. The first header number is 7 for the
    // orders with a condition or descending, and 6 for the others, the unique one included.
    const std::vector<Case> cases = {
        {"one byte", {"K", "C", 1}, "K", false, "", false, {6, 9, 1, 0, 90, 45}, 0, 0},
        {"date", {"K", "D", 8}, "K", false, "", false, {6, 16, 8, 0, 54, 27}, 0, 0},
        {"45 bytes", {"K", "C", 45}, "K", true, "", false, {6, 53, 45, 0, 16, 8}, 1, 0},
        {"two keys a page",
         {"K", "C", 250},
         "K+'ABCDEF'",
         false,
         "",
         false,
         {6, 264, 256, 0, 2, 1},
         0,
         0},
        {"number", {"K", "N", 9, 3}, "K", false, "K > 0", true, {7, 17, 9, 3, 52, 26}, 0, 1},
        {"logical", {"K", "L", 1}, "K", false, "", true, {7, 9, 1, 0, 90, 45}, 0, 1},
    };
    for (const Case& c : cases) {
        // The position in the list makes the table name, so each case gets a table of its own,
        // while the order file o.ntx is created anew over the last one.
        ASSERT_TRUE(create(std::string("t") + std::to_string(&c - cases.data()), {c.field}));
        ASSERT_TRUE(createOrder("o.ntx", c.key, c.unique, c.forText, c.descending)) << c.what;
        const std::string b = bytesOf("o.ntx");
        const std::vector<uint16_t> header = {u16At(b, 0),  u16At(b, 12), u16At(b, 14),
                                              u16At(b, 16), u16At(b, 18), u16At(b, 20)};
        EXPECT_EQ(header, c.header) << c.what;
        EXPECT_EQ(static_cast<uint8_t>(b[278]), c.uniqueByte) << c.what;
        EXPECT_EQ(static_cast<uint8_t>(b[280]), c.descendingByte) << c.what;
        // The text is compared with one zero byte after it, which also shows that an order without
        // a condition leaves the field empty.
        EXPECT_EQ(b.substr(282, c.forText.size() + 1), c.forText + std::string(1, '\0')) << c.what;
        DBCLOSEAREA();
    }
}

TEST_F(NtxLayoutTest, ValuesBecomeKeyBytes) {
    struct Case {
        Value value;
        uint16_t length, decimals;
        std::string key;
    };
    // Numbers are formatted to the full width before they are turned: -3.25 in width 6 is "
    // -3.25", the blank becomes "0", the sign "," and the digits 3, 2, 5 become ")", "*" and "'".
    // A value that fills the width, such as -12.00, has no leading "0". Strings are cut or padded
    // with blanks to the key length, and the empty date is all blanks.
    const std::vector<Case> cases = {
        {Value::number(12.5, 6, 2), 6, 2, "012.50"},
        {Value::number(-3.25, 6, 2), 6, 2, "0,).*'"},
        {Value::number(-12, 6, 2), 6, 2, ",+*.,,"},
        {Value::integer(7), 4, 0, "0007"},
        {Value::integer(-987), 5, 0, "0,#$%"},
        {Value::logical(true), 1, 0, "T"},
        {Value::logical(false), 3, 0, "F  "},
        {Value::date(julianFromCivil(2024, 3, 15)), 8, 0, "20240315"},
        {Value::date(0), 8, 0, "        "},
        {Value::string("AB"), 5, 0, "AB   "},
        {Value::string("ABCDEFG"), 5, 0, "ABCDE"},
    };
    for (const Case& c : cases) {
        // The filler shows up in the comparison if any byte of the key is left unwritten.
        std::string key(c.length, '?');
        ASSERT_GE(
            ntx::keyBytes(c.value, c.length, c.decimals, reinterpret_cast<uint8_t*>(key.data())),
            0);
        EXPECT_EQ(key, c.key);
    }
    std::string key(4, '?');
    // The result is the length of the text before padding, here 2 of 4 bytes; a value with no key
    // form gives -1, so callers must test the sign before they use the bytes.
    EXPECT_EQ(ntx::keyBytes(Value::string("AB"), 4, 0, reinterpret_cast<uint8_t*>(key.data())), 2);
    EXPECT_EQ(ntx::keyBytes(Value(), 4, 0, reinterpret_cast<uint8_t*>(key.data())), -1);
}

// The key form orders numbers as numbers: every pair of these, compared as key bytes, in
// the order of the values.
TEST_F(NtxLayoutTest, NumberKeysSortAsTheirValues) {
    // Neighbours are chosen where a plain text comparison goes wrong: -100 and -12.5 differ in
    // width, -3.25 and -3.2 only in the last digit, and -0.5 and 0 in the sign.
    const std::vector<double> values = {-999.99, -100, -12.5, -3.25, -3.2, -0.5,
                                        0,       0.01, 3.25,  12,    99.5, 999.99};
    // Comparing neighbours is enough, because the byte order is transitive.
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const std::string a = numberKeyText(values[i], 7, 2);
        const std::string b = numberKeyText(values[i + 1], 7, 2);
        EXPECT_LT(ntx::compareKeys(reinterpret_cast<const uint8_t*>(a.data()),
                                   reinterpret_cast<const uint8_t*>(b.data()), 7, false),
                  0)
            << values[i] << " " << values[i + 1];
        // The last argument turns the result round for descending orders; the key bytes themselves
        // stay the same.
        EXPECT_GT(ntx::compareKeys(reinterpret_cast<const uint8_t*>(a.data()),
                                   reinterpret_cast<const uint8_t*>(b.data()), 7, true),
                  0);
    }
}

// A two-level tree written from the layout, its slot tables not in storage order, with a
// page on the free list: read in order, searched, and changed.
class HandMadeOrderTest : public NtxTest {
protected:
    void SetUp() override {
        NtxTest::SetUp();
        ASSERT_TRUE(create("hand", {{"K", "C", 4}}));
        for (const char* k : {"T", "D", "P", "B", "M"}) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("K", Value::string(k)));
        }
        // The records must be written before the hand-made order is opened over them, since its
        // pages name them by number: T is 1, D 2, P 3, B 4 and M 5.
        ASSERT_TRUE(DBCOMMIT());
        OrderImage image;
        image.keyLength = 4;
        image.orderName = "HAND";
        image.root = 1024;
        // Page images start at 1024, so the fourth one is at 4096. A free page keeps the next free
        // page in its first child field, and 0 there ends the list.
        image.freePage = 4096;
        // root: M (record 5) between the leaves B D and P T
        image.pages.push_back({{"M"}, {5}, {2048, 3072}, {1, 0}});
        // Slot 0 names storage place 2, so B lies behind D in the page. A reader that took items
        // in storage order and not through the slots would fail here.
        image.pages.push_back({{"B", "D"}, {4, 2}, {0, 0, 0}, {2, 0, 1}});
        image.pages.push_back({{"P", "T"}, {3, 1}, {0, 0, 0}, {}});
        image.pages.push_back({{}, {}, {0}, {}});  // the free page
        writeBytes("hand.ntx", image.bytes());
        ASSERT_TRUE(addOrder("hand.ntx"));
    }
};

TEST_F(HandMadeOrderTest, ReadsInKeyOrderBothWays) {
    // M sits in the root, so the walk has to climb from the left leaf to the root and go down
    // again into the right leaf, in both directions.
    EXPECT_EQ(walk(), (std::vector<uint32_t>{4, 2, 5, 3, 1}));
    EXPECT_EQ(walkBack(), (std::vector<uint32_t>{1, 3, 5, 2, 4}));
    EXPECT_EQ(ORDNAME().asString(), "HAND");
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 5);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(HandMadeOrderTest, SeeksExactSoftAndOnInteriorKeys) {
    struct Case {
        const char* key;
        bool soft;
        bool found;
        uint32_t record;  // 0: end of file
    };
    // A soft seek that misses stops at the next higher key: N goes to P in record 3, C to D in
    // record 2, and A to the very first key. Nothing follows Z, so even the soft seek ends at end
    // of file.
    const std::vector<Case> cases = {
        {"M", false, true, 5}, {"B", false, true, 4}, {"T", false, true, 1}, {"N", false, false, 0},
        {"N", true, false, 3}, {"C", true, false, 2}, {"Z", true, false, 0}, {"A", true, false, 4}};
    for (const Case& c : cases) {
        DBSEEK(Value::string(c.key), Value::logical(c.soft));
        EXPECT_EQ(__FOUND(), c.found) << c.key;
        // At end of file the record number is not compared; 0 takes its place.
        EXPECT_EQ(__EOF() ? 0 : __RECNO().asInteger(), c.record) << c.key;
    }
}

TEST_F(HandMadeOrderTest, ChangesReuseTheFreePageAndKeepTheFileSound) {
    // Enough keys after D to split the left leaf: the new page comes from the free list.
    for (int i = 0; i < 80; ++i) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("K", Value::string(std::string("E").append(std::to_string(i)))));
    }
    ASSERT_TRUE(DBCOMMIT());
    const std::string b = bytesOf("hand.ntx");
    EXPECT_EQ(u32At(b, 8), 0u) << "the free page is in use";
    // With 4-byte keys a page holds 70. The left leaf would reach 82, so it splits once, and the
    // header and four pages make five blocks as before.
    EXPECT_EQ(b.size(), 5u * 1024) << "no page was added while one was free";
    const ntx::CheckResult r = check("hand.ntx");
    EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults[0]);
    // The 5 keys of the hand-made file and the 80 added ones.
    EXPECT_EQ(r.keyCount, 85u);
    EXPECT_TRUE(takeRaised().empty());
}

// Files that break the layout: refused at opening, or reported when the damaged page is
// reached; never a crash or a hang.
TEST_F(NtxLayoutTest, DamagedFilesGiveTheCorruptionFailure) {
    ASSERT_TRUE(create("t", {{"K", "C", 4}}));
    for (const char* k : {"A", "B", "C"}) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("K", Value::string(k)));
    }
    ASSERT_TRUE(DBCOMMIT());
    // A sound file with one leaf as its root; each case damages a fresh copy in a single respect,
    // so a failure points to that respect.
    const auto good = [] {
        OrderImage image;
        image.keyLength = 4;
        image.pages.push_back({{"A", "B", "C"}, {1, 2, 3}, {0, 0, 0, 0}, {}});
        return image;
    };
    struct Case {
        const char* what;
        std::function<std::string()> file;
        bool refusedAtOpen;
        bool compiles = true;  // the checker reads no expression
    };
    const std::vector<Case> cases = {
        {"no index flags",
         [&] {
             auto s = good().bytes();
             // The flags are a 16-bit field, so both bytes are cleared.
             s[0] = s[1] = 0;
             return s;
         },
         true},
        {"short header", [&] { return good().bytes().substr(0, 500); }, true},
        {"key length past the page",
         [&] {
             auto i = good();
             i.keyLength = 300;
             i.half = 1;
             return i.bytes();
         },
         true},
        {"key length 0",
         [&] {
             auto i = good();
             i.keyLength = 0;
             i.half = 1;
             return i.bytes();
         },
         true},
        {"capacity past the page",
         [&] {
             auto i = good();
             // A half of 60 means 120 keys, whose slots and items would need 244 + 121 * 12 = 1696
             // bytes, more than a page. The image then holds only the key count in its page.
             i.half = 60;
             return i.bytes();
         },
         true},
        {"root past the file",
         [&] {
             auto i = good();
             // The file has just 2048 bytes, so the root lies beyond its end.
             i.root = 8192;
             return i.bytes();
         },
         true},
        {"key text that does not compile",
         [&] {
             auto i = good();
             i.keyText = "K +* (";
             return i.bytes();
         },
         true, false},
        {"count past the page",
         [&] {
             auto s = good().bytes();
             // The low byte of the key count in the root: 127 keys are claimed where 70 fit.
             s[1024] = 0x7F;
             return s;
         },
         false},
        {"slot past the page",
         [&] {
             auto s = good().bytes();
             // The two bytes make offset 0x03FA, or 1018. An item of 12 bytes from there would run
             // past the page end at 1024.
             s[1026] = static_cast<char>(0xFA);
             s[1027] = 0x03;
             return s;
         },
         false},
        {"child past the file",
         [&] {
             auto i = good();
             i.pages[0].children[1] = 1024 * 40;
             return i.bytes();
         },
         false},
        {"child that is the root",
         [&] {
             auto i = good();
             // The page becomes its own descendant, so a descent without a check would never reach
             // a leaf.
             i.pages[0].children[2] = 1024;
             return i.bytes();
         },
         false},
    };
    for (const Case& c : cases) {
        writeBytes("bad.ntx", c.file());
        // Clears what the last case raised, so that the first failure seen below belongs to this
        // one.
        takeRaised();
        // An order that opens and whose first page is damaged is in the list: the failure
        // comes from its first positioning.
        addOrder("bad.ntx");
        // The list is asked and not the result of addOrder, because an order with a damaged page
        // can be in the list and still report a failure.
        const bool opened = !ORDNAME(Value::integer(1)).asString().empty();
        EXPECT_EQ(!opened, c.refusedAtOpen) << c.what;
        if (opened) {
            // Several ways into the tree are tried because a damaged child is met only by a
            // movement that passes through it. The limits keep a loop in the tree from running on.
            walk(100);
            walkBack(100);
            DBSEEK(Value::string("B"));
            ORDKEYCOUNT();
            // Empties the list so that the next case's order is number 1 again.
            ORDLISTCLEAR();
        }
        const std::vector<Raised> raised = takeRaised();
        ASSERT_FALSE(raised.empty()) << c.what;
        // Later calls may raise more failures; only the first one is fixed.
        EXPECT_EQ(raised.front(), (Raised{32, 1012})) << c.what;
        if (!c.compiles) continue;
        // The checker must find the same damage by itself, without a work area.
        EXPECT_FALSE(ntx::checkOrderBytes(c.file()).ok()) << c.what;
    }
}

TEST_F(NtxLayoutTest, CheckerNamesFaultsOfTheTreeAndTheFreeList) {
    const auto good = [] {
        OrderImage image;
        image.keyLength = 4;
        // The root is the third page, over leaves at 1024 and 2048, so the checker has to follow
        // the header and cannot assume that the first page is the root.
        image.root = 3072;
        image.pages.push_back({{"A", "B"}, {1, 2}, {0, 0, 0}, {}});
        image.pages.push_back({{"D", "E"}, {4, 5}, {0, 0, 0}, {}});
        image.pages.push_back({{"C"}, {3}, {1024, 2048}, {}});
        image.pages.push_back({{}, {}, {0}, {}});
        image.freePage = 4096;
        return image;
    };
    EXPECT_TRUE(ntx::checkOrderBytes(good().bytes()).ok());
    EXPECT_EQ(ntx::checkOrderBytes(good().bytes()).keyCount, 5u);
    EXPECT_EQ(ntx::checkOrderBytes(good().bytes()).depth, 2u);
    struct Case {
        const char* what;
        std::function<void(OrderImage&)> damage;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"keys out of order",
         [](OrderImage& i) {
             // B now stands in the leaf to the right of C, so the fault shows only when keys are
             // compared across pages.
             i.pages[1].keys = {"B", "E"};
         },
         "keys out of order"},
        {"page used twice",
         [](OrderImage& i) {
             // Both sides of C lead to the first leaf, and the second leaf is no longer reached.
             i.pages[2].children = {1024, 1024};
         },
         "page used twice"},
        {"free list loop", [](OrderImage& i) { i.pages[3].children = {4096}; },
         "loop in the free list"},
        {"free page in the tree", [](OrderImage& i) { i.freePage = 1024; },
         "free page used in the tree"},
        {"free page past the file", [](OrderImage& i) { i.freePage = 40960; },
         "free page outside the file"},
        {"equal keys of a unique order",
         [](OrderImage& i) {
             // The second key of the left leaf now equals C in the root: the keys still ascend,
             // but a unique order may not hold the same key twice, even on different pages.
             i.unique = true;
             i.pages[0].keys = {"A", "C"};
         },
         "equal keys in a unique order"},
        {"empty page below the root",
         [](OrderImage& i) {
             // No keys and one child of 0: an empty page is allowed as the root of an empty order
             // but not below it.
             i.pages[0] = {{}, {}, {0}, {}};
         },
         "empty page in the tree"},
    };
    for (const Case& c : cases) {
        OrderImage image = good();
        c.damage(image);
        const ntx::CheckResult r = ntx::checkOrderBytes(image.bytes());
        ASSERT_FALSE(r.ok()) << c.what;
        // The first fault must be the expected one; others that follow from the same damage are
        // not compared.
        EXPECT_NE(r.faults[0].find(c.fault), std::string::npos) << c.what << ": " << r.faults[0];
    }
}

}  // namespace
}  // namespace cf::test
