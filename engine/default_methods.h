// The bodies of the default table that every driver inherits unless it replaces them: what
// does not depend on a file format (fields, binding into the work-area table, skipping over
// filtered and deleted records, filters, the locate scope, relations, evaluation, transfer,
// information).
#pragma once

#include "engine/area.h"
#include "engine/method_table.h"

namespace cf {

// Raises GENCODE 30 through the work area's Error operation and answers failure.
Status _waUnsupported(Area* area);
// Does nothing and succeeds: order queries on a driver without orders answer empty.
Status _waNull(Area* area, uint16_t kind, OrderInfo* info);
// Launches the report; without SUBSYSTEM the driver's name is lent for the launch.
Status _waError(Area* area, ErrorReport* report);

// The entry that the default table holds in a slot that has no default body: an adapter of
// the slot's type that calls _waUnsupported.
AnyOperation unsupportedEntry(int slot);
bool isUnsupportedEntry(int slot, AnyOperation op);

// Positioning flags.
Status _waBof(Area* area, bool* flag);
Status _waEof(Area* area, bool* flag);
Status _waFound(Area* area, bool* flag);
Status _waSkip(Area* area, int32_t count);
Status _waSkipFilter(Area* area, int32_t direction);

// Fields.
Status _waAddField(Area* area, const FieldInfo* field);
Status _waCreateFields(Area* area, const Value& structure);
Status _waFieldCount(Area* area, uint16_t* count);
Status _waFieldInfo(Area* area, uint16_t fieldNo, uint16_t kind, Value* result);
Status _waFieldName(Area* area, uint16_t fieldNo, std::string* name);
Status _waSetFieldExtent(Area* area, uint16_t fieldCount);

// Life of a work area.
Status _waNew(Area* area);
Status _waOpen(Area* area, const OpenInfo* info);
Status _waClose(Area* area);
Status _waRelease(Area* area);
Status _waStructSize(Area* area, uint16_t* size);
Status _waAlias(Area* area, std::string* alias);
Status _waInfo(Area* area, uint16_t kind, Value* value);
Status _waRecInfo(Area* area, const Value& id, uint16_t kind, Value* result);

// Filters and the locate scope.
Status _waClearFilter(Area* area);
Status _waClearLocate(Area* area);
Status _waFilterText(Area* area, std::string* text);
Status _waSetFilter(Area* area, const FilterInfo* info);
Status _waSetLocate(Area* area, const ScopeInfo* info);

// Relations.
Status _waChildEnd(Area* area, Relation* relation);
Status _waChildStart(Area* area, Relation* relation);
Status _waSyncChildren(Area* area);
Status _waClearRel(Area* area);
Status _waRelArea(Area* area, uint16_t relNo, uint16_t* areaNo);
Status _waRelEval(Area* area, Relation* relation);
Status _waRelText(Area* area, uint16_t relNo, std::string* text);
Status _waSetRel(Area* area, const RelInfo* info);

// Evaluation and transfer.
Status _waCompile(Area* area, const std::string* text);
Status _waEvalBlock(Area* area, const Value& evaluator);
Status _waDbEval(Area* area, const EvalInfo* info);
Status _waTrans(Area* area, const TransInfo* info);
Status _waTransRec(Area* area, const TransInfo* info);

// Removes every relation whose child is this work area from its parent's list (a child
// closed while it still has parents).
void removeRelationsToChild(Area* child);

}  // namespace cf
