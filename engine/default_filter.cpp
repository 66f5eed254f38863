// Default filter and locate-scope methods: the work area only keeps them; skipping and
// locating read them.
#include "engine/default_methods.h"

namespace cf {

Status _waClearFilter(Area* area) {
    if (area->dbfiCondition) *area->dbfiCondition = Value();
    if (area->dbfiText) *area->dbfiText = Value();
    return kSuccess;
}

Status _waSetFilter(Area* area, const FilterInfo* info) {
    call<Slot::ClearFilter>(area);
    *area->dbfiCondition = info->condition;
    *area->dbfiText = info->text;
    return kSuccess;
}

Status _waFilterText(Area* area, std::string* text) {
    *text = area->dbfiText && area->dbfiText->isString() ? area->dbfiText->asString() : "";
    return kSuccess;
}

Status _waClearLocate(Area* area) {
    if (area->dbsi) *area->dbsi = ScopeInfo();
    return kSuccess;
}

Status _waSetLocate(Area* area, const ScopeInfo* info) {
    call<Slot::ClearLocate>(area);
    *area->dbsi = *info;
    return kSuccess;
}

}  // namespace cf
