#include "engine/method_table.h"

#include <array>

namespace cf {
namespace {

constexpr std::array<const char*, kSlotCount> kSlotNames = {
    "Bof",
    "Eof",
    "Found",
    "GoBottom",
    "Goto",
    "GotoId",
    "GoTop",
    "Seek",
    "Skip",
    "SkipFilter",
    "SkipRaw",
    "AddField",
    "Append",
    "CreateFields",
    "Delete",
    "Deleted",
    "FieldCount",
    "reserved",
    "FieldInfo",
    "FieldName",
    "Flush",
    "GetRec",
    "GetValue",
    "GetVarLen",
    "GoCold",
    "GoHot",
    "PutRec",
    "PutValue",
    "RecAll",
    "RecCount",
    "RecInfo",
    "RecNo",
    "SetFieldExtent",
    "Alias",
    "Close",
    "Create",
    "Info",
    "New",
    "Open",
    "Release",
    "StructSize",
    "SysName",
    "DbEval",
    "Pack",
    "reserved",
    "Sort",
    "Trans",
    "TransRec",
    "Zap",
    "ChildEnd",
    "ChildStart",
    "ChildSync",
    "SyncChildren",
    "ClearRel",
    "ForceRel",
    "RelArea",
    "RelEval",
    "RelText",
    "SetRel",
    "OrderListAdd",
    "OrderListClear",
    "reserved",
    "OrderListFocus",
    "OrderListRebuild",
    "OrderCondition",
    "OrderCreate",
    "OrderDestroy",
    "OrderInfo",
    "ClearFilter",
    "ClearLocate",
    "reserved",
    "reserved",
    "FilterText",
    "reserved",
    "SetFilter",
    "SetLocate",
    "reserved",
    "reserved",
    "Compile",
    "Error",
    "EvalBlock",
    "reserved",
    "Lock",
    "Unlock",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
};

}  // namespace

const char* slotName(int slot) {
    if (slot < 0 || slot >= kSlotCount) return "";
    return kSlotNames[static_cast<size_t>(slot)];
}

bool isReservedSlot(int slot) {
    return slot >= 0 && slot < kSlotCount && std::string_view(slotName(slot)) == "reserved";
}

}  // namespace cf
