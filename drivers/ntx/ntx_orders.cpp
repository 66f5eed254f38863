// Opening and closing orders, focus, the order queries, and the inherited operations that must
// know about the orders: New, Flush and Close.
#include <cstring>
#include <utility>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/table_journal.h"
#include "drivers/ntx/ntx_build.h"
#include "drivers/ntx/ntx_keys.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/ntx/ntx_order.h"
#include "drivers/ntx/ntx_tree.h"
#include "engine/error_codes.h"
#include "engine/expression.h"
#include "engine/nation_upper.h"

namespace cf {

using namespace ntx;

namespace {

// DBFNTX work areas in use.
size_t areasInUse = 0;

// Order queries that go through the tree.
constexpr uint16_t kInfoFor = 1;
constexpr uint16_t kInfoKey = 2;
constexpr uint16_t kInfoPosition = 3;
constexpr uint16_t kInfoName = 5;
constexpr uint16_t kInfoNumber = 6;
constexpr uint16_t kInfoBagName = 7;
constexpr uint16_t kInfoBagExtension = 8;
constexpr uint16_t kInfoKeyCount = 26;
constexpr uint16_t kInfoSetTop = 39;
constexpr uint16_t kInfoSetBottom = 40;
constexpr uint16_t kInfoClearTop = 41;
constexpr uint16_t kInfoClearBottom = 42;

// The header is written through the handle, so that comes before the close. Storage is not freed
// here; the caller drops the order from the list.
void closeOrder(Order& o) {
    rewriteHeaderIfChanged(o);
    if (o.file != platform::kInvalidHandle) platform::env().close(o.file);
    o.file = platform::kInvalidHandle;
}

// Sets one end of the scope and answers the value that end had before. A value that has no key
// form (negative length) changes nothing, and the bound already held is the answer.
Value setScope(Order& o, bool bottom, const Value& value) {
    ScopeBound& b = bottom ? o.bottom : o.top;
    std::vector<uint8_t> key(o.keyLength());
    const int length = keyBytes(value, o.keyLength(), o.header.decimals, key.data());
    if (length < 0) return b.held();
    const Value previous = b.take(value, std::move(key), static_cast<uint16_t>(length));
    // Both ends must be set for the range to be empty, and the top must sort after the bottom in
    // the order's own direction. With an ascending order, top "M" and bottom "C" leave no keys;
    // equal bounds compare as 0 and keep the range open.
    o.emptyRange =
        o.top.set && o.bottom.set &&
        compareKeys(o.top.key.data(), o.bottom.key.data(), o.keyLength(), o.descending()) > 0;
    return previous;
}

Value clearScope(Order& o, bool bottom) {
    const Value previous = (bottom ? o.bottom : o.top).clear();
    // A range can be empty only between two bounds, so removing either one ends that state without
    // another comparison.
    o.emptyRange = false;
    return previous;
}

// The position of the current record among the keys (0: not there), or the count of keys.
Value keyPosition(Area* area, Order& o, bool count) {
    DBFAREA* a = dbfArea(area);
    // A count needs no current record, so only the position query asks whether the area is
    // positioned.
    if (o.emptyRange || (!count && !a->positioned)) return Value::integer(0);
    if (!acquireOrderLock(area, o)) return Value::integer(0);
    int64_t n = 0, found = 0;
    // Each key is counted before its record is compared, which makes positions 1-based: with keys
    // for records 3, 9 and 7 in that order and record 7 current, the walk stops with found = 3. A
    // record without a key in the walk leaves found at 0.
    walkKeys(o, [&](const uint8_t*, uint32_t rec) {
        ++n;
        if (!count && rec == a->currentRecord) {
            found = n;
            return false;
        }
        return true;
    });
    releaseOrderLock(area, o);
    // Damage met during the walk is only marked on the order. It is raised here, once the lock is
    // released, so that the lock is not held while the failure is handled.
    reportDamage(area, o);
    return Value::integer(count ? n : found);
}

// Goes to the record of the n-th key (record 0 when there is none).
Value keyGoto(Area* area, Order& o, int64_t wanted) {
    uint32_t target = 0;
    // A position below 1, an empty range or a lock not had skips the walk and leaves target at 0;
    // the Goto below still runs, with record 0.
    if (!o.emptyRange && wanted >= 1 && acquireOrderLock(area, o)) {
        int64_t n = 0;
        walkKeys(o, [&](const uint8_t*, uint32_t rec) {
            // For wanted = 3 the first two keys return true and the walk goes on; the third gives
            // its record and ends it. When the keys run out first, target stays 0.
            if (++n < wanted) return true;
            target = rec;
            return false;
        });
        releaseOrderLock(area, o);
        reportDamage(area, o);
    }
    const bool ok = call<Slot::Goto>(area, target) == kSuccess;
    // For the controlling order the descent path is set again on the entry of this key and record,
    // because later steps through the tree start from that path. Another order's path is left as
    // the walk made it.
    if (Order* c = controllingOrder(area); c == &o && target != 0) {
        std::vector<uint8_t> key(o.keyLength());
        if (acquireOrderLock(area, o)) {
            recordKey(area, o, key.data());
            findEntry(o, key.data(), target);
            releaseOrderLock(area, o);
        }
    }
    return Value::logical(ok);
}

// The work key, cleared to zeros at full key length. The pointer holds only until workKey is next
// assigned.
uint8_t* scratchKey(Order& o) {
    o.workKey.assign(o.keyLength(), 0);
    return o.workKey.data();
}

// The header's file name check and the order's members from it; false for a file that is no
// index of this table.
// After the table's journal put the file's bytes back: the pages and the header as the file
// has them again.
void takeFileAsItIs(Order& o) {
    // Cached and dirty pages go first: they show the change that was undone, and a dirty page left
    // behind would be written over the restored bytes by the next writePages.
    forgetPages(o);
    uint8_t bytes[kHeaderReadSize];
    Header header;
    // The header is parsed into a local, so a short read or a bad header leaves the order's
    // previous header and header bytes in place.
    if (platform::env().read(o.file, 0, bytes, sizeof bytes) ==
            static_cast<int64_t>(sizeof bytes) &&
        parseHeader(bytes, sizeof bytes, &header) == HeaderStatus::Ok) {
        o.header = header;
        std::memcpy(o.headerBytes.data(), bytes, sizeof bytes);
    }
    uint64_t size = 0;
    if (platform::env().size(o.file, &size)) o.fileEnd = size;
    // The change is no longer in the file, so closing or flushing must not write a header on its
    // account.
    o.changed = false;
}

// Fills an order from its open file. The header is parsed first because the key length, both
// expressions and the kind of lock come from it. On false the members may be partly filled and the
// file is still open: the caller closes it and discards the order.
bool loadOrder(Area* area, Order& o) {
    uint8_t bytes[kHeaderReadSize];
    const int64_t got = platform::env().read(o.file, 0, bytes, sizeof bytes);
    uint64_t size = 0;
    if (got != static_cast<int64_t>(sizeof bytes) || !platform::env().size(o.file, &size) ||
        parseHeader(bytes, sizeof bytes, &o.header) != HeaderStatus::Ok) {
        return false;
    }
    // The root and the free list must lie in the file.
    if (!validPageOffset(o.header.root, size) ||
        (o.header.freePage != 0 && !validPageOffset(o.header.freePage, size))) {
        return false;
    }
    std::memcpy(o.headerBytes.data(), bytes, sizeof bytes);
    if (compileExpression(o.header.keyText, &o.keyExpression) != kSuccess) return false;
    if (!o.header.forText.empty() &&
        compileExpression(o.header.forText, &o.forExpression) != kSuccess) {
        return false;
    }
    // Files come from anywhere: expressions that do not evaluate on the current record, or
    // give no key (or no logical condition), make the file unusable here.
    if (call<Slot::EvalBlock>(area, o.keyExpression) != kSuccess ||
        keyBytes(*area->valResult, o.keyLength(), o.header.decimals, scratchKey(o)) < 0) {
        return false;
    }
    // Without a FOR text the expression stays nil and this test is passed over.
    if (o.forExpression.isEvaluator() &&
        (call<Slot::EvalBlock>(area, o.forExpression) != kSuccess ||
         !area->valResult->isLogical())) {
        return false;
    }
    o.hasFor = !o.header.forText.empty();
    // The tree checks page offsets against this end and places new pages at it when the free list
    // is empty.
    o.fileEnd = size;
    o.keyField = keyFieldOf(area, o.header.keyText, o.keyLength(), o.header.decimals);
    // The key buffers get their full size here, since the tree copies keyLength bytes into
    // currentKey without checking its size.
    o.currentKey.assign(o.keyLength(), 0);
    o.workKey.assign(o.keyLength(), 0);
    o.oldKey.assign(o.keyLength(), 0);
    o.lock = makeIndexLock(o.file, o.header.newLocks());
    return true;
}

}  // namespace

namespace ntx {

std::string orderNameOf(const std::string& headerName, const std::string& fileName) {
    if (!headerName.empty()) return headerName;
    // The base name is cut first and then put in upper case: customers_by_name.ntx gives
    // CUSTOMERS_. A name from the header is answered as it stands.
    return nationUpper(files::splitFileName(fileName).base.substr(0, kOrderNameSize));
}

std::unique_ptr<Order> openOrder(Area* area, const std::string& given, bool retry) {
    DBFAREA* a = dbfArea(area);
    auto o = std::make_unique<Order>();
    o->shared = a->shared;
    o->readOnly = a->readOnly;
    // The order file is opened with the same access and sharing as its table.
    const auto access = a->readOnly ? platform::Access::ReadOnly : platform::Access::ReadWrite;
    const auto share = a->shared ? platform::Share::Shared : platform::Share::Exclusive;
    o->file = retry ? dbf::openWithRetry(area, given, kExtension, access, share, kSubOrderOpen,
                                         &o->fileName)
                    : files::openFile(given, kExtension, access, share, &o->fileName);
    if (o->file == platform::kInvalidHandle) return nullptr;
    if (!loadOrder(area, *o)) {
        // Order has no destructor that closes the handle, and this one never reaches the list that
        // closeAllOrders works through, so it is closed here.
        platform::env().close(o->file);
        dbf::raise(area, {EG_CORRUPTION, kSubOrderCorrupt, 0, 0, o->fileName, 0});
        return nullptr;
    }
    // The order's pages change with the records: the table's journal keeps what they held.
    Order* order = o.get();
    // The callback keeps a plain pointer. It stays good when the unique_ptr moves into the list,
    // since the order itself does not move, but the guard must be withdrawn before the order is
    // destroyed.
    dbf::guardTableFile(area, order->file, order->fileName, [order] { takeFileAsItIs(*order); });
    o->bagName = nationUpper(o->fileName);
    o->name = orderNameOf(o->header.orderName, o->fileName);
    return o;
}

void closeAllOrders(Area* area) {
    OrderList* list = ordersIfAny(area);
    if (list == nullptr) return;
    while (!list->orders.empty()) {
        // The guard is withdrawn while the handle is still valid and the order its callback points
        // to still exists.
        dbf::unguardTableFile(area, list->orders.back()->file);
        closeOrder(*list->orders.back());
        list->orders.pop_back();
    }
    list->controlling = 0;
}

}  // namespace ntx

Status __dtxNew(Area* area) {
    ++areasInUse;
    const Status s = __dtxSuper.get<Slot::New>()(area);
    // With this hook the table can have the keys of appended records removed when it takes those
    // records back.
    dbfArea(area)->withdrawKeysPast = &withdrawAppendedKeys;
    return s;
}

Status __dtxClose(Area* area) {
    DBFAREA* a = dbfArea(area);
    dbf::closeAfterTakenBackChange(area);
    // The orders close even when the pending record cannot be written.
    const Status cold = a->descendantPart ? call<Slot::GoCold>(area) : kSuccess;
    // The table first: records it could not write take their keys with them.
    const Status closed = __dtxSuper.get<Slot::Close>()(area);
    OrderList* list = ordersIfAny(area);
    // Keys were given to records the table did not keep: with highestKeyed 12 and recordCount 10,
    // the keys of records 11 and 12 go. This must run before closeAllOrders, while the order files
    // are still open.
    if (list != nullptr && list->highestKeyed > a->recordCount)
        withdrawKeysPast(area, a->recordCount);
    closeAllOrders(area);
    delete list;
    a->descendantPart = nullptr;
    // The counter is unsigned, so a close without a matching New must not take it below zero.
    if (areasInUse > 0) --areasInUse;
    // A failure to write the pending record came first and is reported ahead of the result of
    // closing the table.
    return cold != kSuccess ? cold : closed;
}

Status __dtxFlush(Area* area) {
    // The table is flushed first, so that recordCount is settled before it decides which keys must
    // go; the headers and the commit follow that removal. The status answered is the table's
    // alone.
    const Status s = __dtxSuper.get<Slot::Flush>()(area);
    DBFAREA* a = dbfArea(area);
    if (OrderList* list = ordersIfAny(area)) {
        if (list->highestKeyed > a->recordCount) withdrawKeysPast(area, a->recordCount);
        for (auto& o : list->orders) {
            rewriteHeaderIfChanged(*o);
            platform::env().commit(o->file);
        }
    }
    return s;
}

Status __dtxOrderListAdd(Area* area, OrderInfo* info) {
    // The pending change is finished with the orders that saw it begin. An order added in the
    // middle of it would hold no old key for the record and would take it for a new one.
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    if (!info->bagName.isString()) return kFailure;
    const std::string& given = info->bagName.asString();
    OrderList& list = ordersOf(area);
    // Checked before the file is opened: with 15 orders in the list the sixteenth is refused and
    // no handle has to be given back.
    if (list.orders.size() >= kMaxOrders) {
        dbf::raise(area, {EG_LIMIT, kSubTooManyOrderFiles, 0, 0, given, 0});
        return kFailure;
    }
    auto o = openOrder(area, given, true);
    if (o == nullptr) return kFailure;
    list.orders.push_back(std::move(o));
    // Only the first order opened takes control by itself; later ones leave the controlling order
    // as it is.
    if (list.orders.size() == 1) list.controlling = 1;
    return call<Slot::GoTop>(area);
}

Status __dtxOrderListClear(Area* area) {
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    closeAllOrders(area);
    return kSuccess;
}

Status __dtxOrderListFocus(Area* area, OrderInfo* info) {
    const Order* current = controllingOrder(area);
    // The answer is the order in control before the call, even when the focus then moves; an empty
    // name stands for record-number order.
    info->result = Value::string(current ? current->name : "");
    OrderList* list = ordersIfAny(area);
    if (list == nullptr || info->order.isNil()) return kSuccess;
    size_t wanted = list->controlling;
    if (info->order.isString()) {
        std::string name = nationUpper(info->order.asString());
        // Trailing spaces do not count. For a name of spaces only, find_last_not_of gives npos,
        // and npos + 1 wraps to 0, so the whole name is erased and record-number order is chosen.
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) {
            wanted = 0;
        } else {
            findOrder(area, Value::string(name), &wanted);
            // Here 0 means that no order has the name, not record-number order, so the focus stays
            // where it was.
            if (wanted == 0) return kSuccess;
        }
    } else if (info->order.isNumber()) {
        const int64_t n = info->order.asInteger();
        // 0 up to the number of open orders is accepted, 0 being record-number order. Any other
        // number leaves the focus alone and still answers success.
        if (n < 0 || static_cast<size_t>(n) > list->orders.size()) return kSuccess;
        wanted = static_cast<size_t>(n);
    } else {
        return kSuccess;
    }
    if (wanted == list->controlling) return kSuccess;
    // The pending record is written before the focus moves; when that fails, the old order stays
    // in control.
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    // Neither order's saved path can be relied on to lead to the current record after the switch,
    // so both are dropped and must be built by a new search.
    if (Order* old = controllingOrder(area)) old->path.clear();
    list->controlling = wanted;
    if (Order* now = controllingOrder(area)) now->path.clear();
    return kSuccess;
}

Status __dtxOrderInfo(Area* area, uint16_t kind, OrderInfo* info) {
    size_t number = 0;
    // Without an area or a matching order, o is null: text queries answer an empty string, numbers
    // answer 0 and scope queries answer nil. An unknown kind also answers nil with success.
    Order* o = area ? findOrder(area, info->order, &number) : nullptr;
    info->result = Value();
    switch (kind) {
        case kInfoFor:
            info->result = Value::string(o ? o->header.forText : "");
            break;
        case kInfoKey:
            info->result = Value::string(o ? o->header.keyText : "");
            break;
        case kInfoPosition:
            if (o == nullptr) {
                info->result = Value::integer(0);
            } else if (info->newValue.isNumber()) {
                info->result = keyGoto(area, *o, info->newValue.asInteger());
            } else {
                info->result = keyPosition(area, *o, false);
            }
            break;
        case kInfoName:
            info->result = Value::string(o ? o->name : "");
            break;
        case kInfoNumber:
            info->result = Value::integer(o ? static_cast<int64_t>(number) : 0);
            break;
        case kInfoBagName:
            info->result = Value::string(o ? o->bagName : "");
            break;
        case kInfoBagExtension:
            // The extension is the same for every order, so it is answered even when no order is
            // found.
            info->result = Value::string(".NTX");
            break;
        case kInfoKeyCount:
            info->result = o ? keyPosition(area, *o, true) : Value::integer(0);
            break;
        case kInfoSetTop:
        case kInfoSetBottom:
            if (o) info->result = setScope(*o, kind == kInfoSetBottom, info->newValue);
            break;
        case kInfoClearTop:
        case kInfoClearBottom:
            if (o) info->result = clearScope(*o, kind == kInfoClearBottom);
            break;
        default:
            break;
    }
    return kSuccess;
}

}  // namespace cf
