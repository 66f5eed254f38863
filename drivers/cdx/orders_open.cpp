// Opening and closing order bags, and the inherited operations that must know about them:
// Close, Flush and the work area's size.
#include <algorithm>
#include <cstring>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/table_journal.h"
#include "engine/error_codes.h"
#include "engine/expression.h"
#include "engine/nation_upper.h"

namespace cf {
namespace cdx {
namespace {

// The 0-based field whose name the key text is, alone or after the FIELD alias; -1 for a
// text that is anything else.
int namedField(Area* area, const std::string& keyText) {
    std::string text = asciiUpper(keyText);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    // A field named through the FIELD alias is the same field of this work area.
    for (const char* alias : {"FIELD->", "_FIELD->"}) {
        if (text.starts_with(alias)) text.erase(0, std::char_traits<char>::length(alias));
    }
    for (uint16_t i = 1; i <= area->uiFieldCount; ++i) {
        std::string name;
        call<Slot::FieldName>(area, i, &name);
        if (name == text) return i - 1;
    }
    return -1;
}

}  // namespace

int keyFieldOf(Area* area, const std::string& keyText) {
    const int f = namedField(area, keyText);
    return f >= 0 && area->lpFields[f].type == FieldType::Character ? f : -1;
}

int keyValueFieldOf(Area* area, const std::string& keyText) {
    const int f = namedField(area, keyText);
    if (f < 0) return -1;
    const FieldType type = area->lpFields[f].type;
    return type == FieldType::Numeric || type == FieldType::Date || type == FieldType::Logical ? f
                                                                                               : -1;
}

bool setUpTag(Area* area, OrderBag& bag, const TagEntry& e, Tag* tag) {
    tag->name = e.name;
    tag->headerOffset = e.headerOffset;
    tag->unique = e.header.unique();
    tag->custom = e.header.custom();
    tag->descending = e.header.descending;
    tag->header = e.header;
    tag->keyText = e.header.keyText;
    tag->forText = e.header.forText;
    if (compileExpression(tag->keyText, &tag->keyExpression) != kSuccess) return false;
    tag->keyField = keyFieldOf(area, tag->keyText);
    tag->valueField = keyValueFieldOf(area, tag->keyText);
    if (call<Slot::EvalBlock>(area, tag->keyExpression) != kSuccess) return false;
    const Value& sample = *area->valResult;
    tag->keyType = sample.isNumber()    ? ValueType::Number
                   : sample.isDate()    ? ValueType::Date
                   : sample.isLogical() ? ValueType::Logical
                                        : ValueType::String;
    const uint8_t pad = padByteFor(sample);
    if (!tag->forText.empty()) {
        if (compileExpression(tag->forText, &tag->forExpression) != kSuccess ||
            call<Slot::EvalBlock>(area, tag->forExpression) != kSuccess ||
            !area->valResult->isLogical()) {
            return false;
        }
    }
    tag->tree.bag = &bag.bag;
    tag->tree.shape = {e.header.keyLength, pad, tag->unique};
    tag->tree.root = e.header.root;
    tag->tree.params = buildLeafParams(e.header.keyLength, dbfArea(area)->recordCount);
    tag->newKey.assign(e.header.keyLength, 0);
    tag->oldKey.assign(e.header.keyLength, 0);
    return true;
}

namespace {

// Reads the directory and sets up every tag; false (nothing loaded) on a bad bag.
bool loadTags(Area* area, OrderBag& bag) {
    if (!acquireBagLock(area, bag.bag)) return false;
    std::vector<TagEntry> entries;
    CatalogueStatus status;
    {
        CacheBracket bracket(bag.bag);
        status = readCatalogue(bag.bag, &entries);
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    bool ok = status == CatalogueStatus::Ok;
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        auto tag = std::make_unique<Tag>();
        ok = setUpTag(area, bag, entries[i], tag.get());
        bag.tags.push_back(std::move(tag));
    }
    if (!ok) {
        bag.tags.clear();
        dbf::raise(area, {EG_CORRUPTION, kSubOrderCorrupt, 0, 0, bag.bag.path, 0});
    }
    return ok;
}

}  // namespace

std::unique_ptr<OrderBag> openBag(Area* area, const std::string& given, bool retry) {
    DBFAREA* a = dbfArea(area);
    auto bag = std::make_unique<OrderBag>();
    bag->name = bagNameOf(given);
    bag->bag.shared = a->shared;
    bag->bag.read = a->readRecord;
    bag->bag.write = a->writeRecord;
    const std::string text = given.substr(0, 260);
    const size_t slash = text.find_last_of('/');
    const bool noExtension =
        text.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos;
    const std::string_view extension = noExtension && text.size() < 256 ? kBagExtension : "";
    const auto access = a->readOnly ? platform::Access::ReadOnly : platform::Access::ReadWrite;
    const auto share = a->shared ? platform::Share::Shared : platform::Share::Exclusive;
    bag->bag.file = retry ? dbf::openWithRetry(area, text, extension, access, share, kSubOrderOpen,
                                               &bag->bag.path)
                          : files::openFile(text, extension, access, share, &bag->bag.path);
    if (bag->bag.file == platform::kInvalidHandle) return nullptr;
    // An empty file is a bag whose making was cut off before its first write (the program
    // killed, the power gone): it holds no tags, and the next tag made in it writes its
    // structure. Anything else is read as a bag.
    if (bagFileSize(bag->bag) == 0) return bag;
    if (!loadTags(area, *bag)) {
        platform::env().close(bag->bag.file);
        return nullptr;
    }
    // The bag's pages change with the records: the table's journal keeps what they held.
    journalBag(area, *bag);
    return bag;
}

}  // namespace cdx

using namespace cdx;

Status __cdxStructSize(Area*, uint16_t* size) {
    *size = sizeof(CDXAREA);
    return kSuccess;
}

Status __cdxOrderListAdd(Area* area, OrderInfo* info) {
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    if (!info->bagName.isString()) return kFailure;
    const std::string& given = info->bagName.asString();
    OrderList& list = ordersOf(area);
    const std::string name = bagNameOf(given);
    for (size_t i = 0; i < list.bags.size(); ++i) {
        if (list.bags[i]->name == name) {
            list.controlling = i + 1;
            return call<Slot::GoTop>(area);
        }
    }
    if (list.bags.size() >= kMaxBags) {
        dbf::raise(area, {EG_LIMIT, kSubTooManyOrderFiles, 0, 0, given, 0});
        return kFailure;
    }
    auto bag = openBag(area, given, true);
    if (bag == nullptr) return kFailure;
    list.bags.push_back(std::move(bag));
    if (list.bags.size() == 1) list.controlling = 1;
    return call<Slot::GoTop>(area);
}

Status __cdxOrderListClear(Area* area) {
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    closeAllBags(area);
    return kSuccess;
}

Status __cdxClose(Area* area) {
    CDXAREA* a = cdxArea(area);
    dbf::closeAfterTakenBackChange(area);
    // The bags close even when the pending record cannot be written.
    const Status cold = a->orders ? call<Slot::GoCold>(area) : kSuccess;
    // The table first: records it could not write take their keys with them.
    const Status closed = __cdxSuper.get<Slot::Close>()(area);
    if (a->orders != nullptr && a->orders->highestKeyed > a->recordCount) {
        withdrawKeysPast(area, a->recordCount);
    }
    closeAllBags(area);
    delete a->orders;
    a->orders = nullptr;
    return cold != kSuccess ? cold : closed;
}

Status __cdxFlush(Area* area) {
    const Status s = __cdxSuper.get<Slot::Flush>()(area);
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr) return s;
    if (a->orders->highestKeyed > a->recordCount) withdrawKeysPast(area, a->recordCount);
    for (auto& bag : a->orders->bags) {
        if (!bag->bag.changed) continue;
        platform::env().commit(bag->bag.file);
        bag->bag.changed = false;
    }
    return s;
}

}  // namespace cf
