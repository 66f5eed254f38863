#include "drivers/cdx/bag_refresh.h"

#include <algorithm>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/dbf/table_journal.h"

namespace cf::cdx {
namespace {

bool sameDefinition(const TagHeader& a, const TagHeader& b) {
    return a.keyLength == b.keyLength && a.options == b.options && a.descending == b.descending &&
           a.keyText == b.keyText && a.forText == b.forText;
}

bool unchanged(const OrderBag& bag, const std::vector<TagEntry>& entries) {
    if (entries.size() != bag.tags.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Tag& t = *bag.tags[i];
        const TagEntry& e = entries[i];
        if (e.name != t.name || e.headerOffset != t.headerOffset || e.header.root != t.tree.root ||
            !sameDefinition(e.header, t.header)) {
            return false;
        }
    }
    return true;
}

// Inside the bag lock of a shared bag.
void followFile(Area* area, OrderBag& bag) {
    std::vector<TagEntry> entries;
    CatalogueStatus status;
    {
        CacheBracket bracket(bag.bag);
        status = readCatalogue(bag.bag, &entries);
        bracket.end();
    }
    // A directory that cannot be read is left to the operation, which finds the damage.
    if (status != CatalogueStatus::Ok || unchanged(bag, entries)) return;
    const std::string current = bag.tags.empty() ? std::string() : bag.tags[bag.current]->name;
    std::vector<std::unique_ptr<Tag>> tags;
    for (const TagEntry& e : entries) {
        auto held = std::find_if(bag.tags.begin(), bag.tags.end(), [&](const auto& t) {
            return t != nullptr && t->name == e.name && sameDefinition(t->header, e.header);
        });
        if (held != bag.tags.end()) {
            Tag& t = **held;
            t.headerOffset = e.headerOffset;
            t.header = e.header;
            t.tree.root = e.header.root;
            t.tree.invalidate();
            tags.push_back(std::move(*held));
            continue;
        }
        auto tag = std::make_unique<Tag>();
        // A tag whose expressions do not set up here cannot be kept up to date by this
        // program; the others still are.
        if (setUpTag(area, bag, e, tag.get())) tags.push_back(std::move(tag));
    }
    // Tags that went stay alive until the bag closes: an operation in progress may hold one.
    for (auto& t : bag.tags) {
        if (t != nullptr) bag.retired.push_back(std::move(t));
    }
    bag.tags = std::move(tags);
    bag.current = 0;
    for (size_t i = 0; i < bag.tags.size(); ++i) {
        if (bag.tags[i]->name == current) bag.current = i;
    }
}

}  // namespace

bool lockOrderBag(Area* area, OrderBag& bag) {
    const bool outermost = bag.bag.lockCount == 0;
    if (!acquireBagLock(area, bag.bag)) return false;
    if (bag.bag.shared && outermost) followFile(area, bag);
    return true;
}

void journalBag(Area* area, OrderBag& bag) {
    OrderBag* b = &bag;
    dbf::guardTableFile(area, bag.bag.file, bag.bag.path, [area, b] {
        forgetPages(b->bag, 0, UINT64_MAX);
        b->bag.held = HeldFile{};
        // Reading the file again writes nothing: a failure already reported stays reported.
        const bool reported = b->bag.failureReported;
        followFile(area, *b);
        b->bag.failureReported = reported;
    });
}

void refreshSharedTags(Area* area, OrderBag& bag) {
    if (!bag.bag.shared || bag.bag.lockCount != 0) return;
    if (!acquireBagLock(area, bag.bag)) return;
    followFile(area, bag);
    releaseBagLock(area, bag.bag);
}

}  // namespace cf::cdx
