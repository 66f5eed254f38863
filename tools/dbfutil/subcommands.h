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

}  // namespace cf::dbfutil
