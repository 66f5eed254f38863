// The tag directory: tags appended to a bag one after the other, listed in creation order,
// removed again, and directories that lie about where their headers are.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/page_cache.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// Adds tags to a bag and compares two views of its directory: readCatalogue, which lists them as
// created, and checkBag, which lists them in key order and compares each tree with its model.
// append turns a TagDef into a header and sorted keys for appendTag and returns the header's
// offset, which later identifies the tag for removal. The tests share one bag file, which fresh
// replaces when a case needs an empty directory.
class CdxCatalogueTest : public CdxTest {
protected:
    void SetUp() override {
        CdxTest::SetUp();
        fresh();
    }
    void fresh() {
        // The old file is closed first because the new one is opened under the same path.
        file_.reset();
        file_ = std::make_unique<BagFile>(path("p.cdx"));
        ASSERT_TRUE(writeNewBagStructure(bag()));
    }
    void TearDown() override {
        file_.reset();
        CdxTest::TearDown();
    }
    Bag& bag() { return file_->bag(); }
    // Only the key text and the unique option are set in the header. The key length comes from the
    // shape passed beside it, as the listing later confirms. An offset of 0 means failure.
    uint32_t append(const TagDef& t) {
        TagHeader h;
        h.keyText = t.keyText;
        h.options = t.model.shape.unique ? kOptUnique : 0;
        const cdx::ExpectedKeys keys = t.model.expected();
        return appendTag(bag(), t.name, h, t.model.shape, t.params, keys.keys, keys.records);
    }
    CatalogueStatus catalogue(std::vector<TagEntry>* tags) {
        CacheBracket bracket(bag());
        return readCatalogue(bag(), tags);
    }

    std::unique_ptr<BagFile> file_;
};

TEST_F(CdxCatalogueTest, TagsAppendedOneAfterAnotherAreListedInCreationOrder) {
    std::mt19937 rng(12);
    std::vector<TagDef> tags;
    std::vector<uint32_t> offsets;
    for (const char* name : {"NU", "TN", "AN", "TE", "DI"}) {
        const uint16_t kl = name[0] == 'N' ? 8 : 40;
        const uint8_t pad = name[0] == 'N' ? kPadZero : kPadSpace;
        tags.emplace_back(name, randomModel({kl, pad, false}, 3000, 3000, rng),
                          buildLeafParams(kl, 3000));
        tags.back().keyText = std::string("KEY_") + name;
        offsets.push_back(append(tags.back()));
        ASSERT_NE(offsets.back(), 0u);
        EXPECT_EQ(bagFileSize(bag()) % 1024, 0u);
        // The whole bag is checked against all tags so far, so an append that harms an earlier tag
        // shows at once.
        const CheckResult r = checkBag(bag(), optionsFor(tags));
        ASSERT_TRUE(r.ok()) << name << "\n" << faultsText(r);
    }
    EXPECT_EQ(offsets[0], 1536u);  // after the directory's root leaf
    std::vector<TagEntry> listed;
    ASSERT_EQ(catalogue(&listed), CatalogueStatus::Ok);
    ASSERT_EQ(listed.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(listed[i].name, tags[i].name);
        EXPECT_EQ(listed[i].headerOffset, offsets[i]);
        EXPECT_EQ(listed[i].header.keyText, tags[i].keyText);
        EXPECT_EQ(listed[i].header.keyLength, tags[i].model.shape.keyLength);
    }

    // Removing a tag takes it out of the directory; its pages stay, unused.
    {
        CacheBracket bracket(bag());
        ASSERT_TRUE(removeTagName(bag(), offsets[2]));
        // The key is gone after the first removal, so the same offset is no longer found.
        EXPECT_FALSE(removeTagName(bag(), offsets[2]));
    }
    ASSERT_EQ(catalogue(&listed), CatalogueStatus::Ok);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[2].name, "TE");
    tags.erase(tags.begin() + 2);
    const CheckResult r = checkBag(bag(), optionsFor(tags));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

TEST_F(CdxCatalogueTest, ADirectoryOfManyTagsSplitsAndStaysInOrder) {
    KeyModel empty;
    empty.shape = {10, kPadSpace, false};
    std::vector<TagDef> tags;
    for (int i = 0; i < 120; ++i) {
        // 37 and 120 have no common factor, so each number below 120 comes up once, but out of
        // order: 0, 37, 74, 111, 28 and so on. Creation order and name order therefore differ.
        tags.emplace_back("TAG" + std::to_string((i * 37) % 120), empty, buildLeafParams(10, 0));
        ASSERT_NE(append(tags.back()), 0u);
    }
    const CheckResult r = checkBag(bag(), optionsFor(tags));
    ASSERT_TRUE(r.ok()) << faultsText(r);
    ASSERT_EQ(r.tags.size(), 120u);
    EXPECT_EQ(r.tags[0].name, "TAG0");  // the directory keeps names in collated order
    std::vector<TagEntry> listed;
    ASSERT_EQ(catalogue(&listed), CatalogueStatus::Ok);
    ASSERT_EQ(listed.size(), 120u);
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i].name, tags[i].name);
}

TEST_F(CdxCatalogueTest, NamesAreUpperCasedAndCut) {
    // Names are cut to 10 bytes, the key length of the directory. Accented letters are raised too,
    // ED to CD, while FF and F7 stay as they are.
    EXPECT_EQ(tagNameOf("t\xEDtulo_nacional"), "T\xCDTULO_NAC");
    EXPECT_EQ(tagNameOf("\xFF\xF7x"), "\xFF\xF7X");
}

// 1000 is not on a page boundary and 512 lies inside the directory's own header, so both count as
// damage. 1 << 24 is well placed but past the end of the file, so the read fails instead.
TEST_F(CdxCatalogueTest, DirectoryKeysPointingAwayFromHeadersAreRefused) {
    struct Case {
        uint32_t offset;
        CatalogueStatus status;
    } cases[] = {
        {1000, CatalogueStatus::Damaged},
        {512, CatalogueStatus::Damaged},
        {1u << 24, CatalogueStatus::ReadFailed},
    };
    for (const Case& c : cases) {
        fresh();
        {
            // The inner scope ends this bracket before catalogue opens its own, so the listing
            // starts from the written key.
            CacheBracket bracket(bag());
            ASSERT_TRUE(addTagName(bag(), "BAD", c.offset));
        }
        std::vector<TagEntry> listed;
        EXPECT_EQ(catalogue(&listed), c.status) << c.offset;
    }
}

}  // namespace
}  // namespace cf::test
