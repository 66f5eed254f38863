// The bulk build of a tag: keys of plain numeric, date and logical fields made without the
// expression, the table visited a window of records at a time, and the tree written with
// every page reaching the file exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/tag_header.h"
#include "drivers/dbf/read_ahead.h"
#include "engine/commands.h"
#include "engine/expression.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

// Fields: NU N(9,2), QT N(5), DT D, OK L, TX C(40), FILL C(200): 264 bytes a record.
const std::vector<FieldDef> kFields = {{"NU", "N", 9, 2}, {"QT", "N", 5},  {"DT", "D", 8},
                                       {"OK", "L", 1},    {"TX", "C", 40}, {"FILL", "C", 200}};
constexpr uint32_t kRecordLength = 1 + 9 + 5 + 8 + 1 + 40 + 200;

class CdxBuildTest : public CdxAreaTest {
protected:
    void TearDown() override {
        platform::setEnv(nullptr);
        CdxAreaTest::TearDown();
    }
};

// The key of each record through the field getter equals the key through the expression:
// the same text in parentheses is no plain field name, so it is evaluated.
TEST_F(CdxBuildTest, PlainFieldKeysHaveTheBytesOfTheEvaluatedText) {
    ASSERT_TRUE(create("v", kFields));
    struct Row {
        const char* what;
        Value nu, qt, dt, ok;  // nil: left blank
    };
    const Row rows[] = {
        {"decimals", Value::number(12.34, 9, 2), Value::integer(7), Value::date(2451545),
         Value::logical(true)},
        {"negative", Value::number(-5.5, 9, 2), Value::integer(-42), Value::date(2460000),
         Value::logical(false)},
        {"blank", Value(), Value(), Value(), Value()},
        {"zero and big", Value::number(0.0, 9, 2), Value::integer(99999), Value::date(1),
         Value::logical(true)},
        {"smallest", Value::number(-99999.99, 9, 2), Value::integer(-9999), Value::date(2440588),
         Value::logical(false)},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(DBAPPEND());
        if (!r.nu.isNil()) {
            ASSERT_TRUE(put("NU", r.nu)) << r.what;
        }
        if (!r.qt.isNil()) {
            ASSERT_TRUE(put("QT", r.qt)) << r.what;
        }
        if (!r.dt.isNil()) {
            ASSERT_TRUE(put("DT", r.dt)) << r.what;
        }
        if (!r.ok.isNil()) {
            ASSERT_TRUE(put("OK", r.ok)) << r.what;
        }
    }
    ASSERT_TRUE(DBCOMMIT());
    struct Case {
        const char* text;
        int field;
        uint16_t keyLength;
        uint8_t pad;
    };
    const Case cases[] = {
        {"NU", 0, 8, cdx::kPadZero},        {"field->qt", 1, 8, cdx::kPadZero},
        {" DT ", 2, 8, cdx::kPadZero},      {"_FIELD->OK", 3, 1, cdx::kPadSpace},
        {"FIELD->NU", 0, 8, cdx::kPadZero},
    };
    Area* area = current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cdx::keyValueFieldOf(area, c.text), c.field);
        EXPECT_EQ(cdx::keyFieldOf(area, c.text), -1);
        cdx::Tag byField, byExpression;
        for (cdx::Tag* t : {&byField, &byExpression})
            t->tree.shape = {c.keyLength, c.pad, false};
        byField.valueField = c.field;
        ASSERT_EQ(compileExpression("(" + std::string(c.text) + ")", &byExpression.keyExpression),
                  kSuccess);
        ASSERT_EQ(cdx::keyValueFieldOf(area, "(" + std::string(c.text) + ")"), -1);
        for (size_t rec = 1; rec <= std::size(rows); ++rec) {
            ASSERT_TRUE(DBGOTO(Value::integer(static_cast<int64_t>(rec))));
            std::string fast(c.keyLength, '?'), evaluated(c.keyLength, '!');
            cdx::recordKey(area, byField, reinterpret_cast<uint8_t*>(fast.data()));
            cdx::recordKey(area, byExpression, reinterpret_cast<uint8_t*>(evaluated.data()));
            EXPECT_EQ(fast, evaluated) << rows[rec - 1].what;
        }
    }
    // Texts that are no plain numeric, date or logical field.
    for (const char* text : {"TX", "FILL", "NU+1", "V->NU", "XX", ""})
        EXPECT_EQ(cdx::keyValueFieldOf(area, text), -1) << text;
    EXPECT_TRUE(takeRaised().empty());
}

// A table of several read-ahead windows: each tag holds what the records give (keys made
// here from the values written), the table is read a window at a time, and the tags' order
// is the order of the keys.
TEST_F(CdxBuildTest, BuildsOverManyWindowsGiveTheTablesKeys) {
    constexpr uint32_t kRecords = 3000;
    ASSERT_TRUE(create("t", kFields));
    ASSERT_EQ(current()->recordLength, kRecordLength);
    std::mt19937 rng(7);
    // Windows Latin-1 texts where the collation differs from the byte order.
    const char* words[] = {
        "\xD1"
        "and\xFA",
        "nube",
        "\xC1rbol",
        "arco",
        "ola",
        "Zorro",
        "\xE9xito",
        "Eco"};
    KeyModel nu{{8, cdx::kPadZero, false}, {}, {}};
    KeyModel dt{{8, cdx::kPadZero, false}, {}, {}};
    KeyModel ok{{1, cdx::kPadSpace, false}, {}, {}};
    KeyModel tx{{40, cdx::kPadSpace, false}, {}, {}};
    for (uint32_t n = 1; n <= kRecords; ++n) {
        ASSERT_TRUE(DBAPPEND());
        const double number = static_cast<double>(static_cast<int>(rng() % 20000) - 10000) / 4;
        const int32_t day = 2440000 + static_cast<int32_t>(rng() % 5000);
        const bool flag = rng() % 3 == 0;
        std::string text = std::string(words[rng() % 8]) + " " + std::to_string(rng() % 50);
        ASSERT_TRUE(put("NU", Value::number(number, 9, 2)));
        ASSERT_TRUE(put("DT", Value::date(day)));
        ASSERT_TRUE(put("OK", Value::logical(flag)));
        ASSERT_TRUE(put("TX", Value::string(text)));
        nu.add(numberKey(number), n);
        dt.add(numberKey(day), n);
        ok.add(flag ? "T" : "F", n);
        text.resize(40, ' ');
        tx.add(text, n);
    }
    ASSERT_TRUE(DBCOMMIT());
    const uint32_t windows = (kRecords + dbf::readAheadRecords(kRecordLength) - 1) /
                             dbf::readAheadRecords(kRecordLength);
    std::vector<TagDef> defs;
    const struct {
        const char* name;
        KeyModel* model;
    } tags[] = {{"NU", &nu}, {"DT", &dt}, {"OK", &ok}, {"TX", &tx}};
    for (const auto& [name, model] : tags) {
        SCOPED_TRACE(name);
        WatchedFileEnv watch("t.dbf");
        platform::setEnv(&watch);
        watch.watch(current()->tableFile);
        ASSERT_TRUE(createTag(Value(), name, name, TagCreation().asAdditive()));
        platform::setEnv(nullptr);
        // The visit's windows, and a few single reads: the key tried on the current record
        // once the tag is set up, and the top of the new order.
        EXPECT_GE(watch.reads(), windows);
        EXPECT_LE(watch.reads(), windows + 3);
        model->normalize();
        EXPECT_EQ(walk(), model->records);
        defs.emplace_back(name, *model, cdx::buildLeafParams(model->shape.keyLength, kRecords));
    }
    EXPECT_TRUE(takeRaised().empty());
    DBCLOSEAREA();
    const cdx::CheckResult r = cdx::checkBagFile(path("t.cdx"), optionsFor(defs));
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_EQ(r.tags.size(), defs.size());
    for (const cdx::TagSummary& t : r.tags)
        EXPECT_EQ(t.keyCount, kRecords) << t.name;
}

// The tree goes to the file with every page written once: the bytes written are the pages'
// bytes, in no more writes than pages, and the bag holds the model's keys.
TEST_F(CdxBuildTest, EveryTreePageIsWrittenOnce) {
    struct Shape {
        const char* what;
        cdx::KeyShape shape;
        size_t keys;
    };
    const Shape shapes[] = {
        {"no keys", {10, cdx::kPadSpace, false}, 0},
        {"one leaf", {10, cdx::kPadSpace, false}, 20},
        {"two levels", {10, cdx::kPadSpace, false}, 800},
        {"long keys, many levels", {60, cdx::kPadSpace, false}, 6000},
        {"numbers", {8, cdx::kPadZero, false}, 20000},
        {"unique", {4, cdx::kPadSpace, true}, 3000},
    };
    std::mt19937 rng(11);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        KeyModel model = randomModel(s.shape, s.keys, 70000, rng);
        model.normalize();
        const cdx::LeafParams params = cdx::buildLeafParams(s.shape.keyLength, 70000);
        // Through the fixture's writer, with the directory, for the checker.
        TagDef def("T", model, params);
        {
            BagFile whole(path("whole.cdx"));
            writeBag(whole.bag(), {def});
        }
        const cdx::CheckResult r = cdx::checkBagFile(path("whole.cdx"), optionsFor({def}));
        EXPECT_TRUE(r.ok()) << faultsText(r);
        // The tree alone, counted, at the offset the fixture's writer gave it.
        const uint32_t first = cdx::kTagHeaderSize + cdx::kPageSize + cdx::kTagHeaderSize;
        BagFile tree(path("tree.cdx"));
        platform::FaultEnv faults;
        platform::setEnv(&faults);
        cdx::TreeBuilder builder(tree.bag(), model.shape, params, first);
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_TRUE(builder.add(reinterpret_cast<const uint8_t*>(model.keys[i].data()),
                                    model.records[i]));
        EXPECT_NE(builder.finish(), 0u);
        platform::setEnv(nullptr);
        const uint64_t pages = (builder.nextOffset() - first) / cdx::kPageSize;
        EXPECT_EQ(faults.counts().bytesWritten, pages * cdx::kPageSize);
        EXPECT_LE(faults.counts().writes, pages);
        if (pages > 8) {
            EXPECT_LT(faults.counts().writes, pages);
        }
        const std::string built = readFile(path("tree.cdx")).substr(first);
        EXPECT_EQ(built, readFile(path("whole.cdx")).substr(first, built.size()));
    }
}

}  // namespace
}  // namespace cf::test
