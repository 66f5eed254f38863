// The DBF driver's own dialect: a ".dbt" memo file and the version byte 0x83.
#include "drivers/dbf/table_dialect.h"

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/memo_dbt.h"
#include "engine/net_locks.h"

namespace cf::dbf {
namespace {

bool writeNewDbt(DBFAREA* a) {
    return dbt::writeNewHeader(a->memoFile) == dbt::Result::Ok;
}

bool emptyDbt(DBFAREA* a) {
    return writeNewDbt(a) && platform::env().truncate(a->memoFile, dbt::kBlockSize);
}

}  // namespace

const TableDialect kDbfDialect = {
    kVersionWithMemo, kMemoExtension, false, &__netalck, nullptr, &writeNewDbt, &emptyDbt,
};

const TableDialect& dialectOf(const DBFAREA* a) {
    return a->dialect ? *a->dialect : kDbfDialect;
}

}  // namespace cf::dbf
