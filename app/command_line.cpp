/*
 * Sorts the program's arguments into a request, a choice of catalogue folder and a remainder for
 * the window system, then acts on the result. readCommandLine only reads the arguments;
 * answerRequest prints for the requests other than Run, and enterCatalogueFolder moves the process
 * into the chosen folder. That move has to come before the catalogue is opened, since its files
 * are looked up in the current directory.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#include "platform/user_folders.h"

#ifndef CINEFOLIO_VERSION
#error "CINEFOLIO_VERSION comes from the build (cf_identity)"
#endif

namespace cf::app {
namespace {

constexpr std::string_view kFolderOption = "--carpeta";
constexpr std::string_view kPersonalOption = "--carpeta-personal";

const char* kHelp =
    "Uso: cinefolio [OPCIÓN]\n"
    "Catálogo de películas en fichas.\n"
    "\n"
    "Cinefolio guarda su catálogo (Peliculas.dbf, Peliculas.fpt y Peliculas.cdx) en la\n"
    "carpeta desde la que se inicia, salvo que una opción indique otra.\n"
    "\n"
    "  --carpeta CARPETA    guarda el catálogo en CARPETA, que crea si no existe\n"
    "  --carpeta-personal   guarda el catálogo en $XDG_DATA_HOME/cinefolio/catalogo\n"
    "                       (~/.local/share/cinefolio/catalogo si XDG_DATA_HOME no está\n"
    "                       definida), que crea si no existe; así lo inicia el menú\n"
    "  -h, --help           muestra esta ayuda y termina\n"
    "  --version            muestra la versión y termina\n";

// Starts from a fresh CommandLine, so a refusal drops what was read before it, even a --help, and
// leaves rest empty, without its closing null.
CommandLine refused(std::string why) {
    CommandLine line;
    line.request = CommandLine::Request::Refused;
    line.refusal = std::move(why);
    return line;
}

}  // namespace

std::string unknownArgument(const std::string& argument) {
    return "cinefolio: opción desconocida: " + argument +
           "\nPruebe «cinefolio --help» para ver las opciones.";
}

// rest keeps argv's own pointers, so argv must outlive the result. Of --help and --version the
// last one given wins, and so does the last of several --carpeta.
CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    if (argc > 0) line.rest.push_back(argv[0]);
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            line.request = CommandLine::Request::Version;
        } else if (arg == "--help" || arg == "-h") {
            line.request = CommandLine::Request::Help;
        } else if (arg == kPersonalOption) {
            line.personalFolder = true;
        } else if (arg == kFolderOption || arg.starts_with("--carpeta=")) {
            if (arg == kFolderOption) {
                if (i + 1 >= argc) return refused("cinefolio: a --carpeta le falta la carpeta");
                line.folder = argv[++i];
            } else {
                // The extra 1 skips the equals sign: in --carpeta=/cine the option is 9 characters
                // long, so the folder starts at index 10.
                line.folder = std::string(arg.substr(kFolderOption.size() + 1));
            }
            if (line.folder.empty()) return refused("cinefolio: a --carpeta le falta la carpeta");
            folderGiven = true;
        } else if (arg.starts_with("--")) {
            // The window system's own options take one dash.
            return refused(unknownArgument(std::string(arg)));
        } else {
            line.rest.push_back(argv[i]);
        }
    }
    // Checked after the loop, so the pair is refused in either order.
    if (folderGiven && line.personalFolder)
        return refused("cinefolio: --carpeta y --carpeta-personal no van juntas");
    // Ends the list with a null pointer, as argv ends; rest.size() is therefore one more than the
    // number of arguments.
    line.rest.push_back(nullptr);
    return line;
}

std::string personalCatalogueFolder() {
    const std::string data = platform::userDataDirectory();
    if (data.empty()) return {};
    // Both /data and /data/ give /data/cinefolio/catalogo.
    return data + (data.back() == '/' ? "" : "/") + "cinefolio/catalogo";
}

bool enterCatalogueFolder(const CommandLine& line) {
    std::string folder = line.folder;
    // The folders made in the user's data folder are the user's alone, as that folder is.
    unsigned mode = 0777;
    if (line.personalFolder) {
        folder = personalCatalogueFolder();
        mode = 0700;
        if (folder.empty()) {
            std::fputs("cinefolio: no se encuentra la carpeta personal (HOME)\n", stderr);
            return false;
        }
    }
    if (folder.empty()) return true;
    std::string why;
    // The change is tried only when the folder could be made; why holds the reason of the step
    // that failed.
    if (!platform::makeDirectories(folder, mode, &why) ||
        !platform::changeDirectory(folder, &why)) {
        std::fprintf(stderr, "cinefolio: no se puede usar la carpeta del catálogo: %s\n",
                     why.c_str());
        return false;
    }
    return true;
}

int answerRequest(const CommandLine& line) {
    switch (line.request) {
        case CommandLine::Request::Version:
            std::printf("cinefolio %s\n", CINEFOLIO_VERSION);
            return 0;
        case CommandLine::Request::Help:
            std::fputs(kHelp, stdout);
            return 0;
        case CommandLine::Request::Refused:
            std::fprintf(stderr, "%s\n", line.refusal.c_str());
            return 2;
        case CommandLine::Request::Run:
            // Run prints nothing and gets 0, the same as an answered help, so the number alone
            // does not tell the two apart.
            break;
    }
    return 0;
}

}  // namespace cf::app
