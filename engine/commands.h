// The table commands: the only way the catalogue and the tools reach their tables. Each
// command works on the current work area, checks its arguments and calls one operation of
// the work area's driver method table. Arguments are values; a missing argument is nil.
//
// A command on an empty work area raises the no-table failure (GENCODE 35, SUBCODE 2001) and
// answers its empty result, except where said otherwise.
#pragma once

#include <array>

#include "engine/table_events.h"
#include "engine/value.h"

namespace cf {

// Opening, creating and closing. The answers tell whether the table is open (created).
bool DBUSEAREA(const Value& newArea = {}, const Value& driver = {}, const Value& fileName = {},
               const Value& alias = {}, const Value& shared = {}, const Value& readOnly = {});
// structure: a list of {name, type, length, decimals}.
bool DBCREATE(const Value& fileName, const Value& structure, const Value& driver = {},
              const Value& newArea = {}, const Value& alias = {});
bool __DBOPENSDF(const Value& fileName, const Value& structure, const Value& driver = {},
                 const Value& newArea = {}, const Value& alias = {});
void DBCLOSEAREA();
void DBCLOSEALL();
Value DBTABLEEXT();

// Selecting and naming.
void DBSELECTAREA(const Value& area);
uint16_t __FSELECT0();
uint16_t __FSELECT1(const Value& alias);
bool USED();
Value ALIAS(const Value& area = {});
Value RDDNAME();
// alias->(expression): answers the previous selection for __AXPROUT.
uint16_t __AXPRIN(const Value& operand);
void __AXPROUT(uint16_t previous);

// Moving and searching; the answers tell whether the operation succeeded.
bool DBGOTOP();
bool DBGOBOTTOM();
bool DBGOTO(const Array& args);
bool DBGOTO(const Value& record);
bool DBSKIP(const Value& count = {});
// Answers the FOUND flag afterwards.
bool DBSEEK(const Value& key = {}, const Value& softSeek = {}, const Value& findLast = {});

// Queries; on an empty work area they answer the value in brackets and raise nothing.
bool __EOF();                             // (true)
bool __BOF();                             // (true)
bool __FOUND();                           // (false)
bool __DELETED();                         // (false)
Value __RECNO();                          // (0)
Value __LASTREC();                        // (0)
uint16_t __FCOUNT();                      // (0)
Value __FIELDNAME(const Value& fieldNo);  // (empty text)

// Changing.
bool DBAPPEND(const Value& releaseLocks = {});
bool DBDELETE();
bool DBRECALL();
bool __DBPACK();
bool __DBZAP();
bool DBCOMMIT();
void DBCOMMITALL();
bool DBEVAL(const Value& evaluator = {}, const Value& forCondition = {},
            const Value& whileCondition = {}, const Value& nextCount = {}, const Value& record = {},
            const Value& rest = {});

// Locking.
bool DBRLOCK(const Value& record = {});
bool __LOCK();
bool __FLOCK();
void DBRUNLOCK(const Value& record = {});
void DBUNLOCK(const Value& record = {});
void DBUNLOCKALL();
Value DBRLOCKLIST();

// Filters and relations.
bool DBSETFILTER(const Value& condition = {}, const Value& text = {});
bool DBCLEARFILTER();
Value DBFILTER();
bool DBSETRELATION(const Value& child = {}, const Value& condition = {}, const Value& text = {});
void DBCLEARREL();
void DBCLEARRELATION();
Value DBRELATION(const Value& n = {});
uint16_t DBRSELECT(const Value& n = {});

// Information.
Value DBINFO(const Value& kind = {}, const Value& newValue = {});
Value DBORDERINFO(const Value& kind = {}, const Value& bag = {}, const Value& order = {},
                  const Value& newValue = {});

// The structure of the current table: one list {name, type letter, length, decimals} per
// field, empty with no table.
Value DBSTRUCT();

// Index orders.
bool ORDLISTADD(const Value& bag = {}, const Value& order = {});
bool ORDLISTCLEAR();
bool ORDLISTREBUILD();
Value ORDSETFOCUS(const Value& order = {}, const Value& bag = {});
// The order-condition arguments: FOR text, FOR condition, all, WHILE condition, EVAL
// condition, step, start record, next count, record, rest, descending, bag, additive, use
// current, custom, no optimise.
bool ORDCONDSET(const Array& args);
bool ORDCREATE(const Value& bag = {}, const Value& order = {}, const Value& keyText = {},
               const Value& keyEvaluator = {}, const Value& unique = {});
bool ORDDESTROY(const Value& order = {}, const Value& bag = {});
Value ORDBAGEXT();
Value ORDBAGNAME(const Value& order = {}, const Value& bag = {});
Value ORDNAME(const Value& order = {}, const Value& bag = {});
Value ORDNUMBER(const Value& order = {}, const Value& bag = {});
Value ORDKEY(const Value& order = {}, const Value& bag = {});
Value ORDFOR(const Value& order = {}, const Value& bag = {});
uint16_t INDEXORD();

// The compatibility forms.
bool DBSETINDEX(const Value& bag);
bool DBCLEARINDEX();
bool DBREINDEX();
bool DBCREATEINDEX(const Value& bag, const Value& keyText, const Value& keyEvaluator = {},
                   const Value& unique = {}, const Value& order = {});
Value DBSETORDER(const Value& order);
Value INDEXEXT();
Value INDEXKEY(const Value& n);
Value ORDDESCEND(const Value& order = {}, const Value& bag = {}, const Value& newValue = {});
Value ORDISUNIQUE(const Value& order = {}, const Value& bag = {});
Value ORDKEYCOUNT(const Value& order = {}, const Value& bag = {});
Value ORDKEYNO(const Value& order = {}, const Value& bag = {});
Value ORDKEYVAL(const Value& order = {}, const Value& bag = {});
Value ORDKEYADD(const Value& order = {}, const Value& bag = {}, const Value& key = {});
Value ORDKEYDEL(const Value& order = {}, const Value& bag = {}, const Value& key = {});
Value ORDSKIPUNIQUE(const Value& direction = {});
bool ORDKEYGOTO(const Value& n);
Value ORDSCOPE(const Value& which, const Value& value = {});
bool ORDSETRELATION(const Value& child, const Value& evaluator, const Value& text);

// Field access by name: a plain name or FIELD->name reads the current work area; with an
// alias, the work area bearing it.
Value FIELDGET(const Value& name, const Value& alias = {});
bool FIELDPUT(const Value& name, const Value& value, const Value& alias = {});

}  // namespace cf
