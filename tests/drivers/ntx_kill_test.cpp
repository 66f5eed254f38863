// A change of a card that has returned keeps its keys through a kill of the program right
// after it, in exclusive use too, where the header is otherwise written at the close: a child
// process makes the change and kills itself before it closes anything, and the order file is
// then checked against the table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "engine/commands.h"
#include "tests/drivers/ntx_fixture.h"

namespace cf::test {
namespace {

// The key of record n before any change: the titles K0010, K0020, ... in record order.
std::string title(int n) {
    std::string digits = std::to_string(n * 10);
    return std::string("K").append(4 - digits.size(), '0').append(digits);
}

class NtxKillTest : public NtxTest {
protected:
    // 80 records whose 100-byte titles fill a two-level tree completely (8 keys a page, a root
    // of 8 keys over 9 leaves): the next key that goes into a leaf splits the root.
    void buildFullTree(const std::string& forText = {}) {
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", 100}}));
        for (int i = 1; i <= 80; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string(title(i))));
        }
        ASSERT_TRUE(createOrder("tn.ntx", "TN", false, forText));
        DBCLOSEALL();
    }

    bool openExclusive() { return use("t") && addOrder("tn.ntx"); }

    // Gives record rec the title and moves on to the next record, which writes the record and
    // its keys.
    bool retitle(int rec, const std::string& text) {
        return DBGOTO(Value::integer(rec)) && put("TN", Value::string(text)) &&
               DBGOTO(Value::integer(1));
    }

    // Runs work in a child process that kills itself as soon as work has returned, before
    // anything is closed or committed. True when work succeeded and the kill struck.
    static bool changedAndKilled(const std::function<bool()>& work) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::alarm(60);
            if (!work()) ::_exit(1);
            ::kill(::getpid(), SIGKILL);
            ::_exit(2);
        }
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
               WTERMSIG(status) == SIGKILL;
    }

    void expectSound(uint64_t keys) {
        ASSERT_TRUE(use("t"));
        const ntx::CheckResult r = check("tn.ntx");
        EXPECT_TRUE(r.ok()) << r.faults.front();
        EXPECT_EQ(r.keyCount, keys);
        DBCLOSEALL();
    }
};

TEST_F(NtxKillTest, ARootSplitSurvivesAKillRightAfterTheChange) {
    buildFullTree();
    const std::string before = bytesOf("tn.ntx");
    ASSERT_TRUE(changedAndKilled([&] { return openExclusive() && retitle(1, "K0455"); }));
    // The split took pages at the file's end and a new root, which the header names.
    EXPECT_GT(bytesOf("tn.ntx").size(), before.size());
    EXPECT_NE(u32At(bytesOf("tn.ntx"), 4), u32At(before, 4));
    expectSound(80);
    ASSERT_TRUE(openExclusive());
    DBSEEK(Value::string("K0455"));
    EXPECT_TRUE(__FOUND());
    EXPECT_EQ(__RECNO().asInteger(), 1);
    DBSEEK(Value::string("K0800"));
    EXPECT_EQ(__RECNO().asInteger(), 80);
    DBCLOSEALL();
}

TEST_F(NtxKillTest, APageTakenFromTheFreeListIsNotHandedOutAgainAfterAKill) {
    // The first leaf's records leave the order (their NU fails the condition), so that its
    // page goes to the free list, which the close writes into the header.
    buildFullTree("NU < 1000");
    ASSERT_TRUE(openExclusive());
    for (int rec = 1; rec <= 8; ++rec) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(put("NU", Value::integer(5000 + rec)));
    }
    DBCLOSEALL();
    const uint32_t freed = u32At(bytesOf("tn.ntx"), 8);
    ASSERT_NE(freed, 0u);
    expectSound(72);
    // The child's change splits a leaf into the free page.
    ASSERT_TRUE(changedAndKilled([&] { return openExclusive() && retitle(40, "K0455"); }));
    EXPECT_NE(u32At(bytesOf("tn.ntx"), 8), freed);
    expectSound(72);
    // Further splits must take other pages than the one in use now.
    ASSERT_TRUE(openExclusive());
    ASSERT_TRUE(retitle(50, "K0456"));
    ASSERT_TRUE(retitle(60, "K0457"));
    ASSERT_TRUE(retitle(70, "K0458"));
    DBCLOSEALL();
    expectSound(72);
}

TEST_F(NtxKillTest, KeysChangedInSharedUseSurviveAKill) {
    buildFullTree();
    ASSERT_TRUE(changedAndKilled([&] {
        if (!use("t", true) || !addOrder("tn.ntx")) return false;
        for (int rec = 1; rec <= 20; ++rec) {
            if (!DBRLOCK(Value::integer(rec)) || !retitle(rec, std::string("J").append(title(rec))))
                return false;
            DBUNLOCK();
        }
        return true;
    }));
    expectSound(80);
    ASSERT_TRUE(openExclusive());
    DBSEEK(Value::string(std::string("J").append(title(20))));
    EXPECT_EQ(__RECNO().asInteger(), 20);
    DBCLOSEALL();
}

}  // namespace
}  // namespace cf::test
