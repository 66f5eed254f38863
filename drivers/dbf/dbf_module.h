// The DBF driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour), its entry points and
// its operations.
#pragma once

#include "engine/area.h"
#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __dbfSuper;
const MethodTable& __dbfOwnTable();

int _DBFINIT(const ModuleRecord* module);
Status __DBFGETFUNCTABLE(uint16_t* count, MethodTable* table);

// Header and field descriptors.
Status __dbfReadHeader(Area* area);
Status __dbfWriteHeader(Area* area);

// Positioning.
Status __dbfBof(Area* area, bool* flag);
Status __dbfEof(Area* area, bool* flag);
Status __dbfFound(Area* area, bool* flag);
Status __dbfGoBottom(Area* area);
Status __dbfGoto(Area* area, uint32_t recNo);
Status __dbfGotoId(Area* area, const Value& id);
Status __dbfGoTop(Area* area);
Status __dbfSkip(Area* area, int32_t count);
Status __dbfSkipRaw(Area* area, int32_t count);
Status __dbfRecNo(Area* area, Value* recNo);
Status __dbfRecCount(Area* area, uint32_t* count);
Status __dbfDeleted(Area* area, bool* flag);

// Fields and the record buffer.
Status __dbfSetFieldExtent(Area* area, uint16_t fieldCount);
Status __dbfAddField(Area* area, const FieldInfo* field);
Status __dbfGetRec(Area* area, uint8_t** buffer);
Status __dbfPutRec(Area* area, const uint8_t* record);
Status __dbfGetValue(Area* area, uint16_t fieldIndex, Value* value);
Status __dbfGetVarLen(Area* area, uint16_t fieldIndex, uint32_t* length);
Status __dbfPutValue(Area* area, uint16_t fieldIndex, const Value& value);
Status __dbfGoCold(Area* area);
Status __dbfGoHot(Area* area);

// Changing the set of records.
Status __dbfAppend(Area* area, bool releaseLocks);
// Takes back the record that Append just made while it is still hot (a value of it could not
// be written), in exclusive use only: the table keeps the records it had, and the work area
// goes to the empty record. Refused in shared use (other programs may see the record
// already; GENCODE 37: __dbfTakeBackSharedAppend is the shared form), on a read-only table
// (39) and on any other record (30). Orders that gave the record keys withdraw them when the
// table is flushed or closed. No slot calls it: a program that must leave a table as it was
// calls it on the work area, whose driver inherits from DBF.
Status __dbfDropAppended(Area* area);
// Whether __dbfDropAppended would take a record back: the work area's current record is one
// it appended in exclusive use, the last, and still hot (its change not yet whole in the file).
bool __dbfHoldsAppended(Area* area);
// In shared use, after the fill of the record that Append just made failed (the file holds it
// blank and marked deleted, with its keys): takes it back whole when it is still the table's
// last record. Under the append lock its keys leave every open order, the table is cut back
// to the record before and the header's count rewritten, one change made whole before the
// lock is given up; the work area goes to the empty record, the values still held for the
// record given up. kFailure, with the files and the work area unchanged, when another program
// appended after it, when the current record is no record this work area appended and holds the
// lock of, or when a write failed (raised); the record then stays deleted.
Status __dbfTakeBackSharedAppend(Area* area);
Status __dbfDelete(Area* area);
Status __dbfRecAll(Area* area);
Status __dbfPack(Area* area);
Status __dbfZap(Area* area);
Status __dbfSort(Area* area, const SortInfo* info);

// Life of a work area.
Status __dbfNew(Area* area);
Status __dbfStructSize(Area* area, uint16_t* size);
Status __dbfOpen(Area* area, const OpenInfo* info);
Status __dbfCreate(Area* area, const OpenInfo* info);
Status __dbfFlush(Area* area);
Status __dbfClose(Area* area);
Status __dbfRelease(Area* area);
Status __dbfInfo(Area* area, uint16_t kind, Value* value);
Status __dbfSysName(Area* area, char* name);

// Relations and filters.
Status __dbfChildEnd(Area* area, Relation* relation);
Status __dbfChildStart(Area* area, Relation* relation);
Status __dbfChildSync(Area* area, Relation* relation);
Status __dbfForceRel(Area* area);
Status __dbfSetFilter(Area* area, const FilterInfo* info);

// Transfer of records.
Status __dbfTrans(Area* area, const TransInfo* info);
Status __dbfTransRec(Area* area, const TransInfo* info);

// Locks.
Status __dbfLock(Area* area, LockInfo* info);
Status __dbfUnlock(Area* area, uint32_t recNo);

}  // namespace cf
