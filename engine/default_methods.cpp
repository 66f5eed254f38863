/*
 * Builds the table of default operations and supplies the failure path they share. Each slot first
 * gets an adapter that raises the unsupported failure, and the slots with a default method are
 * then overwritten. An operation left without a method thus goes through _waUnsupported to the
 * Error slot of the work area's own table. There _waError adds the driver's name where the report
 * lacks a subsystem and launches the report.
 */
#include "engine/default_methods.h"

#include <cstring>
#include <utility>

#include "engine/error_codes.h"
#include "engine/error_launch.h"
#include "engine/registry.h"

namespace cf {
namespace {

// One adapter per function type: it takes the slot's arguments and answers unsupported.
template <class Fn>
struct UnsupportedAdapter;

// Takes the argument types from the slot's function type, so the adapter has exactly the signature
// callers use. That makes it valid to call once the stored pointer is cast back to that type.
template <class... Args>
struct UnsupportedAdapter<Status (*)(Area*, Args...)> {
    static Status call(Area* area, Args...) { return _waUnsupported(area); }
};

template <size_t... I>
constexpr std::array<AnyOperation, kSlotCount> makeUnsupportedEntries(std::index_sequence<I...>) {
    return {
        reinterpret_cast<AnyOperation>(&UnsupportedAdapter<SlotFn<static_cast<Slot>(I)>>::call)...};
}

// Built on first use, so the entries are ready when __waFuncTable is initialised before main.
const std::array<AnyOperation, kSlotCount>& unsupportedEntries() {
    static const std::array<AnyOperation, kSlotCount> entries =
        makeUnsupportedEntries(std::make_index_sequence<kSlotCount>());
    return entries;
}

MethodTable buildDefaultTable() {
    MethodTable t;
    // This has to come before the set calls, since it writes to all slots and would wipe the
    // defaults. Slots not set below, such as Goto, GoTop and Append, keep the adapter.
    for (int slot = 0; slot < kSlotCount; ++slot)
        t.setRaw(slot, unsupportedEntry(slot));
    t.set<Slot::Bof>(&_waBof);
    t.set<Slot::Eof>(&_waEof);
    t.set<Slot::Found>(&_waFound);
    t.set<Slot::Skip>(&_waSkip);
    t.set<Slot::SkipFilter>(&_waSkipFilter);
    t.set<Slot::AddField>(&_waAddField);
    t.set<Slot::CreateFields>(&_waCreateFields);
    t.set<Slot::FieldCount>(&_waFieldCount);
    t.set<Slot::FieldInfo>(&_waFieldInfo);
    t.set<Slot::FieldName>(&_waFieldName);
    t.set<Slot::RecInfo>(&_waRecInfo);
    t.set<Slot::SetFieldExtent>(&_waSetFieldExtent);
    t.set<Slot::Alias>(&_waAlias);
    t.set<Slot::Close>(&_waClose);
    // Creating only binds the work area, exactly as opening does.
    t.set<Slot::Create>(&_waOpen);
    t.set<Slot::Info>(&_waInfo);
    t.set<Slot::New>(&_waNew);
    t.set<Slot::Open>(&_waOpen);
    t.set<Slot::Release>(&_waRelease);
    t.set<Slot::StructSize>(&_waStructSize);
    t.set<Slot::DbEval>(&_waDbEval);
    t.set<Slot::Trans>(&_waTrans);
    t.set<Slot::TransRec>(&_waTransRec);
    t.set<Slot::ChildEnd>(&_waChildEnd);
    t.set<Slot::ChildStart>(&_waChildStart);
    t.set<Slot::SyncChildren>(&_waSyncChildren);
    t.set<Slot::ClearRel>(&_waClearRel);
    t.set<Slot::RelArea>(&_waRelArea);
    t.set<Slot::RelEval>(&_waRelEval);
    t.set<Slot::RelText>(&_waRelText);
    t.set<Slot::SetRel>(&_waSetRel);
    // Succeeds and leaves the request unchanged, so asking a driver without index orders raises
    // nothing.
    t.set<Slot::OrderInfo>(&_waNull);
    t.set<Slot::ClearFilter>(&_waClearFilter);
    t.set<Slot::ClearLocate>(&_waClearLocate);
    t.set<Slot::FilterText>(&_waFilterText);
    t.set<Slot::SetFilter>(&_waSetFilter);
    t.set<Slot::SetLocate>(&_waSetLocate);
    t.set<Slot::Compile>(&_waCompile);
    t.set<Slot::Error>(&_waError);
    t.set<Slot::EvalBlock>(&_waEvalBlock);
    return t;
}

}  // namespace

MethodTable __waFuncTable = buildDefaultTable();

// A slot number out of range, negative ones included, makes at() throw; isUnsupportedEntry checks
// the range first and answers false instead.
AnyOperation unsupportedEntry(int slot) {
    return unsupportedEntries().at(static_cast<size_t>(slot));
}

// Slots with the same function type share one adapter, so a match tells that the slot is
// unsupported but not which slot the pointer came from.
bool isUnsupportedEntry(int slot, AnyOperation op) {
    return slot >= 0 && slot < kSlotCount && op == unsupportedEntry(slot);
}

// The subsystem is left empty on purpose for _waError to fill. The answer is kFailure whatever the
// handler decides.
Status _waUnsupported(Area* area) {
    ErrorReport report;
    report.severity = ES_ERROR;
    report.genCode = EG_UNSUPPORTED;
    call<Slot::Error>(area, &report);
    return kFailure;
}

Status _waNull(Area*, uint16_t, OrderInfo*) {
    return kSuccess;
}

Status _waError(Area* area, ErrorReport* report) {
    if (!report->subSystem.empty()) return static_cast<Status>(__errLaunch(report));
    char name[60] = "???DRIVE";
    // A table without a SysName of its own would raise here again: ask only once.
    static bool askingName = false;
    // If SysName is itself unsupported, its failure comes back here with the flag set, skips the
    // question and is launched under the preset name.
    if (!askingName) {
        askingName = true;
        call<Slot::SysName>(area, name);
        askingName = false;
    }
    name[sizeof(name) - 1] = '\0';
    report->subSystem = name;
    const int16_t outcome = __errLaunch(report);
    // The name was only lent for the launch: the caller gets its report back with an empty
    // subsystem, as it was passed in.
    report->subSystem.clear();
    return static_cast<Status>(outcome);
}

}  // namespace cf
