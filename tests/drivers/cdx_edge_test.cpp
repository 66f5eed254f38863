// The corner cases of orders, seeks, key maintenance and creation in a work area: bags found
// by their name part, focus by number within a bag, a focus that changes nothing, empty
// scopes, creation conditions used up, prefix seeks under the collation, seeks that meet
// deleted records, skips from records a FOR condition leaves out, changes that touch no key,
// FOR results that change, unique tags, and what creation writes: the production bag alone
// in the order list, empty root leaves, a re-created file, a replaced tag, keys cut to 240
// bytes and record-number widths that follow the record count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_codec.h"
#include "engine/commands.h"
#include "engine/settings.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// The width of TN in the films table, and so also the key length of TN and UP in the models.
// Titles are blank-padded to it when read back.
constexpr uint16_t kTitle = 12;

// The pointer looks into the string itself, so it holds only while that string lives unchanged.
// Keep the string in a named variable before using the result further.
const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Maps a to z only and leaves other bytes as they are. That is enough for the film titles, which
// are plain ASCII letters.
std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    return s;
}

// The fixture keeps a second account of the films in numbers_ and titles_, and filmTags() builds
// the expected orders from that account rather than from the table. A test that changes NU or TN
// must therefore keep the two in step, through change() or by hand.
class CdxEdgeTest : public CdxAreaTest {
protected:
    // The table "films" with its production bag: TN (the title), NU (the number) and UP (the
    // title upper-cased, for numbers above 100 only).
    void makeFilms(int count) {
        // In a void helper a failed ASSERT leaves the helper only; the calling test goes on with
        // whatever was made so far.
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", kTitle}, {"XX", "C", 5}}));
        // With a fixed seed and plain remainders, each run gives the same titles, so a failure can
        // be repeated.
        std::mt19937 rng(4242);
        // Twelve letters in two cases and lengths of 1 to 6 make repeated titles, titles that
        // begin other titles, and titles that differ in case alone, which UP then joins into equal
        // keys.
        static const char letters[] = "ABCDEFabcdef";
        for (int i = 1; i <= count; ++i) {
            std::string t;
            const size_t n = 1 + rng() % 6;
            for (size_t j = 0; j < n; ++j)
                t.push_back(letters[rng() % (sizeof letters - 1)]);
            appendFilm(i, t);
        }
        // The empty bag name stands for the production bag. The order of these three calls fixes
        // the order numbers the tests count on: TN 1, NU 2, UP 3.
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        ASSERT_TRUE(createTag(Value(), "NU", "NU"));
        ASSERT_TRUE(createTag(Value(), "UP", "UPPER(TN)", TagCreation().withFor("NU > 100")));
        // A creation leaves its new order in control, here UP, so the focus is put back to TN,
        // where the tests start.
        ORDSETFOCUS(Value::string("TN"));
    }
    // Records are appended in step with the vectors, so record r is described by element r - 1. In
    // makeFilms() the number equals the record number as well.
    void appendFilm(int number, const std::string& title) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NU", Value::integer(number)));
        ASSERT_TRUE(put("TN", Value::string(title)));
        numbers_.push_back(number);
        titles_.push_back(title);
    }
    // Changes one field, mirrors NU and TN in the vectors and commits, so that the keys in the bag
    // and the models agree again. The record pointer stays on rec; other fields are not mirrored.
    void change(uint32_t rec, const char* field, const Value& value) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(put(field, value));
        if (std::string(field) == "NU") numbers_[rec - 1] = static_cast<int>(value.asInteger());
        if (std::string(field) == "TN") titles_[rec - 1] = value.asString();
        ASSERT_TRUE(DBCOMMIT());
    }

    // The production bag's tags as the records give them.
    std::vector<TagDef> filmTags() const {
        // The models follow the order of creation, so tests may index them: 0 is TN, 1 is NU, 2 is
        // UP. They are computed from the vectors on each call; one fetched before a change() still
        // describes the old state.
        std::vector<TagDef> t;
        // The count of 100 serves for larger film tables too: record numbers take at least 12 bits
        // in a leaf, which covers counts up to 4095, and the largest table here has 800 records.
        t.emplace_back("TN", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, 100));
        // A number is an 8-byte key padded with zero bytes, unlike the texts, which are padded
        // with blanks.
        t.emplace_back("NU", KeyModel{{8, kPadZero, false}, {}, {}}, buildLeafParams(8, 100));
        t.emplace_back("UP", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, 100));
        t[0].keyText = "TN";
        t[1].keyText = "NU";
        t[2].keyText = "UPPER(TN)";
        t[2].forText = "NU > 100";
        for (uint32_t rec = 1; rec <= titles_.size(); ++rec) {
            t[0].model.add(titles_[rec - 1], rec);
            t[1].model.add(numberKey(numbers_[rec - 1]), rec);
            // The same test as the tag's FOR text: record 100 gives no key, record 101 is the
            // first that does.
            if (numbers_[rec - 1] > 100) t[2].model.add(upper(titles_[rec - 1]), rec);
        }
        // Keys were added in record order. The tests read records.front() as the top of an order,
        // so the models must be normalized after the last add.
        for (TagDef& d : t)
            d.model.normalize();
        return t;
    }

    // Needs an order in control, since the pointer is used unchecked. The reference goes with the
    // focus: after ORDSETFOCUS, call it again.
    Tag& tag() { return *controllingTag(current()); }
    int64_t recNo() { return __RECNO().asInteger(); }
    // Returns a copy of one page, read from the file at the time of the call. The offset counts
    // bytes, not pages.
    std::string page(const std::string& file, uint32_t offset) {
        return bytesOf(file).substr(offset, kPageSize);
    }

    // Indexed by record number minus one, like titles_; both must have one element for each
    // record.
    std::vector<int> numbers_;
    std::vector<std::string> titles_;
};

// ---------------------------------------------------------------------------------------
// Orders and focus

TEST_F(CdxEdgeTest, AddingAnOpenBagAgainOnlySwitchesToItAndGoesToTheTop) {
    // Two bags with different tops: O1 runs from number 300 down and so starts at record 300,
    // while TN starts at its smallest title. The record pointer thus tells which order was gone
    // to.
    makeFilms(300);
    // A second bag whose order starts elsewhere: the numbers from the greatest down.
    ASSERT_TRUE(createTag(Value::string(path("other")), "O1", "NU",
                          TagCreation().asDescending().asAdditive()));
    // Taken once before the loop, as no film changes in this test.
    const std::vector<uint32_t> tn = filmTags()[0].model.records;
    // The bag is open already, and these names reach it by case, extension or directory that
    // differ from the file's own. Each round first goes back to films, so that the switch to O1 is
    // seen anew.
    for (const std::string& given :
         {std::string("other"), std::string("OTHER"), std::string("other.cdx"), path("other.cdx"),
          std::string("/elsewhere/Other.CDX"), path("other.idx")}) {
        ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
        EXPECT_EQ(ORDNAME().asString(), "TN") << given;
        EXPECT_EQ(recNo(), tn.front()) << given;
        // Record 17 is not the top of O1, so reaching 300 afterwards proves a move to the top.
        ASSERT_TRUE(DBGOTO(Value::integer(17)));
        ASSERT_TRUE(ORDLISTADD(Value::string(given))) << given;
        EXPECT_EQ(ORDNAME().asString(), "O1") << given;
        EXPECT_EQ(recNo(), 300) << given << ": the top of O1";
        // Three film tags and O1 make 4. A second opening of the bag would show up as a higher
        // number or a longer list.
        EXPECT_EQ(ORDNUMBER().asInteger(), 4) << given << ": the bag is not opened twice";
        EXPECT_EQ(ORDNUMBER(Value::string("O1"), Value::string("other")).asInteger(), 4);
    }
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(CdxEdgeTest, BagNamesMatchOnTheirNamePartCutToTenCharacters) {
    makeFilms(20);
    // The name part has 16 characters, of which the bag keeps AVERYLONGB.
    ASSERT_TRUE(
        createTag(Value::string(path("averylongbagname")), "L1", "TN", TagCreation().asAdditive()));
    // The given name is cut as well before the comparison: averylongbXYZ becomes AVERYLONGB and
    // matches, though no such file exists. The cut is not a prefix search, so averylong, with nine
    // characters, and film find nothing.
    struct Case {
        std::string given;
        const char* bag;  // "" when no bag is found
        const char* tag;
    } cases[] = {
        {path("averylongbagname.cdx"), "AVERYLONGB", "L1"},
        {"averylongbagname", "AVERYLONGB", "L1"},
        {"AVERYLONGB", "AVERYLONGB", "L1"},
        {"averylongbXYZ.cdx", "AVERYLONGB", "L1"},
        {"/x/y/averylongbagname.ntx", "AVERYLONGB", "L1"},
        {"averylong", "", ""},
        {path("films.cdx"), "FILMS", "TN"},
        {"/somewhere/else/FILMS", "FILMS", "TN"},
        {"films.dbf", "FILMS", "TN"},
        {"film", "", ""},
    };
    for (const Case& c : cases) {
        // The number 1 counts within the named bag. L1 is the fourth order in the whole list but
        // the first of its own bag.
        EXPECT_EQ(ORDBAGNAME(Value::integer(1), Value::string(c.given)).asString(), c.bag)
            << c.given;
        EXPECT_EQ(ORDNAME(Value::integer(1), Value::string(c.given)).asString(), c.tag) << c.given;
    }
}

TEST_F(CdxEdgeTest, FocusByNumberCountsTagsWithinTheSelectedBagOnly) {
    makeFilms(20);
    // The list is now TN, NU, UP in films and O1, O2 in other. Counted across the bags O1 would be
    // 4, which the last step of the table rules out.
    ASSERT_TRUE(createTag(Value::string(path("other")), "O1", "NU", TagCreation().asAdditive()));
    ASSERT_TRUE(createTag(Value::string(path("other")), "O2", "TN", TagCreation().asAdditive()));
    // The creations left O2 in control, while the first step expects TN.
    ORDSETFOCUS(Value::string("TN"), Value::string("films"));
    // The steps build on each other: the "previous" of a row is the "now" of the row above it. A
    // new row must fit both of its neighbours.
    struct Step {
        Value order;
        Value bag;
        const char* previous;  // the answer: the controlling order before
        const char* now;
    } steps[] = {
        {Value::integer(1), Value(), "TN", "TN"},
        {Value::integer(2), Value(), "TN", "NU"},
        {Value::integer(2), Value::string("other"), "NU", "O2"},
        {Value::integer(1), Value(), "O2", "O1"},  // the first tag of the bag in control
        {Value::integer(3), Value(), "O1", "O1"},  // that bag has two tags: nothing changes
        {Value::integer(3), Value::string("films"), "O1", "UP"},
        {Value::integer(0), Value(), "UP", ""},
        {Value(), Value(), "", ""},                // natural order, no order named: unchanged
        {Value::integer(2), Value(), "", "NU"},    // from natural order: the first bag
        {Value::integer(4), Value(), "NU", "NU"},  // orders are not counted across the bags
    };
    for (const Step& s : steps) {
        // The call answers with the order that was in control before it, also when the focus does
        // not change; the effect itself is read separately with ORDNAME().
        EXPECT_EQ(ORDSETFOCUS(s.order, s.bag).asString(), s.previous) << s.now;
        EXPECT_EQ(ORDNAME().asString(), s.now);
    }
}

TEST_F(CdxEdgeTest, FocusingTheControllingOrderAgainNeitherFlushesNorInvalidates) {
    // Two things are watched for each way of setting the focus: whether a changed record is
    // written, and whether the tree cursor is dropped. Both may happen only when another order
    // takes control.
    makeFilms(200);
    struct Case {
        const char* what;
        Value order;
        bool changes;
    } cases[] = {
        {"the same order by name", Value::string("TN"), false},
        {"the same order by number", Value::integer(1), false},
        {"another order", Value::string("NU"), true},
    };
    for (const Case& c : cases) {
        // A record changed and not yet written.
        ORDSETFOCUS(Value::string("TN"));
        ASSERT_TRUE(DBGOTO(Value::integer(8)));
        // XX is part of no key, so the change leaves the record unwritten without moving any key.
        // The text is cut to the field's 5 characters.
        ASSERT_TRUE(put("XX", Value::string(std::string(c.what).substr(0, 5))));
        ORDSETFOCUS(c.order);
        // The hot flag marks a record with changes not yet written. It must outlast a focus that
        // changes nothing and be cleared by one that does.
        EXPECT_EQ(current()->hot, !c.changes) << c.what << ": the record is written";
        // Writes the record in the cases where the focus did not, so that the cursor part below
        // starts without pending changes.
        ASSERT_TRUE(DBCOMMIT());
        // Cursors standing on keys: NU's and then TN's.
        ORDSETFOCUS(Value::string("NU"));
        // NU's cursor is placed on a key first. When the case then switches to NU, that old
        // position must not be taken for a valid one.
        ASSERT_TRUE(DBGOTOP());
        ORDSETFOCUS(Value::string("TN"));
        ASSERT_TRUE(DBGOTOP());
        // From the top, at index 0, three steps lead to index 3 of the TN order. The next skip in
        // the same order must therefore give records[4].
        ASSERT_TRUE(DBSKIP(Value::integer(3)));
        ASSERT_TRUE(tag().tree.cursor.valid);
        const int64_t at = recNo();
        ORDSETFOCUS(c.order);
        // tag() is looked up again here: in the changing case it is NU's tree, not TN's, whose
        // cursor is examined.
        EXPECT_EQ(tag().tree.cursor.valid, !c.changes) << c.what;
        EXPECT_EQ(recNo(), at) << c.what << ": the record pointer stays";
        // The next skip goes on from the record in the order now in control (NU: the number
        // after the record's own).
        ASSERT_TRUE(DBSKIP());
        // In NU the numbers equal the record numbers, so the next key belongs to record at + 1.
        // This shows that the skip finds its place from the current record and not from an old
        // cursor.
        EXPECT_EQ(recNo(), c.changes ? at + 1 : filmTags()[0].model.records[4]) << c.what;
    }
}

TEST_F(CdxEdgeTest, ScopesThatLeaveNoKeyEndEveryPositioningAtTheEnd) {
    // Titles use A to F and a to f only, so "z" lies above every key and the byte 1 below every
    // key.
    makeFilms(300);
    const KeyModel tn = filmTags()[0].model;
    // The first scope has keys on either side of both bounds, but none can be at least E and at
    // most D at once.
    struct Scope {
        const char* what;
        Value top;
        Value bottom;
    } scopes[] = {
        {"top above bottom", Value::string("E"), Value::string("D")},
        {"top above every key", Value::string("z"), Value()},
        {"bottom below every key", Value(), Value::string("\x01")},
    };
    // Every positioning ends on the empty record past the last one; the table driver's skip
    // clears the end-of-file flag after a step back and sets the beginning-of-file flag.
    struct Operation {
        const char* what;
        std::function<void()> run;
        bool back;
    } operations[] = {
        {"go top", [] { DBGOTOP(); }, false},
        {"go bottom", [] { DBGOBOTTOM(); }, false},
        {"skip forward",
         [] {
             DBGOTO(Value::integer(9));
             DBSKIP();
         },
         false},
        {"skip back",
         [] {
             DBGOTO(Value::integer(9));
             DBSKIP(Value::integer(-1));
         },
         true},
        {"skip back from the end",
         [] {
             DBGOTO(Value::integer(0));
             DBSKIP(Value::integer(-1));
         },
         true},
    };
    for (const Scope& s : scopes) {
        // Scope 0 is the top bound and 1 the bottom. Both are given in each round, so that the
        // rounds differ in both bounds.
        ORDSCOPE(Value::integer(0), s.top);
        ORDSCOPE(Value::integer(1), s.bottom);
        for (const Operation& op : operations) {
            op.run();
            // The table has 300 records, so 301 is the empty record past the last one. It is
            // expected after the steps back as well, though those set the other flag.
            EXPECT_EQ(recNo(), 301) << s.what << ", " << op.what;
            EXPECT_TRUE(op.back ? __BOF() : __EOF()) << s.what << ", " << op.what;
        }
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), 0) << s.what;
        // Record 9 exists and has a key in TN, but the key lies outside the scope, so its position
        // counts as 0.
        ASSERT_TRUE(DBGOTO(Value::integer(9)));
        EXPECT_EQ(ORDKEYNO().asInteger(), 0) << s.what;
    }
    // Once the bottom scope moves past the top one, the keys from E on are in scope.
    ORDSCOPE(Value::integer(0), Value::string("E"));
    ORDSCOPE(Value::integer(1), Value::string("F"));
    // Finds the expected top without using scopes: only the first byte is compared, under the same
    // collation as the index. The loop has no end test and relies on some of the 300 titles
    // starting with E or a later letter.
    size_t first = 0;
    while (compareKeys(kPadSpace, u8(tn.keys[first]), u8("E"), 1) < 0)
        ++first;
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(recNo(), tn.records[first]);
    EXPECT_GT(ORDKEYCOUNT().asInteger(), 0);
}

TEST_F(CdxEdgeTest, AfterACreationTheConditionsAreGone) {
    // Creation conditions hold for one creation only. X1 is made with additive and FOR; X2 is then
    // made by a bare ORDCREATE, which must inherit neither.
    makeFilms(50);
    ASSERT_TRUE(createTag(Value::string(path("other")), "X1", "TN",
                          TagCreation().asAdditive().withFor("NU > 10")));
    EXPECT_EQ(ORDNUMBER(Value::string("X1"), Value::string("other")).asInteger(), 4);
    ORDSETFOCUS(Value::string("X1"), Value::string("other"));
    // Numbers 11 to 50 meet the condition, which makes 40 keys.
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 40);
    // No new conditions: the next creation closes the other bags first and takes every record.
    ASSERT_TRUE(ORDCREATE(Value::string(path("other")), Value::string("X2"), Value::string("NU")));
    // Without the additive condition even the production bag leaves the list, so X1 and X2 are
    // orders 1 and 2 and no longer follow the three film tags.
    EXPECT_EQ(ORDNAME(Value::integer(1), Value::string("films")).asString(), "");
    EXPECT_EQ(ORDNUMBER(Value::string("X2"), Value::string("other")).asInteger(), 2);
    EXPECT_EQ(ORDFOR(Value::string("X2"), Value::string("other")).asString(), "");
    // The condition stored with X1 stays in the bag; it is just not passed on to X2, which holds
    // all 50 records.
    EXPECT_EQ(ORDFOR(Value::string("X1"), Value::string("other")).asString(), "NU > 10");
    EXPECT_EQ(ORDNAME().asString(), "X2");
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 50);
}

// ---------------------------------------------------------------------------------------
// Seek and skip

TEST_F(CdxEdgeTest, ASeekOfAPrefixFindsTheFirstKeyThatStartsWithItCollated) {
    // The records are numbered in the order of the list below, and the cases name them by these
    // numbers.
    ASSERT_TRUE(create("names", {{"NA", "C", 25}}));
    // The collated order is ALA(9), ALAMEDA(3), ÁLAMO(2), ALAMO(4), ALBA(1), NZ(6), ÑANDÚ(7),
    // OSO(8), alamo(5). The literal for record 7 is split because A is a hex digit: written in one
    // piece, the escape would run on as \xD1A.
    const char* names[] = {"ALBA",
                           "\xC1LAMO",
                           "ALAMEDA",
                           "ALAMO",
                           "alamo",
                           "NZ",
                           "\xD1"
                           "AND\xDA",
                           "OSO",
                           "ALA"};
    for (const char* n : names) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NA", Value::string(n)));
    }
    ASSERT_TRUE(createTag(Value(), "NA", "NA"));
    struct Case {
        const char* value;
        bool soft;
        int64_t record;  // 0: end of file
        bool found;
    } cases[] = {
        {"ALA", false, 9, true},      // ALA sorts before ALAMEDA
        {"ALAM", false, 3, true},     // ALAMEDA before ALAMO
        {"\xC1LAM", false, 3, true},  // an accented vowel weighs as its plain vowel
        {"ALAMO", false, 2, true},    // ÁLAMO (record 2) and ALAMO (4) are equal keys
        {"alam", false, 5, true},     // small letters after every capital
        {"\xD1", false, 7, true},     // Ñ
        {"NZZ", true, 7, false},      // Ñ sorts after NZ ...
        {"O", false, 8, true},        // ... and before O
        {"ALB", false, 1, true},     {"ALAN", true, 1, false},  // the next greater key
        {"ALAN", false, 0, false},
    };
    // Three outcomes are told apart: a match sets found, a soft seek without a match stands on the
    // next greater key with found false, and a hard seek without a match goes to the end of file.
    for (const Case& c : cases) {
        DBSEEK(Value::string(c.value), Value::logical(c.soft));
        EXPECT_EQ(__FOUND(), c.found) << c.value;
        EXPECT_EQ(__EOF(), c.record == 0) << c.value;
        if (c.record != 0) {
            EXPECT_EQ(recNo(), c.record) << c.value;
        }
    }
}

TEST_F(CdxEdgeTest, ASeekThatMeetsAHiddenDeletedKeyIsNotFound) {
    // The value X has three keys, the first of them deleted, and Y, the greatest value, has just a
    // deleted one. So a skip away from a deleted key can meet an equal key, or the end.
    ASSERT_TRUE(create("keys", {{"KE", "C", 4}}));
    for (const char* k : {"X", "A", "X", "X", "B", "Y"}) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("KE", Value::string(k)));
    }
    for (uint32_t rec : {1u, 6u}) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(DBDELETE());
    }
    // Deleted records get keys like the others, so hiding them is left to the seek.
    ASSERT_TRUE(createTag(Value(), "KE", "KE"));
    // Key order: A(2) B(5) X(1, deleted) X(3) X(4) Y(6, deleted).
    struct Case {
        const char* what;
        bool hideDeleted;
        const char* value;
        bool soft;
        bool findLast;
        int64_t record;  // 0: end of file
        bool found;
    } cases[] = {
        {"shown: the deleted key is found", false, "X", false, false, 1, true},
        {"hidden: exact", true, "X", false, false, 0, false},
        {"hidden: soft stays where the skip took it", true, "X", true, false, 3, false},
        {"hidden: the last equal key is not deleted", true, "X", false, true, 4, true},
        {"hidden: a key that is not deleted", true, "B", false, false, 5, true},
        {"hidden: soft past the deleted last key", true, "Y", true, false, 0, false},
    };
    for (const Case& c : cases) {
        // Read when the seek runs, not when the tag is made, so the same tag serves both settings.
        settings().deleted = c.hideDeleted;
        DBSEEK(Value::string(c.value), Value::logical(c.soft), Value::logical(c.findLast));
        EXPECT_EQ(__FOUND(), c.found) << c.what;
        EXPECT_EQ(__EOF(), c.record == 0) << c.what;
        if (c.record != 0) {
            EXPECT_EQ(recNo(), c.record) << c.what;
        }
    }
    // The setting lies outside the test's own data and is put back. The loop uses EXPECT only, so
    // a failed case still gets here.
    settings().deleted = false;
}

TEST_F(CdxEdgeTest, ASkipFromARecordTheForConditionLeavesOutStartsAtItsPlace) {
    // Films 101 to 300 have keys in UP, 200 in all. The records skipped from have none, so the
    // skip must work out where their key would stand.
    makeFilms(300);
    // Records 1 and 2 lie before and after every key of UP; both are left out (NU <= 100).
    change(1, "TN", Value::string("\x01"));
    change(2, "TN", Value::string("ZZZZZZ"));
    ORDSETFOCUS(Value::string("UP"));
    // Fetched after the two changes, so that the model agrees with the bag.
    const KeyModel up = filmTags()[2].model;
    for (uint32_t rec : {1u, 2u, 40u, 41u, 99u}) {
        ASSERT_LE(numbers_[rec - 1], 100);
        // The key that the record would have: upper-cased and padded with blanks to 12 bytes, the
        // form in which the model is searched.
        const std::string key =
            upper(titles_[rec - 1]) + std::string(kTitle - titles_[rec - 1].size(), ' ');
        const size_t place = up.lowerBound(key, rec);  // the first key after the record's
        for (int n : {1, 2, -1, -2}) {
            ASSERT_TRUE(DBGOTO(Value::integer(rec)));
            ASSERT_TRUE(DBSKIP(Value::integer(n)));
            // Forward, the key at the place is the first step; back, the key before it.
            const int64_t to = static_cast<int64_t>(place) + (n > 0 ? n - 1 : n);
            if (to >= static_cast<int64_t>(up.size())) {
                EXPECT_TRUE(__EOF()) << rec << " " << n;
            } else if (to < 0) {
                // A step before the first key sets the flag and leaves the pointer on the first
                // key of the order.
                EXPECT_TRUE(__BOF()) << rec << " " << n;
                EXPECT_EQ(recNo(), up.records.front()) << rec << " " << n;
            } else {
                EXPECT_EQ(recNo(), up.records[static_cast<size_t>(to)]) << rec << " " << n;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Key maintenance

TEST_F(CdxEdgeTest, ChangesThatTouchNoKeyWriteNoPage) {
    // Counts the writes to the bag file while one record is changed in several ways. Reads may
    // happen; a write is allowed only when a key really changes.
    makeFilms(300);
    WatchedFileEnv bag("films.cdx");
    // Only this file's handle is watched, so writes to the table itself do not count.
    bag.watch(bagHandle("films"));
    platform::setEnv(&bag);
    // All cases work on record 21, whose title is titles_[20]. The case that changes the title
    // must stay last, because the second one needs the table to hold the original title.
    struct Case {
        const char* what;
        std::function<bool()> change;
        bool writes;
    } cases[] = {
        {"a field that is in no key", [this] { return put("XX", Value::string("abc")); }, false},
        {"a key field given its own value",
         [this] { return put("TN", Value::string(titles_[20])); }, false},
        {"the deletion mark", [] { return DBDELETE(); }, false},
        {"the deletion mark taken away", [] { return DBRECALL(); }, false},
        {"a key field", [this] { return put("TN", Value::string("new")); }, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DBGOTO(Value::integer(21)));
        // Reset after the move, so that whatever the move itself causes is not counted. The commit
        // belongs to the count, since a changed page may be written as late as that.
        bag.resetWatchedCounts();
        ASSERT_TRUE(c.change()) << c.what;
        ASSERT_TRUE(DBCOMMIT()) << c.what;
        EXPECT_EQ(bag.writes() > 0, c.writes) << c.what;
    }
    // The environment is a local object of this test, so it is taken out of use before that object
    // ends.
    platform::setEnv(nullptr);
    // The case wrote the title with put() and not with change(), so the vector is brought up to
    // date by hand before filmTags() is asked for the expected keys.
    titles_[20] = "new";
    // A deleted record keeps its keys.
    ASSERT_TRUE(DBGOTO(Value::integer(21)));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(DBCOMMIT());
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 300);
    EXPECT_TRUE(DBSEEK(Value::string("new")));
    EXPECT_EQ(recNo(), 21);
    // The area is closed before the check, which opens the bag by its path and compares its tags
    // with the models.
    DBCLOSEAREA();
    const CheckResult r = cdx::checkBagFile(path("films.cdx"), optionsFor(filmTags()));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

TEST_F(CdxEdgeTest, AForConditionThatChangesAddsOrRemovesTheKey) {
    makeFilms(300);
    // UP is the only tag here with a condition, so its key count shows each key that comes or
    // goes.
    ORDSETFOCUS(Value::string("UP"));
    // The limit is 100. The count starts at 200, rises to 201 with record 30 and falls back to 200
    // with record 200; the other two changes stay on their side of the limit.
    struct Case {
        const char* what;
        uint32_t record;
        int from;
        int to;
        int countChange;
    } cases[] = {
        {"becomes true: the key comes", 30, 30, 150, +1},
        {"becomes false: the key goes", 200, 200, 50, -1},
        {"stays true", 250, 250, 260, 0},
        {"stays false", 60, 60, 70, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(numbers_[c.record - 1], c.from);
        // Read anew for each case, as the changes add up.
        const int64_t before = ORDKEYCOUNT().asInteger();
        change(c.record, "NU", Value::integer(c.to));
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), before + c.countChange) << c.what;
        // The record is in the order exactly when the condition holds.
        const std::string key = upper(titles_[c.record - 1]);
        bool listed = false;
        if (DBSEEK(Value::string(key))) {
            while (!__EOF() && !listed &&
                   upper(get("TN").asString()).compare(0, key.size(), key) == 0) {
                listed = recNo() == c.record;
                DBSKIP();
            }
        }
        EXPECT_EQ(listed, c.to > 100) << c.what;
    }
    DBCLOSEAREA();
    const CheckResult r = cdx::checkBagFile(path("films.cdx"), optionsFor(filmTags()));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

TEST_F(CdxEdgeTest, AUniqueTagKeepsTheFirstRecordsKeyAndNeverTwo) {
    // In a unique tag one record holds the key of each value. Records 3 and 7 both have V, so 7
    // starts without a key.
    ASSERT_TRUE(create("u", {{"TN", "C", 4}}));
    for (const char* t : {"A", "B", "V", "C", "D", "E", "V"}) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("TN", Value::string(t)));
    }
    ASSERT_TRUE(createTag(Value(), "UQ", "TN", TagCreation().asUnique()));
    // Seven records but six different values.
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 6);
    // The steps run on one table and build on each other. In the first, record 7 goes from V to W
    // without ever having had a key: W is added and V must stay with record 3, which makes 7. If V
    // were removed by value alone, the count would stay at 6.
    struct Step {
        const char* what;
        uint32_t record;
        const char* to;
        int64_t count;
        const char* seek;
        int64_t found;  // the record the seek finds, 0: none
    } steps[] = {
        {"the record whose equal key was left out moves", 7, "W", 7, "W", 7},
        {"it comes back: the first record keeps the key", 7, "V", 6, "V", 3},
        {"its key is gone", 7, "V", 6, "W", 0},
        {"a key moves onto a value held by another record", 1, "B", 5, "B", 2},
        {"the old key is gone and nothing came", 1, "B", 5, "A", 0},
        {"a record without a key moves to a new value", 1, "F", 6, "F", 1},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(DBGOTO(Value::integer(s.record)));
        ASSERT_TRUE(put("TN", Value::string(s.to)));
        ASSERT_TRUE(DBCOMMIT());
        EXPECT_TRUE(takeRaised().empty()) << s.what << ": a unique tag reports nothing";
        // When record 1 goes from A to B, A disappears and B is already held by record 2, so 6
        // becomes 5. Its later change to F removes nothing and adds one key, back to 6.
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), s.count) << s.what;
        EXPECT_EQ(DBSEEK(Value::string(s.seek)), s.found != 0) << s.what;
        if (s.found != 0) {
            EXPECT_EQ(recNo(), s.found) << s.what;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Creation

TEST_F(CdxEdgeTest, TheFiveTagsOfTheFilmTableLeaveJustTheProductionBag) {
    ASSERT_TRUE(create(
        "peliculas",
        {{"NU", "N", 6}, {"TN", "C", 30}, {"AN", "C", 4}, {"TE", "C", 15}, {"DI", "C", 25}}));
    for (int i = 1; i <= 40; ++i) {
        ASSERT_TRUE(DBAPPEND());
        // The numbers run down from 40 to 1, so the top of NU is the last record and cannot be
        // mistaken for the top in natural order.
        ASSERT_TRUE(put("NU", Value::integer(41 - i)));
        ASSERT_TRUE(put("TN", Value::string("T" + std::to_string(i * 7 % 40))));
    }
    // Another bag is open before the first production tag is made; the creations below have to
    // close it.
    ASSERT_TRUE(createTag(Value::string(path("other")), "O1", "TN"));
    const char* orders[] = {"NU", "TN", "AN", "TE", "DI"};
    for (size_t i = 0; i < std::size(orders); ++i) {
        // Called directly and without conditions: a plain creation adds its tag to the production
        // bag and keeps the tags already there.
        ASSERT_TRUE(ORDCREATE(Value(), Value::string(orders[i]),
                              Value::string(std::string("Field->") + orders[i])));
        EXPECT_EQ(ORDNAME().asString(), orders[i]);
        EXPECT_EQ(ORDBAGNAME().asString(), "PELICULAS");
        EXPECT_EQ(ORDNUMBER().asInteger(), static_cast<int64_t>(i + 1)) << "no bag before it";
        EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), static_cast<int64_t>(i + 1));
        EXPECT_EQ(ORDNAME(Value::integer(1), Value::string("other")).asString(), "");
        // Tags made earlier keep their numbers; a new one goes to the end of the list.
        for (size_t j = 0; j <= i; ++j) {
            EXPECT_EQ(ORDNUMBER(Value::string(orders[j])).asInteger(), static_cast<int64_t>(j + 1));
        }
    }
    ORDSETFOCUS(Value::string("NU"));
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(recNo(), 40);
}

TEST_F(CdxEdgeTest, ATagWithoutKeysIsOneEmptyRootLeaf) {
    // Three ways to get a tag without keys: no records, keys that are added only by hand, and a
    // condition that no number meets, since they run from 1 to 30.
    struct Case {
        const char* what;
        int records;
        TagCreation how;
    } cases[] = {
        {"a table without records", 0, TagCreation()},
        {"a custom tag", 30, TagCreation().asCustom()},
        {"a FOR condition no record meets", 30, TagCreation().withFor("NU < 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same table name is created again in each round, so the table and bag of the round
        // before are closed first.
        DBCLOSEALL();
        ASSERT_TRUE(create("e", {{"NU", "N", 6}, {"TN", "C", 10}}));
        for (int i = 1; i <= c.records; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
        }
        ASSERT_TRUE(createTag(Value(), "E", "TN", c.how));
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), 0);
        const uint32_t root = tag().tree.root;
        // The page is kept in a variable because the pointer below looks into it.
        const std::string p = page("e.cdx", root);
        const auto* b = u8(p);
        // With a single page the root is a leaf too, so both attributes are set. It has no
        // neighbours and its whole entry space is free.
        EXPECT_EQ(get16(b + kPageAttributes), kAttrRoot | kAttrLeaf);
        EXPECT_EQ(get16(b + kPageCount), 0);
        EXPECT_EQ(get32(b + kPageLeft), kNoPage);
        EXPECT_EQ(get32(b + kPageRight), kNoPage);
        EXPECT_EQ(get16(b + kLeafFree), kLeafSpace);
        // The packing fields are filled in though there is nothing to pack. Both 0 and 30 records
        // give the smallest width: 12 bits and twice 4 for a 10-byte key make 20, raised to 24, so
        // a record number gets 16 bits and an entry 3 bytes.
        const LeafParams params = buildLeafParams(10, static_cast<uint32_t>(c.records));
        EXPECT_EQ(b[kLeafRecordBits], params.recordBits);
        EXPECT_EQ(b[kLeafDuplicateBits], params.duplicateBits);
        EXPECT_EQ(b[kLeafTrailingBits], params.trailingBits);
        EXPECT_EQ(b[kLeafEntrySize], params.entrySize);
        EXPECT_EQ(get32(b + kLeafRecordMask), params.recordMask());
        EXPECT_EQ(b[kLeafDuplicateMask], params.duplicateMask());
        EXPECT_EQ(b[kLeafTrailingMask], params.trailingMask());
        ASSERT_TRUE(DBGOTOP());
        EXPECT_TRUE(__EOF());
    }
}

TEST_F(CdxEdgeTest, CreatingTheOnlyTagAgainWritesTheWholeFileAnew) {
    makeFilms(500);
    // The bag has one tag only, so creating that tag again leaves nothing in the old file worth
    // keeping.
    ASSERT_TRUE(createTag(Value::string(path("solo")), "S", "TN"));
    // The file grows with changes and keys added by hand.
    for (uint32_t rec = 1; rec <= 200; ++rec) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        // Gives 200 records a second key, K1 to K200, which does not come from their titles. A new
        // creation takes its keys from the expression, so these must vanish.
        ASSERT_TRUE(
            ORDKEYADD(Value(), Value(), Value::string(std::string("K").append(std::to_string(rec))))
                .asLogical());
    }
    const size_t grown = bytesOf("solo.cdx").size();
    ASSERT_TRUE(createTag(Value::string(path("solo")), "S", "TN"));
    ASSERT_TRUE(createTag(Value::string(path("fresh")), "S", "TN"));
    // Closes the bags before their bytes are compared.
    ORDLISTCLEAR();
    const std::string solo = bytesOf("solo.cdx");
    EXPECT_LT(solo.size(), grown);
    // Compared inside EXPECT_TRUE, so a failure prints the message and not two binary files.
    EXPECT_TRUE(solo == bytesOf("fresh.cdx")) << "the same bytes as a bag made from nothing";
}

TEST_F(CdxEdgeTest, ReplacingOneOfSeveralTagsKeepsTheOthersAndLeavesItsOldPages) {
    makeFilms(800);
    // The bag is closed to read its settled bytes as the starting point, then opened again.
    ORDLISTCLEAR();
    const std::string before = bytesOf("films.cdx");
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ORDSETFOCUS(Value::string("NU"));
    // Kept as plain numbers, because the tag they are read from is replaced by the creation below.
    const uint32_t header = tag().headerOffset;
    const uint32_t oldRoot = tag().tree.root;
    // NU now holds the titles the other way round.
    ASSERT_TRUE(createTag(Value(), "NU", "TN", TagCreation().asDescending()));
    EXPECT_EQ(tag().headerOffset, header) << "the new header takes the old one's place";
    EXPECT_NE(tag().tree.root, oldRoot);
    EXPECT_GE(tag().tree.root, before.size()) << "the new pages follow the old end of the file";
    // Still three orders: the new NU replaces the old one instead of joining the list.
    EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 3);
    ORDLISTCLEAR();
    const std::string after = bytesOf("films.cdx");
    ASSERT_GT(after.size(), before.size());
    // Apart from the replaced header and the free-page list's head, the old bytes stay: the
    // other tags, the directory and the old pages of NU, which nothing uses any more.
    for (size_t i = 0; i < before.size(); ++i) {
        if ((i >= header && i < header + kTagHeaderSize) || (i >= kHdrFreeList && i < 8)) {
            continue;
        }
        ASSERT_EQ(before[i], after[i]) << "byte " << i;
    }
    // The new NU has the same keys as TN, so it shares that model. The model is not reversed: the
    // direction shows when the order is walked, as tested last.
    std::vector<TagDef> defs = filmTags();
    defs[1].model = defs[0].model;
    defs[1].keyText = "TN";
    const CheckResult r = cdx::checkBagFile(path("films.cdx"), optionsFor(defs));
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ORDSETFOCUS(Value::string("NU"));
    EXPECT_TRUE(ORDDESCEND().asLogical());
    // The whole list is turned round, so records with equal titles come in reverse as well.
    std::vector<uint32_t> down(defs[0].model.records.rbegin(), defs[0].model.records.rend());
    EXPECT_EQ(walk(), down);
}

TEST_F(CdxEdgeTest, AKeyTextIsCutTo240Bytes) {
    makeFilms(100);
    // Widths on both sides of the limit: 300 and 241 are cut to 240, while 240 and 239 stay as
    // they are.
    struct Case {
        int width;
        uint16_t keyLength;
    } cases[] = {{300, 240}, {241, 240}, {240, 240}, {239, 239}};
    for (const Case& c : cases) {
        const std::string key = "PADR(TN, " + std::to_string(c.width) + ")";
        ASSERT_TRUE(createTag(Value::string(path("wide")), "W", key)) << c.width;
        EXPECT_EQ(tag().tree.shape.keyLength, c.keyLength) << c.width;
        // Made long enough for the widest case and then cut to the expression's width. At 300 the
        // value sought is longer than the stored key and must still match it.
        const std::string wide = titles_[41] + std::string(300, ' ');
        // A longer value is cut to the key too.
        EXPECT_TRUE(DBSEEK(Value::string(wide.substr(0, static_cast<size_t>(c.width))))) << c.width;
        // Titles are compared, not record numbers, because another film with the same title may
        // come first.
        EXPECT_EQ(get("TN").asString(), titles_[41] + std::string(kTitle - titles_[41].size(), ' '))
            << c.width;
        // The value comes back at full width, 300 characters at 300, so it cannot have been read
        // from the 240-byte key.
        const std::string stored = ORDKEYVAL().asString();
        EXPECT_EQ(stored.size(), static_cast<size_t>(c.width)) << "the expression's value";
        // Closes the bag for the check, and for the next round, which creates the same file again.
        ORDLISTCLEAR();
        std::vector<TagDef> defs(1);
        defs[0].name = "W";
        defs[0].keyText = key;
        // The titles are added unpadded; the shape gives the length, with blanks as the padding.
        defs[0].model.shape = {c.keyLength, kPadSpace, false};
        for (uint32_t rec = 1; rec <= titles_.size(); ++rec)
            defs[0].model.add(titles_[rec - 1], rec);
        defs[0].model.normalize();
        const CheckResult r = cdx::checkBagFile(path("wide.cdx"), optionsFor(defs));
        EXPECT_TRUE(r.ok()) << c.width << "\n" << faultsText(r);
    }
}

TEST_F(CdxEdgeTest, LeafRecordNumberWidthsFollowTheRecordCount) {
    // D and T are here the bit length of the key length: 1 for length 1, 3 for 4, and 4 for 9 and
    // 10. The record number gets what the raised total leaves: for 5000 records and length 4, 24 -
    // 6 = 18 bits.
    struct Case {
        int records;
        const char* key;
        uint16_t keyLength;
        uint8_t recordBits;  // bit length of the count, at least 12, rounded up with 2 x D
        uint8_t entrySize;
    } cases[] = {
        {100, "LEFT(TN, 4)", 4, 18, 3},   // D = T = 3: 12 + 6 raised to 24
        {5000, "LEFT(TN, 4)", 4, 18, 3},  // 13 + 6 raised to 24
        {5000, "TN", 10, 16, 3},          // D = T = 4: 13 + 8 raised to 24
        {5000, "NU > 2500", 1, 14, 2},    // D = T = 1: 13 + 2 raised to 16
        {9000, "NU > 2500", 1, 14, 2},    // 14 + 2 = 16
        {9000, "STR(NU, 9)", 9, 16, 3},   // 14 + 8 raised to 24
    };
    // The table is built again only when the record count changes, so cases with the same count
    // should stay next to each other.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (made != c.records) {
            DBCLOSEALL();
            ASSERT_TRUE(create("w" + std::to_string(c.records), {{"NU", "N", 6}, {"TN", "C", 10}}));
            for (int i = 1; i <= c.records; ++i) {
                ASSERT_TRUE(DBAPPEND());
                ASSERT_TRUE(put("NU", Value::integer(i)));
                ASSERT_TRUE(put("TN", Value::string("T" + std::to_string(i % 977))));
            }
            made = c.records;
        }
        ASSERT_TRUE(createTag(Value::string(path("bits")), "B", c.key));
        EXPECT_EQ(tag().tree.shape.keyLength, c.keyLength);
        const std::string file = bytesOf("bits.cdx");
        // Both ends of the leaf chain are looked at, since the widths must be the same in the
        // first and the last leaf.
        for (bool last : {false, true}) {
            ASSERT_TRUE(last ? DBGOBOTTOM() : DBGOTOP());  // the cursor stands on a key
            ASSERT_TRUE(tag().tree.cursor.valid);
            // The last element of the cursor's stack is the leaf. Its page is a byte offset in the
            // file, so it is added to the start of the bytes as it stands.
            const uint32_t leaf = tag().tree.cursor.stack.back().page;
            const auto* b = u8(file) + leaf;
            EXPECT_EQ(b[kLeafRecordBits], c.recordBits) << (last ? "last leaf" : "first leaf");
            EXPECT_EQ(b[kLeafEntrySize], c.entrySize);
            // One set bit for each bit of the record number: 14 bits give 0x3FFF.
            EXPECT_EQ(get32(b + kLeafRecordMask), (uint32_t{1} << c.recordBits) - 1);
            // An entry fills whole bytes, for example 18 + 3 + 3 = 24 bits.
            EXPECT_EQ((c.recordBits + b[kLeafDuplicateBits] + b[kLeafTrailingBits]) % 8, 0);
        }
        ORDLISTCLEAR();
    }
}

// The spare pages that round a bag up to whole 1024-byte steps (a build's padding, the second
// page of a growth) go onto the free list as zero pages but for their link in bytes 4 to 7.
TEST_F(CdxEdgeTest, SparePagesOnTheFreeListAreZeroPagesButForTheirLink) {
    ASSERT_TRUE(create("t", {{"NU", "N", 6}}));
    appendNumbered(30);
    struct Step {
        const char* what;
        std::function<bool()> run;
    };
    // All steps work on the same bag, so the free list is looked at after each kind of change to a
    // file that already has a history.
    const std::vector<Step> steps = {
        {"the first tag", [&] { return createTag(Value(), "NU", "NU"); }},
        {"a second tag", [&] { return createTag(Value(), "NX", "STR(NU, 6) + 'x'"); }},
        {"a rebuild", [] { return ORDLISTREBUILD(); }},
        {"appends that split leaves",
         [&] {
             // The new numbers start at 1000, above the 30 already there, and go into both tags.
             // The failure of any append is passed on to the ASSERT around the step.
             for (int i = 0; i < 400; ++i)
                 if (!DBAPPEND() || !put("NU", Value::integer(1000 + i))) return false;
             return DBCOMMIT();
         }},
    };
    size_t spares = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(step.run()) << step.what;
        // Not all steps commit by themselves, and the file is read right after this.
        ASSERT_TRUE(DBCOMMIT());
        const std::string b = bytesOf("t.cdx");
        ASSERT_EQ(b.size() % 1024, 0u) << step.what;
        std::vector<uint32_t> seen;
        // The list starts in the bag's header; each page names the next in its bytes 4 to 7, and 0
        // ends it.
        for (uint32_t at = u32At(b, kHdrFreeList); at != 0; at = u32At(b, at + 4)) {
            ASSERT_LE(at + 512u, b.size()) << step.what;
            // A page met twice would mean a ring, and the walk would never end.
            ASSERT_EQ(std::count(seen.begin(), seen.end(), at), 0) << step.what;
            seen.push_back(at);
            std::string page = b.substr(at, 512);
            // Blanks out the link, the one part that may differ from zero, so that the page can be
            // compared as a whole.
            page.replace(4, 4, 4, '\0');
            EXPECT_EQ(page, std::string(512, '\0')) << step.what << ": page " << at;
        }
        spares += seen.size();
    }
    // If no step left a spare page, the loop would have checked nothing; this makes such a run
    // fail.
    EXPECT_GT(spares, 0u);
}

}  // namespace
}  // namespace cf::test
