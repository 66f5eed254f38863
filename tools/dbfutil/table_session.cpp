#include "tools/dbfutil/table_session.h"

#include <cstdio>

#include "engine/commands.h"
#include "engine/nation_upper.h"
#include "engine/termination.h"
#include "tools/dbfutil/file_names.h"

namespace cf::dbfutil {

void fail(const std::string& message) {
    std::fprintf(stderr, "dbfutil: %s\n", message.c_str());
    orderlyTermination(1);
}

bool singleOrderFiles(const Options& options) {
    return asciiUpper(options.driver) == "DBFNTX";
}

TableSession::TableSession(const std::string& table, const Options& options, Orders orders)
    : shared_(options.shared) {
    const bool ntx = singleOrderFiles(options);
    if (ntx && orders == Orders::Needed && options.bags.empty())
        fail("no order file: DBFNTX needs --bag FILE.ntx");
    if (ntx && (orders == Orders::Keep || orders == Orders::Needed) && !options.bags.empty())
        bag_ = options.bags.front();
    if (!ntx && orders == Orders::Keep) bag_ = bagOf(table, options);
    if (!ntx && orders == Orders::Needed) bag_ = requiredBagOf(table, options);
    std::string driver = options.driver;
    if (driver.empty() && (orders == Orders::Indexed || !bag_.empty())) driver = "DBFCDX";
    if (!DBUSEAREA(Value::logical(true), driver.empty() ? Value() : Value::string(driver),
                   Value::string(table), Value(), Value::logical(options.shared),
                   Value::logical(false)))
        fail("cannot open " + table);
    const Value structure = DBSTRUCT();
    for (const Value& f : *structure.asArray()) {
        const Array& a = *f.asArray();
        fields_.push_back({a[0].asString(), a[1].asString().empty() ? 'U' : a[1].asString()[0],
                           static_cast<int>(a[2].asInteger()), static_cast<int>(a[3].asInteger())});
    }
    // Every order file is kept up to date; the first one is the controlling order.
    for (const std::string& bag : ntx && !bag_.empty() ? options.bags : std::vector{bag_}) {
        if (!bag.empty() && !ORDLISTADD(Value::string(bag))) fail("cannot open the bag " + bag);
    }
    if (ntx && !bag_.empty()) ORDSETFOCUS(Value::integer(1));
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

void TableSession::focusTag(const std::string& tag) {
    if (bag_.empty()) fail("no order bag is open for the tag " + tag);
    const Value bag = Value::string(bag_);
    if (ORDNUMBER(Value::string(tag), bag).asInteger() == 0)
        fail("the bag " + bag_ + " has no tag " + tag);
    ORDSETFOCUS(Value::string(tag), bag);
}

}  // namespace cf::dbfutil
