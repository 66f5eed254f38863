// dbfutil: a command-line program over the table engine for people who keep these files.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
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
    "  dump TABLE [--deleted] [--memo text|len|sha256] [--bag BAG] [--tag TAG]\n"
    "                                  (record number order, or the order of TAG)\n"
    "  get TABLE RECNO FIELD\n"
    "  put TABLE RECNO NAME=VALUE...\n"
    "  delete TABLE RECNO | recall TABLE RECNO | pack TABLE | zap TABLE\n"
    "  index TABLE [--bag BAG] --tag TAG --key EXPR [--for EXPR] [--unique] [--descending]\n"
    "        [--additive]              creates or replaces the tag\n"
    "  tags TABLE [--bag BAG]          a line per tag: NAME<TAB>KEY<TAB>FOR<TAB>UNIQUE<TAB>\n"
    "                                  DESCENDING<TAB>KEYS (T or F; FOR empty when none)\n"
    "  keys TABLE [--bag BAG] --tag TAG [--top VALUE] [--bottom VALUE]\n"
    "                                  the record numbers in key order within the scopes\n"
    "  seek TABLE [--bag BAG] --tag TAG [--soft] [--last] KEY\n"
    "                                  prints found N or notfound N (N = 0 at end of file)\n"
    "  reindex TABLE [--bag BAG]\n"
    "  check TABLE [--bag BAG]         exit 1 with the first fault when the bag is damaged or\n"
    "                                  its keys differ from the table's; else a line per tag:\n"
    "                                  NAME<TAB>KEYS\n"
    "Orders: BAG defaults to the production bag, TABLE's .cdx beside it. append, import,\n"
    "dump, put, delete, recall, pack and zap open the bag of --bag, or else the production\n"
    "bag when it exists, so that its keys follow the records; whenever a bag is used the\n"
    "driver is DBFCDX unless --driver says otherwise (a driver without orders then refuses\n"
    "the bag). A KEY or scope VALUE is read in the type of the tag's key (its value on the\n"
    "current record): text as given (a shorter text matches keys that start with it), a\n"
    "number, a date as YYYYMMDD, a logical as T or F. --additive goes to the order\n"
    "conditions; dbfutil has no other bag open, so it changes nothing in the files.\n";

// Every failure of the engine ends the program with its message line. A failure while the
// tables are being closed on the way out (a full disk fails the closing writes too) is told
// and the closing goes on with the next file: ending again from there would abandon the
// other tables half-closed.
cf::Value printAndExit(cf::ErrorObject& e) {
    std::string line = cf::ERRORMESSAGE(e);
    if (e.osCode() != 0) line += " (DOS Error " + std::to_string(e.osCode()) + ")";
    std::fprintf(stderr, "%s\n", cf::utf8FromWindows1252(line).c_str());
    if (!cf::terminationUnderway()) cf::orderlyTermination(1);
    if (e.flags() & cf::EF_CANDEFAULT) return cf::Value::logical(false);
    throw cf::HandlerBreak{cf::Value()};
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
        {"zap", cf::dbfutil::runZap},       {"index", cf::dbfutil::runIndex},
        {"tags", cf::dbfutil::runTags},     {"keys", cf::dbfutil::runKeys},
        {"seek", cf::dbfutil::runSeek},     {"reindex", cf::dbfutil::runReindex},
        {"check", cf::dbfutil::runCheck},
    };
    if (argc < 2 || !subcommands.count(argv[1])) {
        std::fputs(kUsage, stderr);
        cf::orderlyTermination(2);
    }
    Options options;
    // Options that take a value, and where it goes; then the flags.
    const std::map<std::string, std::string*> valued = {
        {"--driver", &options.driver}, {"--memo", &options.memo}, {"--bag", &options.bag},
        {"--tag", &options.tag},       {"--key", &options.key},   {"--for", &options.forCondition},
    };
    const std::map<std::string, std::optional<std::string>*> scopes = {
        {"--top", &options.top}, {"--bottom", &options.bottom}};
    const std::map<std::string, bool*> flags = {
        {"--shared", &options.shared},     {"--deleted", &options.deleted},
        {"--unique", &options.unique},     {"--descending", &options.descending},
        {"--additive", &options.additive}, {"--soft", &options.soft},
        {"--last", &options.last},
    };
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (valued.count(arg) && i + 1 < argc) {
            *valued.at(arg) = argv[++i];
        } else if (scopes.count(arg) && i + 1 < argc) {
            *scopes.at(arg) = std::string(argv[++i]);
        } else if (flags.count(arg)) {
            *flags.at(arg) = true;
        } else {
            options.positional.push_back(arg);
        }
    }
    if (options.memo != "text" && options.memo != "len" && options.memo != "sha256") {
        std::fputs(kUsage, stderr);
        cf::orderlyTermination(2);
    }
    const int code = subcommands.at(argv[1])(options);
    std::fflush(stdout);
    cf::orderlyTermination(code);
}
