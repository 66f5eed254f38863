// The options of the cinefolio command: the folder the catalogue is kept in, the version and
// the help. Anything else on the line is left to the window system (its own options) and
// refused when the window system does not take it either.
#pragma once

#include <string>
#include <vector>

namespace cf::app {

struct CommandLine {
    enum class Request { Run, Version, Help, Refused };
    Request request = Request::Run;
    // The catalogue's folder given with --carpeta; empty for the current directory.
    std::string folder;
    // --carpeta-personal: the catalogue's folder in the user's data folder.
    bool personalFolder = false;
    // Why the line was refused.
    std::string refusal;
    // The program's name and the arguments left for the window system.
    std::vector<char*> rest;
};

CommandLine readCommandLine(int argc, char** argv);

// The folder of --carpeta-personal: cinefolio/catalogo in the user's data folder; empty when
// the user has no home folder.
std::string personalCatalogueFolder();

// Makes the catalogue's folder when it is missing and makes it the current directory (the
// program keeps its catalogue there). Without an option nothing changes. On failure it says
// why on standard error and answers false.
bool enterCatalogueFolder(const CommandLine& line);

// Prints the version or the help on standard output, or the refusal on standard error, and
// answers the program's exit code.
int answerRequest(const CommandLine& line);

// The refusal of an argument that nobody took.
std::string unknownArgument(const std::string& argument);

}  // namespace cf::app
