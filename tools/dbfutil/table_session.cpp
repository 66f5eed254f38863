#include "tools/dbfutil/table_session.h"

#include <cstdio>

#include "engine/commands.h"
#include "engine/nation_upper.h"
#include "engine/termination.h"

namespace cf::dbfutil {

void fail(const std::string& message) {
    std::fprintf(stderr, "dbfutil: %s\n", message.c_str());
    orderlyTermination(1);
}

TableSession::TableSession(const std::string& table, const Options& options)
    : shared_(options.shared) {
    const Value driver = options.driver.empty() ? Value() : Value::string(options.driver);
    if (!DBUSEAREA(Value::logical(true), driver, Value::string(table), Value(),
                   Value::logical(options.shared), Value::logical(false)))
        fail("cannot open " + table);
    const Value structure = DBSTRUCT();
    for (const Value& f : *structure.asArray()) {
        const Array& a = *f.asArray();
        fields_.push_back({a[0].asString(), a[1].asString().empty() ? 'U' : a[1].asString()[0],
                           static_cast<int>(a[2].asInteger()), static_cast<int>(a[3].asInteger())});
    }
}

TableSession::~TableSession() {
    DBCLOSEAREA();
}

const FieldShape* TableSession::field(const std::string& name) const {
    const std::string upper = asciiUpper(name);
    for (const FieldShape& f : fields_)
        if (f.name == upper) return &f;
    return nullptr;
}

void TableSession::gotoRecord(long recNo) {
    if (recNo < 1 || recNo > __LASTREC().asInteger()) fail("no record " + std::to_string(recNo));
    DBGOTO(Value::integer(recNo));
}

void TableSession::lockCurrent() {
    if (shared_ && !DBRLOCK(__RECNO())) fail("the record is locked by another program");
}

}  // namespace cf::dbfutil
