// The driver method table: 92 operations in a fixed order. Each slot has its own function
// type (SlotTraits); the table stores the entries as one array so that inheritance can copy
// and overlay them slot by slot, and typed accessors give them back with their real types.
//
// Reserved slots keep their places so that the later slots keep their numbers; they hold
// _waUnsupported in every driver and no command calls them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/status.h"
#include "engine/value.h"

namespace cf {

struct Area;
struct ErrorReport;
struct FieldInfo;
struct OpenInfo;
struct EvalInfo;
struct SortInfo;
struct TransInfo;
struct Relation;
struct RelInfo;
struct OrderInfo;
struct OrderCondInfo;
struct OrderCreateInfo;
struct FilterInfo;
struct ScopeInfo;
struct LockInfo;

inline constexpr int kSlotCount = 92;

enum class Slot : uint8_t {
    Bof = 0,
    Eof = 1,
    Found = 2,
    GoBottom = 3,
    Goto = 4,
    GotoId = 5,
    GoTop = 6,
    Seek = 7,
    Skip = 8,
    SkipFilter = 9,
    SkipRaw = 10,
    AddField = 11,
    Append = 12,
    CreateFields = 13,
    Delete = 14,
    Deleted = 15,
    FieldCount = 16,
    Reserved17 = 17,
    FieldInfo = 18,
    FieldName = 19,
    Flush = 20,
    GetRec = 21,
    GetValue = 22,
    GetVarLen = 23,
    GoCold = 24,
    GoHot = 25,
    PutRec = 26,
    PutValue = 27,
    RecAll = 28,
    RecCount = 29,
    RecInfo = 30,
    RecNo = 31,
    SetFieldExtent = 32,
    Alias = 33,
    Close = 34,
    Create = 35,
    Info = 36,
    New = 37,
    Open = 38,
    Release = 39,
    StructSize = 40,
    SysName = 41,
    DbEval = 42,
    Pack = 43,
    Reserved44 = 44,
    Sort = 45,
    Trans = 46,
    TransRec = 47,
    Zap = 48,
    ChildEnd = 49,
    ChildStart = 50,
    ChildSync = 51,
    SyncChildren = 52,
    ClearRel = 53,
    ForceRel = 54,
    RelArea = 55,
    RelEval = 56,
    RelText = 57,
    SetRel = 58,
    OrderListAdd = 59,
    OrderListClear = 60,
    Reserved61 = 61,
    OrderListFocus = 62,
    OrderListRebuild = 63,
    OrderCondition = 64,
    OrderCreate = 65,
    OrderDestroy = 66,
    OrderInfo = 67,
    ClearFilter = 68,
    ClearLocate = 69,
    Reserved70 = 70,
    Reserved71 = 71,
    FilterText = 72,
    Reserved73 = 73,
    SetFilter = 74,
    SetLocate = 75,
    Reserved76 = 76,
    Reserved77 = 77,
    Compile = 78,
    Error = 79,
    EvalBlock = 80,
    Reserved81 = 81,
    Lock = 82,
    Unlock = 83,
    Reserved84 = 84,
    Reserved85 = 85,
    Reserved86 = 86,
    Reserved87 = 87,
    Reserved88 = 88,
    Reserved89 = 89,
    Reserved90 = 90,
    Reserved91 = 91,
};

// The slot's name as the operations are named, without the owner's prefix; "reserved" for
// the reserved slots.
const char* slotName(int slot);
bool isReservedSlot(int slot);

// Function type of each slot.
template <Slot S>
struct SlotTraits {
    using Fn = Status (*)(Area*);  // reserved slots and operations without arguments
};

#define CF_SLOT_TYPE(slot, ...)                      \
    template <>                                      \
    struct SlotTraits<Slot::slot> {                  \
        using Fn = Status (*)(Area*, ##__VA_ARGS__); \
    }

CF_SLOT_TYPE(Bof, bool* flag);
CF_SLOT_TYPE(Eof, bool* flag);
CF_SLOT_TYPE(Found, bool* flag);
CF_SLOT_TYPE(Goto, uint32_t recNo);
CF_SLOT_TYPE(GotoId, const Value& id);
CF_SLOT_TYPE(Seek, bool softSeek, const Value& key, bool findLast);
CF_SLOT_TYPE(Skip, int32_t count);
CF_SLOT_TYPE(SkipFilter, int32_t direction);
CF_SLOT_TYPE(SkipRaw, int32_t count);
CF_SLOT_TYPE(AddField, const cf::FieldInfo* field);
CF_SLOT_TYPE(Append, bool releaseLocks);
CF_SLOT_TYPE(CreateFields, const Value& structure);
CF_SLOT_TYPE(Deleted, bool* flag);
CF_SLOT_TYPE(FieldCount, uint16_t* count);
CF_SLOT_TYPE(FieldInfo, uint16_t fieldNo, uint16_t kind, Value* result);
CF_SLOT_TYPE(FieldName, uint16_t fieldNo, std::string* name);
CF_SLOT_TYPE(GetRec, uint8_t** buffer);
CF_SLOT_TYPE(GetValue, uint16_t fieldIndex, Value* value);
CF_SLOT_TYPE(GetVarLen, uint16_t fieldIndex, uint32_t* length);
CF_SLOT_TYPE(PutRec, const uint8_t* record);
CF_SLOT_TYPE(PutValue, uint16_t fieldIndex, const Value& value);
CF_SLOT_TYPE(RecCount, uint32_t* count);
CF_SLOT_TYPE(RecInfo, const Value& id, uint16_t kind, Value* result);
CF_SLOT_TYPE(RecNo, Value* recNo);
CF_SLOT_TYPE(SetFieldExtent, uint16_t fieldCount);
CF_SLOT_TYPE(Alias, std::string* alias);
CF_SLOT_TYPE(Create, const OpenInfo* info);
CF_SLOT_TYPE(Info, uint16_t kind, Value* value);
CF_SLOT_TYPE(Open, const OpenInfo* info);
CF_SLOT_TYPE(StructSize, uint16_t* size);
CF_SLOT_TYPE(SysName, char* name);
CF_SLOT_TYPE(DbEval, const EvalInfo* info);
CF_SLOT_TYPE(Sort, const SortInfo* info);
CF_SLOT_TYPE(Trans, const TransInfo* info);
CF_SLOT_TYPE(TransRec, const TransInfo* info);
CF_SLOT_TYPE(ChildEnd, Relation* relation);
CF_SLOT_TYPE(ChildStart, Relation* relation);
CF_SLOT_TYPE(ChildSync, Relation* relation);
CF_SLOT_TYPE(RelArea, uint16_t relNo, uint16_t* areaNo);
CF_SLOT_TYPE(RelEval, Relation* relation);
CF_SLOT_TYPE(RelText, uint16_t relNo, std::string* text);
CF_SLOT_TYPE(SetRel, const RelInfo* info);
CF_SLOT_TYPE(OrderListAdd, cf::OrderInfo* info);
CF_SLOT_TYPE(OrderListFocus, cf::OrderInfo* info);
CF_SLOT_TYPE(OrderCondition, OrderCondInfo* info);
CF_SLOT_TYPE(OrderCreate, OrderCreateInfo* info);
CF_SLOT_TYPE(OrderDestroy, cf::OrderInfo* info);
CF_SLOT_TYPE(OrderInfo, uint16_t kind, cf::OrderInfo* info);
CF_SLOT_TYPE(FilterText, std::string* text);
CF_SLOT_TYPE(SetFilter, const FilterInfo* info);
CF_SLOT_TYPE(SetLocate, const ScopeInfo* info);
CF_SLOT_TYPE(Compile, const std::string* text);
CF_SLOT_TYPE(Error, ErrorReport* report);
CF_SLOT_TYPE(EvalBlock, const Value& evaluator);
CF_SLOT_TYPE(Lock, LockInfo* info);
CF_SLOT_TYPE(Unlock, uint32_t recNo);

#undef CF_SLOT_TYPE

template <Slot S>
using SlotFn = typename SlotTraits<S>::Fn;

// Untyped storage of one entry; converted back to its slot's type before every call.
using AnyOperation = void (*)();

class MethodTable {
public:
    template <Slot S>
    SlotFn<S> get() const {
        return reinterpret_cast<SlotFn<S>>(entries_[static_cast<int>(S)]);
    }
    template <Slot S>
    void set(SlotFn<S> fn) {
        entries_[static_cast<int>(S)] = reinterpret_cast<AnyOperation>(fn);
    }

    AnyOperation raw(int slot) const { return entries_.at(static_cast<size_t>(slot)); }
    void setRaw(int slot, AnyOperation op) { entries_.at(static_cast<size_t>(slot)) = op; }
    bool has(int slot) const { return raw(slot) != nullptr; }
    void clear() { entries_.fill(nullptr); }

private:
    std::array<AnyOperation, kSlotCount> entries_{};
};

// Calls an operation through the work area's own method table, as every command does.
template <Slot S, class... Args>
Status call(Area* area, Args&&... args);

}  // namespace cf
