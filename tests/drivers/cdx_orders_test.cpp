// The driver in a work area: a bag written by our own page layer over a table, opened with
// ORDLISTADD, walked in every order and scope, and kept up to date while records change and
// are appended, checked against the table with the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/table_keys.h"
#include "engine/commands.h"
#include "engine/expression.h"
#include "engine/nation_upper.h"
#include "tests/drivers/cdx_fixture.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// Used both as the width of the TN field and as the key length of the TN and UP tags. Random
// titles have at most 8 characters, so their keys are padded with blanks.
constexpr uint16_t kTitle = 12;

// Keeps a copy of the film table in titles_ and numbers_, from which tags() works out what each
// tag must hold. A test that changes the table must make the same change in these vectors before
// it compares, unless the difference is what it wants to see.
class CdxOrdersTest : public DbfTest {
protected:
    void SetUp() override {
        driver_ = "DBFCDX";
        DbfTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", kTitle}}));
        // A fixed seed, with plain remainders instead of library distributions, gives the same
        // titles on each run and with each standard library.
        std::mt19937 rng(1234);
        for (int i = 0; i < 3000; ++i) {
            titles_.push_back(randomTitle(rng));
            numbers_.push_back(i + 1);
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i + 1)));
            ASSERT_TRUE(put("TN", Value::string(titles_.back())));
        }
        ASSERT_TRUE(DBCOMMIT());
        // The bag comes from the model through writeBag, not from ORDCREATE, and it is not opened
        // here. Tests start with the table open in natural order and call ORDLISTADD themselves.
        writeFilmBag();
    }

    static std::string randomTitle(std::mt19937& rng) {
        // Two characters above 0x7F, a blank and lower case letters put the key order, the blank
        // padding and UPPER to the test. A title may begin or end with a blank, or be nothing but
        // blanks.
        static const char letters[] = "ABCDE\xC1\xD1 aeo";
        std::string t;
        // Lengths run from 1 to 8. With 11 letters to draw from and 3000 titles, short titles
        // repeat, so the tags also hold equal keys of different records.
        const size_t n = 1 + rng() % 8;
        for (size_t i = 0; i < n; ++i)
            t.push_back(letters[rng() % (sizeof letters - 1)]);
        return t;
    }

    // The tags the table's records give now: TN (the field), NU (a number) and UP (upper
    // case titles of records past 1000 only).
    std::vector<TagDef> tags() const {
        // The tags must stay in this order: tests take TN as the first, expect UP as number 3, and
        // drop UP with pop_back.
        std::vector<TagDef> t;
        t.emplace_back("TN", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, 70000));
        t.emplace_back("NU", KeyModel{{8, kPadZero, false}, {}, {}}, buildLeafParams(8, 70000));
        t.emplace_back("UP", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, 70000));
        t[0].keyText = "TN";
        t[1].keyText = "NU";
        t[2].keyText = "UPPER(TN)";
        t[2].forText = "NU > 1000";
        for (uint32_t rec = 1; rec <= titles_.size(); ++rec) {
            const std::string& title = titles_[rec - 1];
            t[0].model.add(title, rec);
            uint8_t number[8];
            // A number becomes an 8-byte key. The string below is made with an explicit length,
            // because a zero byte among the eight would otherwise end it early.
            encodeNumber(numbers_[rec - 1], number);
            t[1].model.add(std::string(reinterpret_cast<char*>(number), 8), rec);
            // Tests the NU value and not the record number, as the FOR text does. The two differ
            // once a pack has renumbered the records.
            if (numbers_[rec - 1] > 1000) {
                std::string upper = title;
                // Only a, e and o occur as lower case letters in the titles, so shifting a to z is
                // enough: 'a' is 0x61 and becomes 0x41, 'A'. The characters above 0x7F stay as
                // they are.
                for (char& c : upper) {
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
                }
                t[2].model.add(upper, rec);
            }
        }
        // Keys were added in record order. Only after this step may the tests read keys and
        // records as parallel lists in the order a tag walks.
        for (TagDef& s : t)
            s.model.normalize();
        return t;
    }

    void writeFilmBag() {
        BagFile file(path("films.cdx"));
        writeBag(file.bag(), tags());
    }

    // Opens the file on its own handle, apart from any work area, and compares it with what
    // titles_ and numbers_ give at the moment of the call. Tests that change records through an
    // open bag close the area first.
    CheckResult checkFilmBag() {
        Bag bag;
        bag.file = platform::env().open(path("films.cdx"), platform::Access::ReadOnly,
                                        platform::Share::Shared);
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed open is
        // recorded and the function goes on.
        EXPECT_NE(bag.file, platform::kInvalidHandle);
        const CheckResult r = checkBag(bag, optionsFor(tags()));
        platform::env().close(bag.file);
        return r;
    }

    // Returns the record numbers met along the controlling order, within its scopes, or in natural
    // order when no tag is in control. It moves the record pointer and leaves it at the end
    // reached.
    std::vector<uint32_t> walk(bool backward = false) {
        std::vector<uint32_t> seen;
        EXPECT_TRUE(backward ? DBGOBOTTOM() : DBGOTOP());
        // The guard ends the loop if damaged links between pages lead round in a circle. 100000
        // steps are far more than the roughly 3100 records the largest test has.
        for (int guard = 0; guard < 100000 && !(backward ? __BOF() : __EOF()); ++guard) {
            seen.push_back(static_cast<uint32_t>(__RECNO().asInteger()));
            EXPECT_TRUE(DBSKIP(Value::integer(backward ? -1 : 1)));
        }
        if (backward) {
            std::reverse(seen.begin(), seen.end());
            if (!seen.empty()) seen.erase(seen.begin());  // the top is visited twice at BOF
        }
        return seen;
    }

    // The records' fields, record n at n - 1.
    std::vector<std::string> titles_;
    // The NU value of each record. It starts equal to the record number, but a pack keeps the
    // values and renumbers the records: old record 4 becomes record 3 and still has NU 4.
    std::vector<uint32_t> numbers_;
};

TEST_F(CdxOrdersTest, OpeningABagListsItsTagsAndWalksTheFirst) {
    // The name is given without an extension here and with .cdx in the next test; both must open
    // the same bag.
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    EXPECT_EQ(ORDNAME().asString(), "TN");
    EXPECT_EQ(ORDNUMBER().asInteger(), 1);
    EXPECT_EQ(ORDBAGNAME().asString(), "FILMS");
    EXPECT_EQ(ORDKEY().asString(), "TN");
    // The tag name is given in lower case and must still be found.
    EXPECT_EQ(ORDFOR(Value::string("up")).asString(), "NU > 1000");
    EXPECT_EQ(ORDNUMBER(Value::string("UP")).asInteger(), 3);
    // Selector 9 answers with the number of orders in the list, here the three tags of the bag.
    EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 3);
    const auto defs = tags();
    // Opening the bag also moves the record pointer to the record of the first key in TN.
    EXPECT_EQ(__RECNO().asInteger(), defs[0].model.records.front());
    EXPECT_EQ(walk(), defs[0].model.records);
}

TEST_F(CdxOrdersTest, EveryOrderWalksBothWaysAsItsModel) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films.cdx"))));
    const auto defs = tags();
    for (const TagDef& s : defs) {
        ORDSETFOCUS(Value::string(s.name));
        EXPECT_EQ(ORDNAME().asString(), s.name);
        EXPECT_EQ(walk(), s.model.records) << s.name;
        auto back = walk(true);
        // The backward walk comes back without the top record, so it has one entry fewer than the
        // model. Only its length is compared.
        EXPECT_EQ(back.size() + 1, s.model.records.size()) << s.name;
    }
    // ORDSETFOCUS returns the name of the order that was in control until now, which is UP, the
    // last one of the loop. Order 0 selects natural order.
    EXPECT_EQ(ORDSETFOCUS(Value::integer(0)).asString(), "UP");
    EXPECT_EQ(ORDNAME().asString(), "");
    EXPECT_EQ(walk().size(), titles_.size());  // natural order
}

TEST_F(CdxOrdersTest, ScopesBoundTheWalk) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    const TagDef tn = tags()[0];
    // Scope 0 is the top and scope 1 the bottom, and both ends belong to the scope. A scope
    // shorter than the key is compared over its own length, so "D" as the bottom also lets in
    // "Dae".
    ORDSCOPE(Value::integer(0), Value::string("B"));
    ORDSCOPE(Value::integer(1), Value::string("D"));
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < tn.model.size(); ++i) {
        const uint8_t first = static_cast<uint8_t>(tn.model.keys[i][0]);
        const uint8_t b = 'B';
        const uint8_t d = 'D';
        // Only the first character is compared, as the one-character scopes do: "Dae" gives 'D'
        // against 'D', which is 0, and is kept, while "Ea" lies above the bottom and is left out.
        if (compareKeys(kPadSpace, &first, &b, 1) >= 0 &&
            compareKeys(kPadSpace, &first, &d, 1) <= 0) {
            expected.push_back(tn.model.records[i]);
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(walk(), expected);
    EXPECT_TRUE(DBGOBOTTOM());
    EXPECT_EQ(__RECNO().asInteger(), expected.back());
    // Top above bottom: nothing is in scope.
    ORDSCOPE(Value::integer(0), Value::string("E"));
    // An empty scope is no failure: going to the top succeeds and leaves the area at the end of
    // the file.
    EXPECT_TRUE(DBGOTOP());
    EXPECT_TRUE(__EOF());
    // A call without a value removes that scope, so the whole tag can be walked again.
    ORDSCOPE(Value::integer(0));
    ORDSCOPE(Value::integer(1));
    EXPECT_EQ(walk(), tn.model.records);
}

TEST_F(CdxOrdersTest, ChangesAndAppendsKeepEveryTagEqualToTheTable) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    std::mt19937 rng(77);
    for (int i = 0; i < 400; ++i) {
        // The range grows with titles_, so records appended earlier in the loop can be changed as
        // well.
        const uint32_t rec = 1 + rng() % static_cast<uint32_t>(titles_.size());
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        const std::string title = randomTitle(rng);
        ASSERT_TRUE(put("TN", Value::string(title)));
        titles_[rec - 1] = title;
        // This holds for 100 of the 400 rounds, so the table ends with 3100 records. Each new NU
        // is above 1000, so an append adds a key to all three tags.
        if (i % 4 == 0) {
            ASSERT_TRUE(DBAPPEND());
            titles_.push_back(randomTitle(rng));
            numbers_.push_back(static_cast<uint32_t>(titles_.size()));
            ASSERT_TRUE(put("NU", Value::integer(static_cast<int64_t>(titles_.size()))));
            ASSERT_TRUE(put("TN", Value::string(titles_.back())));
        }
        ASSERT_TRUE(DBSKIP());
    }
    // The area is closed before the check, so that the checker reads a file no area is still
    // working on.
    DBCLOSEAREA();
    const CheckResult r = checkFilmBag();
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_TRUE(use("films"));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    // A second opening shows that the driver itself, not only the checker, finds the changed keys
    // in order.
    EXPECT_EQ(walk(), tags()[0].model.records);
    EXPECT_TRUE(takeRaised().empty());
}

// The model's place of the first key >= text over its length.
size_t lowerBound(const KeyModel& m, const std::string& text) {
    size_t i = 0;
    while (i < m.size() &&
           compareKeys(kPadSpace, reinterpret_cast<const uint8_t*>(m.keys[i].data()),
                       reinterpret_cast<const uint8_t*>(text.data()), text.size()) < 0) {
        ++i;
    }
    return i;
}

TEST_F(CdxOrdersTest, SeeksFindExactSoftAndLastKeys) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    const KeyModel m = tags()[0].model;
    // Takes the first three characters of the middle key, a prefix that is certain to exist in the
    // tag.
    const std::string present = m.keys[m.size() / 2].substr(0, 3);
    const size_t first = lowerBound(m, present);
    size_t last = first;
    while (last + 1 < m.size() && m.keys[last + 1].compare(0, 3, present) == 0)
        ++last;
    // With a single matching key, seeking the first and seeking the last would land on the same
    // record, and the cases could not tell them apart.
    ASSERT_GT(last, first);  // a prefix that several keys share

    // No title contains a 'z', so "Bz" and "zzzz" can never be found. A soft seek for "Bz" stops
    // at the next greater key with found still false; for "zzzz" there is no greater key, so it
    // ends at the end of the file.
    struct Case {
        const char* what;
        std::string value;
        bool soft;
        bool findLast;
        bool found;
        int64_t record;  // 0: end of file
    } cases[] = {
        {"exact prefix", present, false, false, true, m.records[first]},
        {"last of the prefix", present, false, true, true, m.records[last]},
        {"exact miss", "Bz", false, false, false, 0},
        {"soft miss", "Bz", true, false, false,
         static_cast<int64_t>(m.records[lowerBound(m, "Bz")])},
        {"soft beyond every key", "zzzz", true, false, false, 0},
    };
    for (const Case& c : cases) {
        DBSEEK(Value::string(c.value), Value::logical(c.soft), Value::logical(c.findLast));
        EXPECT_EQ(__FOUND(), c.found) << c.what;
        // At the end of the file the record number is one past the last record, 3001 for the 3000
        // films.
        EXPECT_EQ(__RECNO().asInteger(),
                  c.record == 0 ? static_cast<int64_t>(titles_.size()) + 1 : c.record)
            << c.what;
        EXPECT_EQ(__EOF(), c.record == 0) << c.what;
    }
    // After the last equal key, a skip goes on to the key that follows it.
    DBSEEK(Value::string(present), Value::logical(false), Value::logical(true));
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(__RECNO().asInteger(), m.records[last + 1]);
    // A numeric order seeks numbers.
    ORDSETFOCUS(Value::string("NU"));
    // NU still equals the record number in this test, so the key 1234 must lead to record 1234.
    EXPECT_TRUE(DBSEEK(Value::integer(1234)));
    EXPECT_EQ(__RECNO().asInteger(), 1234);
}

TEST_F(CdxOrdersTest, KeyNumbersAndCountsFollowTheScopes) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    const KeyModel m = tags()[0].model;
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(m.size()));
    // The first key, one a third of the way in and the last. With 3000 keys the places 0, 1000 and
    // 2999 must give the key numbers 1, 1001 and 3000.
    for (size_t i : {size_t{0}, m.size() / 3, m.size() - 1}) {
        ASSERT_TRUE(DBGOTO(Value::integer(m.records[i])));
        EXPECT_EQ(ORDKEYNO().asInteger(), static_cast<int64_t>(i + 1));
        EXPECT_EQ(__RECNO().asInteger(), m.records[i]);  // the record pointer stays
    }
    ORDSCOPE(Value::integer(0), Value::string("C"));
    ORDSCOPE(Value::integer(1), Value::string("C"));
    // The keys from this place up to, but not including, the first key not below "D" are those in
    // scope, so the count is the difference of the two places.
    const size_t from = lowerBound(m, "C");
    const size_t to = lowerBound(m, "D");
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(to - from));
    // Key numbers count from the top scope and start at 1, so the second key in scope is number 2
    // whatever its place in the whole tag.
    ASSERT_TRUE(DBGOTO(Value::integer(m.records[from + 1])));
    EXPECT_EQ(ORDKEYNO().asInteger(), 2);
    ASSERT_TRUE(DBGOTO(Value::integer(m.records[to])));  // outside the scopes
    EXPECT_EQ(ORDKEYNO().asInteger(), 0);
    ORDSETFOCUS(Value::integer(0));
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(titles_.size()));
}

// Two work areas of one process share the table and its bag: a change made in one is seen
// by the other's next positioning, under the bag lock.
TEST_F(CdxOrdersTest, TwoWorkAreasShareOneBag) {
    // SetUp left the table open in an area of its own. It is closed so that both areas can open
    // the table shared.
    DBCLOSEAREA();
    ASSERT_TRUE(use("films", true, false, Value::string("ONE")));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ASSERT_TRUE(use("films", true, false, Value::string("TWO")));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    // The second area is selected by this number later, the first by its alias, so both ways of
    // selecting are used.
    const uint16_t two = current()->uiArea;
    ASSERT_TRUE(DBGOTOP());
    const int64_t firstBefore = __RECNO().asInteger();

    DBSELECTAREA(Value::string("ONE"));
    ASSERT_TRUE(DBGOTO(Value::integer(2500)));
    // In a shared table the record has to be locked before a field of it is changed.
    ASSERT_TRUE(DBRLOCK(Value::integer(2500)));
    ASSERT_TRUE(put("TN", Value::string("\x01")));  // before every other title
    titles_[2499] = "\x01";
    ASSERT_TRUE(DBCOMMIT());

    DBSELECTAREA(Value::integer(two));
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(__RECNO().asInteger(), 2500);
    // Makes sure that 2500 was not first before the change; otherwise the line above would prove
    // nothing.
    EXPECT_NE(firstBefore, 2500);
    EXPECT_EQ(walk(), tags()[0].model.records);
    DBCLOSEALL();
    const CheckResult r = checkFilmBag();
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

TEST_F(CdxOrdersTest, KeysAddedAndDeletedByHand) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    const KeyModel m = tags()[0].model;
    ASSERT_TRUE(DBGOTO(Value::integer(10)));
    // The key value comes back at full key length: a title of 5 characters is followed by 7
    // blanks.
    EXPECT_EQ(ORDKEYVAL().asString(), titles_[9] + std::string(kTitle - titles_[9].size(), ' '));
    // The first two arguments are left empty, so the order in control is used. The value given is
    // not the record's own key, so record 10 now has two keys in the tag and the count rises by
    // one.
    EXPECT_TRUE(ORDKEYADD(Value(), Value(), Value::string("\x02")).asLogical());
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(m.size() + 1));
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(__RECNO().asInteger(), 10);  // the added key sorts before every title
    // DBGOTOP has put the pointer on record 10 again, and the value must be the one that was
    // added. The record's own key stays, so the walk below equals the model.
    EXPECT_TRUE(ORDKEYDEL(Value(), Value(), Value::string("\x02")).asLogical());
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(m.size()));
    EXPECT_EQ(walk(), m.records);
    ORDSETFOCUS(Value::integer(0));
    // In natural order there is no tag to delete a key from, so the answer is false.
    EXPECT_FALSE(ORDKEYDEL().asLogical());
}

TEST_F(CdxOrdersTest, DestroyingTagsDownToTheLastRemovesTheFile) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ORDSETFOCUS(Value::string("UP"));
    ASSERT_TRUE(ORDDESTROY(Value::string("UP")));
    EXPECT_EQ(ORDNUMBER(Value::string("UP")).asInteger(), 0);
    EXPECT_EQ(ORDNAME().asString(), "NU");  // the bag's last tag became its current one
    EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 2);
    DBCLOSEAREA();
    auto remaining = tags();
    // UP is the last tag of the model. checkFilmBag would still expect all three, so the file is
    // checked here against the two that are left.
    remaining.pop_back();
    Bag bag;
    bag.file = platform::env().open(path("films.cdx"), platform::Access::ReadOnly,
                                    platform::Share::Shared);
    const CheckResult r = checkBag(bag, optionsFor(remaining));
    platform::env().close(bag.file);
    EXPECT_TRUE(r.ok()) << faultsText(r);
    EXPECT_EQ(r.tags.size(), 2u);

    ASSERT_TRUE(use("films"));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    // With NU gone, TN is the bag's last tag, and destroying it must remove the file as well. The
    // table stays open and is walked in natural order.
    ASSERT_TRUE(ORDDESTROY(Value::string("NU")));
    ASSERT_TRUE(ORDDESTROY(Value::string("TN")));
    EXPECT_FALSE(platform::env().exists(path("films.cdx")));
    EXPECT_EQ(ORDNAME().asString(), "");
    EXPECT_EQ(walk().size(), titles_.size());
}

// Tags built from the table through the sort engine hold exactly the table's keys, in the
// order the tags walk.
TEST_F(CdxOrdersTest, TagsBuiltFromTheTableMatchTheRecords) {
    const auto defs = tags();
    {
        // The block ends the life of this BagFile before ORDLISTADD opens the same file through
        // the driver.
        BagFile file(path("built.cdx"));
        ASSERT_TRUE(writeNewBagStructure(file.bag()));
        for (const TagDef& s : defs) {
            Tag tag;
            tag.tree.shape = s.model.shape;
            ASSERT_EQ(compileExpression(s.keyText, &tag.keyExpression), kSuccess);
            if (!s.forText.empty()) {
                ASSERT_EQ(compileExpression(s.forText, &tag.forExpression), kSuccess);
            }
            TagHeader h;
            h.keyText = s.keyText;
            h.forText = s.forText;
            // appendTag hands a tree builder to the callback, and sortedTableKeys feeds it the
            // keys of the open film table one by one in sorted order. An offset of 0 means that
            // the tag was not written.
            const uint32_t at =
                appendTag(file.bag(), s.name, h, s.model.shape, s.params, [&](TreeBuilder& b) {
                    return sortedTableKeys(current(), tag, [&](const uint8_t* key, uint32_t rec) {
                        return b.add(key, rec);
                    });
                });
            ASSERT_NE(at, 0u) << s.name;
        }
        const CheckResult r = checkBag(file.bag(), optionsFor(defs));
        EXPECT_TRUE(r.ok()) << faultsText(r);
    }
    ASSERT_TRUE(ORDLISTADD(Value::string(path("built"))));
    for (const TagDef& s : defs) {
        ORDSETFOCUS(Value::string(s.name));
        EXPECT_EQ(walk(), s.model.records) << s.name;
    }
}

// The checker against the table itself: the film bag holds what the records give until
// records change behind its back (no bag open), and then the checker names them.
TEST_F(CdxOrdersTest, TheTablesOwnKeysCheckTheBag) {
    // The expected keys are computed from the open table itself, not from titles_ and numbers_ as
    // in checkFilmBag.
    CheckResult r = cdx::checkBagFile(path("films.cdx"), tableCheckOptions(current()));
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_EQ(r.tags.size(), 3u);
    const auto defs = tags();
    for (const TagSummary& t : r.tags) {
        const auto def = std::find_if(defs.begin(), defs.end(),
                                      [&](const TagDef& d) { return d.name == t.name; });
        ASSERT_NE(def, defs.end()) << t.name;
        EXPECT_EQ(t.keyCount, def->model.size()) << t.name;
    }

    // No bag is open in this area, so neither the change nor the append reaches films.cdx.
    ASSERT_TRUE(DBGOTO(Value::integer(5)));
    ASSERT_TRUE(put("TN", Value::string("ZZZZ")));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(3001)));
    ASSERT_TRUE(DBCOMMIT());
    // titles_ and numbers_ are deliberately left unchanged, so this check compares the file with
    // the old records and must pass.
    EXPECT_TRUE(checkFilmBag().ok());  // the file itself is as sound as before
    r = cdx::checkBagFile(path("films.cdx"), tableCheckOptions(current()));
    const std::string faults = faultsText(r);
    EXPECT_NE(faults.find("tag TN, offset "), std::string::npos) << faults;
    EXPECT_NE(faults.find(": record 5 has a key other than its record gives"), std::string::npos)
        << faults;
    for (const char* tag : {"TN", "NU", "UP"}) {
        EXPECT_NE(faults.find(std::string("tag ") + tag + ", offset 0: record 3001 has no key"),
                  std::string::npos)
            << tag << "\n"
            << faults;
    }
    // One fault is record 5's old key in TN; the other three are record 3001 missing from each
    // tag. Record 5 causes no more, as its NU is unchanged and, being 5, keeps it out of UP.
    EXPECT_EQ(r.faults.size(), 4u) << faults;
}

// The film table's tags created one after another without the additive condition: the
// order list then holds just the production bag, with every tag so far, the newest in
// control; a FOR condition applies to one creation only; a tag of an existing name is
// replaced in place.
TEST_F(CdxOrdersTest, CreatingTheTagsOfTheProductionBag) {
    // Removes the bag that SetUp wrote, so that the first ORDCREATE has to make the file.
    ASSERT_TRUE(platform::env().remove(path("films.cdx")));
    const auto defs = tags();
    for (size_t i = 0; i < defs.size(); ++i) {
        const TagDef& s = defs[i];
        if (!s.forText.empty()) {
            // The condition is set just before the creation it is meant for. Only UP has one.
            ASSERT_TRUE(ORDCONDSET({Value::string(s.forText)}));
        }
        // An empty bag name means the production bag, which has the table's own name.
        ASSERT_TRUE(ORDCREATE(Value(), Value::string(s.name), Value::string(s.keyText))) << s.name;
        EXPECT_EQ(ORDNAME().asString(), s.name);
        EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), static_cast<int64_t>(i + 1));
        EXPECT_EQ(ORDBAGNAME().asString(), "FILMS");
        EXPECT_EQ(walk(), s.model.records) << s.name;
    }
    EXPECT_EQ(ORDFOR(Value::string("UP")).asString(), "NU > 1000");
    // Replacing NU: the same header offset, the other tags untouched.
    ASSERT_TRUE(ORDCREATE(Value(), Value::string("NU"), Value::string("NU")));
    // Still three tags, since the new NU took the place of the old one instead of being added.
    EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 3);
    EXPECT_EQ(ORDFOR().asString(), "");  // the conditions were used up
    DBCLOSEAREA();
    EXPECT_EQ(bytesOf("films.dbf")[28], 1);  // the table has its production bag
    const CheckResult r = checkFilmBag();
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_EQ(r.tags.size(), 3u);
}

TEST_F(CdxOrdersTest, UniqueCustomAndEmptyTags) {
    ASSERT_TRUE(DBGOTO(Value::integer(7)));
    ASSERT_TRUE(put("TN", Value::string(titles_[2])));  // records 3 and 7 share a title
    titles_[6] = titles_[2];
    // The fifth argument asks for a unique tag, which keeps one record for each key. Of records 3
    // and 7 it keeps record 3, so the skip after the seek must not arrive at 7.
    ASSERT_TRUE(ORDCREATE(Value::string(path("other")), Value::string("U"), Value::string("TN"),
                          Value(), Value::logical(true)));
    EXPECT_TRUE(DBSEEK(Value::string(titles_[2])));
    EXPECT_EQ(__RECNO().asInteger(), 3);
    ASSERT_TRUE(DBSKIP());
    EXPECT_NE(__RECNO().asInteger(), 7);
    // Indexes 12 and 14 are the thirteenth and fifteenth arguments. Together they make the next
    // tag additive, so U stays in the list, and custom, so it starts without keys even though the
    // table has records.
    std::vector<Value> args(15);
    args[14] = Value::logical(true);
    args[12] = Value::logical(true);
    ASSERT_TRUE(ORDCONDSET(args));
    ASSERT_TRUE(ORDCREATE(Value::string(path("other")), Value::string("C"), Value::string("TN")));
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 0);
    EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 2);  // additive: U is still there
    ORDLISTCLEAR();
    ASSERT_TRUE(__DBZAP());
    // The table has no records now. Creating a tag must still succeed, and going to its top ends
    // at the end of the file without an error.
    ASSERT_TRUE(ORDCREATE(Value::string(path("empty")), Value::string("E"), Value::string("TN")));
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 0);
    EXPECT_TRUE(DBGOTOP());
    EXPECT_TRUE(__EOF());
    EXPECT_TRUE(takeRaised().empty());
}

// Packing and emptying renumber the records: every tag is rebuilt from the table.
TEST_F(CdxOrdersTest, PackAndZapRebuildEveryTag) {
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    // Deletes 1000 of the 3000 records. The pack then removes them and renumbers the 2000 that
    // stay.
    for (uint32_t rec = 3; rec <= titles_.size(); rec += 3) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(__DBPACK());
    std::vector<std::string> keptTitles;
    std::vector<uint32_t> keptNumbers;
    for (size_t i = 0; i < titles_.size(); ++i) {
        // Index i stands for record i + 1, so this skips the same records that were deleted above.
        if ((i + 1) % 3 == 0) continue;
        keptTitles.push_back(titles_[i]);
        keptNumbers.push_back(numbers_[i]);
    }
    titles_ = keptTitles;
    numbers_ = keptNumbers;
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(titles_.size()));
    DBCLOSEAREA();
    CheckResult r = checkFilmBag();
    EXPECT_TRUE(r.ok()) << faultsText(r);
    EXPECT_EQ(r.tags.size(), 3u);

    ASSERT_TRUE(use("films"));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ASSERT_TRUE(__DBZAP());
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 0);
    // With empty vectors tags() gives three tags without keys, which is what the file must hold
    // after the zap.
    titles_.clear();
    numbers_.clear();
    DBCLOSEAREA();
    r = checkFilmBag();
    EXPECT_TRUE(r.ok()) << faultsText(r);
    EXPECT_TRUE(takeRaised().empty());
}

// A damaged leaf ends every positioning at the end of the file with the corruption report.
TEST_F(CdxOrdersTest, ADamagedLeafGivesTheCorruptionReport) {
    std::string bytes = bytesOf("films.cdx");
    const size_t firstLeaf = 1536 + kTagHeaderSize;  // TN's pages follow its header
    // Confirms that the offset really points at a leaf, so that the patch below hits the page it
    // is meant for.
    ASSERT_EQ(bytes[firstLeaf] & kAttrLeaf, kAttrLeaf);
    // Both bytes of the page's key count become 0xFF. Read as a 16-bit number that is 65535, more
    // than the whole tag's 3000 keys.
    bytes[firstLeaf + kPageCount] = '\xFF';
    bytes[firstLeaf + kPageCount + 1] = '\xFF';
    writeBytes("films.cdx", bytes);
    // The opening itself succeeds, because the tag headers are sound. Only the positioning on the
    // first key meets the damaged leaf.
    EXPECT_TRUE(ORDLISTADD(Value::string(path("films"))));
    EXPECT_TRUE(__EOF());
    EXPECT_FALSE(DBSEEK(Value::string(tags()[0].model.keys.front())));  // in that leaf
    EXPECT_FALSE(__FOUND());
    // One report comes from the positioning during ORDLISTADD and the second from the seek.
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}, {32, 1012}}));
}

TEST_F(CdxOrdersTest, ADamagedTagHeaderRefusesTheBag) {
    std::string bytes = bytesOf("films.cdx");
    const size_t header = 1536 + kHdrExpressions;  // TN's key text
    bytes.replace(header, 5, "((((");
    writeBytes("films.cdx", bytes);
    // Unlike a damaged leaf, a key text that is no valid expression makes the opening fail: there
    // is one report, and no order is left in the list.
    EXPECT_FALSE(ORDLISTADD(Value::string(path("films"))));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
    EXPECT_EQ(ORDNAME().asString(), "");
}

// A table with memo fields opened shared, as the catalogue opens its film table to make its
// orders: the build holds the append lock, and rewriting the header inside it must not ask
// for that lock again (which used to end in a lock timeout).
class CdxSharedMemoTableTest : public DbfTest {
protected:
    // Does not create the film table or its bag; the test makes its own table.
    void SetUp() override {
        driver_ = "DBFCDX";
        DbfTest::SetUp();
    }
};

TEST_F(CdxSharedMemoTableTest, OrdersAreCreatedOnASharedTableWithMemoFields) {
    ASSERT_TRUE(create("cards", {{"NU", "C", 10}, {"Me", "M", 10}}));
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(DBAPPEND());
        // The texts run from "999" down to "950" while the record numbers rise, so key order is
        // the reverse of record order and record 50 must come first.
        ASSERT_TRUE(put("NU", Value::string(std::to_string(1000 - i))));
        ASSERT_TRUE(put("Me", Value::string("notes " + std::to_string(i))));
    }
    DBCLOSEAREA();
    ASSERT_TRUE(use("cards", /*shared=*/true));
    ASSERT_TRUE(
        ORDCREATE(Value::string(path("cards.cdx")), Value::string("NU"), Value::string("NU")));
    // Looked at right after the creation, so that a lock timeout shows here and not in a later
    // step.
    EXPECT_TRUE(takeRaised().empty());
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 50);
    ASSERT_TRUE(DBGOTOP());
    // The field is 10 wide, so its value comes back with seven blanks after the digits.
    EXPECT_EQ(get("NU").asString(), "950       ");
    DBCLOSEAREA();
    EXPECT_TRUE(takeRaised().empty());
}

}  // namespace
}  // namespace cf::test
