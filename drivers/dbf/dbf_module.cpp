/*
 * Binds the DBF operations to the engine's method slots. The driver's own table and __dbfSuper
 * both go to driverGetFuncTable when the engine asks for the driver's methods. Operations call one
 * another through their slots rather than directly, so what is bound here decides which code runs.
 */
#include "drivers/dbf/dbf_module.h"

#include "engine/driver_module.h"

namespace cf {

// Keeps the inherited methods within reach of the operations that replace them: __dbfCreate runs
// the Create found here before it makes any file, so the table must be filled before the first
// create.
MethodTable __dbfSuper;

Status __dbfSysName(Area*, char* name) {
    writeSysName(name, "DBF");
    return kSuccess;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const MethodTable& __dbfOwnTable() {
    static const MethodTable own = [] {
        // An operation takes part only if it is set here. Error and FieldName, which the driver
        // also calls through their slots, are not set and so have to come from the inherited
        // table.
        MethodTable t;
        t.set<Slot::Bof>(&__dbfBof);
        t.set<Slot::Eof>(&__dbfEof);
        t.set<Slot::Found>(&__dbfFound);
        t.set<Slot::GoBottom>(&__dbfGoBottom);
        t.set<Slot::Goto>(&__dbfGoto);
        t.set<Slot::GotoId>(&__dbfGotoId);
        t.set<Slot::GoTop>(&__dbfGoTop);
        t.set<Slot::Skip>(&__dbfSkip);
        t.set<Slot::SkipRaw>(&__dbfSkipRaw);
        t.set<Slot::AddField>(&__dbfAddField);
        t.set<Slot::Append>(&__dbfAppend);
        t.set<Slot::Delete>(&__dbfDelete);
        t.set<Slot::Deleted>(&__dbfDeleted);
        t.set<Slot::Flush>(&__dbfFlush);
        t.set<Slot::GetRec>(&__dbfGetRec);
        t.set<Slot::GetValue>(&__dbfGetValue);
        t.set<Slot::GetVarLen>(&__dbfGetVarLen);
        t.set<Slot::GoCold>(&__dbfGoCold);
        t.set<Slot::GoHot>(&__dbfGoHot);
        t.set<Slot::PutRec>(&__dbfPutRec);
        t.set<Slot::PutValue>(&__dbfPutValue);
        t.set<Slot::RecAll>(&__dbfRecAll);
        t.set<Slot::RecCount>(&__dbfRecCount);
        t.set<Slot::RecNo>(&__dbfRecNo);
        t.set<Slot::SetFieldExtent>(&__dbfSetFieldExtent);
        t.set<Slot::Close>(&__dbfClose);
        t.set<Slot::Create>(&__dbfCreate);
        t.set<Slot::Info>(&__dbfInfo);
        t.set<Slot::New>(&__dbfNew);
        t.set<Slot::Open>(&__dbfOpen);
        t.set<Slot::Release>(&__dbfRelease);
        t.set<Slot::StructSize>(&__dbfStructSize);
        t.set<Slot::SysName>(&__dbfSysName);
        t.set<Slot::Pack>(&__dbfPack);
        t.set<Slot::Sort>(&__dbfSort);
        t.set<Slot::Trans>(&__dbfTrans);
        t.set<Slot::TransRec>(&__dbfTransRec);
        t.set<Slot::Zap>(&__dbfZap);
        t.set<Slot::ChildEnd>(&__dbfChildEnd);
        t.set<Slot::ChildStart>(&__dbfChildStart);
        t.set<Slot::ChildSync>(&__dbfChildSync);
        t.set<Slot::ForceRel>(&__dbfForceRel);
        t.set<Slot::SetFilter>(&__dbfSetFilter);
        t.set<Slot::Lock>(&__dbfLock);
        t.set<Slot::Unlock>(&__dbfUnlock);
        return t;
    }();
    return own;
}

// Needs no setup of its own, so it ignores the module record.
int _DBFINIT(const ModuleRecord*) {
    return 1;
}

Status __DBFGETFUNCTABLE(uint16_t* count, MethodTable* table) {
    // The root driver inherits from the default table, which is always there.
    driverGetFuncTable(count, table, __dbfOwnTable(), __dbfSuper, nullptr);
    return 0;
}

}  // namespace cf
