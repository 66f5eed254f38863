/*
 * Checks the bytes of an order file, first on their own and then against the table. checkOrderFile
 * opens, optionally locks and reads the file, and hands the bytes to checkOrderBytes, which runs a
 * single Checker over them. The Checker parses the header, walks the tree from the root, then
 * follows the free list, which needs the set of tree pages the walk gathered. Only when all of
 * that gives no fault are the table's keys asked for and compared with the keys the walk
 * collected. tableKeysOf makes those keys from a work area.
 */
#include "drivers/ntx/ntx_check.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "drivers/dbf/dbf_area.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/ntx/ntx_keys.h"
#include "engine/expression.h"
#include "engine/net_locks.h"

namespace cf::ntx {
namespace {

// Bounds the report on a badly damaged file: fault() drops whatever comes after the 64th, and
// walk() goes no further once the list is full.
constexpr size_t kMaxFaults = 64;
// The deepest descent path the driver follows.
constexpr uint32_t kMaxDepth = 1023;

// Serves one check: used_ and keys_ only grow, so a second run would see the first one's pages as
// used twice. The bytes and the result are held by reference and must outlive it.
class Checker {
public:
    Checker(const std::string& bytes, CheckResult* result) : bytes_(bytes), r_(*result) {}

    void run(const TableKeys& tableKeys) {
        const HeaderStatus status =
            parseHeader(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size(), &r_.header);
        if (status == HeaderStatus::NotAnIndex) return fault(0, "not an index file");
        if (status == HeaderStatus::Damaged) {
            return fault(0, "the header's key length, item size or page capacity is impossible");
        }
        r_.headerRead = true;
        // Reported without returning, so the pages that can be reached are still examined.
        if (bytes_.size() % kBlockSize != 0) fault(0, "the file is not a whole number of pages");
        g_ = r_.header.geometry;
        // The offsets 4 and 8 in the faults are where the root and the free list's start stand in
        // the header; the other offsets name pages.
        if (!validPageOffset(r_.header.root, bytes_.size())) {
            return fault(4, "the root lies outside the file");
        }
        walk(r_.header.root, 1, true);
        freeList();
        // A faulty walk may have skipped subtrees, so its keys would differ from the table's for
        // that reason alone; the comparison needs a walk without faults.
        if (!r_.ok() || !tableKeys) return;
        std::vector<KeyEntry> expected;
        if (!tableKeys(r_.header, &expected)) return;
        compare(expected);
    }

private:
    void fault(uint32_t offset, const std::string& text) {
        if (r_.faults.size() < kMaxFaults) {
            r_.faults.push_back("at " + std::to_string(offset) + ": " + text);
        }
    }

    // Does no range check of its own: the offset must have passed validPageOffset, or the copy
    // would run past the bytes.
    bool page(uint32_t offset, Page* p) {
        std::copy_n(bytes_.data() + offset, kBlockSize, p->bytes.begin());
        return true;
    }

    // In-order walk of the subtree at offset, with the keys collected.
    void walk(uint32_t offset, uint32_t depth, bool root) {
        if (!r_.faults.empty() && r_.faults.size() >= kMaxFaults) return;
        if (depth > kMaxDepth) return fault(offset, "the tree is deeper than the driver descends");
        // The offset is entered before the page's children are followed, so a child that points
        // back to an ancestor, or two parents that share a child, end here instead of recursing
        // again.
        if (!used_.insert(offset).second) return fault(offset, "page used twice or a loop");
        r_.depth = std::max(r_.depth, depth);
        Page p;
        page(offset, &p);
        // The count comes from the file and bounds the loops below, so it is checked before any
        // slot, key or child is reached through it.
        if (p.count() > g_.maxKeys) return fault(offset, "key count past the page's capacity");
        if (!checkPage(g_, p)) return fault(offset, "slot table entry outside the page");
        std::set<uint16_t> slots;
        // A page of n keys uses n + 1 slots, the last one holding only a child: with 3 keys, slots
        // 0 to 3 must all differ.
        for (size_t i = 0; i <= p.count(); ++i) {
            if (!slots.insert(p.slot(i)).second) return fault(offset, "slot used twice");
        }
        // An empty root is legal, being what an order on a table without records has. Elsewhere it
        // is a fault, but the walk goes on, since the page's one child can still lead to keys.
        if (!root && p.count() == 0) fault(offset, "empty page in the tree");
        for (size_t i = 0; i <= p.count(); ++i) {
            const uint32_t child = p.child(i);
            if (child != 0) {
                if (!validPageOffset(child, bytes_.size())) {
                    fault(offset, "child page outside the file");
                } else {
                    walk(child, depth + 1, false);
                }
            }
            // The subtree left of key i is walked before key i is taken; the last round has a
            // child but no key.
            if (i == p.count()) break;
            KeyEntry e{std::string(reinterpret_cast<const char*>(p.key(i)), g_.keyLength),
                       p.record(i)};
            if (e.record == 0) fault(offset, "key without a record number");
            // The key before this one is the last of the whole walk, often from another page, so
            // the order is also checked between a parent's key and the subtrees beside it.
            if (!keys_.empty()) {
                const int c = compareKeys(reinterpret_cast<const uint8_t*>(keys_.back().key.data()),
                                          p.key(i), g_.keyLength, r_.header.descending);
                // Equal keys pass here whatever their record numbers; compare() therefore sorts by
                // record before it matches them.
                if (c > 0) fault(offset, "keys out of order");
                if (c == 0 && r_.header.unique) fault(offset, "equal keys in a unique order");
            }
            keys_.push_back(std::move(e));
        }
        // Set again after each page walked to its end; the root finishes last and leaves the
        // total.
        r_.keyCount = keys_.size();
    }

    void freeList() {
        std::set<uint32_t> seen;
        for (uint32_t at = r_.header.freePage; at != 0;) {
            if (!validPageOffset(at, bytes_.size())) return fault(8, "free page outside the file");
            if (!seen.insert(at).second) return fault(at, "loop in the free list");
            // Such a page would be handed out for new keys while the tree still uses it.
            if (used_.count(at)) return fault(at, "free page used in the tree");
            Page p;
            page(at, &p);
            if (!checkPage(g_, p)) return fault(at, "free page with a broken slot table");
            // Free pages are chained through their first child, 0 ending the chain.
            at = p.child(0);
        }
    }

    void compare(std::vector<KeyEntry> expected) {
        const bool desc = r_.header.descending;
        // Key in the order's direction, then record number, which gives both lists one sequence
        // even where the file keeps equal keys in another record order.
        const auto less = [&](const KeyEntry& a, const KeyEntry& b) {
            const int c =
                compareKeys(reinterpret_cast<const uint8_t*>(a.key.data()),
                            reinterpret_cast<const uint8_t*>(b.key.data()), g_.keyLength, desc);
            return c != 0 ? c < 0 : a.record < b.record;
        };
        std::vector<KeyEntry> held = keys_;
        std::sort(held.begin(), held.end(), less);
        std::sort(expected.begin(), expected.end(), less);
        if (!r_.header.unique) {
            if (held != expected) {
                fault(0, "the order holds " + std::to_string(held.size()) +
                             " keys, the table gives " + std::to_string(expected.size()) +
                             (held.size() == expected.size() ? " other ones" : ""));
            }
            return;
        }
        // A unique order: one key per distinct value (keys that the collated comparison calls
        // equal being one value), held by a record that gives exactly that key.
        const auto valueLess = [&](const std::string& a, const std::string& b) {
            return compareKeys(reinterpret_cast<const uint8_t*>(a.data()),
                               reinterpret_cast<const uint8_t*>(b.data()), g_.keyLength, desc) < 0;
        };
        // The set keeps one key for each value under the collated comparison, so its size is the
        // number of keys the order should hold.
        std::set<std::string, decltype(valueLess)> values(valueLess);
        for (const KeyEntry& e : expected)
            values.insert(e.key);
        const auto pairLess = [](const KeyEntry& a, const KeyEntry& b) {
            return std::tie(a.key, a.record) < std::tie(b.key, b.record);
        };
        // Compared byte for byte, unlike the values above: a held key must be exactly what its own
        // record gives, though which of several equal records holds it does not matter.
        const std::set<KeyEntry, decltype(pairLess)> pairs(expected.begin(), expected.end(),
                                                           pairLess);
        // In the sorted list equal values are neighbours, so a key counts when it differs from the
        // one before. Five records giving three values need three held keys, all distinct; two of
        // one value and one of another would give 2 against 3.
        size_t distinctHeld = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            if (i == 0 || valueLess(held[i - 1].key, held[i].key)) ++distinctHeld;
            if (!pairs.count(held[i])) {
                fault(0, "key of record " + std::to_string(held[i].record) +
                             " that the record does not give");
                return;
            }
        }
        if (distinctHeld != values.size() || held.size() != values.size()) {
            fault(0, "the unique order holds " + std::to_string(held.size()) + " keys for " +
                         std::to_string(values.size()) + " distinct values");
        }
    }

    const std::string& bytes_;
    CheckResult& r_;
    Geometry g_;
    std::set<uint32_t> used_;
    std::vector<KeyEntry> keys_;
};

}  // namespace

CheckResult checkOrderBytes(const std::string& bytes, const TableKeys& tableKeys) {
    CheckResult result;
    Checker(bytes, &result).run(tableKeys);
    return result;
}

CheckResult checkOrderFile(const std::string& path, const TableKeys& tableKeys, bool locked) {
    platform::Env& env = platform::env();
    const platform::Handle h = env.open(path, platform::Access::ReadOnly, platform::Share::Shared);
    CheckResult result;
    if (h == platform::kInvalidHandle) {
        result.faults.push_back("the file cannot be opened or read");
        return result;
    }
    // The lock's place comes from the header's flags, as the driver reads them; a file too
    // short to hold them is locked where most files are, and its check tells the rest.
    uint8_t flags[2] = {};
    env.read(h, 0, flags, sizeof flags);
    // The flags choose both where the lock lies and which kind is taken; writeLock is kept so that
    // the release below matches the kind acquired.
    IndexLock lock = makeIndexLock(h, (get16(flags) & kFlagNewLocks) != 0);
    const bool writeLock = (get16(flags) & kFlagWriteLock) != 0;
    if (locked && !(writeLock ? __IndexWriteLock(&lock) : __IndexExclLock(&lock))) {
        env.close(h);
        result.faults.push_back("the order lock could not be had");
        return result;
    }
    // The size is asked for only after the lock is had, since a writer could still make the file
    // grow before that.
    uint64_t size = 0;
    std::string bytes;
    // Page offsets are 32-bit, so nothing past 4 GiB could be addressed; the limit also bounds the
    // buffer allocated next.
    bool read = env.size(h, &size) && size <= (uint64_t{1} << 32);
    if (read) {
        bytes.resize(size);
        read = env.read(h, 0, bytes.data(), size) == static_cast<int64_t>(size);
    }
    if (read) {
        result = checkOrderBytes(bytes, tableKeys);
    } else {
        result.faults.push_back("the file cannot be opened or read");
    }
    if (locked && writeLock) {
        __IndexWriteUnlock(&lock);
    } else if (locked) {
        __IndexExclUnlock(&lock);
    }
    env.close(h);
    return result;
}

// On false the list may already hold the keys of earlier records, so the caller must discard it,
// as Checker::run does.
bool tableKeysOf(Area* area, const Header& h, std::vector<KeyEntry>* keys) {
    if (h.limited()) return false;
    Value key, condition;
    if (compileExpression(h.keyText, &key) != kSuccess) return false;
    if (!h.forText.empty() && compileExpression(h.forText, &condition) != kSuccess) return false;
    DBFAREA* a = dbfArea(area);
    bool ok = true;
    std::vector<uint8_t> bytes(h.geometry.keyLength);
    for (uint32_t rec = 1; ok && rec <= a->recordCount; ++rec) {
        if (__dbfGoto(area, rec) != kSuccess || !a->positioned) {
            ok = false;
            break;
        }
        // With no FOR text the condition stays an empty value and every record counts. A condition
        // that fails or is not logical ends the whole attempt, where the build merely leaves that
        // record out.
        if (condition.isEvaluator()) {
            if (call<Slot::EvalBlock>(area, condition) != kSuccess ||
                !area->valResult->isLogical()) {
                ok = false;
                break;
            }
            if (!area->valResult->asLogical()) continue;
        }
        // A negative answer from keyBytes means the value has no key form; it ends the loop
        // through ok.
        ok = call<Slot::EvalBlock>(area, key) == kSuccess &&
             keyBytes(*area->valResult, h.geometry.keyLength, h.decimals, bytes.data()) >= 0;
        if (ok) {
            keys->push_back(
                {std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), rec});
        }
    }
    // Reached after a failure in the loop too, so the area does not stay on the record that
    // failed.
    __dbfGoto(area, 0);
    return ok;
}

}  // namespace cf::ntx
