#include "drivers/ntx/ntx_build.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/read_ahead.h"
#include "drivers/ntx/ntx_keys.h"
#include "drivers/ntx/ntx_tree.h"
#include "engine/collation.h"
#include "engine/events.h"
#include "engine/nation_upper.h"
#include "platform/write_back.h"
#include "sort/record_sorter.h"

namespace cf::ntx {

std::optional<Conditions>& creationConditions() {
    static std::optional<Conditions> held;
    return held;
}

int keyFieldOf(Area* area, const std::string& keyText, uint16_t keyLength, uint16_t decimals) {
    std::string text = asciiUpper(keyText);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.starts_with("FIELD->")) text.erase(0, 7);
    for (uint16_t i = 0; i < area->uiFieldCount; ++i) {
        std::string name;
        call<Slot::FieldName>(area, static_cast<uint16_t>(i + 1), &name);
        if (name != text) continue;
        const FieldDesc& f = area->lpFields[i];
        const bool character = f.type == FieldType::Character;
        const bool numeric = f.type == FieldType::Numeric && f.decimals == decimals;
        return (character || numeric) && f.length == keyLength ? i : -1;
    }
    return -1;
}

namespace {

// Pages written consecutively at the file's end, gathered into large writes.
class PageWriter {
public:
    explicit PageWriter(Order& o) : o_(o) {}

    // The offset the page gets.
    uint32_t add(const Page& p) {
        const auto at = static_cast<uint32_t>(o_.fileEnd);
        if (pending_.empty()) start_ = at;
        pending_.insert(pending_.end(), p.bytes.begin(), p.bytes.end());
        o_.fileEnd += kBlockSize;
        if (pending_.size() >= kRun) flush();
        return at;
    }
    bool flush() {
        if (!pending_.empty()) {
            const int64_t n =
                platform::env().write(o_.file, start_, pending_.data(), pending_.size());
            ok_ = ok_ && n == static_cast<int64_t>(pending_.size());
            pending_.clear();
            if (ok_) writeBack_.written(start_, static_cast<size_t>(n));
        }
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    // Runs of 16 pages: far fewer writes than pages, while the system's file cache keeps the
    // file in small units, which later one-page writes of key changes find cheaper to update
    // than the large units that very large writes leave.
    static constexpr size_t kRun = 16 * kBlockSize;
    Order& o_;
    std::vector<uint8_t> pending_;
    uint64_t start_ = 0;
    // The order's file is committed once built.
    platform::WriteBack writeBack_{o_.file};
    bool ok_ = true;
};

// The bottom-up placing of sorted keys: each level has one page being filled; a key that
// arrives at a full page goes up a level with the full page, written, as its child.
class Placer {
public:
    explicit Placer(Order& o) : o_(o), writer_(o) {
        levels_.emplace_back();
        freshPage(o.geometry(), &levels_[0]);
    }

    // Keys wait one arrival: only the one that no other follows is placed as the last key.
    // A unique order keeps the first of the keys that the collated comparison calls equal
    // (the sort gives them in record order), not just of identical ones.
    void place(const uint8_t* key, uint32_t rec) {
        const uint16_t kl = o_.keyLength();
        if (o_.header.unique && havePending_ && collatedCompare(pending_.data(), key, kl) == 0) {
            return;
        }
        if (havePending_) placeKey(pending_.data(), pendingRecord_, false);
        pending_.assign(key, key + kl);
        pendingRecord_ = rec;
        havePending_ = true;
    }

    // Writes what is left; the root's offset, 0 when a write failed.
    uint32_t finish() {
        if (havePending_) placeKey(pending_.data(), pendingRecord_, true);
        uint32_t below = writer_.add(levels_[0]);
        for (size_t l = 1; l < levels_.size(); ++l) {
            // A level emptied by its last carry has no keys to add: the page below becomes
            // the next level's rightmost child itself.
            if (levels_[l].count() == 0) continue;
            levels_[l].setChild(levels_[l].count(), below);
            below = writer_.add(levels_[l]);
        }
        return writer_.flush() ? below : 0;
    }

private:
    void placeKey(const uint8_t* key, uint32_t rec, bool last) {
        const uint16_t kl = o_.keyLength();
        Page& leaf = levels_[0];
        if (leaf.count() < o_.geometry().maxKeys) {
            append(leaf, key, rec, 0);
            return;
        }
        if (last) {
            // The last page must not stay empty: the full page's last key goes up instead.
            const uint16_t n = static_cast<uint16_t>(leaf.count() - 1);
            std::vector<uint8_t> up(leaf.key(n), leaf.key(n) + kl);
            const uint32_t upRec = leaf.record(n);
            leaf.setCount(n);
            carry(up.data(), upRec);
            append(levels_[0], key, rec, 0);
            return;
        }
        carry(key, rec);
    }

    void append(Page& p, const uint8_t* key, uint32_t rec, uint32_t child) {
        const uint16_t n = p.count();
        p.setChild(n, child);
        p.setEntry(n, key, o_.keyLength(), rec);
        p.setCount(static_cast<uint16_t>(n + 1));
    }

    // The full level-0 page goes out; the key goes up with it as its child, level by level.
    void carry(const uint8_t* key, uint32_t rec) {
        uint32_t child = writer_.add(levels_[0]);
        freshPage(o_.geometry(), &levels_[0]);
        for (size_t l = 1;; ++l) {
            if (l == levels_.size()) {
                levels_.emplace_back();
                freshPage(o_.geometry(), &levels_.back());
            }
            Page& p = levels_[l];
            if (p.count() < o_.geometry().maxKeys) {
                append(p, key, rec, child);
                return;
            }
            p.setChild(p.count(), child);
            child = writer_.add(p);
            freshPage(o_.geometry(), &p);
        }
    }

    Order& o_;
    PageWriter writer_;
    std::vector<Page> levels_;
    std::vector<uint8_t> pending_;
    uint32_t pendingRecord_ = 0;
    bool havePending_ = false;
};

bool progressGoesOn(Area* area, const Value& evaluator) {
    if (call<Slot::EvalBlock>(area, evaluator) != kSuccess) return false;
    const Value& v = *area->valResult;
    return !(v.isLogical() && !v.asLogical());
}

// The FOR condition while building: a failure or a value that is not true leaves the record
// out.
bool buildPasses(Area* area, const Order& o) {
    if (!o.forExpression.isEvaluator()) return true;
    if (call<Slot::EvalBlock>(area, o.forExpression) != kSuccess) return false;
    return area->valResult->isLogical() && area->valResult->asLogical();
}

// The key of the current record, from its field's bytes when the key is a field.
void buildKey(Area* area, Order& o, uint8_t* out) {
    if (!keyFromField(area, o, out, true)) recordKey(area, o, out);
}

}  // namespace

namespace {

// Writes the tree at the file's end; answers its root, 0 when a page could not be written.
uint32_t buildTree(Area* area, Order& o, const Conditions* c) {
    DBFAREA* a = dbfArea(area);
    const uint32_t count = a->recordCount;
    const uint16_t kl = o.keyLength();
    uint32_t root = 0;
    if (count == 0) {
        Page empty;
        freshPage(o.geometry(), &empty);
        PageWriter writer(o);
        root = writer.add(empty);
        if (!writer.flush()) root = 0;
    } else {
        const SortField fields[] = {
            {0, kl, static_cast<uint16_t>(o.descending() ? kSortDescending : kSortAscending)},
            {kl, 4, static_cast<uint16_t>(kSortInteger | kSortAscending)}};
        RecordSorter sorter(count, static_cast<uint16_t>(kl + 4), fields);
        const Value progress =
            c && c->given.evalCondition.isEvaluator() ? c->given.evalCondition : Value();
        const int32_t every = c && c->given.every > 0 ? c->given.every : 1;
        int32_t countdown = every;
        {
            const dbf::SequentialScan scan(a);
            for (uint32_t rec = 1; rec <= count; ++rec) {
                if (tableGoto(area, rec) != kSuccess || !a->positioned) break;
                if (buildPasses(area, o)) {
                    uint8_t* slot = sorter.nextRecord();
                    buildKey(area, o, slot);
                    std::memcpy(slot + kl, &rec, sizeof rec);
                }
                if (progress.isEvaluator() && --countdown < 1) {
                    // Stopped by the progress evaluator: the keys so far make the order.
                    if (!progressGoesOn(area, progress)) break;
                    countdown = every;
                }
                runPendingEvents();
            }
        }
        Placer placer(o);
        sorter.complete([&](const uint8_t* record) -> Status {
            uint32_t rec = 0;
            std::memcpy(&rec, record + kl, sizeof rec);
            placer.place(record, rec);
            return kSuccess;
        });
        root = placer.finish();
    }
    tableGoto(area, 0);
    return root;
}

// The root and an empty free list go into the header's first 12 bytes (in shared use with
// the counter raised, so that others notice).
bool switchRoot(Order& o, uint32_t root) {
    o.header.root = root;
    o.header.freePage = 0;
    o.path.clear();
    forgetPages(o);
    if (o.shared) o.header.counter = static_cast<uint16_t>(o.header.counter + 1);
    uint8_t state[kHeaderStateSize];
    putHeaderState(state, o.header);
    putHeaderState(o.headerBytes.data(), o.header);
    const bool ok = platform::env().write(o.file, 0, state, sizeof state) == kHeaderStateSize;
    o.changed = !ok;
    return ok;
}

// Moves the pages from `from` to the file's end down to offset 1024, their children with
// them. Only called when the two ranges do not overlap.
bool movePagesDown(Order& o, uint64_t from) {
    platform::Env& env = platform::env();
    const uint32_t delta = static_cast<uint32_t>(from - kBlockSize);
    for (uint64_t at = from; at < o.fileEnd; at += kBlockSize) {
        Page p;
        if (env.read(o.file, at, p.bytes.data(), kBlockSize) != kBlockSize ||
            !checkPage(o.geometry(), p)) {
            return false;
        }
        for (size_t i = 0; i <= p.count(); ++i)
            if (p.child(i) != 0) p.setChild(i, p.child(i) - delta);
        if (env.write(o.file, at - delta, p.bytes.data(), kBlockSize) != kBlockSize) return false;
    }
    return true;
}

}  // namespace

bool buildOrder(Area* area, Order& o, const Conditions* c) {
    const uint32_t root = buildTree(area, o, c);
    return root != 0 && switchRoot(o, root);
}

bool rebuildOrder(Area* area, Order& o, const Conditions* c) {
    platform::Env& env = platform::env();
    uint64_t size = 0;
    if (!env.size(o.file, &size)) return false;
    // The new tree goes after everything the file holds; the old one stays the order until
    // the header names the new root.
    const uint64_t start =
        std::max<uint64_t>((size + kBlockSize - 1) / kBlockSize * kBlockSize, kBlockSize);
    o.fileEnd = start;
    o.currentRecord = 0;
    const uint32_t root = buildTree(area, o, c);
    if (root == 0 || !env.commit(o.file) || !switchRoot(o, root) || !env.commit(o.file)) {
        return false;
    }
    // Where the new tree fits into the place of the old one, it moves there and the file
    // shrinks; a crash on the way leaves the header naming a whole tree.
    const uint64_t length = o.fileEnd - start;
    if (length > start - kBlockSize) return true;
    if (!movePagesDown(o, start) || !env.commit(o.file)) return false;
    if (!switchRoot(o, static_cast<uint32_t>(root - (start - kBlockSize))) || !env.commit(o.file))
        return false;
    o.fileEnd = kBlockSize + length;
    return env.truncate(o.file, o.fileEnd);
}

}  // namespace cf::ntx
