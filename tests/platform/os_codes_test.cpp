// The conversion of errno into the codes of the error reports.
#include <cerrno>

#include "test_support.h"

namespace cf::platform::test {
namespace {

class OsCodesTest : public PlatformTest {};

struct CodeCase {
    int err;
    // Joined to the test's directory by the loop below, so a row names only what follows that
    // directory.
    std::string path;  // relative to the test's directory when not empty
    uint16_t code;
};

TEST_F(OsCodesTest, ErrnoValuesMapToTheCodesOfTheReports) {
    // The path decides the code for ENOENT: "missing.dbf" has an existing parent directory and
    // gives file not found, "no_dir/missing.dbf" has none and gives path not found. An errno
    // without a code of its own is added to kOtherErrorBase; 0, negative values and 1000000, which
    // would not fit the 16-bit code, give the base alone.
    const CodeCase cases[] = {
        {ENOENT, "", kOsFileNotFound},
        {ENOENT, "missing.dbf", kOsFileNotFound},
        {ENOENT, "no_dir/missing.dbf", kOsPathNotFound},
        {ENOENT, "no_dir/deeper/missing.dbf", kOsPathNotFound},
        {ENOTDIR, "", kOsPathNotFound},
        {EACCES, "", kOsAccessDenied},
        {EPERM, "", kOsAccessDenied},
        {EROFS, "", kOsAccessDenied},
        {EEXIST, "", kOsFileExists},
        {ENOSPC, "", kOsDiskFull},
        {EDQUOT, "", kOsDiskFull},
        {EAGAIN, "", kOsLockViolation},
        {EIO, "", kOtherErrorBase + EIO},
        {EBADF, "", kOtherErrorBase + EBADF},
        {EINVAL, "", kOtherErrorBase + EINVAL},
        {EMFILE, "", kOtherErrorBase + EMFILE},
        {0, "", kOtherErrorBase},
        {-4, "", kOtherErrorBase},
        {1000000, "", kOtherErrorBase},
    };
    for (const CodeCase& c : cases) {
        // An empty path stays empty, so these rows convert the errno with no path to examine.
        const std::string full = c.path.empty() ? "" : path(c.path);
        SCOPED_TRACE("errno " + std::to_string(c.err) + " " + full);
        EXPECT_EQ(osCodeFromErrno(c.err, full), c.code);
    }
}

TEST_F(OsCodesTest, MissingFileInTheCurrentDirectoryIsFileNotFound) {
    // A name without a directory lives in the current directory, which exists.
    EXPECT_EQ(osCodeFromErrno(ENOENT, "cf_no_such_file.dbf"), kOsFileNotFound);
    EXPECT_EQ(osCodeFromErrno(ENOENT, "cf_no_such_dir/file.dbf"), kOsPathNotFound);
    EXPECT_EQ(osCodeFromErrno(ENOENT, "/cf_no_such_dir/file.dbf"), kOsPathNotFound);
}

TEST_F(OsCodesTest, APlainFileOnTheWayIsPathNotFound) {
    // The parent exists but is no directory, so the system's open fails with ENOTDIR here, not
    // ENOENT.
    writeFile(path("plain"), "x");
    EXPECT_EQ(fs().open(path("plain/inner.dbf"), Access::ReadOnly, Share::Shared), kInvalidHandle);
    EXPECT_EQ(fs().lastError(), kOsPathNotFound);
}

}  // namespace
}  // namespace cf::platform::test
