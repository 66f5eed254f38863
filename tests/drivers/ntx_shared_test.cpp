// Shared use of an order: two work areas of one process and two processes change the same
// order file under its lock; each sees the other's changes at its next operation through the
// change counter, and the file stays sound.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/error_codes.h"
#include "platform/forwarding_env.h"
#include "tests/drivers/ntx_fixture.h"

namespace cf::test {
namespace {

class NtxSharedTest : public NtxTest {
protected:
    void SetUp() override {
        NtxTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", 10}}));
        for (int i = 1; i <= 200; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(
                put("TN", Value::string(std::string("T").append(std::to_string(1000 - i)))));
        }
        ASSERT_TRUE(createOrder("tn", "TN"));
        DBCLOSEAREA();
    }

    bool openShared(const char* alias) {
        return use("t", true, false, Value::string(alias)) && addOrder("tn.ntx");
    }

    // Appends count records numbered from first, each under the append lock, and changes the
    // key of every fifth one again under its record lock.
    bool appendAndChange(int first, int count) {
        for (int i = 0; i < count; ++i) {
            if (!DBAPPEND()) return false;
            const int n = first + i;
            if (!put("NU", Value::integer(n)) ||
                !put("TN", Value::string(std::string("N").append(std::to_string(n)))))
                return false;
            if (i % 5 == 0 && !put("TN", Value::string(std::string("M").append(std::to_string(n)))))
                return false;
            DBCOMMIT();
            DBUNLOCK();
        }
        return true;
    }
};

TEST_F(NtxSharedTest, TwoWorkAreasSeeEachOthersChanges) {
    ASSERT_TRUE(openShared("A"));
    const uint16_t counterBefore = u16At(bytesOf("tn.ntx"), 2);
    ASSERT_TRUE(openShared("B"));
    DBSELECTAREA(Value::string("A"));
    DBGOTO(Value::integer(7));
    ASSERT_TRUE(DBRLOCK(Value::integer(7)));
    ASSERT_TRUE(put("TN", Value::string("AAA")));
    DBCOMMIT();
    DBUNLOCK();
    EXPECT_GT(u16At(bytesOf("tn.ntx"), 2), counterBefore);
    DBSELECTAREA(Value::string("B"));
    DBGOTOP();
    EXPECT_EQ(__RECNO().asInteger(), 7);
    ASSERT_TRUE(appendAndChange(500, 30));
    DBSELECTAREA(Value::string("A"));
    DBSEEK(Value::string("M525"));
    EXPECT_TRUE(__FOUND());
    EXPECT_EQ(__RECNO().asInteger(), 226);
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 230);
    DBCLOSEALL();
    ASSERT_TRUE(use("t"));
    const ntx::CheckResult r = check("tn.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    EXPECT_EQ(r.keyCount, 230u);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(NtxSharedTest, TwoProcessesAppendAtOnce) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(60);
        const bool ok = openShared("C") && appendAndChange(2000, 150);
        DBCLOSEALL();
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(openShared("P"));
    EXPECT_TRUE(appendAndChange(3000, 150));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // This work area sees the other process's keys at its next operation.
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 500);
    DBSEEK(Value::string("M2145"));
    EXPECT_TRUE(__FOUND());
    DBCLOSEALL();
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(__LASTREC().asInteger(), 500);
    const ntx::CheckResult r = check("tn.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    EXPECT_EQ(r.keyCount, 500u);
}

// Stops before the write of a whole record (the last write of a record's change, after its
// keys): it says so through `out` and waits on `in` for good.
class RecordWriteStop : public platform::ForwardingEnv {
public:
    RecordWriteStop(int out, int in, size_t recordLength)
        : out_(out), in_(in), length_(recordLength) {}
    int64_t write(platform::Handle h, uint64_t offset, const void* data, size_t length) override {
        if (length == length_) {
            char c = 's';
            if (::write(out_, &c, 1) == 1) (void)::read(in_, &c, 1);
        }
        return base().write(h, offset, data, length);
    }

private:
    platform::Env& base() override { return platform::posixEnv(); }
    int out_;
    int in_;
    size_t length_;
};

// A writer whose change is under way holds the order's lock until the change is whole:
// another writer cannot change pages between this change's keys and its record, where a
// rollback of the change (a writer killed) would put the old pages back over the other
// writer's keys. Once the first writer is gone its change is taken back, and the second
// writer's change lands whole beside it.
TEST_F(NtxSharedTest, AWriterKilledBetweenItsKeysAndItsRecordLosesNoOtherWritersKeys) {
    int up[2];
    int down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(60);
        char c = 'o';
        if (!openShared("C") || !DBGOTO(Value::integer(7)) || !DBRLOCK(Value::integer(7)) ||
            !put("TN", Value::string("AFIRST")) || ::write(up[1], &c, 1) != 1 ||
            ::read(down[0], &c, 1) != 1)
            ::_exit(1);
        RecordWriteStop stop(up[1], down[0], 1 + 6 + 10);
        platform::setEnv(&stop);
        DBCOMMIT();
        ::_exit(2);  // killed before this
    }
    char c = 0;
    ASSERT_EQ(::read(up[0], &c, 1), 1);
    ASSERT_TRUE(openShared("P"));
    ASSERT_TRUE(DBGOTO(Value::integer(8)));
    ASSERT_TRUE(DBRLOCK(Value::integer(8)));
    ASSERT_TRUE(put("TN", Value::string("ASECOND")));
    ASSERT_EQ(::write(down[1], "g", 1), 1);
    ASSERT_EQ(::read(up[0], &c, 1), 1);
    ASSERT_EQ(c, 's') << "the other writer stopped before its record";

    EXPECT_FALSE(DBCOMMIT()) << "the order's lock is held by the change under way";
    const std::vector<Raised> raised = takeRaised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].genCode, EG_LOCK);

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(DBCOMMIT()) << "the lock went with the writer";
    EXPECT_TRUE(takeRaised().empty());
    DBUNLOCK();
    DBCLOSEALL();
    for (int fd : {up[0], up[1], down[0], down[1]})
        ::close(fd);

    ASSERT_TRUE(use("t"));
    DBGOTO(Value::integer(7));
    EXPECT_EQ(get("TN").asString(), "T993      ") << "the killed writer's change is gone";
    DBGOTO(Value::integer(8));
    EXPECT_EQ(get("TN").asString(), "ASECOND   ");
    const ntx::CheckResult r = check("tn.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    EXPECT_EQ(r.keyCount, 200u);
}

}  // namespace
}  // namespace cf::test
