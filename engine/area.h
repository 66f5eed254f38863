// The work area's common part, and the argument records of the driver operations.
//
// A work area is a plain record whose first member is its driver's method table; each driver
// appends its own members (a driver's record starts with this one). The engine allocates the
// size that StructSize reports, zero-filled, so a work area holds only plain data: anything
// with behaviour (values, texts, lists) lives behind a pointer that the driver which made it
// frees in Close or Release.
#pragma once

#include <cstdint>
#include <string>

#include "engine/method_table.h"
#include "engine/value.h"

namespace cf {

struct NameEntry;  // aliases and field names

enum class FieldType : uint8_t { Unknown = 0, Character, Numeric, Date, Logical, Memo };

// What AddField receives.
struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Unknown;
    uint16_t subType = 0;  // code from the creation list, 0 when none
    uint16_t length = 0;
    uint16_t decimals = 0;
};

// One field of an open table.
struct FieldDesc {
    FieldType type;
    uint16_t subType;
    uint16_t length;
    uint16_t decimals;
    uint16_t areaNo;          // the work area that holds the field
    NameEntry* name;          // the field's name entry
    FieldDesc* nextSameName;  // next field description bearing the same name
};

// The seven members of a locate scope; each optional (nil when not given).
struct ScopeInfo {
    Value forCondition;
    Value forText;
    Value whileCondition;
    Value whileText;
    Value nextCount;
    Value recordNo;
    Value rest;
};

struct Area {
    const MethodTable* lprfsHost;  // the driver's built method table
    uint16_t uiArea;               // 1 to 255
    NameEntry* atomAlias;
    uint16_t uiFieldExtent;
    uint16_t uiFieldCount;
    FieldDesc* lpFields;
    Value* valResult;  // where Compile and EvalBlock leave their result
    bool fTop;
    bool fBottom;
    bool fBof;
    bool fEof;
    bool fFound;
    ScopeInfo* dbsi;  // locate scope
    Value* dbfiCondition;
    Value* dbfiText;
    Relation* lpdbRelations;  // relations in which this area is the parent
    uint16_t uiParents;       // relations in which this area is the child
};

// What Open and Create receive.
struct OpenInfo {
    uint16_t areaNo = 0;
    std::string fileName;
    std::string alias;  // empty: none
    bool shared = false;
    bool readOnly = false;
};

struct FilterInfo {
    Value condition;
    Value text;
};

struct EvalInfo {
    Value evaluator;
    ScopeInfo scope;
};

struct TransInfo {
    Area* destination = nullptr;
    ScopeInfo scope;
    uint16_t flags = 0;  // 1: the destination may take whole records; 2: whole records are copied
    struct FieldPair {
        uint16_t source;
        uint16_t destination;
    };
    FieldPair* fields = nullptr;
    uint16_t fieldCount = 0;
};

struct SortInfo {
    TransInfo trans;
    struct SortField {
        uint16_t field;
        uint16_t flags;
    };
    SortField* fields = nullptr;
    uint16_t fieldCount = 0;
};

struct Relation {
    Value condition;
    Value text;
    Area* parent = nullptr;
    Area* child = nullptr;
    Relation* next = nullptr;
};

struct RelInfo {
    Value condition;
    Value text;
    Area* parent = nullptr;
    Area* child = nullptr;
};

struct OrderInfo {
    Value bagName;
    Value order;  // name or number
    Value newValue;
    Value result;
};

// Creation conditions of the next index order, read by position from ORDCONDSET's
// arguments (orderConditionFromArgs).
struct OrderCondInfo {
    Value forText;
    Value forCondition;
    bool all = false;
    Value whileCondition;
    Value evalCondition;
    int32_t every = 0;
    int32_t startRecord = 0;
    int32_t nextCount = -1;  // -1: not given
    int32_t record = -1;     // -1: not given
    bool rest = false;
    bool descending = false;
    bool additive = false;
    bool custom = false;
    bool conditionsGiven = false;
};

// Positions: 1 FOR text, 2 FOR evaluator, 3 all, 4 WHILE evaluator, 5 EVAL evaluator,
// 6 EVERY interval, 7 start record, 8 NEXT count, 9 record number, 10 rest, 11 descending,
// 13 additive, 15 custom; 12 and 14 are not read.
OrderCondInfo orderConditionFromArgs(const Array& args);

struct OrderCreateInfo {
    OrderCondInfo* condition = nullptr;
    Value bagName;
    Value orderName;
    Value keyText;
    Value keyEvaluator;
    bool unique = false;
};

struct LockInfo {
    uint32_t recNo = 0;   // 0: the current record
    uint16_t method = 0;  // 1 this record only, 2 in addition, 3 the whole file
    uint32_t result = 0;  // non-zero when the lock is held
};

template <Slot S, class... Args>
Status call(Area* area, Args&&... args) {
    return area->lprfsHost->get<S>()(area, std::forward<Args>(args)...);
}

}  // namespace cf
