#include "tools/dbfutil/table_session.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "drivers/dbf/dbf_module.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "engine/method_table.h"
#include "engine/nation_upper.h"
#include "engine/termination.h"
#include "engine/windows1252.h"
#include "engine/workareas.h"
#include "tools/dbfutil/driver_choice.h"
#include "tools/dbfutil/file_names.h"

namespace cf::dbfutil {

// Does not consult CaughtFailures: it ends the program even while one lives.
void fail(const std::string& message) {
    std::fprintf(stderr, "dbfutil: %s\n", message.c_str());
    orderlyTermination(1);
}

namespace {
// Top of the stack of living CaughtFailures, linked through outer_; null when none lives.
CaughtFailures* innermost = nullptr;
}

CaughtFailures::CaughtFailures() : outer_(innermost) {
    innermost = this;
}

// Objects must go in the reverse order of their making, as nested locals do, or innermost would be
// left pointing at a dead one.
CaughtFailures::~CaughtFailures() {
    innermost = outer_;
    // A break answered for a caught failure is over with it.
    takePendingBreak();
}

bool CaughtFailures::take(const std::string& message) {
    if (!innermost) return false;
    // Only the innermost object gets the message. An empty message does not count as the first, so
    // a later one can still fill the place.
    if (innermost->message_.empty()) innermost->message_ = message;
    return true;
}

bool singleOrderFiles(const Options& options) {
    return asciiUpper(options.driver) == "DBFNTX";
}

TableSession::TableSession(const std::string& table, const Options& options, Orders orders, Use use)
    : shared_(options.shared) {
    // One look at the header serves every question asked of the table before it is opened.
    const TableHead head = readTableHead(tableFileName(table));
    const bool ntx = singleOrderFiles(options);
    if (ntx && orders == Orders::Needed && options.bags.empty())
        fail("no order file: DBFNTX needs --bag FILE.ntx");
    if (ntx && (orders == Orders::Keep || orders == Orders::Needed) && !options.bags.empty())
        bag_ = options.bags.front();
    if (!ntx && orders == Orders::Keep) bag_ = bagOf(table, options);
    if (!ntx && orders == Orders::Needed) bag_ = requiredBagOf(table, options);
    // Reads go on; a change would leave the announced bag behind the records.
    if (!ntx && use == Use::Change) {
        const std::string missing = missingProductionBag(table, head);
        if (!missing.empty())
            fail(tableFileName(table) + ": " + missing +
                 "; changes are refused, since the bag would not follow them (repair "
                 "--drop-bag gives the bag up)");
    }
    const std::string driver =
        chosenDriver(table, options, orders == Orders::Indexed || !bag_.empty(), head.version);
    dbtMemo_ = head.version == 0x83;
    if (!DBUSEAREA(Value::logical(true), driver.empty() ? Value() : Value::string(driver),
                   Value::string(table), Value(), Value::logical(options.shared),
                   Value::logical(use == Use::Read)))
        fail("cannot open " + table);
    const Value structure = DBSTRUCT();
    // The fields follow the deletion flag in the record without separators, in field order.
    int offset = 1;
    for (const Value& f : *structure.asArray()) {
        const Array& a = *f.asArray();
        fields_.push_back({a[0].asString(), utf8FromWindows1252(a[0].asString()),
                           a[1].asString().empty() ? 'U' : a[1].asString()[0],
                           static_cast<int>(a[2].asInteger()), static_cast<int>(a[3].asInteger()),
                           offset});
        offset += fields_.back().length;
    }
    // Every order file is kept up to date; the first one is the controlling order.
    for (const std::string& bag : ntx && !bag_.empty() ? options.bags : std::vector{bag_}) {
        if (!bag.empty() && !ORDLISTADD(Value::string(bag))) fail("cannot open the bag " + bag);
    }
    if (ntx && !bag_.empty()) ORDSETFOCUS(Value::integer(1));
}

TableSession::~TableSession() {
    if (open_) DBCLOSEAREA();
}

void TableSession::closeAfterFailure() {
    open_ = false;
    CaughtFailures closing;
    DBCLOSEAREA();
}

// The pointer leads into fields_, which does not change after construction, so it holds as long as
// the session.
const FieldShape* TableSession::field(const std::string& name) const {
    const std::string upper = asciiUpper(windows1252FromUtf8(name));
    for (const FieldShape& f : fields_)
        if (f.name == upper) return &f;
    return nullptr;
}

namespace {

// The current record's buffer, valid until the work area moves.
std::string_view currentRecord() {
    uint8_t* record = nullptr;
    const int64_t recordLength = DBINFO(Value::integer(7)).asInteger();
    if (call<Slot::GetRec>(currentArea(), &record) != kSuccess || !record || recordLength <= 0)
        return {};
    return {reinterpret_cast<const char*>(record), static_cast<size_t>(recordLength)};
}

}  // namespace

// A copy, so unlike the view it stays good after the work area moves.
std::string TableSession::recordBytes() const {
    return std::string(currentRecord());
}

bool TableSession::putRecordBytes(const std::string& bytes) const {
    // PutRec receives a pointer without a length, so the size must match the record length
    // exactly.
    if (bytes.empty() ||
        static_cast<int64_t>(bytes.size()) != DBINFO(Value::integer(7)).asInteger())
        return false;
    return call<Slot::PutRec>(currentArea(), reinterpret_cast<const uint8_t*>(bytes.data())) ==
           kSuccess;
}

bool TableSession::takeBackAppended() const {
    // Every driver that dbfutil opens inherits from DBF.
    if (shared_) return __dbfTakeBackSharedAppend(currentArea()) == kSuccess;
    return __dbfDropAppended(currentArea()) == kSuccess;
}

bool TableSession::takeBackFailedAppend() const {
    // In shared use the record reached the file blank and deleted at once: the driver takes
    // it back only while the file holds it so, its fill not made.
    return (shared_ || __dbfHoldsAppended(currentArea())) && takeBackAppended();
}

bool TableSession::holdsNoValue(const FieldShape& f) const {
    const std::string_view record = currentRecord();
    // A field at offset 11 with length 8 needs 19 bytes. An unreadable record gives an empty view
    // and so answers false.
    if (static_cast<size_t>(f.offset + f.length) > record.size()) return false;
    return dbfutil::holdsNoValue(
        record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length)), f);
}

void TableSession::gotoRecord(const std::string& recNo) {
    const size_t digits = recNo.starts_with('-') ? 1 : 0;
    if (recNo.size() == digits ||
        recNo.find_first_not_of("0123456789", digits) != std::string::npos)
        fail("not a record number: " + recNo);
    // Compared as digits: no number of any length is cut to fit a machine word.
    const std::string count = std::to_string(__LASTREC().asInteger());
    const std::string number = recNo.substr(std::min(recNo.find_first_not_of('0'), recNo.size()));
    const bool beyond =
        number.size() != count.size() ? number.size() > count.size() : number > count;
    if (digits == 1 || number.empty() || beyond) fail("no record " + recNo);
    DBGOTO(Value::integer(std::stoll(number)));
}

void TableSession::lockCurrent() {
    if (shared_ && !DBRLOCK(__RECNO())) fail("the record is locked by another program");
}

void TableSession::focusTag(const std::string& tag) {
    if (bag_.empty()) fail("no order bag is open for the tag " + tag);
    const Value bag = Value::string(bag_);
    // ORDNUMBER answers 0 for a tag the bag lacks; asking first leaves the controlling order
    // untouched until the tag is known.
    if (ORDNUMBER(Value::string(tag), bag).asInteger() == 0)
        fail("the bag " + bag_ + " has no tag " + tag);
    ORDSETFOCUS(Value::string(tag), bag);
}

}  // namespace cf::dbfutil
