// The undo journal (journal.h). Layout, in the journal file:
//
//   slot table, 4096 bytes at 0: 64 slot headers of 64 bytes
//     0  8  "CFJRNL01"
//     8  8  nonce: the entries that carry it are the change in progress
//    16  8  hash of the table file's name (a journal beside another table is ignored)
//    24  1  1 while a change may be open (entries are to be looked at), 0 when none is
//   slot s's entries from 4096 + s * 2^32 on, one after the other, each
//     0  8  nonce of the change it belongs to
//     8  4  kind: 1 a file (payload: its name; offset: its size before the change),
//              2 original bytes (payload: the bytes; offset: where they were),
//              3 the file grew (offset: its new size)
//    12  4  the file's number in the change (the order of its kind 1 entry, from 0)
//    16  8  offset
//    24  4  payload length
//    28  4  check of bytes 0 to 27 and the payload
//    32     payload, then zeros to a multiple of 8
//   lock byte of slot s: 2^60 + s
//
// An entry is written before the write it undoes; the entries of a change end at the first
// one whose nonce or check does not match. Numbers are little-endian.
#include "drivers/dbf/journal.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace cf::dbf {

namespace {

using platform::Handle;
using platform::kInvalidHandle;

constexpr char kMagic[8] = {'C', 'F', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint32_t kFileEntry = 1;
constexpr uint32_t kBytesEntry = 2;
constexpr uint32_t kGrowthEntry = 3;
// No change saves more in one entry; a larger length is damage.
constexpr uint32_t kMaxPayload = 1u << 30;

platform::Env& fs() {
    return platform::unguardedEnv();
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t mix(uint64_t h, const uint8_t* p, size_t n) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 31;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * kMul;
    h ^= n;
    return h ^ (h >> 29);
}

// The check only has to tell an entry written whole from one cut or torn by a kill (the nonce
// already tells entries of other changes apart), so it needs no strength against crafted
// bytes: four independent lanes of the multiply-and-fold above take 32 payload bytes a step,
// which keeps the check of every kept page cheap beside the copy of it.
uint64_t mixLanes(uint64_t seed, const uint8_t* p, size_t n) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t lane[4] = {seed, seed ^ 0xC2B2AE3D27D4EB4Full, seed ^ 0x165667B19E3779F9ull,
                        seed ^ 0x27D4EB2F165667C5ull};
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            lane[k] = (lane[k] ^ w) * kMul;
            lane[k] ^= lane[k] >> 31;
        }
    }
    uint64_t h = mix(lane[0], p + i, n - i);
    for (int k = 1; k < 4; ++k)
        h = (h ^ lane[k]) * kMul ^ (h >> 29);
    return h ^ n;
}

uint32_t entryCheck(const uint8_t* header, const uint8_t* payload, uint32_t length) {
    const uint64_t h = mixLanes(mix(0x6A09E667F3BCC909ull, header, 28), payload, length);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

uint64_t padded(uint64_t n) {
    return (n + 7) & ~uint64_t{7};
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint64_t tableHash(const std::string& tablePath) {
    const std::string name = fileNameOf(tablePath);
    return mix(0xBB67AE8584CAA73Bull, reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

uint64_t slotBase(uint32_t slot) {
    return kJournalSlotTableSize + uint64_t{slot} * kJournalSlotSpan;
}

uint64_t freshNonce() {
    static std::mt19937_64 generator(
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32));
    uint64_t n = 0;
    while (n == 0)
        n = generator();
    return n;
}

// The nonce of a slot header that belongs to the table and may hold a change, or 0.
uint64_t openNonce(const uint8_t* header, uint64_t hash) {
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || get64(header + 16) != hash ||
        header[24] != 1)
        return 0;
    return get64(header + 8);
}

void buildSlotHeader(uint8_t* header, uint64_t nonce, uint64_t hash, uint8_t state) {
    std::memset(header, 0, kJournalSlotHeaderSize);
    std::memcpy(header, kMagic, sizeof kMagic);
    put64(header + 8, nonce);
    put64(header + 16, hash);
    header[24] = state;
}

bool writeAll(Handle h, uint64_t offset, const void* data, size_t length) {
    return fs().write(h, offset, data, length) == static_cast<int64_t>(length);
}

bool readAll(Handle h, uint64_t offset, void* data, size_t length) {
    return fs().read(h, offset, data, length) == static_cast<int64_t>(length);
}

// A file of a change being played back.
struct PlayedFile {
    Handle handle = kInvalidHandle;
    bool opened = false;  // opened here, to be closed at the end
    uint64_t oldSize = 0;
    uint64_t grownTo = 0;
};

using Resolver = std::function<Handle(const std::string& name, bool* opened)>;

// Puts back the entries of one slot's change. False when a file could not be had or written
// (the journal then stays valid, to be played back again).
bool playSlot(Handle journal, uint32_t slot, uint64_t nonce, const Resolver& resolve) {
    std::vector<PlayedFile> files;
    std::vector<uint8_t> payload;
    bool ok = true;
    uint64_t at = slotBase(slot);
    for (;;) {
        uint8_t header[kJournalEntryHeaderSize];
        if (!readAll(journal, at, header, sizeof header)) break;
        if (get64(header) != nonce) break;
        const uint32_t kind = get32(header + 8);
        const uint32_t index = get32(header + 12);
        const uint64_t offset = get64(header + 16);
        const uint32_t length = get32(header + 24);
        if (length > kMaxPayload) break;
        payload.resize(length);
        if (length != 0 && !readAll(journal, at + kJournalEntryHeaderSize, payload.data(), length))
            break;
        if (entryCheck(header, payload.data(), length) != get32(header + 28)) break;
        at += kJournalEntryHeaderSize + padded(length);
        if (kind == kFileEntry) {
            if (index != files.size()) break;
            PlayedFile f;
            f.oldSize = offset;
            f.handle = resolve(std::string(payload.begin(), payload.end()), &f.opened);
            if (f.handle == kInvalidHandle) ok = false;
            files.push_back(f);
        } else if (index >= files.size()) {
            break;
        } else if (kind == kBytesEntry) {
            PlayedFile& f = files[index];
            if (f.handle != kInvalidHandle && !writeAll(f.handle, offset, payload.data(), length))
                ok = false;
        } else if (kind == kGrowthEntry) {
            files[index].grownTo = std::max(files[index].grownTo, offset);
        } else {
            break;
        }
    }
    for (PlayedFile& f : files) {
        if (f.handle == kInvalidHandle) continue;
        uint64_t size = 0;
        // Only what this change added is cut: a file that another writer made longer since
        // keeps its length. A file the change cut got its bytes back by the entries that kept
        // them; it is never lengthened with bytes that no entry holds.
        if (fs().size(f.handle, &size) && size > f.oldSize &&
            size <= std::max(f.oldSize, f.grownTo) && !fs().truncate(f.handle, f.oldSize))
            ok = false;
        if (f.opened) fs().close(f.handle);
    }
    return ok;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Plays back the valid slots of the journal file whose lock byte is free (all but `own`).
bool playBackFree(Handle journal, const std::string& tablePath, int own, const Resolver& resolve,
                  const uint8_t* table) {
    const uint64_t hash = tableHash(tablePath);
    bool ok = true;
    for (uint32_t slot = 0; slot < kJournalSlots; ++slot) {
        if (static_cast<int>(slot) == own) continue;
        const uint8_t* header = table + slot * kJournalSlotHeaderSize;
        const uint64_t nonce = openNonce(header, hash);
        if (nonce == 0) continue;
        if (!fs().lock(journal, kJournalLockBase + slot, 1)) continue;  // its writer lives
        // Read again under the lock: the writer may have committed meanwhile.
        uint8_t again[kJournalSlotHeaderSize];
        if (readAll(journal, slot * kJournalSlotHeaderSize, again, sizeof again) &&
            openNonce(again, hash) == nonce) {
            uint8_t done[kJournalSlotHeaderSize];
            buildSlotHeader(done, freshNonce(), hash, 0);
            if (playSlot(journal, slot, nonce, resolve)) {
                ok = writeAll(journal, slot * kJournalSlotHeaderSize, done, sizeof done) && ok;
            } else {
                ok = false;
            }
        }
        fs().unlock(journal, kJournalLockBase + slot, 1);
    }
    return ok;
}

// Opens the journal for sharing. The writer that makes it holds it alone for a moment (a file
// is made under an exclusive share mode), which is waited for.
Handle openJournal(const std::string& path) {
    for (int round = 0;; ++round) {
        const Handle h = fs().open(path, platform::Access::ReadWrite, platform::Share::Shared);
        if (h != kInvalidHandle || round == 200 ||
            fs().lastError() != platform::kOsSharingViolation)
            return h;
        fs().sleepMilliseconds(5);
    }
}

// Removes the journal file when no writer has a slot in it and no slot holds a change to
// play back: with every slot's lock byte taken, nobody can take a slot before the name is
// gone (a writer that opened the file meanwhile finds, once it holds its slot, that the name
// no longer leads to it, and opens the journal anew). The caller's own slot lock, if any,
// must be given up first: a handle cannot lock a range overlapping one it holds.
//
// On a network file system the journal stays: another machine's program may hold it open
// without a slot yet, and its system need not see the name go at once.
void removeIfUnused(Handle journal, const std::string& tablePath) {
    if (fs().onNetworkFileSystem(journal)) return;
    if (!fs().lock(journal, kJournalLockBase, kJournalSlots)) return;
    uint8_t table[kJournalSlotTableSize] = {};
    bool unused = fs().read(journal, 0, table, sizeof table) >= 0;
    const uint64_t hash = tableHash(tablePath);
    for (uint32_t slot = 0; slot < kJournalSlots && unused; ++slot) {
        const uint64_t nonce = openNonce(table + slot * kJournalSlotHeaderSize, hash);
        uint8_t first[kJournalEntryHeaderSize];
        unused = nonce == 0 || !readAll(journal, slotBase(slot), first, sizeof first) ||
                 get64(first) != nonce;
    }
    if (unused && fs().names(journal, journalPathOf(tablePath)))
        fs().remove(journalPathOf(tablePath));
    fs().unlock(journal, kJournalLockBase, kJournalSlots);
}

Resolver resolverFor(const std::string& tablePath, const std::map<std::string, Handle>* known) {
    return [tablePath, known](const std::string& name, bool* opened) {
        const std::string path =
            name.find('/') == std::string::npos ? directoryOf(tablePath) + name : name;
        if (known) {
            const auto it = known->find(path);
            if (it != known->end()) return it->second;
        }
        const Handle h = fs().open(path, platform::Access::ReadWrite, platform::Share::Shared);
        *opened = h != kInvalidHandle;
        return h;
    };
}

}  // namespace

std::string journalPathOf(const std::string& tablePath) {
    return tablePath + ".jnl";
}

Journal::Journal(std::string tablePath, bool shared)
    : tablePath_(std::move(tablePath)), journalPath_(journalPathOf(tablePath_)), shared_(shared) {}

Journal::~Journal() {
    // Files still open (order files closed after the table) are written unguarded from now.
    for (const auto& [h, g] : guarded_)
        platform::guardWrites(h, nullptr);
    if (changeOpen()) rollBack();
    releaseHeldLocks();
    if (file_ == kInvalidHandle) return;
    unmapSlot();
    // The last writer to close the table removes the journal, all committed; one whose change
    // could not be put back stays for the next opener.
    if (slot_ >= 0) fs().unlock(file_, kJournalLockBase + uint32_t(slot_), 1);
    if (!changeOpen() && !unplayed_) removeIfUnused(file_, tablePath_);
    fs().close(file_);
}

void Journal::guard(Handle h, const std::string& path, std::function<void()> onRolledBack) {
    if (h == kInvalidHandle) return;
    // Names beside the table are kept without their directory, so that a folder that moves
    // with its journal is played back in its new place.
    const std::string dir = directoryOf(tablePath_);
    std::string name = path;
    if (!dir.empty() && name.compare(0, dir.size(), dir) == 0 &&
        name.find('/', dir.size()) == std::string::npos)
        name = name.substr(dir.size());
    guarded_[h] = GuardedFile{name, std::move(onRolledBack)};
    platform::guardWrites(h, this);
}

void Journal::unguard(Handle h) {
    platform::guardWrites(h, nullptr);
    const auto it = guarded_.find(h);
    if (it == guarded_.end()) return;
    // A file leaves as its owner finished it (closed, or about to be replaced by a new file
    // of its name): what the change made so far is whole.
    if (touched_.count(h) != 0 && changeOpen()) commit();
    guarded_.erase(it);
    sizes_.erase(h);
}

void Journal::keepAllocations(Handle h, uint64_t pointerLength) {
    const auto it = guarded_.find(h);
    if (it == guarded_.end()) return;
    it->second.keptPointer = pointerLength;
    it->second.keepsGrowth = true;
}

std::map<std::string, Handle> Journal::openFiles() const {
    std::map<std::string, Handle> known;
    for (const auto& [h, g] : guarded_) {
        known[g.path.find('/') == std::string::npos ? directoryOf(tablePath_) + g.path : g.path] =
            h;
    }
    return known;
}

void Journal::enter() {
    if (depth_++ != 0) return;
    endRollBack();
    takenBack_ = false;
}

bool Journal::leave() {
    if (depth_ > 0) --depth_;
    // The bracket in which the change was taken back has ended: its caller may write again.
    if (rolledBack_ && depth_ < refusalDepth_) endRollBack();
    if (depth_ != 0) return true;
    bool committed = true;
    if (rolledBack_) {
        endRollBack();
    } else if (changeOpen() && (!settled_ || settled_())) {
        committed = commit();
        if (!committed) endRollBack();
    }
    // A change that still waits in memory keeps the locks it wrote under until it is whole.
    if (!changeOpen()) releaseHeldLocks();
    return committed;
}

bool Journal::releaseWhenWhole(Handle h, std::function<void()> release) {
    if (!shared_ || depth_ == 0) return false;
    for (const auto& held : heldLocks_)
        if (held.first == h) return true;
    heldLocks_.emplace_back(h, std::move(release));
    return true;
}

void Journal::releaseHeldNow(Handle h) {
    for (auto it = heldLocks_.begin(); it != heldLocks_.end(); ++it) {
        if (it->first != h) continue;
        std::function<void()> release = std::move(it->second);
        heldLocks_.erase(it);
        release();
        return;
    }
}

void Journal::releaseHeldLocks() {
    std::vector<std::pair<Handle, std::function<void()>>> held;
    held.swap(heldLocks_);
    for (auto& [h, release] : held)
        release();
}

void Journal::wholeNow(bool releaseLocks) {
    if (!shared_) return;
    if (changeOpen() && !rolledBack_ && (!settled_ || settled_())) commit();
    if (releaseLocks && !changeOpen()) releaseHeldLocks();
}

void Journal::endRollBack() {
    std::vector<Handle> resync;
    resync.swap(pendingResync_);
    for (const Handle h : resync) {
        const auto g = guarded_.find(h);
        if (g != guarded_.end() && g->second.onRolledBack) g->second.onRolledBack();
    }
    rolledBack_ = false;
    refusing_ = false;
}

bool Journal::openSlot(int tries) {
    if (slot_ >= 0) return true;
    // A program that only looked at the journal (to play back dead writers) removes it when
    // it closes and finds no slot taken: between its making and its opening here the file
    // may be gone again, and is made again.
    for (int round = 0; file_ == kInvalidHandle; ++round) {
        if (!fs().exists(journalPath_)) {
            const Handle made = fs().create(journalPath_);
            if (made != kInvalidHandle) fs().close(made);
        }
        file_ = openJournal(journalPath_);
        if (file_ == kInvalidHandle &&
            (fs().lastError() != platform::kOsFileNotFound || round == 100))
            return false;
    }
    for (uint32_t slot = 0; slot < kJournalSlots; ++slot) {
        if (!fs().lock(file_, kJournalLockBase + slot, 1)) continue;
        // The last writer of the table may have removed the journal since it was opened:
        // entries written to that file would be found by nobody. Held slots keep it.
        if (!fs().names(file_, journalPath_)) {
            fs().unlock(file_, kJournalLockBase + slot, 1);
            fs().close(file_);
            file_ = kInvalidHandle;
            return tries > 1 && openSlot(tries - 1);
        }
        // A slot left valid by a writer that is gone is played back before it is reused.
        uint8_t header[kJournalSlotHeaderSize] = {};
        fs().read(file_, slot * kJournalSlotHeaderSize, header, sizeof header);
        const uint64_t nonce = openNonce(header, tableHash(tablePath_));
        if (nonce != 0) {
            const std::map<std::string, Handle> known = openFiles();
            if (!playSlot(file_, slot, nonce, resolverFor(tablePath_, &known))) {
                fs().unlock(file_, kJournalLockBase + slot, 1);
                continue;
            }
        }
        slot_ = static_cast<int>(slot);
        mapSlot();
        // A slot is taken by the first write of a change, so it is marked open at once. A
        // table held exclusively keeps its slot open for good: each commit only gives the
        // slot a new nonce. In shared use a commit also closes it, so that the programs that
        // take the table's locks find open slots with one read.
        if (!writeSlotHeader(freshNonce(), 1)) {
            unmapSlot();
            fs().unlock(file_, kJournalLockBase + slot, 1);
            slot_ = -1;
            return false;
        }
        return true;
    }
    return false;
}

bool Journal::takeSlot() {
    // Every slot's lock is held for a moment by the last writer of the table while it removes
    // the journal: the slots are tried again for a while before the change is refused.
    for (int round = 0; round < 200; ++round) {
        if (openSlot()) return true;
        if (file_ == kInvalidHandle) return false;
        fs().sleepMilliseconds(5);
    }
    return false;
}

bool Journal::begin() {
    if (!takeSlot()) return false;
    if (state_ != 1 && !writeSlotHeader(nonce_, 1)) return false;
    open_ = true;
    end_ = slotBase(uint32_t(slot_));
    nextIndex_ = 0;
    touched_.clear();
    pending_.clear();
    return true;
}

void Journal::mapSlot() {
    platform::Env& e = fs();
    const uint64_t base = slotBase(uint32_t(slot_));
    if (e.reserve(file_, 0, kJournalSlotTableSize))
        headerMap_ = static_cast<uint8_t*>(e.map(file_, 0, kJournalSlotTableSize));
    if (e.reserve(file_, base, kJournalWindow))
        window_ = static_cast<uint8_t*>(e.map(file_, base, kJournalWindow));
}

void Journal::unmapSlot() {
    fs().unmap(headerMap_, kJournalSlotTableSize);
    fs().unmap(window_, kJournalWindow);
    headerMap_ = window_ = nullptr;
}

bool Journal::writeSlotHeader(uint64_t nonce, uint8_t state) {
    uint8_t header[kJournalSlotHeaderSize];
    buildSlotHeader(header, nonce, tableHash(tablePath_), state);
    const uint64_t at = uint64_t(slot_) * kJournalSlotHeaderSize;
    if (headerMap_ != nullptr) {
        std::memcpy(headerMap_ + at, header, sizeof header);
    } else if (!writeAll(file_, at, header, sizeof header)) {
        return false;
    }
    nonce_ = nonce;
    state_ = state;
    return true;
}

void Journal::addEntry(uint32_t kind, uint32_t file, uint64_t offset, const void* payload,
                       uint32_t length) {
    const size_t at = pending_.size();
    pending_.resize(at + kJournalEntryHeaderSize + padded(length), 0);
    uint8_t* bytes = pending_.data() + at;
    put64(bytes, nonce_);
    put32(bytes + 8, kind);
    put32(bytes + 12, file);
    put64(bytes + 16, offset);
    put32(bytes + 24, length);
    if (length != 0) std::memcpy(bytes + kJournalEntryHeaderSize, payload, length);
    put32(bytes + 28, entryCheck(bytes, bytes + kJournalEntryHeaderSize, length));
}

bool Journal::flushEntries() {
    if (pending_.empty()) return true;
    const uint64_t base = slotBase(uint32_t(slot_));
    const uint64_t size = pending_.size();
    // A change larger than its slot cannot be journaled: it is refused.
    if (end_ - base + size > kJournalSlotSpan) {
        pending_.clear();
        fs().setLastError(platform::kOsDiskFull);
        return false;
    }
    if (window_ != nullptr && end_ - base + size <= kJournalWindow) {
        std::memcpy(window_ + (end_ - base), pending_.data(), size);
    } else if (!writeAll(file_, end_, pending_.data(), size)) {
        pending_.clear();
        return false;
    }
    end_ += size;
    pending_.clear();
    return true;
}

Journal::TouchedFile* Journal::touch(Handle h) {
    const auto it = touched_.find(h);
    if (it != touched_.end()) return &it->second;
    uint64_t size = 0;
    if (!sizeOf(h, &size)) return nullptr;
    const std::string& name = guarded_[h].path;
    TouchedFile f;
    f.index = nextIndex_++;
    f.oldSize = size;
    addEntry(kFileEntry, f.index, size, name.data(), static_cast<uint32_t>(name.size()));
    return &touched_.emplace(h, std::move(f)).first->second;
}

bool Journal::sizeOf(Handle h, uint64_t* size) {
    if (!shared_) {
        const auto it = sizes_.find(h);
        if (it != sizes_.end()) {
            *size = it->second;
            return true;
        }
    }
    if (!fs().size(h, size)) return false;
    if (!shared_) sizes_[h] = *size;
    return true;
}

void Journal::followSize(Handle h, uint64_t end, bool cut) {
    const auto it = sizes_.find(h);
    if (it == sizes_.end()) return;
    it->second = cut ? end : std::max(it->second, end);
}

bool Journal::saveRange(Handle h, TouchedFile& file, uint64_t from, uint64_t to) {
    to = std::min(to, file.oldSize);
    if (from >= to) return true;
    // The parts of [from, to) not kept yet.
    std::vector<std::pair<uint64_t, uint64_t>> gaps;
    uint64_t at = from;
    auto it = file.saved.upper_bound(from);
    if (it != file.saved.begin()) {
        auto prev = std::prev(it);
        if (prev->second > at) at = prev->second;
    }
    for (; at < to && it != file.saved.end() && it->first < to; ++it) {
        if (it->first > at) gaps.emplace_back(at, it->first);
        at = std::max(at, it->second);
    }
    if (at < to) gaps.emplace_back(at, to);
    for (const auto& [start, end] : gaps) {
        if (!keepOriginal(h, file.index, start, end)) return false;
    }
    // Merge [from, to) into the kept regions.
    uint64_t start = from, end = to;
    auto first = file.saved.lower_bound(from);
    if (first != file.saved.begin() && std::prev(first)->second >= from) --first;
    auto last = first;
    while (last != file.saved.end() && last->first <= end) {
        start = std::min(start, last->first);
        end = std::max(end, last->second);
        ++last;
    }
    file.saved.erase(first, last);
    file.saved.emplace(start, end);
    return true;
}

bool Journal::noteGrowth(TouchedFile& file, uint64_t end) {
    if (end <= std::max(file.oldSize, file.grownTo)) return true;
    addEntry(kGrowthEntry, file.index, end, nullptr, 0);
    file.grownTo = end;
    return true;
}

bool Journal::refuse() {
    const uint16_t code = fs().lastError();
    refusalCode_ = code != 0 ? code : platform::kOsDiskFull;
    if (changeOpen()) {
        rollBack();
    } else {
        // The change's first write: nothing of it reached the files, so nothing goes back,
        // but the change is taken back all the same. The rest of its bracket writes nothing,
        // and the closing does not make it again.
        markTakenBack();
    }
    fs().setLastError(refusalCode_);
    return false;
}

bool Journal::keepOriginal(Handle h, uint32_t index, uint64_t from, uint64_t to) {
    for (uint64_t at = from; at < to;) {
        // Bytes that a caller holds as the file has them need no read.
        uint64_t plain = to;  // where the next offer within [at, to) begins
        const Offer* covering = nullptr;
        for (const Offer& o : offers_) {
            if (o.file != h || o.length == 0) continue;
            if (o.at <= at && at < o.at + o.length) {
                covering = &o;
                break;
            }
            if (o.at > at) plain = std::min(plain, o.at);
        }
        if (covering != nullptr) {
            const uint64_t end = std::min(to, covering->at + covering->length);
            addEntry(kBytesEntry, index, at, covering->bytes + (at - covering->at),
                     static_cast<uint32_t>(end - at));
            at = end;
            continue;
        }
        std::vector<uint8_t>& bytes = original_;
        bytes.resize(plain - at);
        // Straight from the file: the bytes kept are no read of the table's own.
        const int64_t n = platform::posixEnv().read(h, at, bytes.data(), bytes.size());
        if (n < 0) return false;
        // Bytes the file no longer has (cut earlier in this change) come back as zeros: the
        // cut itself was saved when it happened.
        if (static_cast<uint64_t>(n) < bytes.size())
            std::memset(bytes.data() + n, 0, bytes.size() - size_t(n));
        addEntry(kBytesEntry, index, at, bytes.data(), static_cast<uint32_t>(bytes.size()));
        at = plain;
    }
    return true;
}

void Journal::offerOriginal(Handle h, uint64_t offset, const void* bytes, size_t length) {
    // A file put back whose owner has not dropped its copies yet: what the owner holds may be
    // what the change made, no longer the file's bytes.
    if (std::find(pendingResync_.begin(), pendingResync_.end(), h) != pendingResync_.end()) return;
    offers_.push_back(Offer{h, offset, static_cast<const uint8_t*>(bytes), length});
}

bool Journal::beforeWrite(Handle h, uint64_t offset, size_t length) {
    // Offers hold for the one write that follows them.
    struct OffersEnd {
        std::vector<Offer>& offers;
        ~OffersEnd() { offers.clear(); }
    } offersEnd{offers_};
    if (refusing_) {
        fs().setLastError(refusalCode_);
        return false;
    }
    const auto guarded = guarded_.find(h);
    if (guarded == guarded_.end()) return true;
    const GuardedFile& g = guarded->second;
    // A write that only moves a kept pointer needs no entry.
    if (offset + length <= g.keptPointer) return true;
    if (!changeOpen() && !begin()) return refuse();
    TouchedFile* file = touch(h);
    if (file == nullptr ||
        !saveRange(h, *file, std::max<uint64_t>(offset, g.keptPointer), offset + length) ||
        (!g.keepsGrowth && !noteGrowth(*file, offset + length)) || !flushEntries())
        return refuse();
    followSize(h, offset + length, false);
    return true;
}

bool Journal::beforeTruncate(Handle h, uint64_t size) {
    // A cut is no write the offers were made for: they end with it.
    offers_.clear();
    if (refusing_) {
        fs().setLastError(refusalCode_);
        return false;
    }
    if (guarded_.count(h) == 0) return true;
    if (!changeOpen() && !begin()) return refuse();
    TouchedFile* file = touch(h);
    if (file == nullptr || !saveRange(h, *file, size, file->oldSize) || !noteGrowth(*file, size) ||
        !flushEntries())
        return refuse();
    followSize(h, size, true);
    return true;
}

void Journal::failed(Handle) {
    // A write that failed part of the way left a size that nothing followed.
    sizes_.clear();
    refusalCode_ = fs().lastError();
    rollBack();
    fs().setLastError(refusalCode_);
}

bool Journal::commit() {
    if (!changeOpen()) return true;
    // A new nonce leaves every entry of the change behind.
    if (!writeSlotHeader(freshNonce(), shared_ ? 0 : 1)) {
        refusalCode_ = fs().lastError();
        rollBack();
        return false;
    }
    open_ = false;
    touched_.clear();
    return true;
}

bool Journal::rollBack() {
    if (!changeOpen()) return true;
    const std::map<std::string, Handle> known = openFiles();
    const uint16_t code = fs().lastError();
    pending_.clear();
    sizes_.clear();
    bool ok = playSlot(file_, uint32_t(slot_), nonce_, resolverFor(tablePath_, &known));
    if (ok) ok = writeSlotHeader(freshNonce(), shared_ ? 0 : 1);
    fs().setLastError(code);
    for (const auto& [h, t] : touched_)
        pendingResync_.push_back(h);
    touched_.clear();
    open_ = false;
    markTakenBack();
    if (!ok) {
        // The bytes could not all be put back: the slot stays valid for the next opener, and
        // this writer gives it up so that it is seen as gone.
        unmapSlot();
        fs().unlock(file_, kJournalLockBase + uint32_t(slot_), 1);
        slot_ = -1;
        state_ = 0;
        unplayed_ = true;
    }
    return ok;
}

void Journal::markTakenBack() {
    rolledBack_ = takenBack_ = true;
    // Until the bracket in which the write failed ends, nothing more of it may reach the files.
    refusing_ = depth_ > 0 && !closing_;
    refusalDepth_ = depth_;
}

bool Journal::playBackOthers() {
    if (file_ == kInvalidHandle) {
        if (!fs().exists(journalPath_)) return true;
        file_ = openJournal(journalPath_);
        // Removed since by its last writer: there is nothing to play back.
        if (file_ == kInvalidHandle) return fs().lastError() == platform::kOsFileNotFound;
    }
    uint8_t table[kJournalSlotTableSize] = {};
    if (fs().read(file_, 0, table, sizeof table) < 0) return false;
    const uint64_t hash = tableHash(tablePath_);
    bool any = false;
    for (uint32_t slot = 0; slot < kJournalSlots && !any; ++slot)
        any = static_cast<int>(slot) != slot_ &&
              openNonce(table + slot * kJournalSlotHeaderSize, hash) != 0;
    if (!any) return true;
    const std::map<std::string, Handle> known = openFiles();
    return playBackFree(file_, tablePath_, slot_, resolverFor(tablePath_, &known), table);
}

bool Journal::hasHot(const std::string& tablePath) {
    const std::string path = journalPathOf(tablePath);
    if (!fs().exists(path)) return false;
    const Handle journal = openJournal(path);
    if (journal == kInvalidHandle) return false;
    uint8_t table[kJournalSlotTableSize] = {};
    bool hot = false;
    if (fs().read(journal, 0, table, sizeof table) >= 0) {
        const uint64_t hash = tableHash(tablePath);
        for (uint32_t slot = 0; slot < kJournalSlots && !hot; ++slot) {
            const uint64_t nonce = openNonce(table + slot * kJournalSlotHeaderSize, hash);
            if (nonce == 0 || !fs().lock(journal, kJournalLockBase + slot, 1)) continue;
            uint8_t first[kJournalEntryHeaderSize];
            hot = readAll(journal, slotBase(slot), first, sizeof first) && get64(first) == nonce;
            fs().unlock(journal, kJournalLockBase + slot, 1);
        }
    }
    fs().close(journal);
    return hot;
}

bool Journal::playBackHot(const std::string& tablePath,
                          const std::map<std::string, Handle>& known) {
    const std::string path = journalPathOf(tablePath);
    if (!fs().exists(path)) return true;
    const Handle journal = openJournal(path);
    // Removed since by its last writer: there is nothing to play back.
    if (journal == kInvalidHandle) return fs().lastError() == platform::kOsFileNotFound;
    uint8_t table[kJournalSlotTableSize] = {};
    bool ok = fs().read(journal, 0, table, sizeof table) >= 0;
    if (ok) ok = playBackFree(journal, tablePath, -1, resolverFor(tablePath, &known), table);
    // Nobody else using the table, the journal goes.
    if (ok) removeIfUnused(journal, tablePath);
    fs().close(journal);
    return ok;
}

}  // namespace cf::dbf
