// What the compound index tests share: bag files made by our own page layer in a fresh
// directory, a plain in-memory model of a tag's keys, and bags built from such models.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/checker.h"
#include "drivers/cdx/page_codec.h"
#include "drivers/cdx/tree_builder.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"
#include "tests/support/engine_fixture.h"

namespace cf::test {

// A tag's keys as a sorted list: the model every tree is checked against.
struct KeyModel {
    cdx::KeyShape shape;
    std::vector<std::string> keys;  // each keyLength bytes
    std::vector<uint32_t> records;

    // Sorts by (tag comparison, record number); a unique model keeps the first of equals.
    void normalize();
    void add(std::string key, uint32_t recNo);
    // Keeps the order: the place of (key, record) among the keys, and insertion there (false,
    // and nothing inserted, when a unique model holds an equal key).
    size_t lowerBound(const std::string& key, uint32_t recNo) const;
    bool insertSorted(std::string key, uint32_t recNo);
    void erase(size_t at);
    size_t size() const { return records.size(); }
    cdx::ExpectedKeys expected() const;
};

// Random keys of a given length: mostly short texts padded with the pad byte, with shared
// prefixes, so that compression and collation both matter.
KeyModel randomModel(const cdx::KeyShape& shape, size_t count, uint32_t maxRecord,
                     std::mt19937& rng);

struct TagDef {
    TagDef() = default;
    TagDef(std::string n, KeyModel m, const cdx::LeafParams& p)
        : name(std::move(n)), model(std::move(m)), params(p) {}

    std::string name;
    KeyModel model;
    cdx::LeafParams params;
    std::string keyText = "KEY";
    std::string forText;
};

// An open bag file of the test's own.
class BagFile {
public:
    // Creates the file empty.
    explicit BagFile(const std::string& path);
    ~BagFile();
    cdx::Bag& bag() { return bag_; }
    const std::string& path() const { return path_; }
    // Reopens the file (after its bytes were changed behind the bag's back).
    void reopen();

private:
    std::string path_;
    cdx::Bag bag_;
};

// Writes a whole bag: file header, each tag's header and tree (built from its model), and
// the tag directory. Answers each tag's header offset in the order given.
std::vector<uint32_t> writeBag(cdx::Bag& bag, const std::vector<TagDef>& tags);

// Checker options that give each tag its model's pad byte and keys.
cdx::CheckOptions optionsFor(const std::vector<TagDef>& tags);

std::string faultsText(const cdx::CheckResult& result);

class CdxTest : public EngineTest {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }
};

// The 8-byte key of a number (or a date's day number).
std::string numberKey(double value);

// Title n of a test table: "T" and n * 7919 mod `modulus` in `digits` digits, so that titles
// are distinct (for n below the modulus, a prime) and in an order unlike the record order.
std::string scatteredTitle(uint32_t n, uint32_t modulus, int digits);

// Watches the files whose path ends with a given text (a bag, say): counts the reads and
// writes that reach them, and makes the n-th read or write of them fail or come up short, or
// the n-th open of such a file fail. Everything else goes on as FaultEnv has it.
class WatchedFileEnv : public platform::FaultEnv {
public:
    enum class Fault : uint8_t { Fail, Short };

    explicit WatchedFileEnv(std::string suffix) : suffix_(std::move(suffix)) {}
    // A handle of the file opened before this environment was installed.
    void watch(platform::Handle h) { watched_.push_back(h); }

    // Counted from the next call on; n = 0 disarms.
    void readFaultAt(uint64_t n, Fault kind, uint16_t code = platform::kOsAccessDenied);
    void writeFaultAt(uint64_t n, Fault kind, uint16_t code = platform::kOsDiskFull);
    void failOpenAt(uint64_t n, uint16_t code);
    void disarmWatched();

    uint64_t reads() const { return reads_; }
    uint64_t writes() const { return writes_; }
    void resetWatchedCounts() { reads_ = writes_ = 0; }

    platform::Handle create(const std::string& path) override;
    platform::Handle open(const std::string& path, platform::Access access,
                          platform::Share share) override;
    bool close(platform::Handle h) override;
    int64_t read(platform::Handle h, uint64_t offset, void* buffer, size_t length) override;
    int64_t write(platform::Handle h, uint64_t offset, const void* data, size_t length) override;

private:
    struct Armed {
        uint64_t countdown = 0;
        Fault kind = Fault::Fail;
        uint16_t code = 0;
        // True for the call the fault was armed for.
        bool strikes() { return countdown != 0 && --countdown == 0; }
    };
    bool matches(const std::string& path) const;
    bool isWatched(platform::Handle h) const;

    std::string suffix_;
    std::vector<platform::Handle> watched_;
    Armed read_;
    Armed write_;
    Armed open_;
    uint64_t reads_ = 0;
    uint64_t writes_ = 0;
};

// How a tag is to be created: the creation conditions and the unique flag.
struct TagCreation {
    std::string forText;
    bool descending = false;
    bool unique = false;
    bool additive = false;
    bool custom = false;

    TagCreation& withFor(std::string text) {
        forText = std::move(text);
        return *this;
    }
    TagCreation& asDescending() {
        descending = true;
        return *this;
    }
    TagCreation& asUnique() {
        unique = true;
        return *this;
    }
    TagCreation& asAdditive() {
        additive = true;
        return *this;
    }
    TagCreation& asCustom() {
        custom = true;
        return *this;
    }
};

// The driver in a work area: the table driver's fixture with DBFCDX as the driver.
class CdxAreaTest : public DbfTest {
protected:
    void SetUp() override {
        driver_ = "DBFCDX";
        DbfTest::SetUp();
    }
    // The records visited from the top to the end of the file, or with backward from the
    // bottom to the top (in the order visited).
    std::vector<uint32_t> walk(bool backward = false);

    // ORDCREATE in the bag (nil: the production bag) after an ORDCONDSET with the creation
    // conditions, when any is given.
    bool createTag(const Value& bag, const std::string& name, const std::string& key,
                   const TagCreation& how = TagCreation());
    // The bag's file handle (order information 10) for WatchedFileEnv::watch.
    platform::Handle bagHandle(const std::string& bag);
};

}  // namespace cf::test
