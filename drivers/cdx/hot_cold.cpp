// Keeping every open tag in step with the records: GoHot takes each tag's key of the record
// before its first change, GoCold compares it with the key after the changes and touches
// only the tags whose key or FOR result changed. All changes of one GoCold to one bag are
// made under one bag lock and one cache bracket, so other programs see all or none of them.
#include <cstring>

#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/dbf/dbf_internal.h"
#include "engine/error_codes.h"

namespace cf {

using namespace cdx;

Status __cdxGoHot(Area* area) {
    const Status s = __cdxSuper.get<Slot::GoHot>()(area);
    CDXAREA* a = cdxArea(area);
    if (s != kSuccess || a->orders == nullptr) return s;
    for (auto& bag : a->orders->bags) {
        for (auto& tag : bag->tags) {
            tag->tree.invalidate();
            tag->oldRecord = 0;
            if (qualifies(area, *tag)) {
                recordKey(area, *tag, tag->oldKey.data());
                tag->oldRecord = a->currentRecord;
            }
        }
    }
    return kSuccess;
}

namespace {

// One tag's part of GoCold; false when the bag lock could not be had.
bool maintain(Area* area, OrderBag& bag, Tag& tag) {
    DBFAREA* a = dbfArea(area);
    if (!acquireBagLock(area, bag.bag)) return false;
    bool damaged = false;
    {
        CacheBracket bracket(bag.bag);
        const bool q = qualifies(area, tag);
        recordKey(area, tag, tag.newKey.data());
        const uint16_t kl = tag.tree.shape.keyLength;
        bool insert = q;
        if (!a->appended && tag.oldRecord != 0) {
            const bool same = std::memcmp(tag.oldKey.data(), tag.newKey.data(), kl) == 0;
            if (!same || !q) {
                if (descend(tag.tree, tag.oldKey.data(), kl, Descend::KeyAndRecord,
                            tag.oldRecord) == tag.oldRecord) {
                    if (!deleteKey(tag.tree)) damaged = true;
                } else if (!tag.unique) {
                    dbf::raise(area, {EG_CORRUPTION, kSubOldKeyMissing, EF_CANDEFAULT, 0,
                                      bag.bag.path, 1});
                }
            } else {
                insert = false;
            }
        }
        if (insert && !insertKey(tag.tree, tag.newKey.data(), a->currentRecord)) damaged = true;
        tag.tree.invalidate();
        tag.oldRecord = 0;
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    if (damaged) dbf::raise(area, {EG_CORRUPTION, kSubBadTag, 0, 0, bag.bag.path, 0});
    return true;
}

}  // namespace

Status __cdxGoCold(Area* area) {
    CDXAREA* a = cdxArea(area);
    if (a->hot && a->orders != nullptr) {
        for (auto& bag : a->orders->bags) {
            for (auto& tag : bag->tags) {
                if (tag->custom) {
                    tag->tree.invalidate();
                    continue;
                }
                if (!maintain(area, *bag, *tag)) return kFailure;
            }
        }
    }
    return __cdxSuper.get<Slot::GoCold>()(area);
}

}  // namespace cf
