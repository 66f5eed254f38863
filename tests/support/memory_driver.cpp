/*
 * Implements a table driver whose tables live in a map in memory, so that the engine can be tested
 * without table files. getFuncTable puts the functions here into a method table, and some of them
 * pass on to the inherited ones through super. Opening or creating binds an area to a table of the
 * map; after that, moves end in gotoRecord, which sets the record number and the flags that
 * reading and writing depend on.
 */
#include "tests/support/memory_driver.h"

#include <array>

#include "engine/default_methods.h"
#include "engine/driver_module.h"
#include "engine/engine.h"
#include "engine/names.h"

namespace cf::test {
namespace {

// The common part must stay first, since mem casts between the two types, and structSize reports
// the full size. The table belongs to the map, whose elements keep their address when others are
// added.
struct MemoryArea {
    Area common;
    MemoryTable* table;
    uint32_t recNo;
};

MemoryArea* mem(Area* a) {
    return reinterpret_cast<MemoryArea*>(a);
}

MethodTable own, super;

uint32_t count(Area* a) {
    return static_cast<uint32_t>(mem(a)->table->records.size());
}

Status sysName(Area*, char* name) {
    writeSysName(name, "MEMORY");
    return kSuccess;
}

Status structSize(Area*, uint16_t* size) {
    *size = sizeof(MemoryArea);
    return kSuccess;
}

// Announces the number of fields before adding them, and stops at the first one refused.
Status addFields(Area* a) {
    const auto& fields = mem(a)->table->fields;
    call<Slot::SetFieldExtent>(a, static_cast<uint16_t>(fields.size()));
    for (const FieldInfo& f : fields)
        if (call<Slot::AddField>(a, &f) != kSuccess) return kFailure;
    return kSuccess;
}

// The table is bound first because addFields reads its fields from there. An unknown name fails
// before the area is touched.
Status open(Area* a, const OpenInfo* info) {
    auto it = memoryTables().find(info->fileName);
    if (it == memoryTables().end()) return kFailure;
    mem(a)->table = &it->second;
    if (addFields(a) != kSuccess) return kFailure;
    // The caller's info is const, so the default alias, the table's name, goes into a copy.
    OpenInfo withAlias = *info;
    if (withAlias.alias.empty()) withAlias.alias = info->fileName;
    if (super.get<Slot::Open>()(a, &withAlias) != kSuccess) return kFailure;
    return call<Slot::GoTop>(a);
}

// A table that already has this name is emptied and takes the area's field list.
Status create(Area* a, const OpenInfo* info) {
    MemoryTable& t = memoryTables()[info->fileName];
    t = MemoryTable();
    for (uint16_t i = 0; i < a->uiFieldCount; ++i) {
        const FieldDesc& f = a->lpFields[i];
        t.fields.push_back({f.name->name, f.type, f.subType, f.length, f.decimals});
    }
    mem(a)->table = &t;
    OpenInfo withAlias = *info;
    if (withAlias.alias.empty()) withAlias.alias = info->fileName;
    if (super.get<Slot::Create>()(a, &withAlias) != kSuccess) return kFailure;
    return call<Slot::GoTop>(a);
}

// Record numbers start at 1. Anything out of range lands one past the last record with both end
// flags set: with 3 records, 0 and 9 both lead to 4. In an empty table that place is 1. Children
// are synchronized last, when the new position is in place.
Status gotoRecord(Area* a, uint32_t n) {
    a->fFound = false;
    if (n >= 1 && n <= count(a)) {
        mem(a)->recNo = n;
        a->fBof = a->fEof = false;
    } else {
        mem(a)->recNo = count(a) + 1;
        a->fBof = a->fEof = true;
    }
    return call<Slot::SyncChildren>(a);
}

Status gotoId(Area* a, const Value& id) {
    return id.isNumber() ? gotoRecord(a, static_cast<uint32_t>(id.asInteger())) : kFailure;
}

Status goTop(Area* a) {
    a->fTop = true;
    a->fBottom = false;
    gotoRecord(a, 1);
    return call<Slot::SkipFilter>(a, 1);
}

Status goBottom(Area* a) {
    a->fBottom = true;
    a->fTop = false;
    gotoRecord(a, count(a));
    return call<Slot::SkipFilter>(a, -1);
}

// With 5 records, going back 5 from record 2 gives -3, so the area stands on record 1 with fBof
// set. The flag is set after gotoRecord, which clears it for a valid record. The sum is 64 bits
// wide so that it cannot overflow.
Status skipRaw(Area* a, int32_t n) {
    const int64_t target = static_cast<int64_t>(mem(a)->recNo) + n;
    if (n < 0 && target < 1) {
        gotoRecord(a, count(a) ? 1 : 0);
        a->fBof = true;
        return kSuccess;
    }
    return gotoRecord(a, static_cast<uint32_t>(target));
}

// Must hold before a record is indexed by recNo - 1; it is false past the last record and in an
// empty table.
bool positioned(Area* a) {
    return mem(a)->recNo >= 1 && mem(a)->recNo <= count(a);
}

Status getValue(Area* a, uint16_t index, Value* v) {
    if (!positioned(a)) return kSuccess;  // the prepared empty value stays
    *v = mem(a)->table->records[mem(a)->recNo - 1].at(index);
    return kSuccess;
}

Status getVarLen(Area*, uint16_t, uint32_t* length) {
    *length = 0;
    return kSuccess;
}

// Without a current record the value is dropped, and the call still succeeds.
Status putValue(Area* a, uint16_t index, const Value& v) {
    if (positioned(a)) mem(a)->table->records[mem(a)->recNo - 1].at(index) = v;
    return kSuccess;
}

Status deletedFlag(Area* a, bool* flag) {
    *flag = positioned(a) && mem(a)->table->deleted[mem(a)->recNo - 1];
    return kSuccess;
}

// Only sets the mark; the record keeps its place and number, which is why recall can undo it.
Status markDeleted(Area* a, bool value) {
    if (positioned(a)) mem(a)->table->deleted[mem(a)->recNo - 1] = value;
    return kSuccess;
}
Status doDelete(Area* a) {
    return markDeleted(a, true);
}
Status recall(Area* a) {
    return markDeleted(a, false);
}

Status recNo(Area* a, Value* v) {
    *v = Value::integer(mem(a)->recNo);
    return kSuccess;
}

Status recCount(Area* a, uint32_t* n) {
    *n = count(a);
    return kSuccess;
}

// Each field starts with the blank value of its type; types not named here get blanks to the
// field's length. Both lists grow together because records and deleted share their index. The new
// record becomes the current one.
Status append(Area* a, bool) {
    MemoryTable& t = *mem(a)->table;
    std::vector<Value> row;
    for (const FieldInfo& f : t.fields) {
        switch (f.type) {
            case FieldType::Numeric:
                row.push_back(Value::number(0, f.length, f.decimals));
                break;
            case FieldType::Logical:
                row.push_back(Value::logical(false));
                break;
            case FieldType::Date:
                row.push_back(Value::date(0));
                break;
            default:
                row.push_back(Value::string(std::string(f.length, ' ')));
                break;
        }
    }
    t.records.push_back(std::move(row));
    t.deleted.push_back(false);
    return gotoRecord(a, count(a));
}

// Children catch up at once: the relation's value is a record number.
Status childSync(Area* a, Relation* r) {
    Status s = call<Slot::RelEval>(a, r);
    const Value& v = *a->valResult;
    // Record 0 does not exist, so a failed evaluation, a value that is no number or a parent at
    // its end sends the child past its last record.
    s = gotoRecord(a, s == kSuccess && v.isNumber() && !r->parent->fEof
                          ? static_cast<uint32_t>(v.asInteger())
                          : 0);
    // Comes after gotoRecord, which resets the flag.
    a->fFound = positioned(a);
    return s;
}

Status childStart(Area* a, Relation* r) {
    childSync(a, r);
    return super.get<Slot::ChildStart>()(a, r);
}

// Reports each lock as granted and keeps no record of it, so unlock has nothing to undo.
Status lock(Area*, LockInfo* info) {
    info->result = 1;
    return kSuccess;
}
Status unlock(Area*, uint32_t) {
    return kSuccess;
}
Status success(Area*) {
    return kSuccess;
}

Status info(Area* a, uint16_t kind, Value* v) {
    // Answered before the check for an area, so this kind works with a null area.
    if (kind == 9) {
        *v = Value::string(".mem");
        return kSuccess;
    }
    if (!a) return kFailure;
    if (kind == 8) {
        *v = Value::array();
        return kSuccess;
    }
    return super.get<Slot::Info>()(a, kind, v);
}

Status getFuncTable(uint16_t* count, MethodTable* table) {
    // Cleared so that a repeated call starts from an empty table.
    own.clear();
    own.set<Slot::SysName>(&sysName);
    own.set<Slot::StructSize>(&structSize);
    own.set<Slot::Open>(&open);
    own.set<Slot::Create>(&create);
    own.set<Slot::Goto>(&gotoRecord);
    own.set<Slot::GotoId>(&gotoId);
    own.set<Slot::GoTop>(&goTop);
    own.set<Slot::GoBottom>(&goBottom);
    own.set<Slot::SkipRaw>(&skipRaw);
    own.set<Slot::GetValue>(&getValue);
    own.set<Slot::GetVarLen>(&getVarLen);
    own.set<Slot::PutValue>(&putValue);
    own.set<Slot::Deleted>(&deletedFlag);
    own.set<Slot::Delete>(&doDelete);
    own.set<Slot::RecAll>(&recall);
    own.set<Slot::RecNo>(&recNo);
    own.set<Slot::RecCount>(&recCount);
    own.set<Slot::Append>(&append);
    own.set<Slot::ChildSync>(&childSync);
    own.set<Slot::ChildStart>(&childStart);
    own.set<Slot::Lock>(&lock);
    own.set<Slot::Unlock>(&unlock);
    own.set<Slot::Flush>(&success);
    own.set<Slot::GoCold>(&success);
    own.set<Slot::GoHot>(&success);
    own.set<Slot::Info>(&info);
    return driverGetFuncTable(count, table, own, super, nullptr);
}

int init(const ModuleRecord*) {
    return 1;
}

const EntryPoint entries[] = {{"GETFUNCTABLE", reinterpret_cast<AnyOperation>(&getFuncTable)}};
const ModuleRecord module = {"MEMORY", &init, 1, entries};

}  // namespace

// Created on first use and kept until the process ends, so tables outlast a single test unless
// they are removed or replaced.
std::map<std::string, MemoryTable>& memoryTables() {
    static std::map<std::string, MemoryTable> tables;
    return tables;
}

const ModuleRecord& memoryDriverModule() {
    return module;
}

// The name registered and made the default must match the one in the module record.
void startEngineWithMemoryDriver() {
    engineStart(std::span<const ModuleRecord>(&module, 1));
    _rddRegister("MEMORY", kDriverKindTable);
    RDDSETDEFAULT(Value::string("MEMORY"));
}

void makeMemoryTable(const std::string& name, std::vector<FieldInfo> fields,
                     std::vector<std::vector<Value>> rows) {
    MemoryTable t;
    t.fields = std::move(fields);
    // Sized before the rows are moved away, while their number is still known.
    t.deleted.assign(rows.size(), false);
    t.records = std::move(rows);
    memoryTables()[name] = std::move(t);
}

}  // namespace cf::test
