#include "drivers/ntx/ntx_tree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drivers/ntx/ntx_keys.h"
#include "engine/error_channel.h"
#include "platform/write_guard.h"

namespace cf::ntx {
namespace {

// Leaf pages kept per order between sweeps; the pages above the leaves, a small part of the
// tree that every search goes through, stay until the order holds more than kCachedInterior
// of them.
constexpr size_t kCachedLeaves = 8192;
constexpr size_t kCachedInterior = 65536;

// A key with its record and child, the key read where it lies (a page, or the key that a
// change carries up the tree), so that splitting a page copies no key on the way.
struct Entry {
    const uint8_t* key = nullptr;
    uint32_t record = 0;
    uint32_t child = 0;
};

int cmp(const Order& o, const uint8_t* a, const uint8_t* b, size_t n) {
    return compareKeys(a, b, n, o.descending());
}

// Pushes a level; false (damaged) when the page is already on the path or the path is full.
bool push(Order& o, uint32_t page, uint16_t index, uint16_t count) {
    if (o.path.size() >= kMaxDepth) {
        errorChannelWrite("Error DBFNTX, stack fault.");
        o.damaged = true;
        return false;
    }
    for (const Level& l : o.path) {
        if (l.page == page) {
            o.damaged = true;
            return false;
        }
    }
    o.path.push_back({page, index, count});
    return true;
}

// The page at offset as the cache holds it, read and checked first when it is not there;
// nullptr (and the order damaged) for a page that cannot be read or breaks the format. The
// page stays where it is until the next sweep, which only the start of a search or a step
// makes, so a search may hold the pages of its path.
const Page* cachedPage(Order& o, uint32_t offset) {
    if (Page* held = o.cache.find(offset)) return held;
    if (!validPageOffset(offset, o.fileEnd)) {
        o.damaged = true;
        return nullptr;
    }
    Page& page = *o.cache.add(offset);
    if (platform::env().read(o.file, offset, page.bytes.data(), kBlockSize) != kBlockSize ||
        !checkPage(o.geometry(), page)) {
        o.cache.erase(offset);
        o.damaged = true;
        return nullptr;
    }
    return &page;
}

// The most pages whose bytes before a change are kept for the journal between two writes of
// the changed pages (64 KB); the journal reads the others from the file.
constexpr size_t kKeptOriginals = 64;

// Hands the journal the file's bytes of the count pages from offset on, where they are kept.
void offerOriginals(const Order& o, uint32_t offset, size_t count) {
    for (size_t i = 0; i < o.originalOffsets.size(); ++i) {
        const uint32_t at = o.originalOffsets[i];
        if (at >= offset && at - offset < count * kBlockSize)
            platform::offerOriginal(o.file, at, o.originals[i].bytes.data(), kBlockSize);
    }
}

// Drops the leaf pages of the cache once it holds kCachedLeaves more pages than the last
// sweep left (a leaf's first child is 0; a free page, which names the next free page there,
// is kept like an interior page); everything goes when too many interior pages are left.
// Pages changed and not yet written are never dropped.
void sweepLeaves(Order& o) {
    if (o.cache.size() < o.cacheKept + kCachedLeaves || !o.dirty.empty()) return;
    o.cache.eraseIf([](const Page& page) { return page.child(0) == 0; });
    if (o.cache.size() > kCachedInterior) o.cache.clear();
    o.cacheKept = o.cache.size();
}

// Takes the key of entry i of the page as the current key.
uint32_t take(Order& o, const Page& p, size_t i) {
    std::memcpy(o.currentKey.data(), p.key(i), o.keyLength());
    o.currentRecord = p.record(i);
    return o.currentRecord;
}

// The index of the page's first key not smaller than the text (after: greater than it). With
// a record (not 0), keys equal to the text are ordered by record number, smaller first.
uint16_t firstIndex(const Order& o, const Page& p, const uint8_t* text, uint16_t n, bool after,
                    uint32_t record = 0) {
    uint16_t lo = 0, hi = p.count();
    while (lo < hi) {
        const uint16_t mid = static_cast<uint16_t>((lo + hi) / 2);
        int c = cmp(o, p.key(mid), text, n);
        if (c == 0 && record != 0) c = p.record(mid) < record ? -1 : p.record(mid) > record;
        if (after ? c <= 0 : c < 0) {
            lo = static_cast<uint16_t>(mid + 1);
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Whether every child that a page of the search path names lies inside the file, as check
// asks: a change that passes through the page, and may split it or move keys among its
// children, must not work beside a child that is not there (the order damaged otherwise).
bool childrenInFile(Order& o, const Page& p) {
    for (size_t i = 0; i <= p.count(); ++i) {
        // 0 names no page (the entries of a leaf, and those a change left without one).
        const uint32_t child = p.child(i);
        if (child != 0 && !validPageOffset(child, o.fileEnd)) {
            o.damaged = true;
            return false;
        }
    }
    return true;
}

// Exact and soft search below (and in) the page; with a record, a soft search for the pair.
uint32_t searchFrom(Order& o, uint32_t offset, const uint8_t* text, uint16_t n, bool soft,
                    uint32_t record = 0) {
    const Page* at = cachedPage(o, offset);
    if (at == nullptr || !childrenInFile(o, *at)) return 0;
    const Page& p = *at;
    const uint16_t count = p.count();
    const uint16_t lo = firstIndex(o, p, text, n, false, record);
    const bool equal = lo < count && cmp(o, p.key(lo), text, n) == 0;
    if (!push(o, offset, lo, count)) return 0;
    const size_t depth = o.path.size();
    if (const uint32_t child = p.child(lo); child != 0) {
        const uint32_t below = searchFrom(o, child, text, n, soft, record);
        if (below != 0 || o.damaged) return below;
        if (!equal && !soft) return 0;
        o.path.resize(depth);
    }
    if (lo >= count || (!soft && !equal)) return 0;
    return take(o, p, lo);
}

// Answered by edgeFrom when the path ends on an empty page: the key wanted is the next one
// in the direction of the search.
constexpr uint32_t kEmptyPage = UINT32_MAX;

// Down the first (or last) keys of the subtree at offset.
uint32_t edgeFrom(Order& o, uint32_t offset, bool last) {
    for (;;) {
        const Page* at = cachedPage(o, offset);
        if (at == nullptr) return 0;
        const Page& p = *at;
        const uint16_t count = p.count();
        const uint16_t index = last ? count : 0;
        const uint32_t child = p.child(index);
        if (child == 0) {
            if (count == 0) return push(o, offset, 0, 0) ? kEmptyPage : 0;
            const uint16_t at = last ? static_cast<uint16_t>(count - 1) : 0;
            if (!push(o, offset, at, count)) return 0;
            return take(o, p, at);
        }
        if (!push(o, offset, index, count)) return 0;
        offset = child;
    }
}

uint32_t keyAtLevel(Order& o, const Level& l) {
    const Page* p = cachedPage(o, l.page);
    if (p == nullptr || l.index >= p->count()) return 0;
    return take(o, *p, l.index);
}

uint32_t stepNext(Order& o) {
    while (!o.path.empty() && !o.damaged) {
        Level& l = o.path.back();
        const Page* at = cachedPage(o, l.page);
        if (at == nullptr) return 0;
        const Page& p = *at;
        l.count = p.count();
        if (l.index < p.count()) {
            ++l.index;
            if (const uint32_t child = p.child(l.index); child != 0) {
                const uint32_t r = edgeFrom(o, child, false);
                if (r == kEmptyPage) continue;
                return r;
            }
            if (l.index < p.count()) return take(o, p, l.index);
        }
        while (!o.path.empty() && o.path.back().index >= o.path.back().count)
            o.path.pop_back();
        if (o.path.empty()) return 0;
        return keyAtLevel(o, o.path.back());
    }
    return 0;
}

uint32_t stepPrevious(Order& o) {
    while (!o.path.empty() && !o.damaged) {
        Level& l = o.path.back();
        const Page* at = cachedPage(o, l.page);
        if (at == nullptr) return 0;
        const Page& p = *at;
        l.count = p.count();
        if (l.index > p.count()) l.index = p.count();
        if (const uint32_t child = p.child(l.index); child != 0) {
            const uint32_t r = edgeFrom(o, child, true);
            if (r == kEmptyPage) continue;
            return r;
        }
        if (l.index > 0) {
            --l.index;
            return take(o, p, l.index);
        }
        while (!o.path.empty() && o.path.back().index == 0)
            o.path.pop_back();
        if (o.path.empty()) return 0;
        Level& up = o.path.back();
        --up.index;
        return keyAtLevel(o, up);
    }
    return 0;
}

// The logical entries of a page: count keys, then the rightmost child alone. The keys point
// into the page, which must outlive the entries.
std::vector<Entry> entriesOf(const Page& p) {
    std::vector<Entry> entries(p.count() + 1u);
    for (size_t i = 0; i <= p.count(); ++i) {
        entries[i].child = p.child(i);
        if (i < p.count()) {
            entries[i].key = p.key(i);
            entries[i].record = p.record(i);
        }
    }
    return entries;
}

// A page in storage order holding the entries (the last one carries only its child).
void pageOf(const Order& o, const Entry* first, size_t keys, uint32_t rightmost, Page* p) {
    freshPage(o.geometry(), p);
    for (size_t i = 0; i < keys; ++i) {
        p->setChild(i, first[i].child);
        p->setEntry(i, first[i].key, o.keyLength(), first[i].record);
    }
    p->setChild(keys, rightmost);
    p->setCount(static_cast<uint16_t>(keys));
}

// A page for new keys: the head of the free list, or a new block at the file's end. A list
// that leads into a page the change holds (its search path, the root first) or has taken
// already is damaged: the page would be written over with keys still in use.
bool allocatePage(Order& o, uint32_t* offset) {
    if (o.header.freePage != 0) {
        const uint32_t head = o.header.freePage;
        const bool onPath = std::any_of(o.path.begin(), o.path.end(),
                                        [head](const Level& l) { return l.page == head; });
        if (onPath || head == o.header.root ||
            std::find(o.taken.begin(), o.taken.end(), head) != o.taken.end()) {
            o.damaged = true;
            return false;
        }
        Page p;
        if (!readPage(o, o.header.freePage, &p)) return false;
        *offset = o.header.freePage;
        o.header.freePage = p.child(0);
        o.taken.push_back(*offset);
        return true;
    }
    if (o.fileEnd + kBlockSize > UINT32_MAX) {
        o.damaged = true;
        return false;
    }
    *offset = static_cast<uint32_t>(o.fileEnd);
    Page blank;
    freshPage(o.geometry(), &blank);
    o.fileEnd += kBlockSize;
    o.taken.push_back(*offset);
    return writePage(o, *offset, blank);
}

// A slot of the page that no entry from 0 to count uses, for a key placed without a split.
// The spare entry after count normally is one; a page whose spare entry is not usable gets
// its slot table laid out afresh.
void makeRoom(Order& o, Page* p) {
    const uint16_t count = p->count();
    const uint32_t spare = p->slot(count + 1u);
    bool usable = spare >= o.geometry().itemsStart() && spare + o.geometry().itemSize <= kBlockSize;
    for (size_t i = 0; usable && i <= count; ++i)
        usable = p->slot(i) != spare;
    if (usable) return;
    const Page source = *p;
    const std::vector<Entry> entries = entriesOf(source);
    pageOf(o, entries.data(), count, entries[count].child, p);
}

// Places an entry at index of a page with room; the entry after it gets child `right` when
// that is not 0.
void placeEntry(Order& o, Page* p, uint16_t index, const Entry& e, uint32_t right) {
    makeRoom(o, p);
    const uint16_t count = p->count();
    const uint16_t spare = p->slot(count + 1u);
    for (size_t i = count + 1u; i > index; --i)
        p->setSlot(i, p->slot(i - 1));
    p->setSlot(index, spare);
    p->setChild(index, e.child);
    p->setEntry(index, e.key, o.keyLength(), e.record);
    p->setCount(static_cast<uint16_t>(count + 1));
    if (right != 0) p->setChild(index + 1u, right);
}

}  // namespace

bool readPage(Order& o, uint32_t offset, Page* page) {
    const Page* cached = cachedPage(o, offset);
    if (cached == nullptr) return false;
    *page = *cached;
    return true;
}

bool writePage(Order& o, uint32_t offset, const Page& page) {
    o.changed = true;
    Page* held = o.cache.find(offset);
    const bool first = std::find(o.dirty.begin(), o.dirty.end(), offset) == o.dirty.end();
    // A page held and not changed since the last write shows the file's bytes (pages are
    // forgotten whenever the file changes otherwise): they are kept for the journal.
    if (held != nullptr && first && o.originals.size() < kKeptOriginals) {
        o.originals.push_back(*held);
        o.originalOffsets.push_back(offset);
    }
    if (held == nullptr) held = o.cache.add(offset);
    if (held != &page) *held = page;
    if (first) o.dirty.push_back(offset);
    return true;
}

bool writePages(Order& o) {
    // Pages taken for this change first, then the pages that were there before, in the order
    // they changed (a page before its parent): a write that fails part-way leaves pages no
    // one points to yet, or keys missing from a tree that is still whole, never a page that
    // points into the void.
    // The taken pages, which nothing reaches yet, go in file order, so that the pages a split
    // adds at the file's end leave in one write; neighbouring pages go out together.
    const auto firstOld = std::stable_partition(o.dirty.begin(), o.dirty.end(), [&](uint32_t page) {
        return std::find(o.taken.begin(), o.taken.end(), page) != o.taken.end();
    });
    std::sort(o.dirty.begin(), firstOld);
    bool ok = true;
    for (size_t i = 0; ok && i < o.dirty.size();) {
        size_t end = i + 1;
        while (end < o.dirty.size() && o.dirty[end] == o.dirty[end - 1] + kBlockSize)
            ++end;
        const uint8_t* bytes = o.cache.at(o.dirty[i]).bytes.data();
        const size_t size = (end - i) * kBlockSize;
        if (end - i > 1) {
            o.writeRun.resize(size);
            for (size_t k = i; k < end; ++k)
                std::memcpy(o.writeRun.data() + (k - i) * kBlockSize,
                            o.cache.at(o.dirty[k]).bytes.data(), kBlockSize);
            bytes = o.writeRun.data();
        }
        offerOriginals(o, o.dirty[i], end - i);
        if (platform::env().write(o.file, o.dirty[i], bytes, size) != static_cast<int64_t>(size)) {
            o.writeError = platform::env().lastError();
            ok = false;
        }
        i = end;
    }
    o.dirty.clear();
    o.taken.clear();
    o.originals.clear();
    o.originalOffsets.clear();
    if (!ok) {
        // What the file holds is unknown: pages are read again from it.
        o.cache.clear();
        o.cacheKept = 0;
        o.damaged = true;
        o.writeFailed = true;
    }
    return ok;
}

void forgetPages(Order& o) {
    o.dirty.clear();
    o.taken.clear();
    o.originals.clear();
    o.originalOffsets.clear();
    o.cache.clear();
    o.cacheKept = 0;
}

uint32_t search(Order& o, Search kind, const uint8_t* text, uint16_t length) {
    sweepLeaves(o);
    o.path.clear();
    switch (kind) {
        case Search::Exact:
        case Search::Soft:
            return searchFrom(o, o.header.root, text, length, kind == Search::Soft);
        case Search::First:
        case Search::Last: {
            const bool last = kind == Search::Last;
            const uint32_t r = edgeFrom(o, o.header.root, last);
            return r == kEmptyPage ? step(o, last ? -1 : 1) : r;
        }
        case Search::Insert:
            break;
    }
    uint32_t offset = o.header.root;
    for (;;) {
        const Page* at = cachedPage(o, offset);
        if (at == nullptr || !childrenInFile(o, *at)) return 0;
        const Page& p = *at;
        const uint16_t count = p.count();
        const uint16_t lo = firstIndex(o, p, text, length, true);
        if (!push(o, offset, lo, count)) return 0;
        offset = p.child(lo);
        if (offset == 0) return 0;
    }
}

uint32_t step(Order& o, int direction) {
    sweepLeaves(o);
    return direction > 0 ? stepNext(o) : stepPrevious(o);
}

uint32_t skip(Order& o, int64_t count) {
    uint32_t rec = o.currentRecord;
    for (int64_t i = 0; i < (count < 0 ? -count : count); ++i) {
        rec = step(o, count > 0 ? 1 : -1);
        if (rec == 0) break;
    }
    return rec;
}

bool keyAtPath(Order& o, uint8_t* out, uint32_t* record) {
    if (o.path.empty()) return false;
    const Level& l = o.path.back();
    const Page* p = cachedPage(o, l.page);
    if (p == nullptr || l.index >= p->count()) return false;
    std::memcpy(out, p->key(l.index), o.keyLength());
    *record = p->record(l.index);
    return true;
}

bool findEntry(Order& o, const uint8_t* key, uint32_t record) {
    const uint16_t kl = o.keyLength();
    // Equal keys stand in record order where a build placed them: the pair is sought that way
    // first, and the equal keys are walked one by one only when it is not where that order
    // puts it (keys added later go after their equals whatever their record).
    o.path.clear();
    if (record != 0 && searchFrom(o, o.header.root, key, kl, true, record) == record &&
        cmp(o, o.currentKey.data(), key, kl) == 0) {
        return true;
    }
    if (o.damaged) return false;
    for (uint32_t rec = search(o, Search::Exact, key, kl); rec != 0; rec = step(o, 1)) {
        if (cmp(o, o.currentKey.data(), key, kl) != 0) return false;
        if (rec == record) return true;
    }
    return false;
}

bool containsKey(Order& o, const uint8_t* key) {
    return search(o, Search::Exact, key, o.keyLength()) != 0;
}

bool insertEntry(Order& o, const uint8_t* key, uint32_t record) {
    search(o, Search::Insert, key, o.keyLength());
    if (o.damaged || o.path.empty()) return false;
    const Geometry& g = o.geometry();
    // The key that goes into the page of the level at hand: the new one, then the middle key
    // of each page split below.
    uint8_t carried[kMaxKeyLength];
    std::memcpy(carried, key, o.keyLength());
    Entry e{carried, record, 0};
    uint32_t right = 0;
    for (size_t level = o.path.size(); level-- > 0;) {
        const Level l = o.path[level];
        Page p;
        if (!readPage(o, l.page, &p)) return false;
        const uint16_t index = std::min(l.index, p.count());
        if (p.count() < g.maxKeys) {
            placeEntry(o, &p, index, e, right);
            return writePage(o, l.page, p);
        }
        // A full page: of its keys and the new one, the lower half stays, the middle key goes
        // up with this page as its child, and the upper half moves to a new page.
        std::vector<Entry> entries = entriesOf(p);
        entries.insert(entries.begin() + index, e);
        if (right != 0) entries[index + 1u].child = right;
        uint32_t upper = 0;
        if (!allocatePage(o, &upper)) return false;
        const size_t h = g.half;
        Page low, high;
        pageOf(o, entries.data(), h, entries[h].child, &low);
        pageOf(o, entries.data() + h + 1, entries.size() - h - 2, entries.back().child, &high);
        if (!writePage(o, l.page, low) || !writePage(o, upper, high)) return false;
        std::memmove(carried, entries[h].key, o.keyLength());
        e = Entry{carried, entries[h].record, l.page};
        right = upper;
    }
    // The root was split: a new root holds the middle key between the two halves.
    uint32_t root = 0;
    if (!allocatePage(o, &root)) return false;
    Page p;
    pageOf(o, &e, 1, right, &p);
    if (!writePage(o, root, p)) return false;
    o.header.root = root;
    return true;
}

bool removeAtPath(Order& o) {
    if (o.path.empty()) return false;
    const uint16_t kl = o.keyLength();
    Page p;
    if (!readPage(o, o.path.back().page, &p)) return false;
    // An interior key is replaced by its predecessor, the last key of the subtree before it,
    // and the removal goes on there.
    while (o.path.back().index < p.count() && p.child(o.path.back().index) != 0) {
        const Level at = o.path.back();
        uint32_t offset = p.child(at.index);
        Page c;
        for (;;) {
            if (!readPage(o, offset, &c)) return false;
            const uint16_t count = c.count();
            const bool deeper = c.child(count) != 0;
            if (!deeper && count == 0) {
                o.damaged = true;
                return false;
            }
            if (!push(o, offset, deeper ? count : static_cast<uint16_t>(count - 1), count)) {
                return false;
            }
            if (!deeper) break;
            offset = c.child(count);
        }
        const uint16_t last = o.path.back().index;
        p.setEntry(at.index, c.key(last), kl, c.record(last));
        if (!writePage(o, at.page, p)) return false;
        p = c;
    }
    Level& l = o.path.back();
    const uint16_t count = p.count();
    if (l.index >= count) {
        o.damaged = true;
        return false;
    }
    const uint16_t removed = p.slot(l.index);
    for (size_t i = l.index; i < count; ++i)
        p.setSlot(i, p.slot(i + 1));
    p.setSlot(count, removed);
    p.setCount(static_cast<uint16_t>(count - 1));
    if (o.path.size() == 1 || p.count() > 0) return writePage(o, l.page, p);
    // An empty page leaves the tree. Its parent's item takes over the page's rightmost child,
    // so that the keys below it stay in the order.
    const uint32_t orphan = p.child(0);
    const uint32_t freed = l.page;
    const Level parentLevel = o.path[o.path.size() - 2];
    Page parent;
    if (!readPage(o, parentLevel.page, &parent) || parentLevel.index > parent.count()) {
        o.damaged = true;
        return false;
    }
    parent.setChild(parentLevel.index, orphan);
    freshPage(o.geometry(), &p);
    p.setChild(0, o.header.freePage);
    o.header.freePage = freed;
    o.path.pop_back();
    return writePage(o, freed, p) && writePage(o, parentLevel.page, parent);
}

}  // namespace cf::ntx
