// dbfutil: a command-line program over the table engine for people who keep these files.
#include "tools/dbfutil/program.h"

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
#include "tools/dbfutil/table_session.h"

namespace {

using cf::dbfutil::Options;

// Goes to standard error with exit code 2 when the first argument names no subcommand or --memo
// has an unknown word. The text is kept by hand beside the maps in runProgram: an option or
// subcommand added there stays unknown to users until it has its line here too.
const char* kUsage =
    "usage: dbfutil SUBCOMMAND [--driver NAME] [--shared] ARGUMENTS\n"
    "       dbfutil --version\n"
    "  create TABLE [--replace] NAME:TYPE:LEN[:DEC]...\n"
    "                                  TYPE C (1 to 65534 long), N (1 to 255 wide; DEC leaves\n"
    "                                  room for the point and a digit), D:8, L:1 or M:10;\n"
    "                                  NAME at most 10 characters of Windows-1252, unique\n"
    "                                  (an existing TABLE only with --replace, which removes\n"
    "                                  its memo file and production bag too)\n"
    "  info TABLE\n"
    "  append TABLE NAME=VALUE...      (NAME=@FILE takes the bytes of FILE)\n"
    "  import TABLE CSVFILE            (a header row of field names, then a row per record)\n"
    "                                  (a malformed file is refused at its line and column)\n"
    "  dump TABLE [--deleted] [--memo text|len|sha256] [--bag BAG] [--tag TAG]\n"
    "                                  (record number order, or the order of TAG); numbers\n"
    "                                  in full; a numeric, date or logical field that holds\n"
    "                                  no value (blanks in the file; asterisks, the mark\n"
    "                                  of a number that did not fit) is an empty cell\n"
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
    "  check TABLE [--bag BAG]         the table, its memo file and the bag (when there is\n"
    "                                  one): exit 1 with the faults on standard error when a\n"
    "                                  file breaks its format or the bag's keys differ from\n"
    "                                  the table's; else a line per tag: NAME<TAB>KEYS.\n"
    "                                  Valid but unusual forms are warning lines\n"
    "  repair TABLE [--bag BAG] [--recount] [--drop-bag]\n"
    "                                  rebuilds a bag that check fails from the table; with\n"
    "                                  --recount the header's record count becomes the file's\n"
    "                                  whole records; a .fpt memo file's next free block that\n"
    "                                  does not fit the file goes after its values. Deletes\n"
    "                                  nothing; prints what it changed. A production bag\n"
    "                                  that the header announces but that is missing or\n"
    "                                  empty is reported by check, and changes are refused\n"
    "                                  until --drop-bag gives it up (clears the header's\n"
    "                                  flag); a header length that its descriptors do not\n"
    "                                  agree with is damage that --recount leaves alone\n"
    "Values: every NAME=VALUE (and every row of an import) is checked before anything is\n"
    "written: the field exists, the value parses and fits (a number with more decimals than\n"
    "its field is refused, not rounded), and its characters have their byte in Windows-1252\n"
    "(--replace stores \"?\" for those that have none); an empty value leaves a numeric,\n"
    "date or logical field of a new record blank. When a write fails all the same (a full\n"
    "disk), the change is taken back: put leaves the record as it was and append and import\n"
    "take their new record back (with --shared, unless another program appended after it:\n"
    "it then stays marked deleted); import then tells how many of its rows the table holds.\n"
    "Drivers: without --driver, DBFCDX where a bag is used or the table's production bag\n"
    "exists, else by the table's version byte: 0x03 and 0x83 (\".dbt\" memos) DBF, 0xF5\n"
    "(\".fpt\" memos) FXDBF. info, dump, get, tags, keys, seek and check open read-only.\n"
    "Orders: BAG defaults to the production bag, TABLE's .cdx beside it. append, import,\n"
    "dump, put, delete, recall, pack and zap open the bag of --bag, or else the production\n"
    "bag when it exists, so that its keys follow the records (a driver without orders\n"
    "refuses the bag). A KEY or scope VALUE is read in the type of the tag's key (its\n"
    "value on the current record): text as given (a shorter text matches keys that start\n"
    "with it), a number, a date as YYYYMMDD, a logical as T or F. --additive goes to the\n"
    "order conditions; dbfutil has no other bag open, so it changes nothing in the files.\n"
    "With --driver DBFNTX every order lives in a file of its own: each --bag FILE.ntx names\n"
    "one (index writes the one of --bag; the others open them all and keep every one up to\n"
    "date, the first being the order of --tag's search when --tag names none of the rest);\n"
    "repair makes each one that check fails anew from the key and flags of its header.\n";

// Every failure of the engine ends the program with its message line, unless a subcommand
// catches the failures of a change to put back what it changed (CaughtFailures). A failure
// while the tables are being closed on the way out (a full disk fails the closing writes too)
// is told and the closing goes on with the next file: ending again from there would abandon
// the other tables half-closed.
cf::Value printAndExit(cf::ErrorObject& e) {
    // The line is put together in Windows-1252 and converted once at the end, because the terminal
    // and the catching subcommand get UTF-8. An operating system code of 32 adds " (DOS Error
    // 32)"; a code of 0 adds nothing.
    std::string line = cf::ERRORMESSAGE(e);
    if (e.osCode() != 0) line += " (DOS Error " + std::to_string(e.osCode()) + ")";
    line = cf::utf8FromWindows1252(line);
    // take() answers whether a subcommand is catching failures at the moment. If so, nothing is
    // printed and the program goes on, so that the subcommand can undo its change and report the
    // failure itself.
    const bool caught = cf::dbfutil::CaughtFailures::take(line);
    if (!caught) {
        std::fprintf(stderr, "%s\n", line.c_str());
        // A first failure that nobody catches ends here with exit code 1. The lines below
        // therefore run for two cases: a caught failure, and a failure met while the termination
        // is already closing files.
        if (!cf::terminationUnderway()) cf::orderlyTermination(1);
    }
    // The failed operation is given up: by its default where it has one, else by a break,
    // which abandons it.
    if (e.flags() & cf::EF_CANDEFAULT) return cf::Value::logical(false);
    throw cf::HandlerBreak{cf::Value()};
}

}  // namespace

// The arguments are read completely before the subcommand starts, so a wrong option ends the
// program before a table is opened. Exit code 2 stands for a wrong command line, 1 for a failure
// of the engine, and otherwise the subcommand's own result is the code. Each way out goes through
// orderlyTermination, which does not return; the code after those calls relies on that.
void cf::dbfutil::runProgram(int argc, char** argv) {
    cf::programStartup();
    // Set before the arguments are looked at, so that an engine failure in a subcommand already
    // finds this handler.
    cf::ERRORBLOCK(cf::ErrorHandler(printAndExit));

    // The lookup below and the call at the end both use this map. A new subcommand needs its entry
    // here, its declaration in subcommands.h and its lines in kUsage.
    const std::map<std::string, std::function<int(const Options&)>> subcommands = {
        {"create", cf::dbfutil::runCreate}, {"info", cf::dbfutil::runInfo},
        {"append", cf::dbfutil::runAppend}, {"import", cf::dbfutil::runImport},
        {"put", cf::dbfutil::runPut},       {"dump", cf::dbfutil::runDump},
        {"get", cf::dbfutil::runGet},       {"delete", cf::dbfutil::runDelete},
        {"recall", cf::dbfutil::runRecall}, {"pack", cf::dbfutil::runPack},
        {"zap", cf::dbfutil::runZap},       {"index", cf::dbfutil::runIndex},
        {"tags", cf::dbfutil::runTags},     {"keys", cf::dbfutil::runKeys},
        {"seek", cf::dbfutil::runSeek},     {"reindex", cf::dbfutil::runReindex},
        {"check", cf::dbfutil::runCheck},   {"repair", cf::dbfutil::runRepair},
    };
    // Only as the sole argument: with anything after it, --version is looked up as a subcommand,
    // is not found and brings the usage text.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("dbfutil %s\n", CINEFOLIO_VERSION);
        std::fflush(stdout);
        cf::orderlyTermination(0);
    }
    // The count is tested first because argv[1] is a null pointer when there are no arguments, and
    // no string can be made from that.
    if (argc < 2 || !subcommands.count(argv[1])) {
        std::fputs(kUsage, stderr);
        cf::orderlyTermination(2);
    }
    // The three maps below hold pointers into this object, so parsing writes straight to its
    // members; it has to stay in place while they are used.
    Options options;
    // Options that take a value, and where it goes; then the flags.
    const std::map<std::string, std::string*> valued = {
        {"--driver", &options.driver}, {"--memo", &options.memo}, {"--bag", &options.bag},
        {"--tag", &options.tag},       {"--key", &options.key},   {"--for", &options.forCondition},
    };
    // Kept apart from the valued options because a scope may be an empty text: --top "" sets an
    // empty value, while leaving --top out leaves the optional unset. For the options above, an
    // empty string means the same as not given.
    const std::map<std::string, std::optional<std::string>*> scopes = {
        {"--top", &options.top}, {"--bottom", &options.bottom}};
    const std::map<std::string, bool*> flags = {
        {"--shared", &options.shared},     {"--deleted", &options.deleted},
        {"--unique", &options.unique},     {"--descending", &options.descending},
        {"--additive", &options.additive}, {"--soft", &options.soft},
        {"--last", &options.last},         {"--replace", &options.replace},
        {"--recount", &options.recount},   {"--drop-bag", &options.dropBag},
    };
    // Starts after the program's name and the subcommand. Options and positional arguments may be
    // mixed in any order; the positional ones keep theirs.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // The next argument is taken as the value whatever it looks like, so "--tag --soft" names
        // a tag "--soft" and sets no flag. An option at the very end has no next argument; it
        // falls through to the branch for "--" and is told to need a value.
        if (valued.count(arg) && i + 1 < argc) {
            *valued.at(arg) = argv[++i];
            // With "--bag A.ntx --bag B.ntx", bag ends as B.ntx and bags holds both in the order
            // given, which DBFNTX needs for its one file per order.
            if (arg == "--bag") options.bags.push_back(options.bag);
        } else if (scopes.count(arg) && i + 1 < argc) {
            *scopes.at(arg) = std::string(argv[++i]);
        } else if (flags.count(arg)) {
            *flags.at(arg) = true;
        } else if (arg.starts_with("--")) {
            // Said as what it is, not taken for a table or a value.
            std::fprintf(
                stderr, "dbfutil: %s: %s (run dbfutil without arguments for its usage)\n",
                arg.c_str(),
                valued.count(arg) || scopes.count(arg) ? "needs a value" : "no such option");
            cf::orderlyTermination(2);
        } else {
            // A single dash does not make an option, so a seek key such as -5 arrives here as it
            // should.
            options.positional.push_back(arg);
        }
    }
    // runDump prints the text for any word other than len and sha256, so a misspelt word would
    // pass unnoticed without this test. It runs for every subcommand, hence the default of
    // Options::memo must itself be one of the three words.
    if (options.memo != "text" && options.memo != "len" && options.memo != "sha256") {
        std::fputs(kUsage, stderr);
        cf::orderlyTermination(2);
    }
    const int code = subcommands.at(argv[1])(options);
    // The buffered output goes out before the termination closes the files, so a failure told
    // during the closing comes after the rows and not among them.
    std::fflush(stdout);
    cf::orderlyTermination(code);
}
