// The subcommands of dbfutil; each answers the exit code.
#pragma once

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
// The same two over DBFNTX order files (one per --bag).
int runOrderFileTags(const Options& options);
int runOrderFileCheck(const Options& options);

}  // namespace cf::dbfutil
