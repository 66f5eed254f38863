// Creating tags: the key decides the key length on the empty record, the table's keys are
// sorted and written bottom-up, a missing bag file is created (the table's own ".cdx" is its
// production bag and is marked in the table header), and a tag of the same name is replaced.
// The creation conditions of the last ORDCONDSET apply to the next creation only.
#include <cstring>
#include <optional>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/bag_structure.h"
#include "drivers/cdx/build_locks.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/creation_conditions.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/table_keys.h"
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "engine/error_channel.h"
#include "engine/error_codes.h"
#include "engine/expression.h"
#include "engine/nation_upper.h"

namespace cf {

using namespace cdx;

namespace {

struct Plan {
    std::string tagName;
    std::string keyText;
    Value key;
    Value forExpression;
    std::string forText;
    uint16_t keyLength = 0;
    uint8_t pad = kPadSpace;
    bool unique = false;
    bool descending = false;
    bool custom = false;
};

// The production bag is meant without a bag name, or with one whose name part is the table's
// and whose extension is empty or ".CDX".
bool productionMeant(Area* area, const Value& bagName) {
    if (!bagName.isString() || bagName.asString().empty()) return true;
    const auto given = files::splitFileName(bagName.asString());
    const auto table = files::splitFileName(*dbfArea(area)->tablePath);
    const std::string ext = asciiUpper(given.extension);
    return asciiUpper(given.base) == asciiUpper(table.base) && (ext.empty() || ext == ".CDX");
}

// Steps 1 to 3: the key and the FOR condition, tried on the empty record.
bool planTag(Area* area, const OrderCreateInfo& info, const OrderCondInfo* c, Plan* p) {
    p->tagName = tagNameOf(info.orderName.asString());
    p->keyText = info.keyText.asString();
    if (info.keyEvaluator.isEvaluator()) {
        p->key = info.keyEvaluator;
    } else if (compileExpression(p->keyText, &p->key) != kSuccess) {
        return false;
    }
    __cdxSuper.get<Slot::Goto>()(area, 0);
    if (call<Slot::EvalBlock>(area, p->key) != kSuccess) return false;
    const Value& v = *area->valResult;
    p->pad = padByteFor(v);
    p->keyLength = v.isNumber() || v.isDate() ? 8
                   : v.isLogical()            ? 1
                   : v.isString()
                       ? static_cast<uint16_t>(std::min<size_t>(v.asString().size(), kMaxKeyLength))
                       : 0;
    if (p->keyLength == 0) {
        dbf::raise(area, {EG_DATAWIDTH, kSubKeyLength, 0, 0,
                          info.bagName.isString() ? info.bagName.asString() : "", 0});
        return false;
    }
    p->unique = info.unique;
    if (c != nullptr) {
        p->descending = c->descending;
        p->custom = c->custom;
        if (c->forText.isString() && !c->forText.asString().empty()) {
            p->forText = c->forText.asString();
            if (c->forCondition.isEvaluator()) {
                p->forExpression = c->forCondition;
            } else if (compileExpression(p->forText, &p->forExpression) != kSuccess) {
                return false;
            }
            if (call<Slot::EvalBlock>(area, p->forExpression) != kSuccess ||
                !area->valResult->isLogical()) {
                return false;
            }
        }
    }
    return true;
}

// Marks the table as having its production bag (table header byte 28).
void markProductionBag(Area* area) {
    DBFAREA* a = dbfArea(area);
    a->headerImage[dbf::kTableFlagsOffset] = 1;
    a->headerUpdate = true;
    if (a->shared && dbf::rewriteHeader(a, false) == kSuccess) platform::env().commit(a->tableFile);
}

Status createTag(Area* area, const OrderCreateInfo& info, const OrderCondInfo* c) {
    Plan p;
    if (!planTag(area, info, c, &p)) return kFailure;
    DBFAREA* a = dbfArea(area);
    const bool production = productionMeant(area, info.bagName);
    std::string fileName =
        production ? files::replaceExtension(*a->tablePath, "") : info.bagName.asString();
    if (files::splitFileName(fileName).extension.empty()) fileName += kBagExtension;
    const std::string bagName = bagNameOf(fileName);

    OrderList& list = ordersOf(area);
    OrderBag* bag = nullptr;
    std::unique_ptr<OrderBag> opened;
    for (auto& b : list.bags) {
        if (b->name == bagName) bag = b.get();
    }
    if (bag == nullptr) {
        opened = openBag(area, fileName, false);
        bag = opened.get();
    }
    uint32_t replacing = 0;
    size_t replacedIndex = 0;
    bool onlyTag = false;
    const bool recreate = bag == nullptr;
    bool madeFile = false;
    bool madeStructure = false;
    // A creation that fails reports a failed write, closes a file that did not join the
    // order list, takes out of the list a bag that was being made anew (it has no tags
    // left), and removes a file it made: a half-written bag would only be found damaged.
    const auto fail = [&]() -> Status {
        if (bag == nullptr) return kFailure;
        reportBagFailures(area, bag->bag, false);
        const std::string path = bag->bag.path;
        if (opened != nullptr) {
            if (bag->bag.file != platform::kInvalidHandle) platform::env().close(bag->bag.file);
        } else if (bag->tags.empty()) {
            removeBag(area, bag);
        }
        if (madeFile) platform::env().remove(path);
        return kFailure;
    };
    // No other program appends or changes records while the tag is built, so that it holds
    // every record's key.
    SharedBuildLocks tableLocks(area);
    if (!tableLocks.held()) return fail();
    // The tags as the file has them now: another program may have changed them.
    if (bag != nullptr && opened == nullptr) refreshSharedTags(area, *bag);
    if (bag != nullptr) {
        for (size_t i = 0; i < bag->tags.size(); ++i) {
            if (bag->tags[i]->name != p.tagName) continue;
            // The bag's only tag is replaced by a bag written anew around the new tag, the
            // old one in use until the new one is whole.
            onlyTag = bag->tags.size() == 1;
            replacing = bag->tags[i]->headerOffset;
            replacedIndex = i;
        }
    }
    if (recreate) {
        opened = std::make_unique<OrderBag>();
        bag = opened.get();
        bag->name = bagName;
        bag->bag.read = a->readRecord;
        bag->bag.write = a->writeRecord;
        // A file made here is not shared until it is opened again.
        bag->bag.shared = false;
        bag->bag.file =
            dbf::createWithRetry(area, fileName, kBagExtension, kSubOrderCreate, &bag->bag.path);
        if (bag->bag.file == platform::kInvalidHandle) return fail();
        madeFile = true;
        if (!writeNewBagStructure(bag->bag)) return fail();
    } else if (bag->tags.empty() && bagFileSize(bag->bag) == 0) {
        // An empty file (a production bag given up) gets its structure as a new one would.
        if (!writeNewBagStructure(bag->bag)) return fail();
        madeStructure = true;
    }
    if (opened != nullptr && list.bags.size() >= kMaxBags) {
        dbf::raise(area, {EG_LIMIT, kSubTooManyOrderFiles, 0, 0, fileName, 0});
        return fail();
    }

    auto tag = std::make_unique<Tag>();
    tag->tree.shape = {p.keyLength, p.pad, p.unique};
    tag->keyExpression = p.key;
    tag->forExpression = p.forExpression;
    tag->custom = p.custom;
    tag->keyText = p.keyText;
    tag->keyField = keyFieldOf(area, p.keyText);
    tag->valueField = keyValueFieldOf(area, p.keyText);
    TagHeader h;
    h.keyLength = p.keyLength;
    h.options = static_cast<uint8_t>((p.unique ? kOptUnique : 0) | (p.custom ? kOptCustom : 0));
    h.descending = p.descending;
    h.keyText = p.keyText;
    h.forText = p.forText;
    const LeafParams params = buildLeafParams(p.keyLength, a->recordCount);
    const BuildProgress progress = buildProgressOf(c);
    // Another program sharing the bag must not place pages while the new tag's pages go to
    // the end of the file and its name into the directory.
    if (!acquireBagLock(area, bag->bag)) return fail();
    // A new tag's pages go past the end of the file and its name into the directory: in a
    // damaged bag (cut short, pages used twice) they would land on pages still in use. The
    // bag is checked as check would check it first; a bag written anew around its only tag
    // keeps nothing of the old file.
    if (!recreate && !onlyTag && !checkBag(bag->bag, formatCheckOptions(area)).ok()) {
        releaseBagLock(area, bag->bag);
        reportBagFailures(area, bag->bag, true);
        return fail();
    }
    const KeySource source = [&](TreeBuilder& builder) {
        return buildTagKeys(area, *tag, progress, builder);
    };
    uint32_t at = 0;
    if (onlyTag) {
        std::vector<NewTag> whole(1);
        whole[0].name = p.tagName;
        whole[0].header = h;
        whole[0].shape = tag->tree.shape;
        whole[0].params = params;
        whole[0].source = source;
        if (rewriteStructure(bag->bag, whole)) at = whole[0].headerOffset;
    } else {
        at = appendTag(bag->bag, p.tagName, h, tag->tree.shape, params, source, replacing);
    }
    if (at != 0 && bag->bag.shared) {
        platform::env().commit(bag->bag.file);
        bag->bag.changed = false;
    }
    releaseBagLock(area, bag->bag);
    if (at == 0) return fail();
    TagEntry entry;
    entry.name = p.tagName;
    entry.headerOffset = at;
    if (!readTagHeader(bag->bag, at, &entry.header) || !setUpTag(area, *bag, entry, tag.get())) {
        return fail();
    }
    if (replacing != 0) {
        bag->tags[replacedIndex] = std::move(tag);
        bag->current = replacedIndex;
    } else {
        bag->tags.push_back(std::move(tag));
        bag->current = bag->tags.size() - 1;
    }
    if (opened != nullptr) {
        list.bags.push_back(std::move(opened));
        if (list.bags.size() == 1) list.controlling = 1;
    }
    if ((madeFile || madeStructure) && production) markProductionBag(area);
    return kSuccess;
}

}  // namespace

Status __cdxOrderCondition(Area*, OrderCondInfo* info) {
    dropCreationConditions();
    if (info != nullptr) creationConditions() = *info;
    return kSuccess;
}

Status __cdxOrderCreate(Area* area, OrderCreateInfo* info) {
    Status s = call<Slot::GoCold>(area);
    const std::optional<OrderCondInfo> c =
        info->condition ? std::optional<OrderCondInfo>(*info->condition) : creationConditions();
    dropCreationConditions();
    if (s != kSuccess) return s;
    if (!info->orderName.isString() || info->orderName.asString().empty()) {
        showMessageBox("Indices IDX no soportados.", "szMsg", kMessageBoxTaskModal);
        return kFailure;
    }
    if (!(c && c->additive) && __cdxOrderListClear(area) != kSuccess) return kFailure;
    s = createTag(area, *info, c ? &*c : nullptr);
    return s == kSuccess ? call<Slot::GoTop>(area) : s;
}

}  // namespace cf
