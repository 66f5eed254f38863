// One element of a structure list, {name, type, length, decimals}, as a field description.
#pragma once

#include "engine/area.h"

namespace cf {

// False when the element has another form: not a list, a type that is not a non-empty text,
// length or decimals that are not numbers, a name that is not a non-empty text. The name is
// upper-cased. The type's first letter gives the type: "C", "N", "D", "L", "M" (and, with
// lenient set, the same in small letters and "F", a number with the sub-type 70); any
// other letter gives a field of no known type.
bool fieldFromStructure(const Value& element, bool lenient, FieldInfo* field);

}  // namespace cf
