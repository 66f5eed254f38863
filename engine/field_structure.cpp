#include "engine/field_structure.h"

#include "engine/nation_upper.h"

namespace cf {

bool fieldFromStructure(const Value& element, bool lenient, FieldInfo* field) {
    if (!element.isArray() || element.asArray()->size() < 4) return false;
    const Array& e = *element.asArray();
    if (!e[1].isString() || e[1].asString().empty() || !e[2].isNumber() || !e[3].isNumber() ||
        !e[0].isString() || e[0].asString().empty())
        return false;
    // A length or decimals that the field description cannot hold would be written wrapped.
    if (!fieldNumbersFit(element)) return false;
    *field = FieldInfo();
    field->name = asciiUpper(e[0].asString());
    char letter = e[1].asString()[0];
    if (lenient && letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 0x20);
    switch (letter) {
        case 'C':
            field->type = FieldType::Character;
            break;
        case 'N':
            field->type = FieldType::Numeric;
            break;
        case 'D':
            field->type = FieldType::Date;
            break;
        case 'L':
            field->type = FieldType::Logical;
            break;
        case 'M':
            field->type = FieldType::Memo;
            break;
        case 'F':
            if (lenient) {
                field->type = FieldType::Numeric;
                field->subType = 70;
                break;
            }
            [[fallthrough]];
        default:
            field->type = FieldType::Unknown;
            break;
    }
    field->length = static_cast<uint16_t>(e[2].asInteger());
    field->decimals = static_cast<uint16_t>(e[3].asInteger());
    return true;
}

bool fieldNumbersFit(const Value& element) {
    if (!element.isArray() || element.asArray()->size() < 4) return true;
    const Array& e = *element.asArray();
    const auto within = [](const Value& v, double most) {
        return !v.isNumber() || (v.asDouble() >= 0 && v.asDouble() <= most &&
                                 v.asDouble() == static_cast<double>(v.asInteger()));
    };
    return within(e[2], 65535) && within(e[3], 255);
}

}  // namespace cf
