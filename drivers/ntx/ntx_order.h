// The open orders of a DBFNTX work area: up to 15 ".ntx" files in the order they were opened,
// one of them (or none: record-number order) the controlling order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/ntx/ntx_layout.h"
#include "drivers/ntx/ntx_page_cache.h"
#include "engine/area.h"
#include "engine/net_locks.h"
#include "engine/order_failures.h"
#include "engine/scope_bound.h"
#include "engine/value.h"
#include "platform/env.h"

namespace cf::ntx {

inline constexpr size_t kMaxOrders = 15;
inline constexpr const char* kExtension = ".ntx";
// The deepest descent path; a search that would go deeper stops there.
inline constexpr size_t kMaxDepth = 1023;

// Sub-codes of the driver's failures.
inline constexpr uint16_t kSubShortHeader = 1137;
// Unrecoverable internal error of a page that cannot be read.
inline constexpr uint32_t kPageUnreadable = 17;

// One level of the descent path.
struct Level {
    uint32_t page = 0;
    uint16_t index = 0;
    uint16_t count = 0;
};

struct Order {
    platform::Handle file = platform::kInvalidHandle;
    bool shared = false;
    bool readOnly = false;
    std::string fileName;  // as opened
    std::string bagName;   // the full name, upper case
    std::string name;      // the order's name
    uint16_t lockDepth = 0;
    // The lock is kept until the change that wrote under it is whole (shared use).
    bool lockHeldForChange = false;
    IndexLock lock;
    Header header;  // as read, with root, free page and counter kept up to date
    std::array<uint8_t, kHeaderReadSize> headerBytes{};
    uint64_t fileEnd = 0;
    bool hasFor = false;
    int keyField = -1;  // 0-based character or numeric field that is the whole key, or -1
    Value keyExpression;
    Value forExpression;  // nil: none
    ScopeBound top, bottom;
    bool emptyRange = false;
    uint32_t currentRecord = 0;
    std::vector<uint8_t> currentKey;
    std::vector<uint8_t> workKey;
    std::vector<Level> path;
    bool changed = false;
    // A page broke the format or could not be read: the operation reports the corruption.
    bool damaged = false;
    // Between GoHot and GoCold: the record's key before the change and whether the record
    // passed the FOR condition then.
    std::vector<uint8_t> oldKey;
    bool oldPasses = false;
    bool hotKnown = false;  // oldKey and oldPasses are the record's (else it is a new one)
    // A page write failed (with the system's code): reported as a write failure.
    bool writeFailed = false;
    uint16_t writeError = 0;
    // Pages read lately, valid while the change counter stays as it is.
    PageCache cache;
    size_t cacheKept = 0;  // pages left in the cache by its last sweep
    // Pages of the cache changed and not yet written; written at the end of every change of
    // the tree (writePages).
    std::vector<uint32_t> dirty;
    std::vector<uint32_t> taken;    // pages the change took from the free list or the file end
    std::vector<uint8_t> writeRun;  // neighbouring dirty pages gathered for one write
    // The file's bytes of dirty pages as they were before their first change since the last
    // write (for pages the cache held unchanged then), with their offsets: handed to the
    // table's journal with the write, so that it need not read them back.
    std::vector<Page> originals;
    std::vector<uint32_t> originalOffsets;

    const Geometry& geometry() const { return header.geometry; }
    uint16_t keyLength() const { return header.geometry.keyLength; }
    bool descending() const { return header.descending; }
};

struct OrderList {
    std::vector<std::unique_ptr<Order>> orders;
    size_t controlling = 0;  // 1-based; 0: record-number order
    // The highest record number that key maintenance gave keys to: a record the table then
    // gives up (a write that failed, an append taken back) must not keep them.
    uint32_t highestKeyed = 0;
    // A damaged tree stopped the change of the current record: the change is refused, not
    // tried again by every later GoCold (the close gives it up). The next GoHot starts anew.
    bool changeRefused = false;
};

// Removes from every order the keys of records past `count`: records whose keys went in but
// which the table no longer counts. Runs also once the table is closed: it evaluates nothing.
// False when an order could not give them up (its lock not had, a damaged page, a page not
// written: reported).
bool withdrawKeysPast(Area* area, uint32_t count);
// The same for a record of the open table taken back (the work area's withdrawKeysPast).
bool withdrawAppendedKeys(Area* area, uint32_t count);

OrderList& ordersOf(Area* area);
// nullptr when the work area has made no list yet.
OrderList* ordersIfAny(Area* area);
Order* controllingOrder(Area* area);
// The order named by a name or 1-based number (nil: the controlling order), or nullptr.
Order* findOrder(Area* area, const Value& order, size_t* number = nullptr);

// Opens an order file (the open failure raised while the handler answers retry, when retry
// is set); a file that is no index of this table raises the corruption failure. nullptr when
// nothing was opened.
std::unique_ptr<Order> openOrder(Area* area, const std::string& fileName, bool retry);
// Closes every order, last to first, writing changed headers in exclusive use.
void closeAllOrders(Area* area);
// The header's name, or the file's base name (at most 10 characters, upper case).
std::string orderNameOf(const std::string& headerName, const std::string& fileName);

// The order's lock in shared use (nothing in exclusive use). Acquire raises the lock failure
// while the handler answers retry; false when the lock was not had.
bool acquireOrderLock(Area* area, Order& order);
void releaseOrderLock(Area* area, Order& order);
// After a change of the tree: in shared use the raised counter and the state are written; in
// exclusive use the state when the root or the free list moved (stateMoved), so that a tree
// changed by a command that has returned is whole in the file even if the program then dies.
void noteChange(Order& order, bool stateMoved);
// In exclusive use, the header's first 548 bytes with counter 1 when the tree changed.
void rewriteHeaderIfChanged(Order& order);

// The record's key into out (key length bytes); internal error 1240 when the key expression
// fails, 1242 for a value with no key form.
void recordKey(Area* area, Order& order, uint8_t* out);
// The key straight from the record's bytes when the order's key is a field of the key's
// length: a character field always (its bytes are what evaluating it gives), a numeric one
// too when numbers is set and its text is the one its value's key is made from
// (numberTextIsKeyText), so that every path gives a record the same key. False when the key
// is no such field, the number's text is another, or the record could not be read.
bool keyFromField(Area* area, const Order& order, uint8_t* out, bool numbers);
// Whether the current record passes the FOR condition (true without one); internal error
// 1240 when it fails or gives no logical value.
bool passesFor(Area* area, Order& order);

// Raises the corruption failure for the order's file when a page was found damaged (the
// write failure when a page could not be written), and clears the mark. Answers whether it
// raised.
bool reportDamage(Area* area, Order& order);

// The parent's Goto (DBF's).
Status tableGoto(Area* area, uint32_t recNo);
bool filterActive(const Area* area);

}  // namespace cf::ntx
