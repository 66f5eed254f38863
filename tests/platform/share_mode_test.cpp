// Share modes: which opens of one file may coexist, in one process and across processes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "test_support.h"

namespace cf::platform::test {
namespace {

enum class Mode { Create, ExclusiveReadWrite, ExclusiveReadOnly, SharedReadWrite, SharedReadOnly };

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Create:
            return "create";
        case Mode::ExclusiveReadWrite:
            return "exclusive read-write";
        case Mode::ExclusiveReadOnly:
            return "exclusive read-only";
        case Mode::SharedReadWrite:
            return "shared read-write";
        case Mode::SharedReadOnly:
            return "shared read-only";
    }
    // Reached only with a value outside the enum. The switch has no default, so a compiler can
    // warn when a new mode is left out.
    return "?";
}

// The environment is a parameter because the same mode is opened both through the fixture's fs()
// and, inside a forked child, through posixEnv().
Handle openAs(Env& e, const std::string& path, Mode mode) {
    switch (mode) {
        case Mode::Create:
            return e.create(path);
        case Mode::ExclusiveReadWrite:
            return e.open(path, Access::ReadWrite, Share::Exclusive);
        case Mode::ExclusiveReadOnly:
            return e.open(path, Access::ReadOnly, Share::Exclusive);
        case Mode::SharedReadWrite:
            return e.open(path, Access::ReadWrite, Share::Shared);
        case Mode::SharedReadOnly:
            return e.open(path, Access::ReadOnly, Share::Shared);
    }
    return kInvalidHandle;
}

// One ordered pair of opens: coexist tells whether second succeeds while the handle from first is
// still open.
struct ShareCase {
    Mode first;
    Mode second;
    bool coexist;
};

// Kept by hand in step with Mode. A new mode also needs its rows in kShareCases, which holds every
// ordered pair: 5 modes give 25 rows, 4 of them true.
constexpr Mode kModes[] = {Mode::Create, Mode::ExclusiveReadWrite, Mode::ExclusiveReadOnly,
                           Mode::SharedReadWrite, Mode::SharedReadOnly};

// Only shared and read-only uses coexist; a file just created is held exclusively.
constexpr ShareCase kShareCases[] = {
    {Mode::Create, Mode::Create, false},
    {Mode::Create, Mode::ExclusiveReadWrite, false},
    {Mode::Create, Mode::ExclusiveReadOnly, false},
    {Mode::Create, Mode::SharedReadWrite, false},
    {Mode::Create, Mode::SharedReadOnly, false},
    {Mode::ExclusiveReadWrite, Mode::Create, false},
    {Mode::ExclusiveReadWrite, Mode::ExclusiveReadWrite, false},
    {Mode::ExclusiveReadWrite, Mode::ExclusiveReadOnly, false},
    {Mode::ExclusiveReadWrite, Mode::SharedReadWrite, false},
    {Mode::ExclusiveReadWrite, Mode::SharedReadOnly, false},
    {Mode::ExclusiveReadOnly, Mode::Create, false},
    {Mode::ExclusiveReadOnly, Mode::ExclusiveReadWrite, false},
    {Mode::ExclusiveReadOnly, Mode::ExclusiveReadOnly, false},
    {Mode::ExclusiveReadOnly, Mode::SharedReadWrite, false},
    {Mode::ExclusiveReadOnly, Mode::SharedReadOnly, false},
    {Mode::SharedReadWrite, Mode::Create, false},
    {Mode::SharedReadWrite, Mode::ExclusiveReadWrite, false},
    {Mode::SharedReadWrite, Mode::ExclusiveReadOnly, false},
    {Mode::SharedReadWrite, Mode::SharedReadWrite, true},
    {Mode::SharedReadWrite, Mode::SharedReadOnly, true},
    {Mode::SharedReadOnly, Mode::Create, false},
    {Mode::SharedReadOnly, Mode::ExclusiveReadWrite, false},
    {Mode::SharedReadOnly, Mode::ExclusiveReadOnly, false},
    {Mode::SharedReadOnly, Mode::SharedReadWrite, true},
    {Mode::SharedReadOnly, Mode::SharedReadOnly, true},
};

// Nine bytes, the last a control character, so the comparisons also show that it comes back
// unchanged.
const std::string kContents = "contents\x1A";

class ShareModeTest : public PlatformTest {};

TEST_F(ShareModeTest, SecondOpenInSameProcessFollowsTheFirstOnesShareMode) {
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(std::string(modeName(c.first)) + " then " + modeName(c.second));
        const std::string file = path("table.dbf");
        // Written anew for each pair, because a create in the round before may have emptied the
        // file.
        writeFile(file, kContents);
        const Handle first = openAs(fs(), file, c.first);
        ASSERT_NE(first, kInvalidHandle) << fs().lastError();
        // Read after the first open, not taken from kContents: when the first mode is Create the
        // file is already empty, and empty is then what a refused second open must leave.
        const std::string contentsWhileOpen = readFile(file);

        const Handle second = openAs(fs(), file, c.second);
        if (c.coexist) {
            EXPECT_NE(second, kInvalidHandle) << fs().lastError();
            EXPECT_TRUE(fs().close(second));
        } else {
            EXPECT_EQ(second, kInvalidHandle);
            EXPECT_EQ(fs().lastError(), kOsSharingViolation);
            // A refused create must not have emptied the other handle's file.
            EXPECT_EQ(readFile(file), contentsWhileOpen);
        }
        ASSERT_TRUE(fs().close(first));

        // The mode that was refused a moment ago must now succeed. This shows that the first
        // handle caused the refusal and that neither the close nor the refused open left a hold
        // behind.
        const Handle afterClose = openAs(fs(), file, c.second);
        EXPECT_NE(afterClose, kInvalidHandle) << "refused after the first handle closed";
        fs().close(afterClose);
    }
}

TEST_F(ShareModeTest, OpenInAnotherProcessFollowsTheFirstOnesShareMode) {
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(std::string(modeName(c.first)) + " then " + modeName(c.second));
        const std::string file = path("table.dbf");
        writeFile(file, kContents);
        const Handle first = openAs(fs(), file, c.first);
        ASSERT_NE(first, kInvalidHandle) << fs().lastError();

        // The parent's handle stays open while runInChild waits for the child. Only text comes
        // back, so the child answers "opened" or its error code in decimal; its own handle is
        // closed by the system when it exits.
        const std::string answer = runInChild([&] {
            const Handle second = openAs(posixEnv(), file, c.second);
            if (second == kInvalidHandle) return std::to_string(posixEnv().lastError());
            return std::string("opened");
        });
        // A failure of the child itself, such as "fork failed", matches neither expected text and
        // so appears in the test's message.
        EXPECT_EQ(answer, c.coexist ? "opened" : std::to_string(kOsSharingViolation));
        ASSERT_TRUE(fs().close(first));
    }
}

TEST_F(ShareModeTest, RefusedOpensLeaveTheHoldersShareModeInForce) {
    const std::string file = path("table.dbf");
    writeFile(file, kContents);
    const Handle holder = fs().open(file, Access::ReadWrite, Share::Exclusive);
    ASSERT_NE(holder, kInvalidHandle);
    // Each refused open closes a descriptor of the file; that close must not drop the
    // holder's lock (it would with per-process locks).
    for (Mode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(openAs(fs(), file, mode), kInvalidHandle);
        EXPECT_EQ(fs().lastError(), kOsSharingViolation);
    }
    // Shared read-only asks for the least of all the modes, so its refusal in another process
    // shows that the exclusive hold outlived the five refused opens above.
    EXPECT_EQ(
        runInChild([&] { return std::to_string(openAs(posixEnv(), file, Mode::SharedReadOnly)); }),
        std::to_string(kInvalidHandle));
    EXPECT_TRUE(fs().close(holder));
}

TEST_F(ShareModeTest, ClosingOneSharedHandleKeepsTheOthersShareMode) {
    const std::string file = path("table.dbf");
    writeFile(file, kContents);
    const Handle a = fs().open(file, Access::ReadWrite, Share::Shared);
    const Handle b = fs().open(file, Access::ReadOnly, Share::Shared);
    ASSERT_NE(a, kInvalidHandle);
    ASSERT_NE(b, kInvalidHandle);
    ASSERT_TRUE(fs().close(b));
    // Handle a is still open, so an exclusive open must fail; it would succeed if closing b had
    // released the hold of both.
    EXPECT_EQ(fs().open(file, Access::ReadWrite, Share::Exclusive), kInvalidHandle);
    EXPECT_EQ(fs().lastError(), kOsSharingViolation);
    ASSERT_TRUE(fs().close(a));
    // With both shared handles closed nothing may remain, neither from b nor from the exclusive
    // open refused above.
    const Handle exclusive = fs().open(file, Access::ReadWrite, Share::Exclusive);
    EXPECT_NE(exclusive, kInvalidHandle);
    fs().close(exclusive);
}

TEST_F(ShareModeTest, CreateEmptiesAnExistingFileAndLeavesItWritable) {
    const std::string file = path("table.dbf");
    writeFile(file, kContents);
    const Handle h = fs().create(file);
    ASSERT_NE(h, kInvalidHandle);
    // Starts at a value other than the expected one, so a size call that succeeds without storing
    // a result cannot pass as 0.
    uint64_t size = 99;
    ASSERT_TRUE(fs().size(h, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fs().write(h, 0, "new", 3), 3);
    fs().close(h);
    // Exactly the three new bytes: any remains of the nine old ones would follow them.
    EXPECT_EQ(readFile(file), "new");
}

TEST_F(ShareModeTest, ExclusiveReadOnlyHandleReadsButNeverWrites) {
    const std::string file = path("table.dbf");
    writeFile(file, kContents);
    const Handle h = fs().open(file, Access::ReadOnly, Share::Exclusive);
    ASSERT_NE(h, kInvalidHandle);
    char buffer[32] = {};
    // The buffer is larger than the file, so the read must return the 9 bytes that exist, not the
    // 32 asked for.
    EXPECT_EQ(fs().read(h, 0, buffer, sizeof buffer), static_cast<int64_t>(kContents.size()));
    EXPECT_EQ(std::string(buffer, kContents.size()), kContents);
    // The file itself is writable by its owner; the refusal has to come from the access asked for
    // at the open. Truncation is held to the same rule below.
    EXPECT_EQ(fs().write(h, 0, "x", 1), -1);
    EXPECT_EQ(fs().lastError(), kOsAccessDenied);
    EXPECT_FALSE(fs().truncate(h, 0));
    EXPECT_EQ(fs().lastError(), kOsAccessDenied);
    fs().close(h);
    EXPECT_EQ(readFile(file), kContents);
}

// A file that may only be read cannot give a writable descriptor, so the exclusive
// read-only open falls back to a read lock. Root may write any file, so the check runs as an
// unprivileged user when the tests run as root.
TEST_F(ShareModeTest, ExclusiveReadOnlyOpenOfAFileThatMayOnlyBeRead) {
    // Runs in a child because giving up root cannot be undone; the parent keeps its user for the
    // tests that follow.
    const std::string answer = runInChild([]() -> std::string {
        // The group goes first, since after setuid the process would no longer have the right to
        // change it. A user other than root skips both calls and goes on as it is.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "skip";
        // The fixture's directory was made by mkdtemp with access for its owner alone, so the
        // unprivileged user needs one of its own.
        char dir[] = "/tmp/cf_platform_ro_XXXXXX";
        if (::mkdtemp(dir) == nullptr) return std::string("mkdtemp: ") + std::strerror(errno);
        const std::string file = std::string(dir) + "/table.dbf";
        writeFile(file, kContents);
        // A failed assertion in writeFile is recorded only in the child and never reaches the
        // parent, so the contents are checked here and reported as text.
        if (readFile(file) != kContents) return std::string("could not prepare the file");
        ::chmod(file.c_str(), 0444);
        // Stays empty on success. The chain below stops at the first step that fails, so no read,
        // write or lock is tried on an invalid handle, and the clean-up after it runs either way.
        std::string failure;
        Env& e = posixEnv();
        const Handle h = e.open(file, Access::ReadOnly, Share::Exclusive);
        char buffer[32] = {};
        if (h == kInvalidHandle) {
            failure = "open failed with " + std::to_string(e.lastError());
        } else if (e.read(h, 0, buffer, sizeof buffer) != static_cast<int64_t>(kContents.size())) {
            failure = "read failed";
        } else if (e.write(h, 0, "x", 1) != -1 || e.lastError() != kOsAccessDenied) {
            failure = "write was not refused with access denied";
        } else if (!e.lock(h, 0, 1)) {
            failure = "lock failed with " + std::to_string(e.lastError());
        }
        e.close(h);
        ::unlink(file.c_str());
        ::rmdir(dir);
        return failure;
    });
    // The skip has to be declared in the parent; in the child it would be lost with the process.
    if (answer == "skip") GTEST_SKIP() << "cannot change to an unprivileged user";
    EXPECT_EQ(answer, "");
}

struct MissingCase {
    const char* name;
    uint16_t code;
};

TEST_F(ShareModeTest, OpeningWhatIsNotThereTellsFileFromPath) {
    const MissingCase cases[] = {
        {"missing.dbf", kOsFileNotFound},
        {"no_such_dir/missing.dbf", kOsPathNotFound},
        {"no_such_dir/deeper/missing.dbf", kOsPathNotFound},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Mode mode : kModes) {
            // Create would make the first row's missing file instead of failing; its missing
            // directory is covered by the next test.
            if (mode == Mode::Create) continue;
            SCOPED_TRACE(modeName(mode));
            EXPECT_EQ(openAs(fs(), path(c.name), mode), kInvalidHandle);
            EXPECT_EQ(fs().lastError(), c.code);
        }
    }
}

// A missing last name is normal for a create, so only the missing directory can be at fault, and
// create does not make it.
TEST_F(ShareModeTest, CreateInAMissingDirectoryIsPathNotFound) {
    EXPECT_EQ(fs().create(path("no_such_dir/new.dbf")), kInvalidHandle);
    EXPECT_EQ(fs().lastError(), kOsPathNotFound);
}

}  // namespace
}  // namespace cf::platform::test
