// dbfutil: a command-line program over the table engine for people who keep these files.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "drivers/startup.h"
#include "engine/default_error.h"
#include "engine/error_launch.h"
#include "engine/termination.h"
#include "engine/windows1252.h"
#include "tools/dbfutil/subcommands.h"

namespace {

using cf::dbfutil::Options;

const char* kUsage =
    "usage: dbfutil SUBCOMMAND [--driver NAME] [--shared] ARGUMENTS\n"
    "  create TABLE NAME:TYPE:LEN[:DEC]...\n"
    "  info TABLE\n"
    "  append TABLE NAME=VALUE...      (NAME=@FILE takes the bytes of FILE)\n"
    "  import TABLE CSVFILE\n"
    "  dump TABLE [--deleted] [--memo text|len|sha256]\n"
    "  get TABLE RECNO FIELD\n"
    "  put TABLE RECNO NAME=VALUE...\n"
    "  delete TABLE RECNO | recall TABLE RECNO | pack TABLE | zap TABLE\n";

// Every failure of the engine ends the program with its message line.
cf::Value printAndExit(cf::ErrorObject& e) {
    std::string line = cf::ERRORMESSAGE(e);
    if (e.osCode() != 0) line += " (DOS Error " + std::to_string(e.osCode()) + ")";
    std::fprintf(stderr, "%s\n", cf::utf8FromWindows1252(line).c_str());
    cf::orderlyTermination(1);
}

}  // namespace

int main(int argc, char** argv) {
    cf::programStartup();
    cf::ERRORBLOCK(cf::ErrorHandler(printAndExit));

    const std::map<std::string, std::function<int(const Options&)>> subcommands = {
        {"create", cf::dbfutil::runCreate}, {"info", cf::dbfutil::runInfo},
        {"append", cf::dbfutil::runAppend}, {"import", cf::dbfutil::runImport},
        {"put", cf::dbfutil::runPut},       {"dump", cf::dbfutil::runDump},
        {"get", cf::dbfutil::runGet},       {"delete", cf::dbfutil::runDelete},
        {"recall", cf::dbfutil::runRecall}, {"pack", cf::dbfutil::runPack},
        {"zap", cf::dbfutil::runZap},
    };
    if (argc < 2 || !subcommands.count(argv[1])) {
        std::fputs(kUsage, stderr);
        cf::orderlyTermination(2);
    }
    Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--driver" && i + 1 < argc) {
            options.driver = argv[++i];
        } else if (arg == "--shared") {
            options.shared = true;
        } else if (arg == "--deleted") {
            options.deleted = true;
        } else if (arg == "--memo" && i + 1 < argc) {
            options.memo = argv[++i];
            if (options.memo != "text" && options.memo != "len" && options.memo != "sha256") {
                std::fputs(kUsage, stderr);
                cf::orderlyTermination(2);
            }
        } else {
            options.positional.push_back(arg);
        }
    }
    const int code = subcommands.at(argv[1])(options);
    std::fflush(stdout);
    cf::orderlyTermination(code);
}
