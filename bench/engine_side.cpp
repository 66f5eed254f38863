// A table engine side of the index benchmark: the film table and its orders worked through
// the table commands, as the catalogue works them, with the driver the side names (where its
// orders live and how its files are checked come from the driver's description).
#include <algorithm>
#include <string>
#include <vector>

#include "bench/engine_side.h"
#include "bench/film_rows.h"
#include "bench/film_table.h"
#include "bench/index_phases.h"
#include "drivers/startup.h"
#include "engine/commands.h"
#include "platform/env.h"
#include "platform/fault_env.h"

namespace cf::bench {
namespace {

const EngineDriver* driver = nullptr;

Value driverName() {
    return Value::string(driver->name);
}

const size_t kTitleWidth = filmFieldWidth("TN");

std::string padded(const std::string& text, size_t width) {
    std::string s = text;
    s.resize(std::max(width, s.size()), ' ');
    return s;
}

std::string trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Field names as values made once, as a program keeps its constants.
std::vector<Value> listColumns() {
    std::vector<Value> v;
    for (const char* n : kListColumns)
        v.push_back(Value::string(n));
    return v;
}

const Value& tnName() {
    static const Value v = Value::string("TN");
    return v;
}

// Reads the list window's columns of the current record; answers the title (TN, the second
// column).
std::string readListColumns(const std::vector<Value>& columns) {
    std::string title;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Value v = FIELDGET(columns[i]);
        if (i == 1) title = v.asString();
    }
    return title;
}

// The catalogue's opening sequence: exclusive use, the orders added, the order focused.
bool openFilms(const BenchPlan& plan, const char* order) {
    const Value table = Value::string(plan.tablePath());
    return DBUSEAREA(Value::logical(true), driverName(), table) && driver->addOrders(plan) &&
           ORDSETFOCUS(Value::string(order)).isString();
}

// The phases after the build: the table opened as the catalogue opens it, in title order; a
// failure is the phase's fault.
bool openTitleOrder(const BenchPlan& plan, Outcome& o) {
    if (openFilms(plan, "TN")) return true;
    o.fault("the table could not be opened");
    return false;
}

Outcome load(const BenchPlan& plan) {
    Outcome o;
    if (!createFilmTable(plan.tablePath(), driver->name) ||
        !DBUSEAREA(Value::logical(true), driverName(), Value::string(plan.tablePath()))) {
        o.fault("the table could not be created");
        return o;
    }
    std::vector<Value> fields;
    for (const FieldSpec& f : filmFields())
        fields.push_back(Value::string(f.name));
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (uint64_t n = 1; n <= plan.records; ++n) {
        const FilmRow row = filmRow(n);
        DBAPPEND();
        FIELDPUT(fields[0], Value::integer(row.number));
        for (size_t i = 0; i < kFilmTextFields; ++i)
            FIELDPUT(fields[1 + i], Value::string(row.text[i]));
    }
    DBCOMMIT();
    DBCLOSEAREA();
    o.seconds = watch.seconds();
    notePeak(plan, o);
    o.count = plan.records;
    return o;
}

// Walks the order reading each record's field of the order's name: the order's key must be
// that field (where the driver answers ORDKEYVAL), and the fields must not decrease along
// the walk (byte order is the collated order for the rows made here).
uint64_t checkOrderKeys(const BenchPlan& plan, const std::string& name, Outcome& o) {
    const Value field = Value::string(name);
    ORDSETFOCUS(field);
    OrderWalkCheck check(plan, name.c_str(), o);
    Value previous;
    for (DBGOTOP(); !__EOF(); DBSKIP()) {
        const Value key = ORDKEYVAL();
        Value value = FIELDGET(field);
        const bool number = value.isNumber();
        // A driver that gives no key value (nil) has only the order and the records checked.
        const bool matches =
            key.isNil() || (number ? key.isNumber() && key.asDouble() == value.asDouble()
                                   : key.isString() && key.asString() == value.asString());
        const bool inOrder = previous.isNil() || (number ? previous.asDouble() <= value.asDouble()
                                                         : previous.asString() <= value.asString());
        check.visit(static_cast<uint64_t>(__RECNO().asInteger()), inOrder, matches);
        previous = std::move(value);
    }
    return check.finish();
}

// Adds up the time spent committing files to the disk; no fault is ever armed.
class SyncTimingEnv final : public platform::FaultEnv {
public:
    bool commit(platform::Handle h) override {
        const Stopwatch watch;
        const bool ok = FaultEnv::commit(h);
        seconds += watch.seconds();
        return ok;
    }
    double seconds = 0;
};

// CrearBaseDatos: the table opened shared, then each order created with the start record as
// the only condition and a key evaluator that reads the field of the order's name.
Outcome build(const BenchPlan& plan) {
    Outcome o;
    SyncTimingEnv syncing;
    platform::setEnv(&syncing);
    const Value table = Value::string(plan.tablePath());
    if (!DBUSEAREA(Value::logical(true), driverName(), table, Value(), Value::logical(true))) {
        o.fault("the table could not be opened shared");
        return o;
    }
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (size_t i = 0; i < plan.orders.size(); ++i) {
        const std::string& name = plan.orders[i];
        const Stopwatch order;
        Array conditions(16);
        conditions[6] = __RECNO();
        ORDCONDSET(conditions);
        const Value field = Value::string(name);
        const std::string keyText = "Field->" + name;
        if (!ORDCREATE(driver->bagFor(plan, name), field, Value::string(keyText),
                       makeEvaluator([field] { return FIELDGET(field); }, keyText),
                       Value::logical(false))) {
            o.fault({"ORDCREATE failed for ", name});
        }
        o.orderSeconds[i] = order.seconds();
    }
    // Before the close, which the build's time includes (it commits) and which unmaps.
    const long mapped = mappedFilesKb(plan);
    DBCLOSEAREA();
    o.seconds = watch.seconds();
    notePeak(plan, o);
    o.mappedKb = mapped;
    o.syncSeconds = syncing.seconds;
    platform::setEnv(nullptr);
    if (!openFilms(plan, "NU")) {
        o.fault("the index could not be opened");
        return o;
    }
    for (size_t i = 0; i < plan.orders.size(); ++i) {
        const std::string& name = plan.orders[i];
        const int64_t keys = ORDKEYCOUNT(Value::string(name)).asInteger();
        if (keys != static_cast<int64_t>(plan.records))
            o.fault({"order ", name, " holds ", std::to_string(keys), " keys"});
        if (plan.checkKeys) o.orderChecksums[i] = checkOrderKeys(plan, name, o);
    }
    o.count = plan.records;
    DBCLOSEAREA();
    return o;
}

Outcome seeks(const BenchPlan& plan, const std::vector<SeekTarget>& targets, bool whole) {
    Outcome o;
    std::vector<Value> keys;
    for (const SeekTarget& t : targets)
        keys.push_back(Value::string(whole ? padded(t.key, kTitleWidth) : t.key));
    const std::vector<Value> columns = listColumns();
    if (!openTitleOrder(plan, o)) return o;
    Checksum sum;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!DBSEEK(keys[k])) {
            o.fault({"not found: '", targets[k].key, "'"});
            continue;
        }
        const std::string title = readListColumns(columns);
        const uint64_t rec = static_cast<uint64_t>(__RECNO().asInteger());
        sum.add(rec);
        ++o.count;
        if (whole ? trimmed(title) != targets[k].key
                  : title.compare(0, targets[k].key.size(), targets[k].key) != 0)
            o.fault({"seek of '", targets[k].key, "' reached '", trimmed(title), "'"});
        if (whole && rec > targets[k].record) o.fault("seek passed the first equal title");
    }
    o.seconds = watch.seconds();
    notePeak(plan, o);
    o.checksum = sum.value();
    DBCLOSEAREA();
    return o;
}

// Walks the order TN reading the list window's columns; checks that the titles never
// decrease (byte order is the collated order for the rows made here).
void walkTitles(const std::vector<Value>& columns, Outcome& o) {
    Checksum sum;
    std::string previous;
    for (DBGOTOP(); !__EOF(); DBSKIP()) {
        std::string title = readListColumns(columns);
        sum.add(static_cast<uint64_t>(__RECNO().asInteger()));
        if (title < previous) o.fault({"'", trimmed(title), "' after '", trimmed(previous), "'"});
        previous = std::move(title);
        ++o.count;
    }
    o.checksum = sum.value();
}

Outcome walk(const BenchPlan& plan) {
    Outcome o;
    const std::vector<Value> columns = listColumns();
    if (!openTitleOrder(plan, o)) return o;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    walkTitles(columns, o);
    o.seconds = watch.seconds();
    notePeak(plan, o);
    expectEveryRecordWalked(plan, o);
    DBCLOSEAREA();
    return o;
}

// Each change: go to the record, give it a new title; moving on to the next record writes
// the record and its keys back.
Outcome change(const BenchPlan& plan) {
    Outcome o;
    std::vector<std::pair<Value, Value>> list;
    for (const Change& c : changes(plan))
        list.emplace_back(Value::integer(static_cast<int64_t>(c.record)), Value::string(c.title));
    if (!openTitleOrder(plan, o)) return o;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (const auto& [rec, title] : list) {
        if (!DBGOTO(rec) || !FIELDPUT(tnName(), title)) o.fault("a change failed");
        ++o.count;
    }
    DBGOTO(Value::integer(1));
    o.seconds = watch.seconds();
    notePeak(plan, o);
    DBCLOSEAREA();
    return o;
}

// After the changes: every order still holds every record, the walk in TN order is still in
// order, each changed record has its new title and is found by it, and the order files pass
// the driver's checker.
Outcome verify(const BenchPlan& plan) {
    Outcome o;
    const std::vector<Change> finals = finalTitles(plan);
    const std::vector<Value> columns = listColumns();
    if (!openTitleOrder(plan, o)) return o;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (const std::string& name : plan.orders) {
        const int64_t keys = ORDKEYCOUNT(Value::string(name)).asInteger();
        if (keys != static_cast<int64_t>(plan.records))
            o.fault({"order ", name, " holds ", std::to_string(keys), " keys"});
    }
    walkTitles(columns, o);
    expectEveryRecordWalked(plan, o);
    for (const Change& c : finals) {
        DBGOTO(Value::integer(static_cast<int64_t>(c.record)));
        if (trimmed(FIELDGET(tnName()).asString()) != c.title) o.fault("a change was lost");
        if (!DBSEEK(Value::string(padded(c.title, kTitleWidth))))
            o.fault({"changed title not found: '", c.title, "'"});
    }
    DBCLOSEAREA();
    driver->checkFiles(plan, o);
    o.seconds = watch.seconds();
    notePeak(plan, o);
    return o;
}

}  // namespace

Outcome enginePhase(Phase phase, const BenchPlan& plan, const EngineDriver& side) {
    programStartup();
    driver = &side;
    return runPhase(phase, plan, {&load, &build, &seeks, &walk, &change, &verify});
}

}  // namespace cf::bench
