// The cursor and key maintenance over one tag's tree, against a plain sorted list, with the
// checker after every batch of steps: descents in every mode, skips, insertion with widening
// and splits at every level, deletion down to an empty root, and trees damaged on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/page_alloc.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_header.h"
#include "drivers/cdx/tag_tree.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// The pointer is into the string's own buffer, so the string must outlive its use. A temporary
// passed straight into a call lasts until that full expression ends, which is enough.
const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A bag with one tag "T" built from a model; the tree handle reads its root from the header.
class CdxTreeTest : public CdxTest {
protected:
    // Starts from a fresh TagTree, so no cursor or damage flag of an earlier tree is carried over.
    // The tree points into the bag that file_ owns and must not be used once file_ is reset or
    // replaced. A failed ASSERT here returns only from this helper, not from the test that called
    // it.
    void open(const KeyModel& model, const LeafParams& params) {
        tree_ = {};
        def_ = TagDef("T", model, params);
        file_ = std::make_unique<BagFile>(path("t.cdx"));
        header_ = writeBag(file_->bag(), {def_})[0];
        TagHeader h;
        ASSERT_TRUE(readTagHeader(file_->bag(), header_, &h));
        tree_.bag = &file_->bag();
        tree_.shape = model.shape;
        tree_.root = h.root;
        tree_.params = params;
    }
    // The bag goes before the base class cleans up, so none of it is still held open by then.
    void TearDown() override {
        file_.reset();
        CdxTest::TearDown();
    }
    // The model's position of (key, rec) by the tag's order.
    size_t lowerBound(const std::string& key, uint32_t rec, uint16_t length, bool withRecord) {
        // A plain linear scan, kept free of the tree's own search so that it can judge it. It
        // stops at the first key that is greater, or equal with a record number not below rec.
        // With withRecord false the first equal key is enough. A length below the key's compares
        // only a prefix. When nothing qualifies, the result is m.size().
        const KeyModel& m = def_.model;
        size_t i = 0;
        while (i < m.size()) {
            const int c = compareKeys(m.shape.pad, u8(m.keys[i]), u8(key), length);
            if (c > 0 || (c == 0 && (!withRecord || m.records[i] >= rec))) break;
            ++i;
        }
        return i;
    }
    // Compares the file with def_, model included, so a test has to make each change in def_.model
    // as well before it calls this.
    void expectHealthy(const char* when) {
        const CheckResult r = checkBag(file_->bag(), optionsFor({def_}));
        ASSERT_TRUE(r.ok()) << when << "\n" << faultsText(r);
    }
    // Every leaf of the tree, from the first along the right links, is byte for byte what
    // the encoder makes of its keys: the edits in place leave no page another way.
    void expectLeavesAsEncoded(const char* when) {
        CacheBracket bracket(file_->bag());
        // The last entry of the cursor's stack is the leaf, so a descent to the first key gives
        // the start of the leaf chain.
        descend(tree_, nullptr, 0, Descend::First);
        ASSERT_TRUE(tree_.cursor.valid) << when;
        uint32_t page = tree_.cursor.stack.back().page;
        // A chain without a cycle cannot have more leaves than the file has pages. The bound turns
        // a looping right link into a failed test instead of a hang.
        for (size_t n = 0; page != kNoPage; ++n) {
            ASSERT_LT(n, bagFileSize(file_->bag()) / kPageSize) << when;
            const uint8_t* raw = viewPage(file_->bag(), page);
            ASSERT_NE(raw, nullptr) << when;
            Leaf leaf;
            ASSERT_EQ(decodeLeaf(raw, tree_.shape.keyLength, tree_.shape.pad, &leaf),
                      PageFault::None);
            uint8_t encoded[kPageSize];
            ASSERT_TRUE(encodeLeaf(leaf, tree_.shape.pad, encoded));
            ASSERT_EQ(0, std::memcmp(raw, encoded, kPageSize)) << when << ", leaf at " << page;
            page = leaf.right;
        }
        // The walk left the cursor on the first leaf. Dropping it keeps later steps from relying
        // on that position.
        tree_.invalidate();
    }
    // Tree keys have a fixed length, while tests write short texts: "K00001" under a key length of
    // 10 gets four pad bytes. A longer text would be cut to the length.
    std::string padded(std::string key) const {
        key.resize(tree_.shape.keyLength, static_cast<char>(tree_.shape.pad));
        return key;
    }
    bool insert(const std::string& text, uint32_t rec) {
        const std::string key = padded(text);
        CacheBracket bracket(file_->bag());
        const bool ok = insertKey(tree_, u8(key), rec);
        // end() stands on the left of the && so that the bracket is closed even when the insertion
        // failed.
        return bracket.end() && ok;
    }
    // deleteKey removes the key under the cursor, so the descent must first land on exactly this
    // key and record. If it returns another number, the && skips the deletion and the helper
    // reports false.
    bool remove(const std::string& text, uint32_t rec) {
        const std::string key = padded(text);
        CacheBracket bracket(file_->bag());
        bool ok =
            descend(tree_, u8(key), tree_.shape.keyLength, Descend::KeyAndRecord, rec) == rec &&
            deleteKey(tree_);
        return bracket.end() && ok;
    }

    // What the file should hold. Tests change its model next to the tree, and the checker reads it
    // from here.
    TagDef def_;
    std::unique_ptr<BagFile> file_;
    uint32_t header_ = 0;
    TagTree tree_;
};

struct Shape {
    uint16_t keyLength;
    uint8_t pad;
    bool unique;
};

class CdxMaintenance : public CdxTreeTest, public ::testing::WithParamInterface<Shape> {};

// Random inserts, changes and deletes with a fixed seed; record numbers run past 65535 so
// that leaves widen, and the tree grows to several levels and shrinks back to an empty root.
TEST_P(CdxMaintenance, RandomChangesKeepTheTreeEqualToTheModel) {
    const Shape s = GetParam();
    KeyModel model;
    model.shape = {s.keyLength, s.pad, s.unique};
    open(model, buildLeafParams(s.keyLength, 100));
    // The seed depends on the shape alone, so a failure repeats, and the two shapes of length 10
    // still get different sequences: 310 and 311.
    std::mt19937 rng(s.keyLength * 31u + s.unique);
    // One-byte keys compress to almost nothing: more of them are needed for three levels.
    KeyModel pool = randomModel(model.shape, s.keyLength == 1 ? 12000 : 5000, 140000, rng);
    // Only the indexes are shuffled, so each key stays paired with its record while the keys
    // arrive in random order.
    std::vector<size_t> order(pool.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);

    // A reference, not a copy: each change to m changes the model that expectHealthy compares with
    // the file.
    KeyModel& m = def_.model;
    size_t steps = 0;
    uint32_t maxDepth = 0;
    // The counter runs on through all three loops, and the costly checks happen at each 1500th
    // step. A step is counted only after both the tree and the model have changed, since between
    // the two they differ.
    const auto step = [&](const char* what) {
        if (++steps % 1500 == 0) {
            expectHealthy(what);
            expectLeavesAsEncoded(what);
            maxDepth = std::max(maxDepth, checkBag(file_->bag()).tags.at(0).depth);
        }
    };
    for (size_t i : order) {
        ASSERT_TRUE(insert(pool.keys[i], pool.records[i])) << i;
        m.insertSorted(pool.keys[i], pool.records[i]);
        step("insert");
    }
    expectHealthy("after the inserts");
    maxDepth = std::max(maxDepth, checkBag(file_->bag()).tags.at(0).depth);
    for (int round = 0; round < 3000 && m.size() > 0; ++round) {
        const size_t victim = rng() % m.size();
        // The number is read before the erase because the same record may go back in under another
        // key below.
        const uint32_t rec = m.records[victim];
        ASSERT_TRUE(remove(m.keys[victim], rec)) << round;
        m.erase(victim);
        // Each round removes one key and only the even rounds insert one, so the tree shrinks
        // overall while insertions and deletions alternate.
        if (round % 2 == 0) {  // the record's key changes
            const std::string moved = pool.keys[rng() % pool.size()];
            ASSERT_TRUE(insert(moved, rec));
            m.insertSorted(moved, rec);
        }
        step("change");
    }
    expectHealthy("after the changes");
    while (m.size() > 0) {
        const size_t victim = rng() % m.size();
        ASSERT_TRUE(remove(m.keys[victim], m.records[victim]));
        m.erase(victim);
        step("delete");
    }
    expectHealthy("after deleting everything");
    const CheckResult r = checkBag(file_->bag());
    // A depth of 1 means that the root is again the only leaf. The largest depth seen must have
    // reached 3, or the run would not have tested splits and merges of interior pages.
    EXPECT_EQ(r.tags.at(0).depth, 1u);
    EXPECT_GE(maxDepth, 3u);
    // The pages of the emptied tree went to the free list: new keys reuse them.
    const uint64_t size = bagFileSize(file_->bag());
    // The model is left alone here, as nothing compares it with the file afterwards.
    for (size_t i = 0; i < 200; ++i)
        ASSERT_TRUE(insert(pool.keys[i], pool.records[i]));
    EXPECT_EQ(bagFileSize(file_->bag()), size);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CdxMaintenance,
                         ::testing::Values(Shape{1, kPadSpace, false}, Shape{8, kPadZero, false},
                                           Shape{10, kPadSpace, false}, Shape{10, kPadSpace, true},
                                           Shape{45, kPadSpace, false},
                                           Shape{240, kPadSpace, false}),
                         [](const auto& info) {
                             // Test names have to be unique within a suite. Two shapes have the
                             // key length 10, and the suffix tells "kl10" from "kl10_unique".
                             return "kl" + std::to_string(info.param.keyLength) +
                                    (info.param.unique ? "_unique" : "");
                         });

TEST_F(CdxTreeTest, DescentsAndSkipsFollowTheModel) {
    std::mt19937 rng(3);
    open(randomModel({10, kPadSpace, false}, 5000, 90000, rng), buildLeafParams(10, 90000));
    const KeyModel& m = def_.model;
    CacheBracket bracket(file_->bag());
    std::vector<uint32_t> walked;
    // A return of 0 means that there is no such key, which ends the walk at either end of the
    // tree.
    for (uint32_t r = descend(tree_, nullptr, 0, Descend::First); r != 0; r = skipKeys(tree_, 1)) {
        walked.push_back(r);
    }
    EXPECT_EQ(walked, m.records);
    walked.clear();
    for (uint32_t r = descend(tree_, nullptr, 0, Descend::Last); r != 0; r = skipKeys(tree_, -1)) {
        walked.push_back(r);
    }
    std::reverse(walked.begin(), walked.end());
    EXPECT_EQ(walked, m.records);
    // Jumps of random length from random places.
    for (int i = 0; i < 300; ++i) {
        const size_t from = rng() % m.size();
        // Gives -1000 to 999. The cast comes before the subtraction, which would wrap around in
        // unsigned arithmetic.
        const int64_t n = static_cast<int64_t>(rng() % 2000) - 1000;
        // Each round places the cursor anew, since the skip before it may have run off the tree.
        // The record number picks one entry among equal keys.
        ASSERT_EQ(descend(tree_, u8(m.keys[from]), 10, Descend::KeyAndRecord, m.records[from]),
                  m.records[from]);
        const int64_t to = static_cast<int64_t>(from) + n;
        // A jump past either end gives 0 and does not stop at the first or last key: from position
        // 10, a jump of -20 leads to -10 and so to 0.
        const uint32_t expected =
            to < 0 || to >= static_cast<int64_t>(m.size()) ? 0 : m.records[static_cast<size_t>(to)];
        EXPECT_EQ(skipKeys(tree_, n), expected) << from << " " << n;
    }
    // Searches for prefixes of every length.
    for (int i = 0; i < 300; ++i) {
        std::string probe = m.keys[rng() % m.size()];
        const uint16_t length = static_cast<uint16_t>(rng() % 11);
        // One byte becomes a random letter so that many probes match no key. If the changed byte
        // lies beyond the compared length, the probe still matches.
        probe[rng() % 10] = static_cast<char>('A' + rng() % 26);
        const size_t at = lowerBound(probe, 0, length, false);
        const bool equal =
            at < m.size() && compareKeys(kPadSpace, u8(m.keys[at]), u8(probe), length) == 0;
        // On a miss AtOrAfter also returns 0 but leaves the cursor on the next greater key, while
        // Exact leaves recNo at 0. That is why the return value and the cursor are checked
        // separately.
        EXPECT_EQ(descend(tree_, u8(probe), length, Descend::AtOrAfter), equal ? m.records[at] : 0);
        EXPECT_EQ(tree_.cursor.recNo, at < m.size() ? m.records[at] : 0);
        EXPECT_EQ(descend(tree_, u8(probe), length, Descend::Exact), equal ? m.records[at] : 0);
        EXPECT_EQ(tree_.cursor.recNo, equal ? m.records[at] : 0);
    }
    bracket.end();
}

// Short keys of a few letters: long runs of keys that share their head, and of equal keys, in
// every leaf. Every prefix of keys from all over the tag, in each mode that compares, must
// reach the model's place, also where a leaf search takes a key that shares the compared
// bytes with the key before it as comparing like that key.
TEST_F(CdxTreeTest, PrefixDescentsOverRunsOfSharedHeadsFollowTheModel) {
    std::mt19937 rng(11);
    open(randomModel({10, kPadSpace, false}, 4000, 4000, rng), buildLeafParams(10, 4000));
    const KeyModel& m = def_.model;
    // The first model key at or after (After: past) the probe over the length.
    const auto place = [&](const std::string& probe, uint16_t length, Descend mode, uint32_t rec) {
        size_t i = 0;
        for (; i < m.size(); ++i) {
            const int c = compareKeys(m.shape.pad, u8(m.keys[i]), u8(probe), length);
            if (mode == Descend::After
                    ? c > 0
                    : c > 0 || (c == 0 && (mode != Descend::KeyAndRecord || m.records[i] >= rec)))
                break;
        }
        return i < m.size() ? m.records[i] : 0u;
    };
    CacheBracket bracket(file_->bag());
    for (size_t k = 0; k < m.size(); k += 37) {
        const std::string& probe = m.keys[k];
        for (uint16_t length = 0; length <= 10; ++length) {
            for (const Descend mode : {Descend::AtOrAfter, Descend::After, Descend::KeyAndRecord}) {
                // The tag is ordered by whole key and record: only a whole key has a record.
                if (mode == Descend::KeyAndRecord && length != 10) continue;
                const uint32_t rec = mode == Descend::KeyAndRecord ? m.records[k] : 0;
                descend(tree_, u8(probe), length, mode, rec);
                EXPECT_EQ(tree_.cursor.recNo, place(probe, length, mode, rec))
                    << "key " << k << " length " << length << " mode " << static_cast<int>(mode);
            }
        }
    }
    bracket.end();
}

TEST_F(CdxTreeTest, RecordNumberPast65535WidensOnlyItsLeaf) {
    KeyModel m;
    m.shape = {10, kPadSpace, false};
    for (uint32_t i = 1; i <= 400; ++i) {
        char key[11];
        std::snprintf(key, sizeof key, "K%05u", i);
        m.add(key, i);
    }
    m.normalize();
    open(m, directoryLeafParams());
    // The same key as record 1, so the higher record number places it directly after that one.
    // 65536 needs 17 bits, one more than 16 bits can hold.
    ASSERT_TRUE(insert("K00001", 65536));  // into the first leaf
    def_.model.insertSorted("K00001", 65536);
    expectHealthy("after widening");
    CacheBracket bracket(file_->bag());
    descend(tree_, u8("K00001"), 6, Descend::First);
    Leaf first;
    ASSERT_TRUE(loadLeaf(tree_, tree_.cursor.stack.back().page, &first));
    EXPECT_EQ(first.params, (LeafParams{24, 4, 4, 4}));
    // 24 one bits make 0xFFFFFF, or 16777215, so 65536 fits.
    EXPECT_EQ(first.params.recordMask(), 0xFFFFFFu);
    // The 400 keys must fill more than one leaf for this to mean anything, because a lone leaf
    // would be both first and last.
    descend(tree_, nullptr, 0, Descend::Last);
    Leaf last;
    ASSERT_TRUE(loadLeaf(tree_, tree_.cursor.stack.back().page, &last));
    EXPECT_EQ(last.params, directoryLeafParams());
    bracket.end();
}

TEST_F(CdxTreeTest, AFullRootLeafSplitsUnderTheSameOffset) {
    KeyModel m;
    m.shape = {10, kPadSpace, false};
    open(m, directoryLeafParams());
    const uint32_t root = tree_.root;
    uint32_t rec = 1;
    // The depth is read from the file before each insertion, so the loop ends at the very key that
    // split the root. The multiplication scatters the keys: records 1, 2 and 13 give N7919, N15838
    // and N2947. 7919 shares no factor with 100000, so no key repeats before record 100000.
    for (; checkBag(file_->bag()).tags.at(0).depth == 1; ++rec) {
        const std::string key = std::string("N").append(std::to_string(rec * 7919 % 100000));
        ASSERT_TRUE(insert(key, rec));
        def_.model.insertSorted(key, rec);
    }
    expectHealthy("after the root split");
    TagHeader h;
    ASSERT_TRUE(readTagHeader(file_->bag(), header_, &h));
    // The header is read again from the file: the root keeps its offset although the tree is now
    // two levels deep.
    EXPECT_EQ(h.root, root);
    EXPECT_EQ(checkBag(file_->bag()).tags.at(0).depth, 2u);
}

TEST_F(CdxTreeTest, DeletingALeafsLastKeyFreesThePage) {
    std::mt19937 rng(8);
    open(randomModel({10, kPadSpace, false}, 2000, 5000, rng), buildLeafParams(10, 5000));
    CacheBracket bracket(file_->bag());
    ASSERT_NE(descend(tree_, nullptr, 0, Descend::Last), 0u);
    const uint32_t lastLeaf = tree_.cursor.stack.back().page;
    // Page and count are copied now, because the deletions below move the cursor. Removing exactly
    // this many keys from the end of the model empties the last leaf and no other.
    const uint16_t keys = tree_.cursor.stack.back().count;
    bracket.end();
    for (uint16_t i = 0; i < keys; ++i) {
        const std::string key = def_.model.keys.back();
        ASSERT_TRUE(remove(key, def_.model.records.back()));
        def_.model.erase(def_.model.size() - 1);
    }
    expectHealthy("after emptying the last leaf");
    TagHeader file;
    // Offset 0 holds the header of the bag itself, and its free list must now start with the
    // emptied leaf.
    ASSERT_TRUE(readTagHeader(file_->bag(), 0, &file));
    EXPECT_EQ(file.freeList, lastLeaf);
}

TEST_F(CdxTreeTest, AUniqueTagKeepsTheFirstRecordOfAValue) {
    KeyModel m;
    m.shape = {4, kPadSpace, true};
    open(m, buildLeafParams(4, 10));
    ASSERT_TRUE(insert("SAME", 3));
    // A repeated value counts as success although nothing is added. The model receives only record
    // 3, so the check fails if 7 or 9 got into the tree.
    ASSERT_TRUE(insert("SAME", 7));
    ASSERT_TRUE(insert("S\xC1ME", 9));  // equal under the collation
    def_.model.insertSorted("SAME", 3);
    expectHealthy("unique");
}

// Pages damaged so that a naive walk would loop for ever or leave the page.
TEST_F(CdxTreeTest, DamagedTreesEndTheWalkInsteadOfLooping) {
    std::mt19937 rng(4);
    open(randomModel({10, kPadSpace, false}, 3000, 4000, rng), buildLeafParams(10, 4000));
    Bag& bag = file_->bag();
    uint8_t page[kPageSize];
    {
        CacheBracket bracket(bag);
        descend(tree_, nullptr, 0, Descend::First);
        bracket.end();
    }
    const uint32_t firstLeaf = tree_.cursor.stack.back().page;
    // The entry above the leaf in the stack is its parent. This needs a tree of at least two
    // levels, which 3000 keys provide.
    const uint32_t firstInterior = tree_.cursor.stack[tree_.cursor.stack.size() - 2].page;

    // A leaf whose right link points to itself.
    ASSERT_TRUE(readDirect(bag, firstLeaf, page, kPageSize));
    put32(page + kPageRight, firstLeaf);
    ASSERT_TRUE(writeDirect(bag, firstLeaf, page, kPageSize));
    {
        CacheBracket bracket(bag);
        descend(tree_, nullptr, 0, Descend::First);
        // The skip is longer than the 3000 keys, so it must follow the leaf's link back to itself
        // and has to stop by noticing the damage.
        EXPECT_EQ(skipKeys(tree_, 100000), 0u);
        EXPECT_TRUE(tree_.damaged);
        EXPECT_FALSE(tree_.cursor.valid);
        bracket.end();
    }
    // An interior page whose first child is itself: the descent stops at the stack's depth.
    ASSERT_TRUE(readDirect(bag, firstInterior, page, kPageSize));
    // An interior entry holds the key, a record number of 4 bytes and then the child page, so with
    // keys of 10 bytes the first child is at 14.
    putBE32(page + kInteriorEntries + 14, firstInterior);
    ASSERT_TRUE(writeDirect(bag, firstInterior, page, kPageSize));
    {
        CacheBracket bracket(bag);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(descend(tree_, nullptr, 0, Descend::First), 0u);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("DBFCDX, pila, stack fault."),
                  std::string::npos);
        EXPECT_TRUE(tree_.damaged);
        // Ten zero bytes sort before all the other keys, so the insertion goes down the same
        // looping first child and must fail as well.
        EXPECT_FALSE(insertKey(tree_, u8(std::string(10, '\0')), 1));  // the smallest key
        bracket.end();
    }
    // A root past the end of the file: the page-read failure, not damage.
    tree_.root = 1u << 20;
    {
        CacheBracket bracket(bag);
        EXPECT_EQ(descend(tree_, nullptr, 0, Descend::Last), 0u);
        EXPECT_TRUE(bag.cache.readFailed);
        EXPECT_FALSE(tree_.damaged);
        bracket.end();
    }
}

}  // namespace
}  // namespace cf::test
