// The orders of a work area: up to 15 open bags in the order they were opened, each with
// its tags (in ascending order of their header offsets) and its current tag; the controlling
// order is the current tag of the controlling bag (none: natural record order).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/cdx_area.h"
#include "drivers/cdx/tag_header.h"
#include "drivers/cdx/tag_scope.h"
#include "drivers/cdx/tag_tree.h"
#include "engine/order_failures.h"
#include "engine/value.h"

namespace cf::cdx {

inline constexpr size_t kMaxBags = 15;
inline constexpr const char* kBagExtension = ".cdx";

struct Tag {
    std::string name;
    uint32_t headerOffset = 0;
    TagTree tree;
    bool unique = false;
    bool descending = false;
    bool custom = false;
    std::string keyText;
    std::string forText;
    // The header as the tag was loaded or last built: a rebuild writes it anew.
    TagHeader header;
    Value keyExpression;
    Value forExpression;  // nil: no FOR condition
    ValueType keyType = ValueType::String;
    int keyField = -1;  // 0-based character field the key is copied from, -1 for none
    // 0-based numeric, date or logical field whose value the key is encoded from (the field
    // is fetched by its index, without evaluating the key), -1 for none.
    int valueField = -1;
    Scopes scopes;
    // Between GoHot and GoCold: the record's key before the change (oldRecord 0: it had
    // none), and the key after it.
    std::vector<uint8_t> oldKey;
    uint32_t oldRecord = 0;
    std::vector<uint8_t> newKey;
    bool qualifiesNow = false;  // the FOR result after the change
    bool newKeyTaken = false;   // newKey and qualifiesNow are the ones of this GoCold
    // The key (with its record) the cursor stood on when a positioning of a shared bag took
    // the bag lock anew (0: none): a skip resumes from it, since the record's own key may
    // have changed in the meantime.
    uint32_t resumeRecord = 0;
    std::vector<uint8_t> resumeKey;
};

struct OrderBag {
    Bag bag;
    std::string name;  // upper-cased, at most 10 characters
    std::vector<std::unique_ptr<Tag>> tags;
    size_t current = 0;  // index of the bag's current tag
    // Tags that another program sharing the bag removed or replaced (bag_refresh.h), kept
    // until the bag closes.
    std::vector<std::unique_ptr<Tag>> retired;
};

struct OrderList {
    std::vector<std::unique_ptr<OrderBag>> bags;
    size_t controlling = 0;  // 1-based bag number; 0 = natural order
    // The highest record number that key maintenance gave keys to: a record the table then
    // fails to write (a full disk) must not keep them (see withdrawKeysPast).
    uint32_t highestKeyed = 0;
    // A damaged tree stopped the change of the current record: the change is refused, not
    // tried again by every later GoCold (the close gives it up). The next GoHot starts anew.
    bool changeRefused = false;
};

// Removes from every tag the keys of records past `count`: records whose keys went in but
// which never reached the table. Not inside a cache bracket. False when a bag could not give
// them up (its lock not had, a damaged tree, a page not written: reported).
bool withdrawKeysPast(Area* area, uint32_t count);
// The same for a record of the open table taken back (the work area's withdrawKeysPast), each
// bag's tags first brought up to date under its lock, as key maintenance does.
bool withdrawAppendedKeys(Area* area, uint32_t count);

OrderList& ordersOf(Area* area);
// The controlling bag and order, or nullptr in natural order.
OrderBag* controllingBag(Area* area);
Tag* controllingTag(Area* area);

// The bag name a file name gives: its name part, upper-cased, cut to 10 characters.
std::string bagNameOf(std::string_view fileName);

// An order named by bag name (nil: the controlling bag) and order (name, number within the
// bag, or nil: the bag's current tag).
struct OrderRef {
    size_t bag = 0;  // 1-based; 0 when not found
    size_t tag = 0;  // 0-based within the bag
    OrderBag* bagPtr = nullptr;
    Tag* tagPtr = nullptr;
};
OrderRef findOrder(Area* area, const Value& bagName, const Value& order);

// The 0-based character field whose bytes are the key, when the key text is just that
// field's name (alone or after the FIELD alias); -1 otherwise.
int keyFieldOf(Area* area, const std::string& keyText);
// The 0-based numeric, date or logical field whose value is the key, when the key text is
// just that field's name (alone or after the FIELD alias); -1 otherwise.
int keyValueFieldOf(Area* area, const std::string& keyText);

// Builds the current record's key into out (the tag's key length). Internal error 1240 when
// the key expression fails, 1242 for a value that has no key form.
void recordKey(Area* area, Tag& tag, uint8_t* out);
// The FOR condition on the current record: true without one; false when it fails or is not
// a logical value.
bool qualifies(Area* area, const Tag& tag);

struct TagEntry;
// Sets a tag up from its header: compiles its expressions and tries them on the current
// record. False when the key or the FOR condition does not compile or evaluate, or the FOR
// condition is not logical.
bool setUpTag(Area* area, OrderBag& bag, const TagEntry& entry, Tag* tag);
// Whether openBag gives the bag lock up once the tags are loaded, or keeps it for the
// caller (who then releases it) when the load succeeded and the bag is shared.
enum class BagLock { Released, Kept };
// Opens a bag file and loads its tags (retry: the open failure is raised, and retried while
// the handler asks). nullptr when it cannot be opened or loaded.
std::unique_ptr<OrderBag> openBag(Area* area, const std::string& fileName, bool retry,
                                  BagLock lock = BagLock::Released);

// Closes a bag and takes it out of the order list. The controlling bag keeps its place when
// it was another one; when it was this one, the bag before it (or natural order) takes over.
void removeBag(Area* area, const OrderBag* bag);

// Closes every bag (last to first), committing changed ones.
void closeAllBags(Area* area);

}  // namespace cf::cdx
