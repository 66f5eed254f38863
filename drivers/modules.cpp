// The module table: the program's four driver modules, in their fixed order, with their
// initialisation entries and named entry points (GETFUNCTABLE first).
#include <array>

#include "drivers/cdx/cdx_module.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/fxdbf/fpt_module.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/startup.h"

namespace cf {
namespace {

template <class F>
AnyOperation entry(F f) {
    return reinterpret_cast<AnyOperation>(f);
}

const EntryPoint kDbfEntries[] = {{"GETFUNCTABLE", entry(&__DBFGETFUNCTABLE)}};
const EntryPoint kNtxEntries[] = {{"GETFUNCTABLE", entry(&__DTXGETFUNCTABLE)},
                                  {"WEP", entry(&__DTXWEP)}};
const EntryPoint kFptEntries[] = {{"GETFUNCTABLE", entry(&__FPTGETFUNCTABLE)},
                                  {"WEP", entry(&__FPTWEP)}};
const EntryPoint kCdxEntries[] = {{"GETFUNCTABLE", entry(&__CDXGETFUNCTABLE)},
                                  {"WEP", entry(&__CDXWEP)}};

const std::array<ModuleRecord, 4> kModules = {{
    {"DBF", &_DBFINIT, 1, kDbfEntries},
    {"DBFNTX", &_DTXINIT, 2, kNtxEntries},
    {"FXDBF", &_FPTINIT, 2, kFptEntries},
    {"DBFCDX", &_CDXINIT, 2, kCdxEntries},
}};

}  // namespace

std::span<const ModuleRecord> driverModules() {
    return kModules;
}

}  // namespace cf
