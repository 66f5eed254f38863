// File names: extensions, the default directory and the search path.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "drivers/dbf/file_names.h"
#include "engine/settings.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

using files::NameParts;

// Settings are shared by the whole process, so TearDown puts them back; otherwise a
// defaultDirectory or searchPath left by one test would change how the next one resolves its
// names.
class FileNamesTest : public ::testing::Test {
protected:
    void TearDown() override { resetSettings(); }
    test::TempDir dir_;
};

TEST_F(FileNamesTest, NamesSplitIntoDirectoryBaseAndExtension) {
    struct Case {
        std::string name, directory, base, extension;
    };
    // Only a dot in the last component starts an extension, and only the last such dot:
    // "dir.v2/tabla" has none, "mis-datos.tar.dbf" keeps ".tar" in its base. A leading dot belongs
    // to the base, and a name ending in a slash has neither base nor extension. The extension
    // keeps its dot and its case.
    const std::vector<Case> cases = {
        {"Peliculas.dbf", "", "Peliculas", ".dbf"},
        {"/datos/Peliculas.DBF", "/datos/", "Peliculas", ".DBF"},
        {"dir.v2/tabla", "dir.v2/", "tabla", ""},
        {"mis-datos.tar.dbf", "", "mis-datos.tar", ".dbf"},
        {".oculto", "", ".oculto", ""},
        {"a/", "a/", "", ""},
    };
    for (const Case& c : cases) {
        const NameParts p = files::splitFileName(c.name);
        EXPECT_EQ(p.directory, c.directory) << c.name;
        EXPECT_EQ(p.base, c.base) << c.name;
        EXPECT_EQ(p.extension, c.extension) << c.name;
    }
    EXPECT_EQ(files::baseName("/x/Peliculas.dbf"), "Peliculas");
    // A base name is cut to 58 characters: of the 70 given here, 12 are dropped along with the
    // extension.
    EXPECT_EQ(files::baseName(std::string(70, 'n') + ".dbf"), std::string(58, 'n'));
    EXPECT_EQ(files::replaceExtension("/x/Peliculas.dbf", ".dbt"), "/x/Peliculas.dbt");
    // With no extension to replace, the new one is appended.
    EXPECT_EQ(files::replaceExtension("tabla", ".dbt"), "tabla.dbt");
}

TEST_F(FileNamesTest, TheDefaultDirectoryPrefixesOnlyBareNames) {
    struct Case {
        std::string defaultDirectory, name, resolved;
    };
    // The extension passed in is added only to a name that has none. The separator is added only
    // when the default directory does not end in one, and a directory in the name, relative or
    // absolute, switches the default off.
    const std::vector<Case> cases = {
        {"", "peliculas", "peliculas.dbf"},
        {"", "peliculas.tab", "peliculas.tab"},
        {"/datos", "peliculas", "/datos/peliculas.dbf"},
        {"/datos/", "peliculas", "/datos/peliculas.dbf"},
        {"/datos", "otro/peliculas", "otro/peliculas.dbf"},
        {"/datos", "/abs/peliculas.x", "/abs/peliculas.x"},
    };
    for (const Case& c : cases) {
        settings().defaultDirectory = c.defaultDirectory;
        EXPECT_EQ(files::resolveFileName(c.name, ".dbf"), c.resolved) << c.name;
    }
}

TEST_F(FileNamesTest, TheSearchPathIsTriedInOrderForBareNames) {
    const std::string first = dir_.file("uno"), second = dir_.file("dos");
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(second);
    // "t" exists only in the second directory and "u" in both, so "u" shows that the earlier entry
    // wins.
    test::writeFile(second + "/t.dbf", "segundo");
    test::writeFile(first + "/u.dbf", "primero");
    test::writeFile(second + "/u.dbf", "segundo");
    // This directory is never created, so the first attempt fails and the search path comes into
    // play.
    settings().defaultDirectory = dir_.file("nada");
    // The list mixes both separators, ";" and ",", and holds an empty entry, an entry with a
    // trailing slash and a directory that does not exist. The expected second + "/t.dbf" has a
    // single slash, so the trailing one must not be doubled.
    settings().searchPath = first + ";;" + second + "/," + dir_.file("otro");
    std::string path;
    for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
             {"t", second + "/t.dbf"}, {"u", first + "/u.dbf"}}) {
        const platform::Handle h = files::openFile(name, ".dbf", platform::Access::ReadOnly,
                                                   platform::Share::Shared, &path);
        ASSERT_NE(h, platform::kInvalidHandle) << name;
        EXPECT_EQ(path, expected);
        platform::env().close(h);
    }
    // A name with a directory is not looked for along the path; a failure reports the name
    // in the default directory, with the code of that first attempt.
    EXPECT_EQ(
        files::openFile("./t", ".dbf", platform::Access::ReadOnly, platform::Share::Shared, &path),
        platform::kInvalidHandle);
    EXPECT_EQ(
        files::openFile("v", ".dbf", platform::Access::ReadOnly, platform::Share::Shared, &path),
        platform::kInvalidHandle);
    EXPECT_EQ(path, dir_.file("nada") + "/v.dbf");
    // "nada" itself is missing, hence a path error; the later tries in "uno" and "dos", which do
    // exist, must not replace that code.
    EXPECT_EQ(platform::env().lastError(), platform::kOsPathNotFound);
    // Without the search path a memo file is looked for beside its table only.
    EXPECT_EQ(files::openFile("t", ".dbf", platform::Access::ReadOnly, platform::Share::Shared,
                              &path, false),
              platform::kInvalidHandle);
}

TEST_F(FileNamesTest, ASharingViolationWhereTheFileIsIsNotHiddenByTheSearchPath) {
    const std::string table = dir_.file("t.dbf");
    test::writeFile(table, "x");
    // The exclusive handle has to stay open through the attempt below, since it is what makes a
    // file that exists fail to open.
    const platform::Handle holder =
        platform::env().open(table, platform::Access::ReadWrite, platform::Share::Exclusive);
    ASSERT_NE(holder, platform::kInvalidHandle);
    settings().defaultDirectory = dir_.path();
    // A missing directory is on the path so that a search going on after the violation would have
    // another failure to report instead.
    settings().searchPath = dir_.file("nada");
    std::string path;
    EXPECT_EQ(
        files::openFile("t", ".dbf", platform::Access::ReadWrite, platform::Share::Shared, &path),
        platform::kInvalidHandle);
    EXPECT_EQ(platform::env().lastError(), platform::kOsSharingViolation);
    EXPECT_EQ(path, table);
    platform::env().close(holder);
}

}  // namespace
}  // namespace cf
