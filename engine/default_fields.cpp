// Default field methods: the field descriptions of the common part, made room for by
// SetFieldExtent, filled by AddField and bound to their names when the table is opened.
#include <cstdlib>

#include "engine/default_methods.h"
#include "engine/field_structure.h"
#include "engine/names.h"

namespace cf {

// Has to run before AddField, which only fills the room made here. Calling it again drops the
// earlier descriptions and starts at zero fields; an extent of 0 leaves no array at all. The
// extent is set only after the allocation succeeded, so it never promises room that is not there.
Status _waSetFieldExtent(Area* area, uint16_t fieldCount) {
    std::free(area->lpFields);
    area->lpFields = nullptr;
    area->uiFieldExtent = 0;
    area->uiFieldCount = 0;
    if (fieldCount == 0) return kSuccess;
    area->lpFields = static_cast<FieldDesc*>(std::calloc(fieldCount, sizeof(FieldDesc)));
    if (!area->lpFields) return kFailure;
    area->uiFieldExtent = fieldCount;
    return kSuccess;
}

// Both checks come before the count is raised, so a refused field leaves the list as it was. The
// description belongs to no work area yet: areaNo and nextSameName stay empty until _waOpen binds
// it.
Status _waAddField(Area* area, const FieldInfo* info) {
    if (area->uiFieldCount >= area->uiFieldExtent) return kFailure;
    NameEntry* name = nameEntry(info->name);
    if (!name) return kFailure;
    FieldDesc& f = area->lpFields[area->uiFieldCount++];
    f.type = info->type;
    f.subType = info->subType;
    f.length = info->length;
    f.decimals = info->decimals;
    f.areaNo = 0;
    f.name = name;
    f.nextSameName = nullptr;
    return kSuccess;
}

Status _waFieldCount(Area* area, uint16_t* count) {
    *count = area->uiFieldCount;
    return kSuccess;
}

namespace {

const char* typeLetter(FieldType t) {
    switch (t) {
        case FieldType::Numeric:
            return "N";
        case FieldType::Date:
            return "D";
        case FieldType::Logical:
            return "L";
        case FieldType::Character:
            return "C";
        case FieldType::Memo:
            return "M";
        default:
            return "U";
    }
}

}  // namespace

// Field numbers start at 1, so field 1 is lpFields[0]. A number out of range just fails, whereas
// an unknown kind also raises the unsupported failure.
Status _waFieldInfo(Area* area, uint16_t fieldNo, uint16_t kind, Value* result) {
    if (fieldNo == 0 || fieldNo > area->uiFieldCount) return kFailure;
    const FieldDesc& f = area->lpFields[fieldNo - 1];
    switch (kind) {
        case 1:
            *result = Value::string(f.name->name);
            return kSuccess;
        case 2:
            *result = Value::string(typeLetter(f.type));
            return kSuccess;
        case 3:
            *result = Value::integer(f.length);
            return kSuccess;
        case 4:
            *result = Value::integer(f.decimals);
            return kSuccess;
        default:
            return _waUnsupported(area);
    }
}

// A number out of range succeeds and leaves the text untouched, so the caller must set it
// beforehand. The name is cut to 10 characters: CUSTOMER_NAME is answered as CUSTOMER_N, while
// kind 1 of _waFieldInfo gives it whole.
Status _waFieldName(Area* area, uint16_t fieldNo, std::string* name) {
    if (fieldNo == 0 || fieldNo > area->uiFieldCount) return kSuccess;
    *name = area->lpFields[fieldNo - 1].name->name.substr(0, 10);
    return kSuccess;
}

Status _waCreateFields(Area* area, const Value& structure) {
    if (!structure.isArray()) return kFailure;
    const Array& list = *structure.asArray();
    if (call<Slot::SetFieldExtent>(area, static_cast<uint16_t>(list.size())) != kSuccess)
        return kFailure;
    for (const Value& element : list) {
        FieldInfo info;
        // One element that is not a field description fails the whole call, unlike addStructure of
        // the create command, which takes such an element as the end of the list.
        if (!fieldFromStructure(element, true, &info)) return kFailure;
        if (call<Slot::AddField>(area, &info) != kSuccess) return kFailure;
    }
    return kSuccess;
}

}  // namespace cf
