// The order list of a work area, the order lock, and the keys of the current record.
#include "drivers/ntx/ntx_order.h"

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/read_ahead.h"
#include "drivers/dbf/table_journal.h"
#include "drivers/ntx/ntx_keys.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/ntx/ntx_tree.h"
#include "engine/error_codes.h"
#include "engine/nation_upper.h"
#include "engine/termination.h"

namespace cf::ntx {

OrderList* ordersIfAny(Area* area) {
    return static_cast<OrderList*>(dbfArea(area)->descendantPart);
}

// Creates the list on first use and hangs it on the area; ordersIfAny answers null until then,
// which lets callers skip order work for a table without orders.
OrderList& ordersOf(Area* area) {
    DBFAREA* a = dbfArea(area);
    if (a->descendantPart == nullptr) a->descendantPart = new OrderList;
    return *static_cast<OrderList*>(a->descendantPart);
}

// The controlling number counts from 1, with 0 for none, so order 1 is orders[0].
Order* controllingOrder(Area* area) {
    OrderList* list = ordersIfAny(area);
    if (list == nullptr || list->controlling == 0 || list->controlling > list->orders.size()) {
        return nullptr;
    }
    return list->orders[list->controlling - 1].get();
}

// Nil means the controlling order, a number is a position from 1, and a string is a name, where
// the first match wins. Other types, and numbers out of range, give 0 and null.
Order* findOrder(Area* area, const Value& order, size_t* number) {
    OrderList* list = ordersIfAny(area);
    size_t n = 0;
    if (list != nullptr) {
        if (order.isNil()) {
            n = list->controlling;
        } else if (order.isNumber()) {
            const int64_t k = order.asInteger();
            n = k >= 1 && static_cast<size_t>(k) <= list->orders.size() ? static_cast<size_t>(k)
                                                                        : 0;
        } else if (order.isString()) {
            std::string name = nationUpper(order.asString());
            // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole name is erased.
            name.erase(name.find_last_not_of(' ') + 1);
            for (size_t i = 0; i < list->orders.size() && n == 0; ++i) {
                if (list->orders[i]->name == name) n = i + 1;
            }
        }
    }
    if (number != nullptr) *number = n;
    return n == 0 || list == nullptr || n > list->orders.size() ? nullptr
                                                                : list->orders[n - 1].get();
}

namespace {

// The system error decides which subcode is raised, so callers set it to 0 before the lock call;
// otherwise an older error would be reported as this one's.
int16_t raiseLock(Area* area, Order& o, uint16_t withCode, uint16_t withoutCode, uint16_t flags,
                  uint16_t tries) {
    const uint16_t os = platform::env().lastError();
    return dbf::raise(area,
                      {EG_LOCK, os != 0 ? withCode : withoutCode, flags, os, o.fileName, tries});
}

}  // namespace

// Locks nest by count: only the outermost call takes the file lock and rereads the header, and
// each successful call needs its own releaseOrderLock. An order in exclusive use needs no lock and
// succeeds at once.
bool acquireOrderLock(Area* area, Order& o) {
    if (!o.shared) return true;
    if (o.lockDepth > 0) {
        ++o.lockDepth;
        return true;
    }
    for (;;) {
        platform::env().setLastError(0);
        const int got = o.header.writeLock() ? __IndexWriteLock(&o.lock) : __IndexExclLock(&o.lock);
        if (got) {
            // A writer that died holding the lock may have left pages half changed.
            dbf::playBackDeadWriters(area);
            break;
        }
        // The loop goes round only while the raised error is answered with a retry; any other
        // answer leaves the order unlocked.
        if (raiseLock(area, o, kSubLockFailed, kSubLockTimedOut, EF_CANRETRY, 1) != E_RETRY) {
            return false;
        }
    }
    uint8_t state[kHeaderStateSize];
    uint64_t size = 0;
    if (platform::env().read(o.file, 0, state, sizeof state) == kHeaderStateSize) {
        const uint16_t counter = get16(state + kOffCounter);
        o.header.root = get32(state + kOffRoot);
        o.header.freePage = get32(state + kOffFree);
        // A different counter means another program changed the tree since this one last looked,
        // so the held path, the cached pages and the known file end are out of date. With an equal
        // counter the cached pages stay in use.
        if (counter != o.header.counter) {
            o.header.counter = counter;
            if (platform::env().size(o.file, &size)) o.fileEnd = size;
            o.path.clear();
            forgetPages(o);
        }
    }
    o.lockDepth = 1;
    return true;
}

namespace {

void unlockOrder(Area* area, Order& o) {
    o.lockDepth = 0;
    platform::env().setLastError(0);
    const int done =
        o.header.writeLock() ? __IndexWriteUnlock(&o.lock) : __IndexExclUnlock(&o.lock);
    if (!done) raiseLock(area, o, kSubUnlockFailed, kSubUnlockNoCode, 0, 0);
}

}  // namespace

// In GoCold, HeldOrderLocks takes the depth to 1 and maintainOrder to 2; maintainOrder's release
// brings it back to 1, and only the release in the HeldOrderLocks destructor goes on to the code
// below.
void releaseOrderLock(Area* area, Order& o) {
    if (!o.shared || o.lockDepth == 0) return;
    if (--o.lockDepth > 0) return;
    // Inside a change the lock stays until the change is whole: another writer's pages must
    // not be written between this change's pages and its end (its rollback would put them
    // back).
    if (o.lockHeldForChange) {
        o.lockDepth = 1;
        return;
    }
    Order* held = &o;
    // When the journal defers the release, the depth goes back to 1 to stand for the change's own
    // hold, and a later acquire just counts up from it. The callback unlocks only at depth 1; at a
    // higher depth a nested holder is still at work, and its last release does the unlocking. The
    // callback keeps a plain pointer, so the order must outlive the change.
    if (dbf::releaseWhenWhole(area, o.file, [area, held] {
            held->lockHeldForChange = false;
            if (held->lockDepth == 1) unlockOrder(area, *held);
        })) {
        o.lockHeldForChange = true;
        o.lockDepth = 1;
        return;
    }
    unlockOrder(area, o);
}

void noteChange(Order& o, bool stateMoved) {
    if (!o.shared && !stateMoved) return;
    // The counter wraps from 65535 to 0, which does no harm because acquireOrderLock tests only
    // whether it differs.
    if (o.shared) o.header.counter = static_cast<uint16_t>(o.header.counter + 1);
    uint8_t state[kHeaderStateSize];
    putHeaderState(state, o.header);
    // The kept header image follows too, since rewriteHeaderIfChanged writes that image out whole.
    putHeaderState(o.headerBytes.data(), o.header);
    platform::env().write(o.file, 0, state, sizeof state);
    // In exclusive use the counter still becomes 1 at the close.
    if (o.shared) o.changed = false;
}

void rewriteHeaderIfChanged(Order& o) {
    // Shared orders are left out because noteChange has already written their header state with
    // each change.
    if (o.shared || !o.changed || o.readOnly) return;
    o.header.counter = 1;
    putHeaderState(o.headerBytes.data(), o.header);
    platform::env().write(o.file, 0, o.headerBytes.data(), o.headerBytes.size());
    o.changed = false;
}

// Copies the key straight from the record buffer when the order's key is a plain field, sparing an
// evaluation. False is no error: it tells the caller to evaluate the key expression instead.
// Numeric fields are taken only if the caller asks for them and their text is exactly what
// numberKey would write.
bool keyFromField(Area* area, const Order& o, uint8_t* out, bool numbers) {
    if (o.keyField < 0) return false;
    const auto f = static_cast<size_t>(o.keyField);
    const FieldType type = area->lpFields[f].type;
    if (type != FieldType::Character && !(numbers && type == FieldType::Numeric)) return false;
    DBFAREA* a = dbfArea(area);
    const uint8_t* record = dbf::currentRecordBytes(a);
    if (record == nullptr) return false;
    const uint8_t* bytes = record + a->fieldOffsets[f];
    if (type == FieldType::Numeric && !numberTextIsKeyText(bytes, o.keyLength(), o.header.decimals))
        return false;
    std::memcpy(out, bytes, o.keyLength());
    if (type == FieldType::Numeric) numberTextToKey(out, o.keyLength());
    return true;
}

// Numeric fields are not taken by the shortcut here, so their keys come from the evaluated value,
// which EvalBlock leaves in valResult.
void recordKey(Area* area, Order& o, uint8_t* out) {
    if (keyFromField(area, o, out, false)) return;
    if (call<Slot::EvalBlock>(area, o.keyExpression) != kSuccess) {
        internalError(kKeyEvaluationFailed);
    }
    if (keyBytes(*area->valResult, o.keyLength(), o.header.decimals, out) < 0) {
        internalError(kNoKeyForm);
    }
}

bool passesFor(Area* area, Order& o) {
    if (!o.forExpression.isEvaluator()) return true;
    // A FOR condition that yields anything but a logical counts as a failed evaluation.
    if (call<Slot::EvalBlock>(area, o.forExpression) != kSuccess || !area->valResult->isLogical()) {
        internalError(kKeyEvaluationFailed);
    }
    return area->valResult->asLogical();
}

// The marks, path and cached pages are cleared before the error is raised, so a handler that uses
// the order again starts from the file's pages. The answer is true when there was damage to
// report.
bool reportDamage(Area* area, Order& o) {
    if (!o.damaged) return false;
    o.damaged = false;
    o.path.clear();
    forgetPages(o);
    if (o.writeFailed) {
        o.writeFailed = false;
        dbf::raise(area, {EG_WRITE, dbf::kSubWrite, 0, o.writeError, o.fileName, 0});
    } else {
        dbf::raise(area, {EG_CORRUPTION, kSubOrderCorrupt, 0, 0, o.fileName, 0});
    }
    return true;
}

Status tableGoto(Area* area, uint32_t recNo) {
    // Calls the parent driver's Goto through the super table, so this driver's own __dtxGoto is
    // not entered.
    return __dtxSuper.get<Slot::Goto>()(area, recNo);
}

bool filterActive(const Area* area) {
    return area->dbfiCondition && area->dbfiCondition->isEvaluator();
}

}  // namespace cf::ntx
