// The user's data folder from the environment, and the making and entering of folders.
#include "platform/user_folders.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/test_support.h"

namespace cf::platform::test {
namespace {

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedVariable {
public:
    // Takes the old value before changing anything. The pointer from getenv may go stale once
    // setenv or unsetenv runs, so before_ keeps a copy of the text.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that was unset is unset again rather than set to an empty string, since before_
    // tells the two apart.
    ~ScopedVariable() {
        if (before_)
            ::setenv(name_, before_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> before_;
};

// An unset variable is nullopt and one set to nothing is "", so that a table row can ask for
// either.
struct DataFolderCase {
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::string expected;
};

TEST(UserDataDirectoryTest, FollowsTheBaseDirectoryConvention) {
    const DataFolderCase cases[] = {
        {"/srv/data", "/home/ana", "/srv/data"},
        {std::nullopt, "/home/ana", "/home/ana/.local/share"},
        {"", "/home/ana", "/home/ana/.local/share"},
        // A relative path is no data folder: it is ignored as if unset.
        {"datos", "/home/ana", "/home/ana/.local/share"},
        {std::nullopt, "/home/ana/", "/home/ana/.local/share"},
    };
    for (const DataFolderCase& c : cases) {
        // Both objects end with each turn of the loop, so every row starts from the environment
        // the process had. Every row gives home a value, which the failure message relies on when
        // it dereferences it.
        ScopedVariable data("XDG_DATA_HOME", c.dataHome);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(userDataDirectory(), c.expected)
            << "XDG_DATA_HOME=" << c.dataHome.value_or("(unset)") << " HOME=" << *c.home;
    }
}

// With both variables unset the answer depends on the account running the test, so only its shape
// is checked: absolute, and ending in the conventional subfolder. The check for an empty string
// must stop the test, because front() needs at least one character.
TEST(UserDataDirectoryTest, WithoutHomeTakesTheUserDatabasesHome) {
    ScopedVariable data("XDG_DATA_HOME", std::nullopt);
    ScopedVariable home("HOME", std::nullopt);
    const std::string found = userDataDirectory();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), '/');
    EXPECT_TRUE(found.ends_with("/.local/share")) << found;
}

class UserFoldersTest : public PlatformTest {};

TEST_F(UserFoldersTest, MakesEveryMissingFolderWithTheMode) {
    const std::string folder = path("a/b/c");
    std::string why;
    ASSERT_TRUE(makeDirectories(folder, 0700, &why)) << why;
    // The parents are checked as well as the last folder: a and a/b must also have mode 0700, not
    // a default one.
    for (const std::string& made : {path("a"), path("a/b"), folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    // Made already: no failure, and what is in it stays.
    writeFile(folder + "/Peliculas.dbf", "x");
    EXPECT_TRUE(makeDirectories(folder, 0700, &why)) << why;
    EXPECT_EQ(readFile(folder + "/Peliculas.dbf"), "x");
}

TEST_F(UserFoldersTest, AFileInTheWayFailsAndSaysWhere) {
    writeFile(path("file"), "");
    // The file stands first as the folder asked for, then as a parent of it.
    for (const std::string& folder : {path("file"), path("file/below")}) {
        std::string why;
        EXPECT_FALSE(makeDirectories(folder, 0700, &why)) << folder;
        EXPECT_NE(why.find(path("file")), std::string::npos) << why;
    }
    std::string why;
    // An empty path leaves no name to look for in the message, so it need only say something.
    EXPECT_FALSE(makeDirectories("", 0700, &why));
    EXPECT_FALSE(why.empty());
}

TEST_F(UserFoldersTest, ChangesTheCurrentDirectory) {
    const std::string folder = path("catalogo");
    std::string why;
    ASSERT_TRUE(makeDirectories(folder, 0755, &why)) << why;
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end. Given a null buffer, getcwd allocates the text, which must be released with free.
    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(changeDirectory(folder, &why)) << why;
    char* now = ::getcwd(nullptr, 0);
    // The current directory is reported with symbolic links resolved, so the expected path is
    // resolved too; otherwise a test directory reached through a link would compare unequal.
    char* expected = ::realpath(folder.c_str(), nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(std::string(now), std::string(expected));
    std::free(expected);
    std::free(now);
    EXPECT_FALSE(changeDirectory(path("missing"), &why));
    EXPECT_NE(why.find(path("missing")), std::string::npos) << why;
    ASSERT_EQ(::chdir(before), 0);
    std::free(before);
}

}  // namespace
}  // namespace cf::platform::test
