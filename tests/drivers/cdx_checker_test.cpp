// Trees written by the bulk builder, and the checker that every later test leans on: it must
// pass every well-formed bag and name every kind of damage, without hanging on loops.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "drivers/cdx/page_codec.h"
#include "drivers/cdx/tag_header.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// Builds bags from generated keys and compares the verdict of checkBag with what was put into the
// file. writeBag lays a key model out on pages, and checkBag reads them back and, given
// optionsFor, compares them with that model. The parameterized test expects a pass for trees of
// many shapes. CdxCheckerFaults starts from a known good tree, changes pages directly in the file
// and looks for the matching fault text. Leaves that are packed loosely but still readable lie
// between the two and must give warnings without faults.
struct Config {
    uint16_t keyLength;
    uint8_t pad;
    bool unique;
    // The number of keys asked of randomModel. The test compares the checker's count with the size
    // of the model it got, not with this number.
    size_t keys;
    uint32_t maxRecord;
    // The least number of levels the tree must have, where 1 is a root leaf on its own.
    uint32_t minDepth;
};

// Makes the test name, which googletest wants unique and made of letters, digits and underscores.
// Key length 8 with zero padding, 20000 keys and records up to 100000 gives kl8num_20000_100000.
std::string name(const Config& c) {
    return "kl" + std::to_string(c.keyLength) + (c.pad == kPadZero ? "num" : "chr") +
           (c.unique ? "u" : "") + "_" + std::to_string(c.keys) + "_" + std::to_string(c.maxRecord);
}

class CdxBuildAndCheck : public CdxTest, public ::testing::WithParamInterface<Config> {};

// The seed comes from the key length and the key count, so a failing shape can be repeated. The
// size limit allows 8 pages plus twice the space the keys would take uncompressed, so an empty tag
// may use no more than 8 pages.
TEST_P(CdxBuildAndCheck, BuiltTreesPassTheCheckerAndHoldTheModel) {
    const Config c = GetParam();
    std::mt19937 rng(c.keyLength * 7919u + static_cast<uint32_t>(c.keys));
    TagDef tag{"T", randomModel({c.keyLength, c.pad, c.unique}, c.keys, c.maxRecord, rng),
               buildLeafParams(c.keyLength, c.maxRecord)};
    BagFile file(path("b.cdx"));
    writeBag(file.bag(), {tag});
    const CheckResult r = checkBag(file.bag(), optionsFor({tag}));
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_EQ(r.tags.size(), 1u);
    EXPECT_EQ(r.tags[0].name, "T");
    EXPECT_EQ(r.tags[0].keyCount, tag.model.size());
    EXPECT_GE(r.tags[0].depth, c.minDepth);
    // The page count stays near the minimum: leaves are filled completely.
    EXPECT_LE(bagFileSize(file.bag()) / kPageSize,
              8 + tag.model.size() * (tag.params.entrySize + c.keyLength) / kLeafSpace * 2);
}

// The shapes run from an empty tag to trees of six levels. An interior entry takes the key length
// plus 8 bytes, so with 240-byte keys it takes 248 and a page of 512 bytes holds at most two. This
// makes the tree deep with few keys.
INSTANTIATE_TEST_SUITE_P(Shapes, CdxBuildAndCheck,
                         ::testing::Values(Config{10, kPadSpace, false, 0, 10, 1},
                                           Config{10, kPadSpace, false, 1, 10, 1},
                                           Config{1, kPadSpace, false, 20000, 70000, 3},
                                           Config{8, kPadZero, false, 20000, 100000, 3},
                                           Config{10, kPadSpace, true, 20000, 90000, 2},
                                           Config{45, kPadSpace, false, 8000, 70000, 3},
                                           Config{240, kPadSpace, false, 3000, 70000, 6},
                                           Config{240, kPadSpace, true, 500, 1000, 4}),
                         [](const auto& info) { return name(info.param); });

TEST_F(CdxTest, ABagOfSeveralTagsListsThemInDirectoryOrder) {
    std::mt19937 rng(5);
    std::vector<TagDef> tags;
    for (const char* n : {"TN", "NU", "DIRECTOR", "AN"}) {
        tags.push_back(
            {n, randomModel({10, kPadSpace, false}, 900, 1000, rng), buildLeafParams(10, 1000)});
    }
    BagFile file(path("m.cdx"));
    const auto offsets = writeBag(file.bag(), tags);
    const CheckResult r = checkBag(file.bag(), optionsFor(tags));
    EXPECT_TRUE(r.ok()) << faultsText(r);
    ASSERT_EQ(r.tags.size(), 4u);
    EXPECT_EQ(r.tags[0].name, "AN");
    EXPECT_EQ(r.tags[1].name, "DIRECTOR");
    // writeBag returns the offsets in the order the tags were given, and AN was given last, so its
    // offset is at index 3 although it is listed first.
    EXPECT_EQ(r.tags[0].headerOffset, offsets[3]);
    EXPECT_EQ(r.tags[3].header.keyText, "KEY");
}

// One tag over 3000 keys of length 10 (three levels), damaged in one place at a time.
class CdxCheckerFaults : public CdxTest {
public:
    void SetUp() override {
        CdxTest::SetUp();
        rebuild();
    }
    // Gives each case the same tree again, because the seed is fixed. The model is rebuilt along
    // with the file since one case alters the model instead of a page. The bag must pass before
    // any damage, so that a later fault can be put down to the case, and it must have three levels
    // because the cases take depth 3 to be the leaves.
    void rebuild() {
        file_.reset();
        std::mt19937 rng(17);
        tag_ = {"T", randomModel({10, kPadSpace, false}, 3000, 4000, rng),
                buildLeafParams(10, 4000)};
        file_ = std::make_unique<BagFile>(path("f.cdx"));
        header_ = writeBag(file_->bag(), {tag_})[0];
        ASSERT_TRUE(readTagHeader(file_->bag(), header_, &h_));
        const CheckResult r = checkBag(file_->bag(), optionsFor({tag_}));
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.tags.at(0).depth, 3u);
        ASSERT_TRUE(isLeafPage(page(leftmost(3)).data()));
    }
    void TearDown() override {
        file_.reset();
        CdxTest::TearDown();
    }
    // Pages are read and written directly, past the cache, so the damage is in the file when the
    // checker opens it up.
    std::vector<uint8_t> page(uint32_t offset) {
        std::vector<uint8_t> p(kPageSize);
        EXPECT_TRUE(readDirect(file_->bag(), offset, p.data(), kPageSize));
        return p;
    }
    void put(uint32_t offset, const std::vector<uint8_t>& p) {
        EXPECT_TRUE(writeDirect(file_->bag(), offset, p.data(), kPageSize));
    }
    // The leftmost page at a depth (1 = root).
    uint32_t leftmost(uint32_t depth) {
        // An interior entry for a 10-byte key is 18 bytes long: the key, a 4-byte record number
        // and, at byte 14, the offset of the child page with its high byte first.
        uint32_t at = h_.root;
        for (uint32_t d = 1; d < depth; ++d)
            at = getBE32(page(at).data() + kInteriorEntries + 14);
        return at;
    }
    uint32_t rightmost(uint32_t depth) {
        uint32_t at = h_.root;
        for (uint32_t d = 1; d < depth; ++d) {
            const auto p = page(at);
            const uint32_t last = get16(p.data() + kPageCount) - 1u;
            // With three entries on the page, last is 2 and the child's offset is read 2 * 18 + 14
            // = 50 bytes into the entries. The page must hold at least one entry, or last would
            // wrap around.
            at = getBE32(p.data() + kInteriorEntries + last * 18 + 14);
        }
        return at;
    }
    // Keeps the whole result in last_, so that a case that fails can print the faults that were
    // reported instead.
    bool reports(const std::string& text) {
        last_ = checkBag(file_->bag(), optionsFor({tag_}));
        return faultsText(last_).find(text) != std::string::npos;
    }

    TagDef tag_;
    std::unique_ptr<BagFile> file_;
    uint32_t header_ = 0;
    TagHeader h_;
    CheckResult last_;
};

TEST_F(CdxCheckerFaults, EachDamageIsNamed) {
    struct Case {
        const char* what;
        void (*damage)(CdxCheckerFaults&);
        const char* report;
    } cases[] = {
        {"leaf key byte",
         [](CdxCheckerFaults& t) {
             // The rightmost leaf: the leftmost holds only empty keys, which store no bytes.
             const uint32_t leaf = t.rightmost(3);
             auto p = t.page(leaf);
             const size_t entries = get16(p.data() + kPageCount) * p[kLeafEntrySize];
             // Stored key bytes fill the page from its end downwards, so this is the lowest one in
             // use. With 300 bytes of entries and 20 free, 488 - 20 - 300 = 168 bytes are stored
             // and the byte changed is at 512 - 168 = 344.
             p[kPageSize - (kLeafSpace - get16(p.data() + kLeafFree) - entries)] ^= 0x01;
             t.put(leaf, p);
         },
         "key other than"},
        {"interior key byte",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(2));
             // Changes the first byte of the first key in a page above the leaves. The leaf below
             // stays intact, so the fault shows only when the entry is compared with the child's
             // greatest key.
             p[kInteriorEntries] ^= 0x01;
             t.put(t.leftmost(2), p);
         },
         "parent's entry is not its greatest key"},
        {"sibling link",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(3));
             put32(p.data() + kPageRight, kNoPage);
             t.put(t.leftmost(3), p);
         },
         "wrong right sibling"},
        {"free bytes",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(3));
             put16(p.data() + kLeafFree, get16(p.data() + kLeafFree) + 1);
             t.put(t.leftmost(3), p);
         },
         "free bytes say"},
        {"record mask",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(3));
             put32(p.data() + kLeafRecordMask, 0xFFF);
             t.put(t.leftmost(3), p);
         },
         "masks do not match"},
        {"leaf count past the page",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(3));
             // With this count the entries would run far past the 512 bytes of the page, so the
             // checker has to test the count before it reads them.
             put16(p.data() + kPageCount, 0xFFFF);
             t.put(t.leftmost(3), p);
         },
         "more entries than the page holds"},
        {"bit width over 32",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(3));
             p[kLeafRecordBits] = 33;
             t.put(t.leftmost(3), p);
         },
         "bad leaf bit widths"},
        {"child loop back to the root",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(2));
             // Following this link would go round for ever. The checker has to remember the pages
             // it has visited and report the second visit.
             putBE32(p.data() + kInteriorEntries + 14, t.h_.root);
             t.put(t.leftmost(2), p);
         },
         "already used"},
        {"free list into the tree",
         [](CdxCheckerFaults& t) {
             auto p = t.page(0);
             put32(p.data() + kHdrFreeList, t.leftmost(3));
             t.put(0, p);
         },
         "already used"},
        {"free list loop",
         [](CdxCheckerFaults& t) {
             // The page is added at the end of the file so that no tree uses it. Free pages are
             // chained through their left link, and this one names itself as the next.
             const uint32_t spare = static_cast<uint32_t>(bagFileSize(t.file_->bag()));
             std::vector<uint8_t> p(kPageSize, 0);
             put32(p.data() + kPageLeft, spare);
             t.put(spare, p);
             auto h = t.page(0);
             put32(h.data() + kHdrFreeList, spare);
             t.put(0, h);
         },
         "already used"},
        {"root past the end of the file",
         [](CdxCheckerFaults& t) {
             TagHeader h = t.h_;
             // Works on a copy of the header, and the new root at 16 MiB lies far beyond this
             // small file.
             h.root = 1u << 24;
             writeTagHeader(t.file_->bag(), t.header_, h);
         },
         "past the end of the file"},
        {"a record missing from the tag",
         [](CdxCheckerFaults& t) { t.tag_.model.add("ZZZ", 99999); }, "record 99999 has no key"},
        {"directory leaf entry size 96",
         [](CdxCheckerFaults& t) {
             // Wider than the 64 bits an entry's fields can fill: never packed or shifted.
             const uint32_t root = get32(t.page(0).data() + kHdrRoot);
             auto p = t.page(root);
             p[kLeafEntrySize] = 96;
             t.put(root, p);
         },
         "bad leaf bit widths"},
        {"a second root",
         [](CdxCheckerFaults& t) {
             auto p = t.page(t.leftmost(3));
             // The leaf keeps its leaf bit and gains the root bit, which belongs to the top page
             // of a tree.
             put16(p.data() + kPageAttributes, kAttrLeaf | kAttrRoot);
             t.put(t.leftmost(3), p);
         },
         "below the root has the root bit"},
    };
    for (const Case& c : cases) {
        rebuild();
        c.damage(*this);
        EXPECT_TRUE(reports(c.report)) << c.what << "\n" << faultsText(last_);
    }
}

// Another writer may compress a leaf less tightly, or give its counts wider bit fields: the
// keys read the same, so the checker warns and passes the bag.
TEST_F(CdxTest, ValidButLooserLeavesAreWarningsNotFaults) {
    for (const bool widerBits : {false, true}) {
        SCOPED_TRACE(widerBits ? "wider bit widths" : "no compression");
        // Two texts, AB and ABC, spread over six records give many shared leading bytes and
        // trailing blanks. A leaf that stores the keys whole is therefore clearly looser than the
        // builder's.
        KeyModel model{{10, kPadSpace, false}, {}, {}};
        for (uint32_t r = 1; r <= 6; ++r)
            model.add(std::string(r % 3 == 0 ? "AB" : "ABC") + std::string(8 - r % 3, ' '), r);
        model.normalize();
        const TagDef tag{"T", model, buildLeafParams(10, 100)};
        BagFile file(path(widerBits ? "w.cdx" : "n.cdx"));
        writeBag(file.bag(), {tag});
        const CheckResult before = checkBag(file.bag(), optionsFor({tag}));
        ASSERT_TRUE(before.ok()) << faultsText(before);
        // The builder's own leaf gives no warning, so the one found later comes from the rewritten
        // page.
        ASSERT_TRUE(before.warnings.empty());
        const uint32_t root = before.tags.at(0).header.root;
        std::vector<uint8_t> p(kPageSize);
        ASSERT_TRUE(readDirect(file.bag(), root, p.data(), kPageSize));
        ASSERT_TRUE(isLeafPage(p.data()));
        // Every key stored whole: no duplicate or trailing bytes taken from elsewhere.
        LeafParams params{p[kLeafRecordBits], p[kLeafDuplicateBits], p[kLeafTrailingBits],
                          p[kLeafEntrySize]};
        if (widerBits) {
            // The two counts gain a bit each and the record number gives up two, so the entry
            // keeps its size. For example 16 + 4 + 4 becomes 14 + 5 + 5, and both make 24 bits.
            params.duplicateBits = static_cast<uint8_t>(params.duplicateBits + 1);
            params.trailingBits = static_cast<uint8_t>(params.trailingBits + 1);
            params.recordBits = static_cast<uint8_t>(params.recordBits - 2);
        }
        p[kLeafRecordBits] = params.recordBits;
        p[kLeafDuplicateBits] = params.duplicateBits;
        p[kLeafTrailingBits] = params.trailingBits;
        put32(p.data() + kLeafRecordMask, params.recordMask());
        p[kLeafDuplicateMask] = params.duplicateMask();
        p[kLeafTrailingMask] = params.trailingMask();
        std::fill(p.begin() + kLeafEntries, p.end(), uint8_t{0});
        uint32_t keyEnd = kPageSize;
        for (size_t i = 0; i < model.size(); ++i) {
            // The record number sits in the lowest bits of an entry, with the duplicate and
            // trailing counts above it. Both counts are 0 for a key stored whole, so the entry is
            // just the record number, low byte first.
            const uint64_t bits = model.records[i];
            for (uint32_t b = 0; b < params.entrySize; ++b)
                p[kLeafEntries + i * params.entrySize + b] = static_cast<uint8_t>(bits >> (8 * b));
            // The first key takes bytes 502 to 511, the second 492 to 501, and after six keys
            // keyEnd is 452. With 3-byte entries from byte 24, the free space is 452 - 24 - 18 =
            // 410.
            keyEnd -= 10;
            std::copy_n(model.keys[i].begin(), 10, p.begin() + keyEnd);
        }
        put16(p.data() + kLeafFree,
              static_cast<uint16_t>(keyEnd - kLeafEntries - model.size() * params.entrySize));
        ASSERT_TRUE(writeDirect(file.bag(), root, p.data(), kPageSize));
        const CheckResult after = checkBag(file.bag(), optionsFor({tag}));
        EXPECT_TRUE(after.ok()) << faultsText(after);
        ASSERT_FALSE(after.warnings.empty());
        EXPECT_NE(describe(after.warnings[0])
                      .find(widerBits ? "wider than the key length needs" : "not as tightly"),
                  std::string::npos)
            << describe(after.warnings[0]);
        // Free bytes that disagree with the stored keys still break the format.
        put16(p.data() + kLeafFree, static_cast<uint16_t>(get16(p.data() + kLeafFree) - 1));
        ASSERT_TRUE(writeDirect(file.bag(), root, p.data(), kPageSize));
        EXPECT_NE(faultsText(checkBag(file.bag(), optionsFor({tag}))).find("free bytes say"),
                  std::string::npos);
    }
}

TEST_F(CdxCheckerFaults, KeysOutOfOrderAreFound) {
    KeyModel reversed = tag_.model;
    // The records stay where they are and the keys alone are turned round. The checker gets no
    // model below, so it must find the fault from the order of the stored keys.
    std::reverse(reversed.keys.begin(), reversed.keys.end());
    TagDef bad{"T", reversed, tag_.params};
    BagFile file(path("r.cdx"));
    writeBag(file.bag(), {bad});
    const CheckResult r = checkBag(file.bag());
    EXPECT_NE(faultsText(r).find("keys out of order"), std::string::npos) << faultsText(r);
}

TEST_F(CdxCheckerFaults, EveryFlipOfAStoredLeafByteIsCaught) {
    std::mt19937 rng(99);
    std::vector<uint32_t> leaves;
    for (uint32_t at = header_ + kTagHeaderSize; at < bagFileSize(file_->bag()); at += kPageSize) {
        const auto p = page(at);
        // Leaves without entries are passed over, since a random choice among zero entry bytes
        // would divide by zero further down.
        if (isLeafPage(p.data()) && get16(p.data() + kPageCount) > 0 && at != 1024) {
            leaves.push_back(at);
        }
    }
    ASSERT_GT(leaves.size(), 20u);
    for (int i = 0; i < 300; ++i) {
        const uint32_t at = leaves[rng() % (leaves.size() - 1)];  // the last is the directory
        auto p = page(at);
        const size_t entries = get16(p.data() + kPageCount) * p[kLeafEntrySize];
        const size_t used = kLeafSpace - get16(p.data() + kLeafFree) - entries;
        // A leaf whose keys are all blank stores no key bytes. Testing used == 0 first sends such
        // a leaf to its entries and avoids a remainder by zero. The free gap in between is never
        // picked.
        const bool inEntries = used == 0 || rng() % 2 == 0;
        const size_t byte =
            inEntries ? kLeafEntries + rng() % entries : kPageSize - 1 - rng() % used;
        const uint8_t bit = static_cast<uint8_t>(1u << (rng() % 8));
        p[byte] ^= bit;
        put(at, p);
        EXPECT_FALSE(checkBag(file_->bag(), optionsFor({tag_})).ok())
            << "page " << at << " byte " << byte;
        // A second flip of the same bit restores the page, so each of the 300 rounds judges one
        // changed bit without building the bag again.
        p[byte] ^= bit;
        put(at, p);
    }
}

}  // namespace
}  // namespace cf::test
