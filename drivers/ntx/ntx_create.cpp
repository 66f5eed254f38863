// Creating and rebuilding orders, the creation conditions, and the table operations that
// renumber the records (Pack, Zap), after which every open order is rebuilt.
#include <algorithm>
#include <cstring>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/replacement_file.h"
#include "drivers/dbf/table_journal.h"
#include "drivers/ntx/ntx_build.h"
#include "drivers/ntx/ntx_keys.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/ntx/ntx_order.h"
#include "drivers/ntx/ntx_tree.h"
#include "engine/error_codes.h"
#include "engine/error_raise.h"
#include "engine/expression.h"
#include "engine/nation_upper.h"

namespace cf {

using namespace ntx;

namespace {

constexpr uint16_t kSubNoBagName = 1006;
constexpr uint16_t kMaxNumberDecimals = 254;

// What the key gives on the empty record: its length and decimals; length 0 when it has no
// key form.
void keyShape(const Value& v, uint16_t* length, uint16_t* decimals) {
    *decimals = 0;
    // A date takes 8 bytes and a logical 1; the length of a string or number depends on the value
    // itself, and is cut to kMaxKeyLength.
    if (v.isDate()) {
        *length = 8;
    } else if (v.isLogical()) {
        *length = 1;
    } else if (v.isString()) {
        *length = static_cast<uint16_t>(std::min<size_t>(v.asString().size(), kMaxKeyLength));
    } else if (v.isNumber()) {
        // A number that carries no width of its own gets the default one, since the key needs a
        // fixed length.
        const uint16_t width = v.width() != 0 ? v.width() : defaultNumberWidth(v);
        *length = std::min(width, kMaxKeyLength);
        // Integers keep the 0 set at the top.
        if (!v.isInteger()) *decimals = std::min(v.decimals(), kMaxNumberDecimals);
    } else {
        *length = 0;
    }
}

// Points into the one shared set, so the pointer must not be used once creationConditions() is
// reset or assigned.
Conditions* heldConditions() {
    return creationConditions() ? &*creationConditions() : nullptr;
}

// Evaluates the key once to learn its shape, fills the header, builds the tree in a replacement
// file, then installs that file and makes the order the only open one. Its early returns leave the
// conditions held; __dtxOrderCreate clears them after the call.
Status createOrder(Area* area, OrderCreateInfo* info) {
    const Conditions* c = heldConditions();
    const bool given = c != nullptr && c->conditionsGiven;
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    // Under limited conditions the open orders stay open during the build; closeAllOrders below
    // closes them afterwards.
    if (!(c && c->limited) && call<Slot::OrderListClear>(area) != kSuccess) return kFailure;
    auto o = std::make_unique<Order>();
    // A ready evaluator wins over the text, which is compiled only in its absence; the same holds
    // for the key below.
    if (given && c->given.forCondition.isEvaluator()) {
        o->forExpression = c->given.forCondition;
    } else if (given && c->given.forText.isString() && !c->given.forText.asString().empty() &&
               compileExpression(c->given.forText.asString(), &o->forExpression) != kSuccess) {
        return kFailure;
    }
    const std::string keyText = info->keyText.isString() ? info->keyText.asString() : "";
    if (info->keyEvaluator.isEvaluator()) {
        o->keyExpression = info->keyEvaluator;
    } else if (compileExpression(keyText, &o->keyExpression) != kSuccess) {
        return kFailure;
    }
    const std::string bagName = info->bagName.asString();
    // The key's length and decimals are fixed here for the whole order, from its value on the
    // empty record.
    tableGoto(area, 0);
    uint16_t keyLength = 0, decimals = 0;
    if (call<Slot::EvalBlock>(area, o->keyExpression) == kSuccess) {
        keyShape(*area->valResult, &keyLength, &decimals);
    }
    if (keyLength == 0) {
        dbf::raise(area, {EG_DATAWIDTH, kSubKeyLength, 0, 0, bagName, 0});
        return kFailure;
    }
    Header& h = o->header;
    h.geometry = Geometry::forKeyLength(keyLength);
    h.decimals = decimals;
    // Holds only until the build: leaves are written first and the root last, so with three leaves
    // at 1024, 2048 and 3072 the root lands at 4096, and switchRoot puts that into the header.
    h.root = kBlockSize;
    h.counter = 1;
    h.unique = info->unique;
    h.keyText = keyText.substr(0, kTextSize);
    h.orderName = info->orderName.isString() ? info->orderName.asString().substr(0, kOrderNameSize)
                                             : std::string();
    const bool limited = c != nullptr && c->limited;
    if (given) {
        h.descending = c->given.descending;
        if (c->given.forText.isString())
            h.forText = c->given.forText.asString().substr(0, kTextSize);
    }
    o->hasFor = !h.forText.empty();
    // Descending alone is enough to set the condition flag, even with no FOR text.
    h.flags = static_cast<uint16_t>(kFlagsAlways |
                                    (o->hasFor || h.descending || limited ? kFlagCondition : 0) |
                                    (limited ? kFlagLimited : 0));
    // The order is built in a file of its own and takes the place of any file of that name
    // only once it is whole, so that a build that fails leaves that file as it was.
    dbf::ReplacementFile target;
    if (!target.create(area, bagName, kExtension, kSubOrderCreate)) return kFailure;
    o->file = target.file();
    o->fileName = target.path();
    const auto bytes = makeHeader(h);
    std::memcpy(o->headerBytes.data(), bytes.data(), kHeaderReadSize);
    const bool written =
        platform::env().write(o->file, 0, bytes.data(), bytes.size()) == kBlockSize;
    // The build appends at fileEnd, so this puts the first page right behind the header block.
    o->fileEnd = kBlockSize;
    o->keyField = keyFieldOf(area, keyText, keyLength, decimals);
    o->bagName = nationUpper(o->fileName);
    o->name = orderNameOf(h.orderName, o->fileName);
    o->currentKey.assign(keyLength, 0);
    o->workKey.assign(keyLength, 0);
    o->oldKey.assign(keyLength, 0);
    o->lock = makeIndexLock(o->file, false);
    if (!written) return kSubShortHeader;
    const bool built = buildOrder(area, *o, c);
    // Comes before install(), as an order still open may be using the very file that is to be
    // replaced. The conditions are reset only after the build, which reads them through c.
    closeAllOrders(area);
    creationConditions().reset();
    if (!built || !target.install()) {
        dbf::raiseWriteFailure(dbfArea(area), o->fileName);
        return kFailure;
    }
    // The order takes over the file handle, which until now belonged to the replacement.
    o->file = target.take();
    // A file just made is held exclusively; a shared table shares it from here on.
    if (dbfArea(area)->shared) {
        // Committed before the exclusive handle is closed, so the finished file is on disk when it
        // is opened again for sharing.
        platform::env().commit(o->file);
        platform::env().close(o->file);
        o = openOrder(area, o->fileName, true);
        if (o == nullptr) return kFailure;
    }
    // closeAllOrders emptied the list, so the new order is the first in it and controlling,
    // counted from 1, names it.
    OrderList& list = ordersOf(area);
    list.orders.push_back(std::move(o));
    list.controlling = 1;
    return call<Slot::GoTop>(area);
}

}  // namespace

// Replaces whatever was held; a null info only clears it. The set then waits for the next create
// or rebuild, which uses it up.
Status __dtxOrderCondition(Area*, OrderCondInfo* info) {
    creationConditions().reset();
    if (info == nullptr) return kSuccess;
    Conditions c;
    c.given = *info;
    // Negative counts become 0, which the tests below read as not given.
    c.given.every = std::max(c.given.every, 0);
    c.given.nextCount = std::max(c.given.nextCount, 0);
    c.given.record = std::max(c.given.record, 0);
    const OrderCondInfo& g = c.given;
    const bool forText = g.forText.isString() && !g.forText.asString().empty();
    c.conditionsGiven = forText || g.forCondition.isEvaluator() || g.all ||
                        g.evalCondition.isEvaluator() || g.nextCount > 0 || g.record > 0 ||
                        g.rest || g.descending;
    // Limited means that records may be left out for reasons other than the FOR condition. FOR
    // alone gives conditionsGiven without limited; a nextCount of 10 gives both.
    c.limited = c.conditionsGiven && (g.all || g.whileCondition.isEvaluator() || g.nextCount > 0 ||
                                      g.record > 0 || g.rest);
    creationConditions() = c;
    return kSuccess;
}

// The held conditions serve one creation only, so they are cleared on both ways out, failed or
// not; otherwise they would shape the next, unrelated order.
Status __dtxOrderCreate(Area* area, OrderCreateInfo* info) {
    dbf::ChangeScope change(area);
    if (!info->bagName.isString() || info->bagName.asString().empty()) {
        raiseArgumentError(kSubNoBagName, "ORDCREATE");
        creationConditions().reset();
        return change.end(kFailure);
    }
    // Conditions passed with the call replace those set earlier; without them the earlier ones
    // apply.
    if (info->condition != nullptr) __dtxOrderCondition(area, info->condition);
    const Status s = createOrder(area, info);
    creationConditions().reset();
    return change.end(s);
}

// Rebuilds the open orders one by one and goes on after a failure, so one order that cannot be
// locked or written does not keep the others from being rebuilt; the failure still decides the
// final status.
Status __dtxOrderListRebuild(Area* area) {
    dbf::ChangeScope change(area);
    if (call<Slot::GoCold>(area) != kSuccess) {
        creationConditions().reset();
        return change.end(kFailure);
    }
    bool ok = true;
    if (OrderList* list = ordersIfAny(area)) {
        for (auto& o : list->orders) {
            if (!acquireOrderLock(area, *o)) {
                ok = false;
                continue;
            }
            // Of the held conditions the build reads only the progress evaluator and its interval;
            // the FOR condition is the order's own. They are reset after the loop so that every
            // order gets them.
            const bool built = rebuildOrder(area, *o, heldConditions());
            releaseOrderLock(area, *o);
            if (!built) {
                dbf::raiseWriteFailure(dbfArea(area), o->fileName);
                ok = false;
            }
        }
    }
    creationConditions().reset();
    // The rebuild leaves the area on the empty record, so it is positioned again even when an
    // order failed.
    const Status s = call<Slot::GoTop>(area);
    return change.end(ok ? s : kFailure);
}

namespace {

// After the table's pack or emptying: every order is rebuilt from the records left, so none
// holds a key past the count.
Status rebuildAfter(Area* area, Status s) {
    // A failed table operation passes its status through and leaves the orders untouched.
    OrderList* list = ordersIfAny(area);
    if (s != kSuccess || list == nullptr || list->orders.empty()) return s;
    const Status rebuilt = __dtxOrderListRebuild(area);
    // Moved only when all orders were rebuilt, since only then do they cover the records up to the
    // new count.
    if (rebuilt == kSuccess) list->highestKeyed = dbfArea(area)->recordCount;
    return rebuilt;
}

// Rebuilds every order from the packed copy before it takes the table's place.
Status rebuildForPackedTable(Area* area) {
    return rebuildAfter(area, kSuccess);
}

}  // namespace

Status __dtxPack(Area* area) {
    dbf::ChangeScope change(area);
    DBFAREA* a = dbfArea(area);
    // The inherited Pack calls back through this pointer while it runs. It is set for that call
    // alone and cleared whatever the outcome.
    a->ordersForPackedTable = &rebuildForPackedTable;
    const Status s = __dtxSuper.get<Slot::Pack>()(area);
    a->ordersForPackedTable = nullptr;
    return change.end(s);
}

Status __dtxZap(Area* area) {
    dbf::ChangeScope change(area);
    // The inherited Zap runs first, as the argument, so the rebuild sees the emptied table; with 0
    // records each order becomes a single empty root page.
    return change.end(rebuildAfter(area, __dtxSuper.get<Slot::Zap>()(area)));
}

}  // namespace cf
