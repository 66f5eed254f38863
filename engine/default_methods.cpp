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

template <class... Args>
struct UnsupportedAdapter<Status (*)(Area*, Args...)> {
    static Status call(Area* area, Args...) { return _waUnsupported(area); }
};

template <size_t... I>
constexpr std::array<AnyOperation, kSlotCount> makeUnsupportedEntries(std::index_sequence<I...>) {
    return {
        reinterpret_cast<AnyOperation>(&UnsupportedAdapter<SlotFn<static_cast<Slot>(I)>>::call)...};
}

const std::array<AnyOperation, kSlotCount>& unsupportedEntries() {
    static const std::array<AnyOperation, kSlotCount> entries =
        makeUnsupportedEntries(std::make_index_sequence<kSlotCount>());
    return entries;
}

MethodTable buildDefaultTable() {
    MethodTable t;
    for (int slot = 0; slot < kSlotCount; ++slot)
        t.setRaw(slot, unsupportedEntry(slot));
    t.set<Slot::OrderInfo>(&_waNull);
    t.set<Slot::Error>(&_waError);
    return t;
}

}  // namespace

MethodTable __waFuncTable = buildDefaultTable();

AnyOperation unsupportedEntry(int slot) {
    return unsupportedEntries().at(static_cast<size_t>(slot));
}

bool isUnsupportedEntry(int slot, AnyOperation op) {
    return slot >= 0 && slot < kSlotCount && op == unsupportedEntry(slot);
}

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
    if (!askingName) {
        askingName = true;
        call<Slot::SysName>(area, name);
        askingName = false;
    }
    name[sizeof(name) - 1] = '\0';
    report->subSystem = name;
    const int16_t outcome = __errLaunch(report);
    report->subSystem.clear();
    return static_cast<Status>(outcome);
}

}  // namespace cf
