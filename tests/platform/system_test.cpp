// Temporary files, the program's and the current directory, names of machine and user,
// sleeping.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "test_support.h"

namespace cf::platform::test {
namespace {

// Sets $TMPDIR (or removes it, for nullopt) for the life of the object.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::optional<std::string>& value) {
        // Copied into a string before the change, because the pointer from getenv may no longer be
        // valid after setenv or unsetenv.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        if (value) {
            ::setenv("TMPDIR", value->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ~ScopedTmpDir() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    // Empty when the variable was not set, which differs from set to an empty string; the
    // destructor restores either state.
    std::optional<std::string> old_;
};

// Cuts at the last slash only: "/tmp/tmpab" gives "/tmp", but "/a//tmpab" gives "/a/", so a
// doubled slash in a result does not go unnoticed.
std::string directoryOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}
// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

class SystemTest : public PlatformTest {};

struct TempDirCase {
    const char* tmpdir;  // nullptr: unset; "@" stands for the test's directory
    const char* suffix;  // appended to it
};

TEST_F(SystemTest, TempFileIsPrivateEmptyAndNamedTmpInTmpDir) {
    // A umask that takes even the owner's write bit must not change the mode.
    const mode_t oldMask = ::umask(0277);
    // Slashes at the end of $TMPDIR must not show in the file's path. Unset and empty both lead to
    // /tmp.
    const TempDirCase cases[] = {{"@", ""}, {"@", "/"}, {"@", "//"}, {nullptr, ""}, {"", ""}};
    for (const TempDirCase& c : cases) {
        std::optional<std::string> value;
        std::string expectedDir = "/tmp";
        if (c.tmpdir != nullptr) {
            value = std::string(c.tmpdir) == "@" ? dir_ + c.suffix : c.tmpdir;
            if (std::string(c.tmpdir) == "@") expectedDir = dir_;
        }
        SCOPED_TRACE(value ? "TMPDIR=" + *value : "TMPDIR unset");
        ScopedTmpDir scoped(value);
        const std::string first = fs().createTempFile();
        const std::string second = fs().createTempFile();
        ASSERT_FALSE(first.empty()) << fs().lastError();
        EXPECT_NE(first, second);
        for (const std::string& file : {first, second}) {
            EXPECT_EQ(directoryOf(file), expectedDir);
            // Searching from position 0 backwards can match only at the start, so this tests the
            // prefix; the next check wants something after it.
            EXPECT_EQ(nameOf(file).rfind("tmp", 0), 0u) << file;
            EXPECT_GT(nameOf(file).size(), 3u);
            struct stat status {};
            ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
            EXPECT_TRUE(S_ISREG(status.st_mode));
            // Under the umask 0277 a file created with 0600 would be left with 0400, so the exact
            // mode shows that it was set regardless of the mask.
            EXPECT_EQ(status.st_mode & 07777, 0600u);
            EXPECT_EQ(status.st_size, 0);
            ::unlink(file.c_str());
        }
    }
    ::umask(oldMask);
}

TEST_F(SystemTest, TempFileInAMissingDirectoryFails) {
    // A directory that is set but missing is an error; there is no fallback to /tmp as for an
    // empty value.
    ScopedTmpDir scoped(dir_ + "/missing");
    EXPECT_EQ(fs().createTempFile(), "");
    EXPECT_EQ(fs().lastError(), kOsPathNotFound);
}

TEST_F(SystemTest, ProgramDirectoryHoldsTheRunningTestProgram) {
    const std::string directory = fs().programDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.front(), '/');
    EXPECT_EQ(directory.back(), '/');
    // argv[0], as the test runner started this program
    const std::string invoked = program_invocation_name;
    struct stat expected {};
    struct stat found {};
    ASSERT_EQ(::stat(invoked.c_str(), &expected), 0) << invoked;
    // Joined without a separator, which relies on the slash at the end checked above.
    ASSERT_EQ(::stat((directory + nameOf(invoked)).c_str(), &found), 0) << directory;
    // Inode and device together identify a file, so the two paths may be spelled differently, for
    // example when the program was started by a relative path.
    EXPECT_EQ(found.st_ino, expected.st_ino);
    EXPECT_EQ(found.st_dev, expected.st_dev);
}

TEST_F(SystemTest, CurrentDirectoryFollowsChdir) {
    const std::string before = fs().currentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    char real[PATH_MAX];
    // The system reports the current directory with symbolic links resolved, so dir_ has to be
    // resolved before the comparison.
    ASSERT_NE(::realpath(dir_.c_str(), real), nullptr);
    EXPECT_EQ(fs().currentDirectory(), real);
    // Goes back before TearDown removes dir_; otherwise later tests would run in a deleted
    // directory.
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(fs().currentDirectory(), before);
}

std::string firstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST_F(SystemTest, MachineNameIsTheKernelsHostName) {
    const std::string name = fs().machineName();
    EXPECT_FALSE(name.empty());
    const std::string kernel = firstLineOf("/proc/sys/kernel/hostname");
    // Where /proc cannot be read the line is empty, and only the check for a name that is not
    // empty remains.
    if (!kernel.empty()) {
        EXPECT_EQ(name, kernel);
    }
}

// The name of the effective user in /etc/passwd, or empty when it is not listed there.
std::string passwdNameOf(uid_t uid) {
    std::ifstream in("/etc/passwd");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, password, id;
        std::getline(fields, name, ':');
        std::getline(fields, password, ':');
        std::getline(fields, id, ':');
        // The third field is the user id, compared as text: "root:x:0:0:..." matches uid 0 and
        // gives "root".
        if (id == std::to_string(uid)) return name;
    }
    return {};
}

TEST_F(SystemTest, UserNameIsTheEffectiveUsersName) {
    const std::string listed = passwdNameOf(::geteuid());
    if (listed.empty()) GTEST_SKIP() << "the effective user is not in /etc/passwd";
    EXPECT_EQ(fs().userName(), listed);
}

TEST_F(SystemTest, UserNameIsEmptyForAUserTheSystemDoesNotKnow) {
    // Changing the user is final for a process, so it happens in a child.
    const std::string answer = runInChild([]() -> std::string {
        const uid_t unknown = 54321;
        if (!passwdNameOf(unknown).empty()) return "skip";
        if (::geteuid() != 0 || ::setuid(unknown) != 0) return "skip";
        // The brackets tell an empty user name, "[]", from a child that sent no answer.
        return "[" + posixEnv().userName() + "]";
    });
    if (answer == "skip") GTEST_SKIP() << "cannot become a user without a name";
    EXPECT_EQ(answer, "[]");
}

TEST_F(SystemTest, SleepLastsAtLeastTheTimeAskedFor) {
    // The steady clock is not moved by changes to the system time. There is no upper limit, as a
    // busy machine may wake the thread late.
    const auto start = std::chrono::steady_clock::now();
    fs().sleepMilliseconds(30);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace cf::platform::test
