// One element of a structure list, {name, type, length, decimals}, as a field description.
#pragma once

#include "engine/area.h"

namespace cf {

// False when the element has another form: not a list, a type that is not a non-empty text,
// length or decimals that are not numbers, a name that is not a non-empty text. The name is
// upper-cased. The type's first letter gives the type: "C", "N", "D", "L", "M" (and, with
// lenient set, the same in small letters and "F", a number with the sub-type 70); any
// other letter gives a field of no known type.
// Length and decimals must be whole numbers of 0 to 65535 and 0 to 255.
bool fieldFromStructure(const Value& element, bool lenient, FieldInfo* field);

// False when an element's length or decimals (where they are numbers) lie outside what a
// field description holds; true for elements of another form.
bool fieldNumbersFit(const Value& element);

}  // namespace cf
