// Two processes share a table and its bag: both change and append records at the same time,
// in rounds that meet through pipes, and after every round both see the keys that the table
// gives; at the end they walk every order alike and the checker finds the bag sound. A
// process that holds the bag lock makes the other's positionings and key updates wait: 1000
// tries with pending events and a pause between them, then the lock failure, a retry when the
// handler asks for one, and the operation abandoned with nothing moved otherwise.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/key_encoding.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "engine/events.h"
#include "platform/forwarding_env.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// A process of its own with a pipe each way. The object stands for the other side in both
// processes: messages sent go to it, messages received come from it. A child still running
// when the parent's object goes (a test that failed half-way) is killed and waited for.
class Peer {
public:
    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
    }

    // Runs body in a child process, which ends with body's answer as its exit code. False
    // in the parent when no child could be made.
    bool start(const std::function<int(Peer& parent)>& body) {
        int down[2];
        int up[2];
        if (::pipe(down) != 0) return false;
        if (::pipe(up) != 0) {
            ::close(down[0]);
            ::close(down[1]);
            return false;
        }
        std::fflush(nullptr);  // the child must not write out the parent's pending output
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            in_ = down[0];
            out_ = up[1];
            ::alarm(30);  // a child that waits for a parent that is gone ends by itself
            ::_exit(body(*this));
        }
        ::close(down[0]);
        ::close(up[1]);
        in_ = up[0];
        out_ = down[1];
        pid_ = pid;
        return true;
    }

    bool send(const std::string& message) {
        const uint32_t length = static_cast<uint32_t>(message.size());
        return writeAll(&length, sizeof length) && writeAll(message.data(), message.size());
    }
    // Waits at most 10 seconds for the next message.
    bool receive(std::string* message) {
        uint32_t length = 0;
        if (!readAll(&length, sizeof length)) return false;
        message->assign(length, '\0');
        return readAll(message->data(), length);
    }
    // Sends the message and waits for the other side's answer.
    std::string ask(const std::string& message) {
        std::string answer;
        if (!send(message) || !receive(&answer)) return "(no answer)";
        return answer;
    }
    // Both sides say where they are and go on when the other has got there too.
    bool meet(const std::string& place) { return ask(place) == place; }

    pid_t pid() const { return pid_; }
    // The child's exit code, -1 when it did not exit normally.
    int wait() {
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    bool writeAll(const void* data, size_t length) {
        const auto* p = static_cast<const char*>(data);
        while (length > 0) {
            const ssize_t n = ::write(out_, p, length);
            if (n <= 0) return false;
            p += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }
    bool readAll(void* buffer, size_t length) {
        auto* p = static_cast<char*>(buffer);
        while (length > 0) {
            pollfd fd{in_, POLLIN, 0};
            if (::poll(&fd, 1, 10000) != 1) return false;
            const ssize_t n = ::read(in_, p, length);
            if (n <= 0) return false;
            p += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

constexpr uint16_t kTitle = 10;
constexpr uint32_t kOriginal = 120;  // records made before the processes start
constexpr int kRounds = 4;
constexpr int kAppendsPerRound = 3;

std::string titleFor(uint32_t n, int round) {
    static const char letters[] = "ABCDEFabcdef ";
    std::string t;
    uint32_t x = n * 2654435761u + static_cast<uint32_t>(round + 7) * 40503u;
    const size_t length = 1 + x % 6;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        t.push_back(letters[(x >> 16) % (sizeof letters - 1)]);
    }
    return t;
}

// Moves records across the FOR condition of UP (NU > 60) and back.
int numberFor(uint32_t rec, int round) {
    return static_cast<int>((rec * 7 + static_cast<uint32_t>(round) * 31) % 121);
}

// Process p (0 the parent, 1 the child) changes, in round r, its own original records: those
// of its parity whose number and round agree modulo 3.
bool changedIn(uint32_t rec, int p, int round) {
    return rec % 2 == static_cast<uint32_t>(p) && (rec + static_cast<uint32_t>(round)) % 3 == 0;
}

int appendedNumber(int p, int round, int k) {
    return 1000 + p * 100 + round * 10 + k;
}

struct Row {
    int64_t number;
    std::string title;  // padded to the field's length
    auto operator<=>(const Row&) const = default;
};

std::string padded(std::string s) {
    s.resize(kTitle, ' ');
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    return s;
}

class CdxSharedProcessTest : public CdxAreaTest {
protected:
    void SetUp() override {
        CdxAreaTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", kTitle}}));
        for (uint32_t rec = 1; rec <= kOriginal; ++rec) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(numberFor(rec, -1))));
            ASSERT_TRUE(put("TN", Value::string(titleFor(rec, -1))));
        }
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        ASSERT_TRUE(createTag(Value(), "NU", "NU"));
        ASSERT_TRUE(createTag(Value(), "UP", "UPPER(TN)", TagCreation().withFor("NU > 60")));
        DBCLOSEAREA();
    }

    // The table's records as this process reads them now.
    std::vector<Row> rows() {
        std::vector<Row> all;
        const auto count = static_cast<uint32_t>(__LASTREC().asInteger());
        for (uint32_t rec = 1; rec <= count; ++rec) {
            DBGOTO(Value::integer(rec));
            all.push_back({get("NU").asInteger(), get("TN").asString()});
        }
        return all;
    }

    // The tags as the records give them.
    static std::vector<TagDef> tagsOf(const std::vector<Row>& table) {
        std::vector<TagDef> t;
        t.emplace_back("TN", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, 1000));
        t.emplace_back("NU", KeyModel{{8, kPadZero, false}, {}, {}}, buildLeafParams(8, 1000));
        t.emplace_back("UP", KeyModel{{kTitle, kPadSpace, false}, {}, {}},
                       buildLeafParams(kTitle, 1000));
        t[0].keyText = "TN";
        t[1].keyText = "NU";
        t[2].keyText = "UPPER(TN)";
        t[2].forText = "NU > 60";
        for (uint32_t rec = 1; rec <= table.size(); ++rec) {
            const Row& r = table[rec - 1];
            t[0].model.add(r.title, rec);
            t[1].model.add(numberKey(static_cast<double>(r.number)), rec);
            if (r.number > 60) t[2].model.add(upper(r.title), rec);
        }
        for (TagDef& d : t)
            d.model.normalize();
        return t;
    }

    // Every order walked from the top, one text per order.
    std::vector<std::vector<uint32_t>> walks() {
        std::vector<std::vector<uint32_t>> all;
        for (const char* name : {"TN", "NU", "UP"}) {
            ORDSETFOCUS(Value::string(name));
            all.push_back(walk());
        }
        return all;
    }

    // What this process sees agrees with the keys its records give.
    bool ordersMatchTable() {
        const std::vector<TagDef> defs = tagsOf(rows());
        const auto seen = walks();
        for (size_t i = 0; i < defs.size(); ++i) {
            if (seen[i] != defs[i].model.records) return false;
        }
        return true;
    }

    // One process's part of a round: its records changed under their locks, and new ones.
    bool work(int p, int round) {
        for (uint32_t rec = 1; rec <= kOriginal; ++rec) {
            if (!changedIn(rec, p, round)) continue;
            if (!DBGOTO(Value::integer(rec)) || !DBRLOCK()) return false;
            if (!put("NU", Value::integer(numberFor(rec, round))) ||
                !put("TN", Value::string(titleFor(rec, round)))) {
                return false;
            }
            DBUNLOCK();
        }
        for (int k = 0; k < kAppendsPerRound; ++k) {
            const int nu = appendedNumber(p, round, k);
            if (!DBAPPEND() || !put("NU", Value::integer(nu)) ||
                !put("TN", Value::string(titleFor(static_cast<uint32_t>(nu), round)))) {
                return false;
            }
            DBUNLOCK();
        }
        return true;
    }

    // The whole run of one process: open, the rounds, the final walks. The walks go to the
    // other side as text; the answer is the other side's.
    bool run(Peer& other, int p, std::string* theirWalks, std::string* ourWalks) {
        if (!use("t", true) || !ORDLISTADD(Value::string(path("t")))) return false;
        for (int round = 0; round < kRounds; ++round) {
            const std::string r = std::to_string(round);
            if (!other.meet("start " + r) || !work(p, round) || !other.meet("done " + r)) {
                return false;
            }
            const bool ok = ordersMatchTable();
            if (other.ask(ok ? "sound " + r : "unsound " + r) != "sound " + r || !ok) {
                return false;
            }
        }
        ourWalks->clear();
        for (const auto& w : walks()) {
            for (uint32_t rec : w)
                *ourWalks += std::to_string(rec) + " ";
            *ourWalks += "| ";
        }
        *theirWalks = other.ask(*ourWalks);
        DBCLOSEALL();
        return seen_.empty();
    }
};

TEST_F(CdxSharedProcessTest, TwoProcessesChangeAndAppendAtTheSameTime) {
    Peer child;
    ASSERT_TRUE(child.start([this](Peer& parent) {
        std::string theirs, ours;
        return run(parent, 1, &theirs, &ours) && theirs == ours ? 0 : 1;
    }));
    std::string theirs, ours;
    const bool ok = run(child, 0, &theirs, &ours);
    EXPECT_EQ(child.wait(), 0);
    ASSERT_TRUE(ok) << "failures: " << takeRaised().size();
    EXPECT_EQ(theirs, ours);

    // What the records hold now is what the two processes wrote, whatever the order in which
    // their appends arrived.
    std::vector<Row> expected;
    for (uint32_t rec = 1; rec <= kOriginal; ++rec) {
        int last = -1;
        for (int round = 0; round < kRounds; ++round) {
            if (changedIn(rec, static_cast<int>(rec % 2), round)) last = round;
        }
        expected.push_back({numberFor(rec, last), padded(titleFor(rec, last))});
    }
    std::vector<Row> appended;
    for (int p = 0; p < 2; ++p) {
        for (int round = 0; round < kRounds; ++round) {
            for (int k = 0; k < kAppendsPerRound; ++k) {
                const int nu = appendedNumber(p, round, k);
                appended.push_back({nu, padded(titleFor(static_cast<uint32_t>(nu), round))});
            }
        }
    }
    ASSERT_TRUE(use("t"));
    const std::vector<Row> table = rows();
    ASSERT_EQ(table.size(), expected.size() + appended.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), table.begin()));
    std::vector<Row> arrived(table.begin() + kOriginal, table.end());
    std::sort(arrived.begin(), arrived.end());
    std::sort(appended.begin(), appended.end());
    EXPECT_EQ(arrived, appended);

    ASSERT_TRUE(ORDLISTADD(Value::string(path("t"))));
    const std::vector<TagDef> defs = tagsOf(table);
    const auto seen = walks();
    for (size_t i = 0; i < defs.size(); ++i)
        EXPECT_EQ(seen[i], defs[i].model.records) << defs[i].name;
    DBCLOSEAREA();
    const CheckResult r = cdx::checkBagFile(path("t.cdx"), optionsFor(defs));
    EXPECT_TRUE(r.ok()) << faultsText(r);
    EXPECT_TRUE(takeRaised().empty());
}

// Stops before the write of a whole record (the last write of a record's change, after its
// keys) until the other side says how to go on.
class RecordWriteStop : public platform::ForwardingEnv {
public:
    RecordWriteStop(Peer& other, size_t recordLength) : other_(other), length_(recordLength) {}
    int64_t write(platform::Handle h, uint64_t offset, const void* data, size_t length) override {
        if (length == length_ && !stopped_) {
            stopped_ = true;
            other_.ask("at the record");
        }
        return base().write(h, offset, data, length);
    }

private:
    platform::Env& base() override { return platform::posixEnv(); }
    Peer& other_;
    size_t length_;
    bool stopped_ = false;
};

// A writer whose change is under way holds the bag lock until the change is whole: another
// writer cannot change pages between this change's keys and its record, where a rollback of
// the change (a failed write, a writer killed) would put the old pages back over the other
// writer's keys. Once the first writer is gone its change is taken back, and the second
// writer's change lands whole beside it.
TEST_F(CdxSharedProcessTest, AWriterKilledBetweenItsKeysAndItsRecordLosesNoOtherWritersKeys) {
    const std::vector<Row> before = [&] {
        EXPECT_TRUE(use("t"));
        std::vector<Row> r = rows();
        DBCLOSEAREA();
        return r;
    }();
    Peer child;
    ASSERT_TRUE(child.start([this](Peer& parent) {
        if (!use("t", true) || !ORDLISTADD(Value::string(path("t")))) return 1;
        if (!DBGOTO(Value::integer(7)) || !DBRLOCK()) return 2;
        if (!put("TN", Value::string("\x01first"))) return 3;
        if (!parent.meet("opened")) return 5;
        RecordWriteStop stop(parent, 1 + 6 + kTitle);
        platform::setEnv(&stop);
        DBCOMMIT();
        return 4;  // killed before this
    }));
    std::string place;
    ASSERT_TRUE(child.receive(&place));
    ASSERT_EQ(place, "opened");
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("t"))));
    ASSERT_TRUE(DBGOTO(Value::integer(8)));
    ASSERT_TRUE(DBRLOCK());
    ASSERT_TRUE(put("TN", Value::string("\x01second")));
    ASSERT_TRUE(child.send("opened"));
    ASSERT_TRUE(child.receive(&place));
    ASSERT_EQ(place, "at the record");

    EXPECT_FALSE(DBCOMMIT()) << "the bag lock is held by the change under way";
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_LOCK, 1031}}));

    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    EXPECT_EQ(child.wait(), -1);
    EXPECT_TRUE(DBCOMMIT()) << "the lock went with the writer";
    EXPECT_TRUE(takeRaised().empty());
    DBUNLOCK();
    DBCLOSEAREA();

    ASSERT_TRUE(use("t"));
    std::vector<Row> expected = before;
    expected[7].title = padded("\x01second");
    EXPECT_EQ(rows(), expected) << "the killed writer's change is gone, the other's is whole";
    DBCLOSEAREA();
    const CheckResult r = cdx::checkBagFile(path("t.cdx"), optionsFor(tagsOf(expected)));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

// Sleeps no time: it counts the pauses between lock tries and, at a chosen pause, has the
// other process let go of the bag lock.
class PausingEnv : public WatchedFileEnv {
public:
    PausingEnv() : WatchedFileEnv("t.cdx") {}
    void sleepMilliseconds(uint32_t) override {
        ++pauses;
        if (pauses == releaseAt && holder != nullptr) released = holder->ask("unlock");
    }
    uint64_t pauses = 0;
    uint64_t releaseAt = 0;  // 0: never
    Peer* holder = nullptr;
    std::string released;
};

class CdxBagLockWaitTest : public CdxSharedProcessTest {
protected:
    void SetUp() override {
        CdxSharedProcessTest::SetUp();
        // The holder is made before this process opens anything, so that it shares no open
        // file with it.
        ASSERT_TRUE(holder_.start([this](Peer& parent) {
            const platform::Handle bag = platform::posixEnv().open(
                path("t.cdx"), platform::Access::ReadWrite, platform::Share::Shared);
            std::string command;
            while (parent.receive(&command) && command != "quit") {
                bool done = false;
                if (command == "lock") done = platform::posixEnv().lock(bag, kBagLockOffset, 1);
                if (command == "unlock") {
                    done = platform::posixEnv().unlock(bag, kBagLockOffset, 1);
                }
                parent.send(done ? command + "ed" : command + " failed");
            }
            return 0;
        }));
        ASSERT_TRUE(use("t", true));
        ASSERT_TRUE(ORDLISTADD(Value::string(path("t"))));
        env_.watch(bagHandle("t"));
        env_.holder = &holder_;
        setPendingEventsHook([this] { ++events_; });
        platform::setEnv(&env_);
    }
    void TearDown() override {
        platform::setEnv(nullptr);
        setPendingEventsHook(nullptr);
        if (holder_.send("quit")) {
            EXPECT_EQ(holder_.wait(), 0);
        }
        CdxSharedProcessTest::TearDown();
    }
    // The other process takes the lock; counting starts anew.
    void holdElsewhere(uint64_t releaseAt) {
        ASSERT_EQ(holder_.ask("lock"), "locked");
        env_.pauses = 0;
        env_.releaseAt = releaseAt;
        env_.released.clear();
        env_.resetWatchedCounts();
        events_ = 0;
    }

    Peer holder_;
    PausingEnv env_;
    int events_ = 0;
};

struct Operation {
    const char* what;
    std::function<bool()> run;  // true when the operation did its work
};

std::vector<Operation> positionings() {
    return {
        {"go top", [] { return DBGOTOP(); }},
        {"go bottom", [] { return DBGOBOTTOM(); }},
        {"skip", [] { return DBSKIP(Value::integer(3)); }},
        {"seek", [] { return DBSEEK(Value::string(titleFor(5, -1))) && __FOUND(); }},
        {"key count", [] { return ORDKEYCOUNT().asInteger() == kOriginal; }},
    };
}

TEST_F(CdxBagLockWaitTest, ALockHeldElsewhereFailsEveryPositioningAfterAThousandTries) {
    for (const Operation& op : positionings()) {
        ASSERT_TRUE(DBGOTO(Value::integer(5)));
        holdElsewhere(0);
        EXPECT_FALSE(op.run()) << op.what;
        EXPECT_EQ(env_.pauses, 999u) << op.what;
        EXPECT_EQ(events_, 999) << op.what;
        EXPECT_EQ(env_.reads(), 0u) << op.what << ": the bag is not touched";
        EXPECT_EQ(__RECNO().asInteger(), 5) << op.what << ": nothing moves";
        ASSERT_EQ(seen_.size(), 1u) << op.what;
        const ErrorObject e = seen_[0];
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_LOCK, 1031}})) << op.what;
        EXPECT_EQ(e.osCode(), platform::kOsLockViolation);
        EXPECT_EQ(e.flags(), EF_CANRETRY);
        EXPECT_EQ(e.get("TRIES"), Value::integer(1));
        EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("DBFCDX"));
        EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.cdx")));
        ASSERT_EQ(holder_.ask("unlock"), "unlocked");
        EXPECT_TRUE(op.run()) << op.what << " once the lock is free";
    }
}

TEST_F(CdxBagLockWaitTest, APositioningWaitsWhileTheOtherProcessFinishes) {
    for (const Operation& op : positionings()) {
        ASSERT_TRUE(DBGOTO(Value::integer(5)));
        holdElsewhere(10);
        EXPECT_TRUE(op.run()) << op.what;
        EXPECT_EQ(env_.released, "unlocked");
        EXPECT_EQ(env_.pauses, 10u) << op.what;
        EXPECT_EQ(events_, 10) << op.what;
        EXPECT_TRUE(takeRaised().empty()) << op.what;
    }
}

TEST_F(CdxBagLockWaitTest, ARetryStartsTheThousandTriesAgain) {
    ASSERT_TRUE(DBGOTO(Value::integer(5)));
    holdElsewhere(999 + 20);
    retriesToAnswer_ = 1;
    EXPECT_TRUE(DBGOTOP());
    EXPECT_EQ(env_.pauses, 999u + 20u);
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_LOCK, 1031}}));
    ORDSETFOCUS(Value::string("TN"));
    const std::vector<uint32_t> top = walk();
    ASSERT_FALSE(top.empty());
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(__RECNO().asInteger(), top.front());
}

// A changed record whose keys cannot be updated is not written: it stays changed, and the
// next attempt, once the lock is free, writes it and its keys.
TEST_F(CdxBagLockWaitTest, AKeyUpdateWaitsForTheLockBeforeTheRecordIsWritten) {
    const std::string before = bytesOf("t.dbf");
    ASSERT_TRUE(DBGOTO(Value::integer(7)));
    ASSERT_TRUE(DBRLOCK());
    ASSERT_TRUE(put("TN", Value::string("\x01first")));
    holdElsewhere(0);
    EXPECT_FALSE(DBCOMMIT());
    EXPECT_EQ(env_.pauses, 999u);
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_LOCK, 1031}}));
    EXPECT_TRUE(bytesOf("t.dbf") == before) << "the record is not written";
    EXPECT_TRUE(current()->hot);

    ASSERT_EQ(holder_.ask("unlock"), "unlocked");
    holdElsewhere(10);
    EXPECT_TRUE(DBCOMMIT());
    EXPECT_EQ(env_.pauses, 10u);
    EXPECT_TRUE(takeRaised().empty());
    EXPECT_FALSE(bytesOf("t.dbf") == before);
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(__RECNO().asInteger(), 7);
    DBUNLOCK();
    platform::setEnv(nullptr);
    DBCLOSEAREA();
    ASSERT_TRUE(use("t"));
    const CheckResult r = cdx::checkBagFile(path("t.cdx"), optionsFor(tagsOf(rows())));
    EXPECT_TRUE(r.ok()) << faultsText(r);
}

}  // namespace
}  // namespace cf::test
