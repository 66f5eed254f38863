// What compiled expressions reach in the work areas: fields by name, aliased expressions,
// and the deleted flag and record number of the current table.
#include "engine/workarea_expression_host.h"

#include "engine/commands.h"
#include "engine/field_access.h"
#include "engine/names.h"
#include "engine/workareas.h"

namespace cf {

bool WorkAreaExpressionHost::isFieldName(std::string_view name) {
    const NameEntry* e = findNameEntry(name);
    return e && e->fields;
}

Status WorkAreaExpressionHost::readField(std::string_view alias, std::string_view name,
                                         Value* out) {
    return readFieldByName(alias, name, out);
}

Status WorkAreaExpressionHost::evaluateInArea(const Value& operand,
                                              const std::function<Status(Value*)>& fn, Value* out) {
    const uint16_t previous = __AXPRIN(operand);
    const Status s = fn(out);
    __AXPROUT(previous);
    return s;
}

bool WorkAreaExpressionHost::deleted() {
    return __DELETED();
}

Value WorkAreaExpressionHost::recNo() {
    return __RECNO();
}

WorkAreaExpressionHost& workAreaExpressionHost() {
    static WorkAreaExpressionHost host;
    return host;
}

}  // namespace cf
