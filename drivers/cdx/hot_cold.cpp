// Keeping every open tag in step with the records: GoHot takes each tag's key of the record
// before its first change, GoCold compares it with the key after the changes and touches
// only the tags whose key or FOR result changed. All changes of one GoCold to one bag are
// made under one bag lock and one cache bracket, so other programs see all or none of them.
// A unique tag keeps one key per distinct value (keys that the tag's comparison calls equal
// being one value): when the record holding a value's key takes another value, the first
// other record that still has an equal value takes its place with its own key.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/pages_in_use.h"
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/record_scan.h"
#include "drivers/dbf/table_journal.h"
#include "engine/error_codes.h"

namespace cf {

using namespace cdx;

Status __cdxGoHot(Area* area) {
    const Status s = __cdxSuper.get<Slot::GoHot>()(area);
    CDXAREA* a = cdxArea(area);
    if (s != kSuccess || a->orders == nullptr) return s;
    a->orders->changeRefused = false;
    for (auto& bag : a->orders->bags) {
        // The old keys are taken in every tag the bag has now, whoever made it.
        refreshSharedTags(area, *bag);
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

// The record's state in one tag after the changes, taken for every tag before any page is
// touched: a failure reported half-way (its handler may break the operation, after which no
// expression evaluates) must not leave later tags without their new keys.
void takeNewKey(Area* area, Tag& tag) {
    tag.qualifiesNow = qualifies(area, tag);
    recordKey(area, tag, tag.newKey.data());
    tag.newKeyTaken = true;
}

// A unique tag's value whose key left with the record that held it: the first other record
// that still has the value takes its place once the record is written.
struct Vacancy {
    OrderBag* bag;
    Tag* tag;
    std::vector<uint8_t> key;
};

// One tag's tree work; false when a page failed or the tree is damaged.
bool maintainTag(Area* area, OrderBag& bag, Tag& tag, std::vector<Vacancy>* vacancies) {
    DBFAREA* a = dbfArea(area);
    const uint16_t kl = tag.tree.shape.keyLength;
    bool ok = true;
    bool insert = tag.qualifiesNow;
    if (!a->appended && tag.oldRecord != 0) {
        const bool same = std::memcmp(tag.oldKey.data(), tag.newKey.data(), kl) == 0;
        if (!same || !tag.qualifiesNow) {
            if (descend(tag.tree, tag.oldKey.data(), kl, Descend::KeyAndRecord, tag.oldRecord) ==
                tag.oldRecord) {
                ok = deleteKey(tag.tree);
                if (ok && tag.unique) vacancies->push_back({&bag, &tag, tag.oldKey});
            } else if (!tag.unique && !tag.tree.damaged) {
                dbf::raise(area,
                           {EG_CORRUPTION, kSubOldKeyMissing, EF_CANDEFAULT, 0, bag.bag.path, 1});
            }
        } else {
            insert = false;
        }
    }
    if (ok && insert) {
        ok = insertKey(tag.tree, tag.newKey.data(), a->currentRecord);
        OrderList& list = ordersOf(area);
        list.highestKeyed = std::max(list.highestKeyed, a->currentRecord);
    }
    if (tag.tree.damaged) ok = false;
    tag.tree.invalidate();
    tag.tree.damaged = false;
    // The old key is kept until the record is written: a change taken back (its keys back
    // where they were) is made again from it by the next GoCold.
    return ok;
}

// One bag's part of GoCold, under one bag lock and one cache bracket. False when the bag
// lock could not be had, a page did not reach the file (reported and noted in `failed`) or a
// tree was found damaged (noted in `damaged`, for the caller to report once the change is
// taken back).
bool maintainBag(Area* area, OrderBag& bag, bool* failed, bool* damaged,
                 std::vector<Vacancy>* vacancies) {
    bool any = false;
    for (auto& tag : bag.tags)
        any = any || !tag->custom;
    if (!any) {
        for (auto& tag : bag.tags)
            tag->tree.invalidate();
        return true;
    }
    if (!lockOrderBag(area, bag)) return false;
    bool ok = true;
    {
        CacheBracket bracket(bag.bag);
        std::vector<uint32_t> usedBeside;
        for (auto& tag : bag.tags) {
            if (tag->custom) {
                tag->tree.invalidate();
                continue;
            }
            // A tag that another program made since (a shared bag) gets the key now.
            if (!tag->newKeyTaken) takeNewKey(area, *tag);
            tag->newKeyTaken = false;
            // A root that is no page of this tree's own is not followed at all.
            if (!pagesUsedBeside(bag, *tag, &usedBeside)) {
                ok = false;
                continue;
            }
            tag->tree.usedElsewhere = &usedBeside;
            ok = maintainTag(area, bag, *tag, vacancies) && ok;
            tag->tree.usedElsewhere = nullptr;
        }
        // A tag that could not be kept up to date (a damaged page, a page that cannot be
        // had) leaves the whole bag as it was: the report names it, and a rebuild mends it.
        if (!ok) {
            ordersOf(area).changeRefused = true;
            abandonChanges(bag.bag);
            // The keys that left stay where they were: no other record takes their place.
            std::erase_if(*vacancies, [&](const Vacancy& v) { return v.bag == &bag; });
        }
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    const bool written = !bag.bag.writeFailed;
    // A damaged tree is reported by the caller once the keys the bags before got are taken
    // back: a handler that ends the program then finds every file as the change found it.
    if (!ok && written) {
        *damaged = true;
        return false;
    }
    if (reportBagFailures(area, bag.bag, false)) *failed = true;
    // A bag that could not be written (a full disk) or that is damaged stops the change
    // before the record is written, as a bag lock that cannot be had does: the table and its
    // bags stay as they were, and the change is tried again by the next GoCold (a change
    // given up at the close leaves the record as it was).
    return written;
}

bool fillVacancy(Area* area, const Vacancy& v, uint32_t left) {
    Tag& tag = *v.tag;
    std::vector<uint8_t> key(v.key.size());
    const uint32_t heir = dbf::firstRecordWhere(area, left, [&] {
        if (!qualifies(area, tag)) return false;
        recordKey(area, tag, key.data());
        return compareKeys(tag.tree.shape.pad, key.data(), v.key.data(), key.size()) == 0;
    });
    if (heir == 0) return true;
    if (!acquireBagLock(area, v.bag->bag)) return false;
    bool ok;
    {
        CacheBracket bracket(v.bag->bag);
        std::vector<uint32_t> usedBeside;
        ok = pagesUsedBeside(*v.bag, tag, &usedBeside);
        tag.tree.usedElsewhere = &usedBeside;
        ok = ok && insertKey(tag.tree, key.data(), heir) && !tag.tree.damaged;
        tag.tree.usedElsewhere = nullptr;
        tag.tree.invalidate();
        tag.tree.damaged = false;
        bracket.end();
    }
    releaseBagLock(area, v.bag->bag);
    return !reportBagFailures(area, v.bag->bag, !ok);
}

}  // namespace

namespace cdx {

bool withdrawKeysPast(Area* area, uint32_t count) {
    OrderList& list = ordersOf(area);
    bool all = true;
    for (auto& bag : list.bags) {
        // The tags as held: this runs also once the table is closed, when no expression can
        // be set up any more.
        if (!acquireBagLock(area, bag->bag)) {
            all = false;
            continue;
        }
        bool ok = true;
        {
            CacheBracket bracket(bag->bag);
            std::vector<uint32_t> usedBeside;
            for (auto& tag : bag->tags) {
                TagTree& tree = tag->tree;
                if (!pagesUsedBeside(*bag, *tag, &usedBeside)) {
                    ok = false;
                    continue;
                }
                tree.usedElsewhere = &usedBeside;
                const uint16_t kl = tree.shape.keyLength;
                std::vector<uint8_t> keys;
                std::vector<uint32_t> records;
                for (uint32_t rec = descend(tree, nullptr, 0, Descend::First); rec != 0;
                     rec = skipKeys(tree, 1)) {
                    if (rec <= count) continue;
                    keys.insert(keys.end(), tree.cursor.key.begin(), tree.cursor.key.end());
                    records.push_back(rec);
                }
                if (tree.damaged) ok = false;
                for (size_t i = 0; ok && i < records.size(); ++i) {
                    if (descend(tree, keys.data() + i * kl, kl, Descend::KeyAndRecord,
                                records[i]) == records[i]) {
                        ok = deleteKey(tree);
                    }
                }
                if (tree.damaged) ok = false;
                tree.usedElsewhere = nullptr;
                tree.invalidate();
                tree.damaged = false;
            }
            if (!ok) abandonChanges(bag->bag);
            bracket.end();
        }
        releaseBagLock(area, bag->bag);
        if (reportBagFailures(area, bag->bag, false) || !ok) all = false;
    }
    list.highestKeyed = count;
    return all;
}

bool withdrawAppendedKeys(Area* area, uint32_t count) {
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr) return true;
    // Under each bag's lock taken as for key maintenance, so that the tags follow what other
    // programs changed in a shared bag (new roots, new tags) before any page is touched.
    std::vector<OrderBag*> locked;
    bool all = true;
    for (auto& bag : a->orders->bags) {
        if (!lockOrderBag(area, *bag)) {
            all = false;
            break;
        }
        locked.push_back(bag.get());
    }
    if (all) all = withdrawKeysPast(area, count);
    for (OrderBag* bag : locked)
        releaseBagLock(area, bag->bag);
    return all;
}

}  // namespace cdx

// A tag found damaged stops the change before the record is written: keys written over a
// page in use elsewhere would spread the damage, and a record written without its keys would
// leave the bag stale.
Status __cdxGoCold(Area* area) {
    CDXAREA* a = cdxArea(area);
    // The keys and the record are one change: whole or absent after a kill.
    dbf::ChangeScope change(area);
    bool failed = false;
    std::vector<Vacancy> vacancies;
    const uint32_t rec = a->currentRecord;
    if (a->hot && a->orders != nullptr) {
        if (a->orders->changeRefused) return kFailure;
        for (auto& bag : a->orders->bags) {
            for (auto& tag : bag->tags) {
                if (!tag->custom) takeNewKey(area, *tag);
            }
        }
        for (auto& bag : a->orders->bags) {
            bool damaged = false;
            if (!maintainBag(area, *bag, &failed, &damaged, &vacancies)) {
                // Keys of the bags before may have reached their files: they go back.
                dbf::rollBackChange(area);
                if (damaged) reportBagFailures(area, bag->bag, true);
                return change.end(kFailure);
            }
        }
    }
    const Status s = __cdxSuper.get<Slot::GoCold>()(area);
    if (!a->hot && a->orders != nullptr) {
        for (auto& bag : a->orders->bags)
            for (auto& tag : bag->tags)
                tag->oldRecord = 0;
    }
    for (const Vacancy& v : vacancies) {
        if (s == kSuccess && !a->hot && !fillVacancy(area, v, rec)) failed = true;
    }
    return change.end(failed ? kFailure : s);
}

}  // namespace cf
