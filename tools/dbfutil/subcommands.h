// The subcommands of dbfutil; each answers the exit code.
#pragma once

#include "drivers/cdx/checker.h"
#include "tools/dbfutil/table_check.h"
#include "tools/dbfutil/table_session.h"

namespace cf::dbfutil {

int runCreate(const Options& options);
int runInfo(const Options& options);
int runAppend(const Options& options);
int runImport(const Options& options);
int runPut(const Options& options);
int runDump(const Options& options);
int runGet(const Options& options);
int runDelete(const Options& options);
int runRecall(const Options& options);
int runPack(const Options& options);
int runZap(const Options& options);
int runIndex(const Options& options);
int runTags(const Options& options);
int runKeys(const Options& options);
int runSeek(const Options& options);
int runReindex(const Options& options);
int runCheck(const Options& options);
int runRepair(const Options& options);
// The same two over DBFNTX order files (one per --bag).
int runOrderFileTags(const Options& options);
int runOrderFileCheck(const Options& options);
// repair's part for DBFNTX order files: those that check fails are rebuilt from the table.
int repairOrderFiles(const std::string& table, const Options& options);

// What check and repair share: the findings printed (warnings, then faults, on standard
// error); true when there is no fault.
bool reportTableFindings(const std::string& path, const TableFindings& findings);
bool reportBagFindings(const std::string& bag, const cdx::CheckResult& result);
// The bag checked against the table's records (the table opened with DBFCDX, read-only).
cdx::CheckResult checkBagOf(const std::string& table, const std::string& bag,
                            const Options& options);

}  // namespace cf::dbfutil
