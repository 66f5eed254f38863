#include "drivers/cdx/bag_check.h"

#include <memory>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/table_keys.h"

namespace cf::cdx {
namespace {

// The tag the checker is at, set up over the work area. The checker asks for the pad byte
// and then for the keys of each tag in turn; a request for another header sets up anew.
class TableTags {
public:
    explicit TableTags(Area* area) : area_(area) {}

    // nullptr when the header's expressions do not set up.
    Tag* tagFor(const std::string& name, const TagHeader& header) {
        if (!(name == name_ && sameHeader(header, header_))) {
            name_ = name;
            header_ = header;
            tag_ = std::make_unique<Tag>();
            if (!setUpTag(area_, holder_, TagEntry{name, 0, header}, tag_.get())) tag_.reset();
        }
        return tag_.get();
    }

    Area* area() const { return area_; }

private:
    static bool sameHeader(const TagHeader& a, const TagHeader& b) {
        return a.keyLength == b.keyLength && a.options == b.options &&
               a.descending == b.descending && a.keyText == b.keyText && a.forText == b.forText;
    }

    Area* area_;
    OrderBag holder_;  // what a set-up tag points at; its file is never used
    std::string name_;
    TagHeader header_;
    std::unique_ptr<Tag> tag_;
};

}  // namespace

CheckOptions tableCheckOptions(Area* area) {
    auto tags = std::make_shared<TableTags>(area);
    CheckOptions options;
    options.padByte = [tags](const std::string& name, const TagHeader& header) {
        const Tag* tag = tags->tagFor(name, header);
        return tag ? tag->tree.shape.pad : kPadSpace;
    };
    options.tableKeys = [tags](const std::string& name, const TagHeader& header, uint8_t pad,
                               ExpectedKeys* expected) {
        Tag* tag = tags->tagFor(name, header);
        if (tag == nullptr || tag->custom || tag->tree.shape.pad != pad) return false;
        const uint16_t kl = tag->tree.shape.keyLength;
        return sortedTableKeys(tags->area(), *tag, [&](const uint8_t* key, uint32_t recNo) {
            expected->keys.insert(expected->keys.end(), key, key + kl);
            expected->records.push_back(recNo);
            return true;
        });
    };
    return options;
}

CheckOptions formatCheckOptions(Area* area) {
    CheckOptions options;
    options.padByte = tableCheckOptions(area).padByte;
    return options;
}

CheckResult checkBagFile(const std::string& path, const CheckOptions& options, bool locked) {
    platform::Env& env = platform::env();
    Bag bag;
    bag.path = path;
    bag.file = env.open(path, platform::Access::ReadOnly, platform::Share::Shared);
    CheckResult result;
    if (bag.file == platform::kInvalidHandle) {
        result.faults.push_back({"", 0, "the file cannot be opened"});
        return result;
    }
    // As the bag lock's own tries: the holders keep it for one operation.
    bool held = !locked;
    for (int tries = 0; !held && tries < kBagLockTries; ++tries) {
        held = env.lock(bag.file, kBagLockOffset, 1);
        if (!held) env.sleepMilliseconds(1);
    }
    if (!held) {
        result.faults.push_back({"", 0, "the bag lock could not be had"});
    } else {
        result = checkBag(bag, options);
        if (locked) env.unlock(bag.file, kBagLockOffset, 1);
    }
    env.close(bag.file);
    bag.file = platform::kInvalidHandle;
    return result;
}

}  // namespace cf::cdx
