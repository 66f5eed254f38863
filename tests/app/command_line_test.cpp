// The cinefolio command's options: what each line asks for, and what is left to the window
// system.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace cf::app {
namespace {

using Request = CommandLine::Request;

// Reads a line given as words; the words live as long as the object.
struct Line {
    // The parameter hides the member, so this-> is needed: argv must point into the member's own
    // strings, which are writable and outlive the constructor. A copy of a Line would still point
    // into the original's words.
    explicit Line(std::initializer_list<std::string> words) : words(words) {
        for (std::string& word : this->words)
            argv.push_back(word.data());
        line = readCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    // Leaves out null pointers, such as the one that ends the vector, so that the words can be
    // compared as text.
    std::vector<std::string> rest() const {
        std::vector<std::string> left;
        for (char* word : line.rest)
            if (word) left.emplace_back(word);
        return left;
    }
    std::vector<std::string> words;
    std::vector<char*> argv;
    CommandLine line;
};

// The initializer_list does not own its strings; they live as long as the local array of cases
// that is braced in place.
struct Case {
    std::initializer_list<std::string> words;
    Request request;
    std::string folder;
    bool personal;
    std::vector<std::string> rest;
};

// Each case gives the words, then the request, folder, personal flag and remaining words expected.
// For "--carpeta=mis pelis" the folder is everything after the equals sign, space included, and
// only the program's name remains.
TEST(CommandLineTest, ReadsEachOption) {
    const Case cases[] = {
        {{"cinefolio"}, Request::Run, "", false, {"cinefolio"}},
        {{"cinefolio", "--carpeta-personal"}, Request::Run, "", true, {"cinefolio"}},
        {{"cinefolio", "--carpeta", "/srv/pelis"},
         Request::Run,
         "/srv/pelis",
         false,
         {"cinefolio"}},
        {{"cinefolio", "--carpeta=mis pelis"}, Request::Run, "mis pelis", false, {"cinefolio"}},
        {{"cinefolio", "--version"}, Request::Version, "", false, {"cinefolio"}},
        {{"cinefolio", "--help"}, Request::Help, "", false, {"cinefolio"}},
        {{"cinefolio", "-h"}, Request::Help, "", false, {"cinefolio"}},
        // The window system's own options pass through, in their order.
        {{"cinefolio", "-platform", "offscreen", "--carpeta-personal"},
         Request::Run,
         "",
         true,
         {"cinefolio", "-platform", "offscreen"}},
        // A folder's name that starts with dashes is still the folder.
        {{"cinefolio", "--carpeta", "--version"}, Request::Run, "--version", false, {"cinefolio"}},
    };
    for (const Case& c : cases) {
        const Line read(c.words);
        // The whole line joined with spaces, to name the failing case in each message.
        std::string shown;
        for (const std::string& w : c.words)
            shown += w + " ";
        EXPECT_EQ(read.line.request, c.request) << shown;
        EXPECT_EQ(read.line.folder, c.folder) << shown;
        EXPECT_EQ(read.line.personalFolder, c.personal) << shown;
        EXPECT_EQ(read.rest(), c.rest) << shown;
        // The window system is given an argument vector that ends in a null pointer.
        ASSERT_FALSE(read.line.rest.empty());
        EXPECT_EQ(read.line.rest.back(), nullptr) << shown;
    }
}

// Covers a folder option with no value, in three forms: last word, nothing after the equals sign,
// and an empty word. The others are both folder options at once and options that are not known.
// Each must give a message that starts with the program's name, and the answer 2.
TEST(CommandLineTest, RefusesWhatItCannotUse) {
    const std::initializer_list<std::string> refused[] = {
        {"cinefolio", "--carpeta"},        {"cinefolio", "--carpeta="},
        {"cinefolio", "--carpeta", ""},    {"cinefolio", "--carpeta", "/a", "--carpeta-personal"},
        {"cinefolio", "--ayuda-completa"}, {"cinefolio", "--folder", "/a"},
    };
    for (const auto& words : refused) {
        const Line read(words);
        std::string shown;
        for (const std::string& w : words)
            shown += w + " ";
        EXPECT_EQ(read.line.request, Request::Refused) << shown;
        EXPECT_TRUE(read.line.refusal.starts_with("cinefolio: ")) << read.line.refusal;
        EXPECT_EQ(answerRequest(read.line), 2) << shown;
    }
    // The message must repeat the argument that was not understood.
    EXPECT_NE(unknownArgument("-x").find("-x"), std::string::npos);
}

TEST(CommandLineTest, ThePersonalFolderIsInTheUsersDataFolder) {
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the text that getenv points to; afterwards the
    // pointer only tells whether the variable was set.
    const std::string kept = before ? before : "";
    ::setenv("XDG_DATA_HOME", "/srv/datos/", 1);
    // A final slash in the variable must not be doubled: both spellings give the same path.
    EXPECT_EQ(personalCatalogueFolder(), "/srv/datos/cinefolio/catalogo");
    ::setenv("XDG_DATA_HOME", "/srv/datos", 1);
    EXPECT_EQ(personalCatalogueFolder(), "/srv/datos/cinefolio/catalogo");
    // A variable that was unset is removed again, not left empty. The checks above are EXPECTs,
    // which do not return early, so this is reached even when they fail.
    if (before)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace cf::app
