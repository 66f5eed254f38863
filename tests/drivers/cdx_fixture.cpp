/*
 * Supplies the index tests with a reference to compare against, real bags to work on and file
 * faults to provoke. A KeyModel holds keys and record numbers in two parallel vectors. writeBag
 * turns such models into a bag on disk, and optionsFor hands the same models to the bag checker as
 * the expected content. WatchedFileEnv sits between the driver and the file layer, counting the
 * reads and writes of watched handles and making an armed one fail or come up short. The
 * CdxAreaTest helpers reach orders through the command functions instead, so their results reflect
 * what a program would see.
 */
#include "tests/drivers/cdx_fixture.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_header.h"
#include "engine/commands.h"
#include "platform/env.h"

namespace cf::test {

// Sorts a permutation of indexes, so that keys and records move together, with the record number
// deciding between equal keys. Entries B/2, A/7, A/3 become A/3, A/7, B/2; a unique shape keeps
// A/3 and B/2, the lowest record of each key.
void KeyModel::normalize() {
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto cmp = [&](size_t a, size_t b) {
        return cdx::compareKeys(shape.pad, reinterpret_cast<const uint8_t*>(keys[a].data()),
                                reinterpret_cast<const uint8_t*>(keys[b].data()), shape.keyLength);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = cmp(a, b);
        return c != 0 ? c < 0 : records[a] < records[b];
    });
    std::vector<std::string> k;
    std::vector<uint32_t> r;
    for (size_t i : order) {
        // Equal keys are adjacent after the sort, so comparing with the last key kept is enough to
        // find a duplicate.
        if (shape.unique && !k.empty() &&
            cdx::compareKeys(shape.pad, reinterpret_cast<const uint8_t*>(k.back().data()),
                             reinterpret_cast<const uint8_t*>(keys[i].data()),
                             shape.keyLength) == 0) {
            continue;
        }
        k.push_back(keys[i]);
        r.push_back(records[i]);
    }
    keys = std::move(k);
    records = std::move(r);
}

// Pads or cuts the key to the full key length, which the comparisons rely on when they read that
// many bytes. The entry goes at the end, so normalize() must run before lowerBound() or
// insertSorted().
void KeyModel::add(std::string key, uint32_t recNo) {
    key.resize(shape.keyLength, static_cast<char>(shape.pad));
    keys.push_back(std::move(key));
    records.push_back(recNo);
}

// Binary search for the first entry not below the pair of key and record number; size() when there
// is none. With A/3, A/7, B/2, a search for A/5 tests A/7, then A/3, and returns 1.
size_t KeyModel::lowerBound(const std::string& key, uint32_t recNo) const {
    size_t low = 0;
    size_t high = size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int c =
            cdx::compareKeys(shape.pad, reinterpret_cast<const uint8_t*>(keys[mid].data()),
                             reinterpret_cast<const uint8_t*>(key.data()), shape.keyLength);
        if (c > 0 || (c == 0 && records[mid] >= recNo)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

bool KeyModel::insertSorted(std::string key, uint32_t recNo) {
    key.resize(shape.keyLength, static_cast<char>(shape.pad));
    if (shape.unique) {
        // Record 0 sorts before real record numbers, so the search lands on the first entry with
        // this key, whichever record it has. The entry already present wins, even over a lower new
        // record, unlike in normalize().
        const size_t at = lowerBound(key, 0);
        if (at < size() &&
            cdx::compareKeys(shape.pad, reinterpret_cast<const uint8_t*>(keys[at].data()),
                             reinterpret_cast<const uint8_t*>(key.data()), shape.keyLength) == 0) {
            return false;
        }
    }
    // The position is found before either vector changes and serves both, which keeps them
    // parallel.
    const size_t at = lowerBound(key, recNo);
    keys.insert(keys.begin() + static_cast<ptrdiff_t>(at), std::move(key));
    records.insert(records.begin() + static_cast<ptrdiff_t>(at), recNo);
    return true;
}

// The index must be below size().
void KeyModel::erase(size_t at) {
    keys.erase(keys.begin() + static_cast<ptrdiff_t>(at));
    records.erase(records.begin() + static_cast<ptrdiff_t>(at));
}

// Keys are laid end to end without separators, so key i starts at i times the key length.
cdx::ExpectedKeys KeyModel::expected() const {
    cdx::ExpectedKeys x;
    for (size_t i = 0; i < size(); ++i) {
        x.keys.insert(x.keys.end(), keys[i].begin(), keys[i].end());
        x.records.push_back(records[i]);
    }
    return x;
}

KeyModel randomModel(const cdx::KeyShape& shape, size_t count, uint32_t maxRecord,
                     std::mt19937& rng) {
    // The literal is in two pieces because a hex escape takes in every hex digit that follows: the
    // a and b would otherwise join \xF1.
    static const char letters[] =
        "AAEINORSTU\xC1\xD1\xF1"
        "abz09 ";
    KeyModel m;
    m.shape = shape;
    // The bounds are inclusive and sizeof counts the closing zero byte, hence the 2. A length of 0
    // can also be drawn below, giving a key of padding alone.
    std::uniform_int_distribution<size_t> letter(0, sizeof letters - 2);
    std::uniform_int_distribution<size_t> length(0, std::min<size_t>(shape.keyLength, 12));
    std::vector<uint32_t> recs(maxRecord);
    std::iota(recs.begin(), recs.end(), 1u);
    std::shuffle(recs.begin(), recs.end(), rng);
    for (size_t i = 0; i < count; ++i) {
        std::string key;
        if (shape.pad == cdx::kPadZero) {
            uint8_t number[8];
            // The cast to a signed type comes before the subtraction, so values run from -1000 to
            // 1000 instead of wrapping.
            cdx::encodeNumber(static_cast<double>(static_cast<int32_t>(rng() % 2001) - 1000),
                              number);
            key.assign(reinterpret_cast<const char*>(number), std::min<size_t>(8, shape.keyLength));
        } else {
            const size_t n = length(rng);
            for (size_t j = 0; j < n; ++j)
                key.push_back(letters[letter(rng)]);
        }
        // Record numbers repeat once count exceeds maxRecord, which must not be 0 if keys are
        // wanted. With a unique shape the finished model can hold fewer than count entries.
        m.add(std::move(key), recs[i % recs.size()]);
    }
    m.normalize();
    return m;
}

BagFile::BagFile(const std::string& path) : path_(path) {
    bag_.file = platform::env().create(path);
    bag_.path = path;
}

BagFile::~BagFile() {
    if (bag_.file != platform::kInvalidHandle) platform::env().close(bag_.file);
}

void BagFile::reopen() {
    // The bytes changed behind the bag's back: nothing it kept of them may serve.
    cdx::forgetPages(bag_, 0, UINT64_MAX);
    // The old handle goes first because the new open asks for exclusive use. If that open fails,
    // the bag is left with an invalid handle, which the destructor skips.
    platform::env().close(bag_.file);
    bag_.file =
        platform::env().open(path_, platform::Access::ReadWrite, platform::Share::Exclusive);
}

namespace {

// Adds the keys in the model's own order, so the model must already be normalized. Pages start at
// first, and next receives the offset after the finished tree.
uint32_t buildTree(cdx::Bag& bag, const KeyModel& m, const cdx::LeafParams& params, uint32_t first,
                   uint32_t* next) {
    cdx::TreeBuilder builder(bag, m.shape, params, first);
    for (size_t i = 0; i < m.size(); ++i) {
        builder.add(reinterpret_cast<const uint8_t*>(m.keys[i].data()), m.records[i]);
    }
    const uint32_t root = builder.finish();
    *next = builder.nextOffset();
    return root;
}

}  // namespace

// Lays out each tag as a header followed by its pages, then the directory tree behind the last
// tag. Returned offsets follow the order of tags, not the sorted order of the directory.
std::vector<uint32_t> writeBag(cdx::Bag& bag, const std::vector<TagDef>& tags) {
    EXPECT_TRUE(cdx::writeNewBagStructure(bag));
    uint32_t next = cdx::kTagHeaderSize + cdx::kPageSize;
    // The directory is itself a tree: the padded tag name is the key and the header's offset
    // stands in the record number's place.
    KeyModel names;
    names.shape = {cdx::kTagNameLength, cdx::kPadSpace, true};
    std::vector<uint32_t> offsets;
    for (const TagDef& t : tags) {
        const uint32_t header = next;
        cdx::TagHeader h;
        h.keyLength = t.model.shape.keyLength;
        h.options = t.model.shape.unique ? cdx::kOptUnique : 0;
        h.keyText = t.keyText;
        h.forText = t.forText;
        EXPECT_TRUE(cdx::writeTagHeader(bag, header, h));
        // The root is known only once the pages are built, so the header is written again
        // afterwards with it filled in.
        h.root = buildTree(bag, t.model, t.params, header + cdx::kTagHeaderSize, &next);
        EXPECT_TRUE(cdx::writeTagHeader(bag, header, h));
        names.add(t.name, header);
        offsets.push_back(header);
    }
    names.normalize();
    cdx::TagHeader file;
    // Reading the file's header back keeps its other fields; only the root changes.
    EXPECT_TRUE(cdx::readTagHeader(bag, 0, &file));
    // The start offset is passed by value, so using next for both input and output is harmless.
    file.root = buildTree(bag, names, cdx::directoryLeafParams(), next, &next);
    uint8_t bytes[cdx::kTagHeaderSize];
    cdx::buildTagHeader(file, bytes);
    EXPECT_TRUE(cdx::writeDirect(bag, 0, bytes, sizeof bytes));
    return offsets;
}

// The callbacks capture their own copy of tags, so the options stay usable after the caller's list
// is gone.
cdx::CheckOptions optionsFor(const std::vector<TagDef>& tags) {
    cdx::CheckOptions o;
    o.padByte = [tags](const std::string& name, const cdx::TagHeader&) {
        for (const TagDef& t : tags) {
            if (t.name == name) return t.model.shape.pad;
        }
        return cdx::kPadSpace;
    };
    o.tableKeys = [tags](const std::string& name, const cdx::TagHeader&, uint8_t,
                         cdx::ExpectedKeys* out) {
        for (const TagDef& t : tags) {
            if (t.name != name) continue;
            *out = t.model.expected();
            return true;
        }
        return false;
    };
    return o;
}

std::string faultsText(const cdx::CheckResult& result) {
    std::string text;
    for (const cdx::CheckFault& f : result.faults)
        text += cdx::describe(f) + "\n";
    return text;
}

std::string numberKey(double value) {
    uint8_t bytes[8];
    cdx::encodeNumber(value, bytes);
    // The length is given explicitly, so a zero byte in the number does not end the key.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Spreads consecutive numbers over the range: n 3, modulus 1000 and 4 digits give 23757 % 1000, so
// "T0757". The product is taken in 64 bits and cannot wrap. Titles repeat after modulus numbers,
// or sooner if modulus is a multiple of 7919.
std::string scatteredTitle(uint32_t n, uint32_t modulus, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "T%0*u", digits,
                  static_cast<unsigned>(uint64_t{n} * 7919u % modulus));
    return text;
}

void WatchedFileEnv::readFaultAt(uint64_t n, Fault kind, uint16_t code) {
    read_ = {n, kind, code};
}

void WatchedFileEnv::writeFaultAt(uint64_t n, Fault kind, uint16_t code) {
    write_ = {n, kind, code};
}

void WatchedFileEnv::failOpenAt(uint64_t n, uint16_t code) {
    open_ = {n, Fault::Fail, code};
}

// Only the armed faults go; the watched handles and the read and write counts stay.
void WatchedFileEnv::disarmWatched() {
    read_ = write_ = open_ = Armed{};
}

// Compares the end of the path, so a directory in front does not matter. The size test comes first
// because the subtraction would wrap for a path shorter than the suffix.
bool WatchedFileEnv::matches(const std::string& path) const {
    return path.size() >= suffix_.size() &&
           path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
}

bool WatchedFileEnv::isWatched(platform::Handle h) const {
    return std::find(watched_.begin(), watched_.end(), h) != watched_.end();
}

platform::Handle WatchedFileEnv::create(const std::string& path) {
    const platform::Handle h = FaultEnv::create(path);
    if (h != platform::kInvalidHandle && matches(path)) watch(h);
    return h;
}

platform::Handle WatchedFileEnv::open(const std::string& path, platform::Access access,
                                      platform::Share share) {
    // The path is tested first, so opening some other file never consults the armed fault.
    if (matches(path) && open_.strikes()) {
        setLastError(open_.code);
        return platform::kInvalidHandle;
    }
    const platform::Handle h = FaultEnv::open(path, access, share);
    if (h != platform::kInvalidHandle && matches(path)) watch(h);
    return h;
}

bool WatchedFileEnv::close(platform::Handle h) {
    // Handle numbers are used again: a closed one is no longer the watched file.
    watched_.erase(std::remove(watched_.begin(), watched_.end(), h), watched_.end());
    return FaultEnv::close(h);
}

int64_t WatchedFileEnv::read(platform::Handle h, uint64_t offset, void* buffer, size_t length) {
    if (!isWatched(h)) return FaultEnv::read(h, offset, buffer, length);
    // Counted before the fault is considered, so a read that fails is included in the total.
    ++reads_;
    if (read_.strikes()) {
        if (read_.kind == Fault::Fail) {
            setLastError(read_.code);
            return -1;
        }
        length = shortLength(length);
    }
    return FaultEnv::read(h, offset, buffer, length);
}

int64_t WatchedFileEnv::write(platform::Handle h, uint64_t offset, const void* data,
                              size_t length) {
    if (!isWatched(h)) return FaultEnv::write(h, offset, data, length);
    ++writes_;
    if (write_.strikes()) {
        if (write_.kind == Fault::Fail) {
            setLastError(write_.code);
            return -1;
        }
        // A short write really puts the first part of the data in the file, leaving a partly
        // written page behind.
        const int64_t written = FaultEnv::write(h, offset, data, shortLength(length));
        // Set after the base call, so that nothing the call records can replace the armed code.
        setLastError(write_.code);
        return written;
    }
    return FaultEnv::write(h, offset, data, length);
}

std::vector<uint32_t> CdxAreaTest::walk(bool backward) {
    std::vector<uint32_t> seen;
    EXPECT_TRUE(backward ? DBGOBOTTOM() : DBGOTOP());
    // The guard ends the walk after 200000 steps, so an order that loops fails a comparison
    // instead of hanging the test.
    for (int guard = 0; guard < 200000 && !(backward ? __BOF() : __EOF()); ++guard) {
        seen.push_back(static_cast<uint32_t>(__RECNO().asInteger()));
        EXPECT_TRUE(DBSKIP(Value::integer(backward ? -1 : 1)));
    }
    return seen;
}

bool CdxAreaTest::createTag(const Value& bag, const std::string& name, const std::string& key,
                            const TagCreation& how) {
    // Uniqueness is not a reason to call ORDCONDSET, since ORDCREATE takes it as an argument. The
    // condition settings must be in place before ORDCREATE runs.
    if (how.descending || how.additive || how.custom || !how.forText.empty()) {
        std::vector<Value> args(15);
        if (!how.forText.empty()) args[0] = Value::string(how.forText);
        args[10] = Value::logical(how.descending);
        args[12] = Value::logical(how.additive);
        args[14] = Value::logical(how.custom);
        if (!ORDCONDSET(args)) return false;
    }
    return ORDCREATE(bag, Value::string(name), Value::string(key), Value(),
                     Value::logical(how.unique));
}

// Lets a test watch a bag that was opened before its WatchedFileEnv was installed, when neither
// create() nor open() could register the handle.
platform::Handle CdxAreaTest::bagHandle(const std::string& bag) {
    return static_cast<platform::Handle>(
        DBORDERINFO(Value::integer(10), Value::string(bag)).asInteger());
}

}  // namespace cf::test
