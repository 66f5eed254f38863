// Keeping every open order in step with the records. GoHot takes each order's key of the
// record before its first change; GoCold takes the key after the changes and moves the
// record's key only in the orders where it changed, each order under its lock.
//
// A unique order keeps exactly one key per distinct value, values that the collated
// comparison calls equal being one: a new value's key goes in when no equal key is there, and
// when the record that holds a value's key takes another value, the first other record that
// still has an equal value takes its place with its own key.
//
// Every order's new key is computed before any order changes: a key that fails to evaluate
// ends the program before the record is written, and must not leave other orders holding
// keys of a record that the file does not have.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/record_scan.h"
#include "drivers/dbf/table_journal.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/ntx/ntx_order.h"
#include "drivers/ntx/ntx_tree.h"
#include "engine/collation.h"
#include "engine/error_codes.h"

namespace cf {

using namespace ntx;

namespace {

// A change of the tree that met a damaged page is given up whole: nothing of it is written
// and the order keeps the root, free list and end it had.
class TreeChange {
public:
    explicit TreeChange(Order& o)
        : o_(o), root_(o.header.root), free_(o.header.freePage), end_(o.fileEnd) {}
    // Writes the changed pages, or gives the change up; then, in shared use, the header.
    void finish() {
        if (!o_.damaged) writePages(o_);
        if (o_.damaged) {
            forgetPages(o_);
            o_.header.root = root_;
            o_.header.freePage = free_;
            o_.fileEnd = end_;
            return;
        }
        noteChange(o_, o_.header.root != root_ || o_.header.freePage != free_);
    }

private:
    Order& o_;
    uint32_t root_, free_;
    uint64_t end_;
};

// The order locks that one change holds across all its orders (shared use): released when it
// is through them all, so that what a refusal takes back is what no other program has seen or
// changed since.
class HeldOrderLocks {
public:
    explicit HeldOrderLocks(Area* area) : area_(area) {}
    ~HeldOrderLocks() {
        for (Order* o : held_)
            releaseOrderLock(area_, *o);
    }
    HeldOrderLocks(const HeldOrderLocks&) = delete;
    HeldOrderLocks& operator=(const HeldOrderLocks&) = delete;
    bool take(Order& o) {
        if (!acquireOrderLock(area_, o)) return false;
        held_.push_back(&o);
        return true;
    }

private:
    Area* area_;
    std::vector<Order*> held_;
};

// A unique order's value whose key left with the record that held it.
struct Vacancy {
    Order* order;
    std::vector<uint8_t> key;
};

// One order's part of GoCold, with the record's new key in the order's work key and whether
// it passes the FOR condition; false when the lock was not had or the tree is damaged (left
// marked in the order, for the caller to report).
bool maintainOrder(Area* area, Order& o, bool passes, std::vector<Vacancy>* vacancies) {
    DBFAREA* a = dbfArea(area);
    const uint16_t kl = o.keyLength();
    const uint32_t rec = a->currentRecord;
    if (!acquireOrderLock(area, o)) return false;
    TreeChange change(o);
    // An appended record has no key in the order yet, also when its change is made again
    // after a failed write (the journal took its keys back).
    const bool fresh = a->appended && !o.hotKnown;
    bool isNew = fresh || !o.oldPasses;
    bool changed = false;
    if (!isNew) {
        changed = std::memcmp(o.workKey.data(), o.oldKey.data(), kl) != 0;
        if (changed || !passes) {
            o.path.clear();
            if (findEntry(o, o.oldKey.data(), rec)) {
                if (removeAtPath(o) && o.header.unique) vacancies->push_back({&o, o.oldKey});
            } else if (!o.damaged) {
                if (!o.header.unique && !o.hasFor && !o.header.limited()) {
                    dbf::raise(area,
                               {EG_CORRUPTION, kSubOldKeyMissing, EF_CANDEFAULT, 0, o.fileName, 1});
                }
                isNew = passes;
            }
        }
    }
    if (!passes) {
        o.currentRecord = rec;
        o.path.clear();
    }
    std::memcpy(o.currentKey.data(), o.workKey.data(), kl);
    if ((isNew || changed) && passes && !o.damaged) {
        o.currentRecord = rec;
        o.path.clear();
        if (!o.header.unique || !containsKey(o, o.workKey.data())) {
            insertEntry(o, o.workKey.data(), rec);
            OrderList& list = ordersOf(area);
            list.highestKeyed = std::max(list.highestKeyed, rec);
        }
        o.path.clear();
    }
    change.finish();
    releaseOrderLock(area, o);
    // The caller reports the damage (or the failed write) once what the other orders got of
    // the change is taken back: a handler that ends the program then finds every file as the
    // change found it. A damaged tree refuses the change for good; a page that could not be
    // written (a full disk) only stops this try.
    if (o.damaged || o.writeFailed) {
        if (o.damaged && !o.writeFailed) ordersOf(area).changeRefused = true;
        return false;
    }
    // The old key is kept until the record is written: should the record not reach the file,
    // the table's journal takes the keys back with it, and the next GoCold makes the change
    // again from the record's keys as the order file has them.
    return true;
}

// The first record other than the one that left whose key equals the vacant value takes it.
bool fillVacancy(Area* area, const Vacancy& v, uint32_t left) {
    Order& o = *v.order;
    std::vector<uint8_t> key(o.keyLength());
    const uint32_t heir = dbf::firstRecordWhere(area, left, [&] {
        if (!passesFor(area, o)) return false;
        recordKey(area, o, key.data());
        return collatedCompare(key.data(), v.key.data(), key.size()) == 0;
    });
    if (heir == 0) return true;
    if (!acquireOrderLock(area, o)) return false;
    TreeChange change(o);
    if (!containsKey(o, key.data())) insertEntry(o, key.data(), heir);
    o.path.clear();
    change.finish();
    releaseOrderLock(area, o);
    return !reportDamage(area, o);
}

}  // namespace

namespace ntx {

bool withdrawKeysPast(Area* area, uint32_t count) {
    OrderList& list = ordersOf(area);
    bool all = true;
    for (auto& order : list.orders) {
        Order& o = *order;
        const uint16_t kl = o.keyLength();
        std::vector<uint8_t> keys;
        std::vector<uint32_t> records;
        if (!acquireOrderLock(area, o)) {
            all = false;
            continue;
        }
        TreeChange change(o);
        walkKeys(o, [&](const uint8_t* key, uint32_t rec) {
            if (rec > count) {
                keys.insert(keys.end(), key, key + kl);
                records.push_back(rec);
            }
            return true;
        });
        for (size_t i = 0; !o.damaged && i < records.size(); ++i) {
            o.path.clear();
            if (findEntry(o, keys.data() + i * kl, records[i])) removeAtPath(o);
        }
        o.path.clear();
        change.finish();
        releaseOrderLock(area, o);
        if (reportDamage(area, o)) all = false;
    }
    list.highestKeyed = count;
    return all;
}

bool withdrawAppendedKeys(Area* area, uint32_t count) {
    return ordersIfAny(area) == nullptr || withdrawKeysPast(area, count);
}

}  // namespace ntx

Status __dtxGoHot(Area* area) {
    const Status s = __dtxSuper.get<Slot::GoHot>()(area);
    OrderList* list = ordersIfAny(area);
    if (s != kSuccess || list == nullptr) return s;
    list->changeRefused = false;
    for (auto& o : list->orders) {
        o->oldPasses = passesFor(area, *o);
        recordKey(area, *o, o->oldKey.data());
        o->hotKnown = true;
    }
    return kSuccess;
}

// An order that could not be kept up to date (its lock not had, a damaged page) stops the
// change before the record is written: a record written without its key would leave the order
// stale, and what the orders before it got of the change is taken back. The change is tried
// again by the next GoCold; one given up at the close leaves the record as it was.
Status __dtxGoCold(Area* area) {
    DBFAREA* a = dbfArea(area);
    // The keys and the record are one change: whole or absent after a kill.
    dbf::ChangeScope change(area);
    OrderList* list = ordersIfAny(area);
    bool ok = true;
    std::vector<Vacancy> vacancies;
    const uint32_t rec = a->currentRecord;
    if (a->hot && list != nullptr) {
        if (list->changeRefused) return kFailure;
        std::vector<char> passes;
        for (auto& o : list->orders) {
            passes.push_back(passesFor(area, *o));
            recordKey(area, *o, o->workKey.data());
        }
        HeldOrderLocks locks(area);
        const uint32_t keyedBefore = list->highestKeyed;
        for (size_t i = 0; i < list->orders.size(); ++i) {
            Order& o = *list->orders[i];
            if (!locks.take(o) || !maintainOrder(area, o, passes[i] != 0, &vacancies)) {
                // Keys of the orders before may have reached their files: they go back (the
                // orders still locked), so that a refused change leaves every file as it was.
                // None of them is left for the close to withdraw.
                dbf::rollBackChange(area);
                list->highestKeyed = keyedBefore;
                reportDamage(area, o);
                return change.end(kFailure);
            }
        }
    }
    const Status s = __dtxSuper.get<Slot::GoCold>()(area);
    // A record that did not reach the file takes its keys back with it (a failed write has
    // had the journal take them back already): the old keys kept for the next try are the
    // ones the order files hold.
    if (s != kSuccess && a->hot && list != nullptr) dbf::rollBackChange(area);
    if (list != nullptr && !a->hot) {
        for (auto& o : list->orders)
            o->hotKnown = false;
    }
    for (const Vacancy& v : vacancies) {
        if (s == kSuccess && !a->hot) ok = fillVacancy(area, v, rec) && ok;
    }
    return change.end(ok ? s : kFailure);
}

}  // namespace cf
