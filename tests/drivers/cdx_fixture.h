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

}  // namespace cf::test
