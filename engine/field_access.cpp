#include "engine/field_access.h"

#include "engine/error_codes.h"
#include "engine/error_launch.h"
#include "engine/names.h"
#include "engine/termination.h"
#include "engine/workareas.h"

namespace cf {
namespace {

// Finds the field, raising "no such variable" while the handler asks to look again.
FieldDesc* findField(std::string_view alias, std::string_view name, uint16_t* areaNo) {
    for (;;) {
        uint16_t n = alias.empty() ? currentAreaNumber() : areaOfAlias(alias);
        if (!alias.empty() && n == 0) {
            ErrorReport r;
            r.severity = ES_ERROR;
            r.genCode = EG_NOALIAS;
            r.subSystem = "BASE";
            r.subCode = 1002;
            r.operation = normaliseName(alias);
            r.flags = EF_CANRETRY;
            if (__errLaunch(&r) == E_RETRY) continue;
            return nullptr;
        }
        if (FieldDesc* f = fieldInArea(findNameEntry(name), n)) {
            *areaNo = n;
            return f;
        }
        ErrorReport r;
        r.severity = ES_ERROR;
        r.genCode = EG_NOVAR;
        r.subSystem = "BASE";
        r.subCode = 1003;
        r.operation = normaliseName(name);
        r.flags = EF_CANRETRY;
        if (__errLaunch(&r) != E_RETRY) return nullptr;
    }
}

Area* areaOfField(const FieldDesc* f, uint16_t areaNo, uint16_t* index) {
    Area* area = areaByNumber(areaNo);
    // Closing unbinds the fields, so a bound field always has its table.
    if (!area) internalError(1101);
    *index = static_cast<uint16_t>(f - area->lpFields);
    return area;
}

}  // namespace

Status readFieldValue(Area* area, uint16_t index, Value* out) {
    if (index >= area->uiFieldCount) return kFailure;
    const FieldDesc& f = area->lpFields[index];
    switch (f.type) {
        case FieldType::Character:
            *out = Value::string(f.length, ' ');
            break;
        case FieldType::Memo: {
            uint32_t length = 0;
            if (call<Slot::GetVarLen>(area, index, &length) != kSuccess) return kFailure;
            *out = Value::memo(length, ' ');
            break;
        }
        case FieldType::Numeric:
            *out = Value::number(0.0, f.length, f.decimals);
            break;
        case FieldType::Date:
            *out = Value::date(0);
            break;
        case FieldType::Logical:
            *out = Value::logical(false);
            break;
        default:
            *out = Value();
            break;
    }
    return call<Slot::GetValue>(area, index, out);
}

Status readFieldByName(std::string_view alias, std::string_view name, Value* out) {
    uint16_t areaNo = 0, index = 0;
    FieldDesc* f = findField(alias, name, &areaNo);
    if (!f) return kFailure;
    Area* area = areaOfField(f, areaNo, &index);
    return readFieldValue(area, index, out);
}

Status assignFieldByName(std::string_view alias, std::string_view name, const Value& value) {
    uint16_t areaNo = 0, index = 0;
    FieldDesc* f = findField(alias, name, &areaNo);
    if (!f) return kFailure;
    Area* area = areaOfField(f, areaNo, &index);
    return call<Slot::PutValue>(area, index, value);
}

}  // namespace cf
