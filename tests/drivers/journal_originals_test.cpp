// The journal keeps what a change overwrites partly from the copies that the record cache and
// the order page caches hold instead of reading it back. A copy that is not exactly the
// file's bytes would make a playback write wrong bytes, so these tests kill a writer at every
// write of a run of changes made with warm caches (a page kept from earlier operations, a page
// changed twice, pages new in a change, a page another writer changed in shared use) and ask
// the playback for every byte as it was before the step in progress or after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "drivers/dbf/journal.h"
#include "engine/commands.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"
#include "tests/platform/test_support.h"

namespace cf {
namespace {

using Call = platform::FaultEnv::Call;
namespace fs = std::filesystem;

constexpr int kRecords = 240;

// Titles two apart, so that new ones fit between them.
std::string title(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "t%05d", 2 * n);
    return text;
}

// The first byte of `got` that is neither the byte of `before` nor that of `after` there, or
// the size when it is neither size (npos: none).
size_t strayByte(const std::string& got, const std::string& before, const std::string& after) {
    if (got.size() != before.size() && got.size() != after.size()) return got.size();
    for (size_t i = 0; i < got.size(); ++i) {
        const bool old = i < before.size() && got[i] == before[i];
        const bool now = i < after.size() && got[i] == after[i];
        if (!old && !now) return i;
    }
    return std::string::npos;
}

class JournalOriginalsTest : public test::DbfTest,
                             public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        driver_ = GetParam();
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", 20}}));
        for (int n = 1; n <= kRecords; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(n)));
            ASSERT_TRUE(put("TN", Value::string(title(n))));
        }
        ASSERT_TRUE(createNumberAndTitleOrders());
        DBCLOSEALL();
        saved_ = folderFiles();
        takeRaised();
    }

    bool open(bool shared, const Value& alias = {}) {
        return useWithNumberAndTitleOrders(shared, alias);
    }

    void restore() {
        DBCLOSEALL();
        putFolderBack(saved_);
    }

    // The table's files as they are now (the journal and the copies left out).
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& [name, bytes] : saved_)
            out[name] = bytesOf(name);
        return out;
    }

    // Copies the table's files into "steps/<k>/": as the steps before step k left them.
    void keepStep(size_t k) const {
        fs::create_directories(path("steps/" + std::to_string(k)));
        for (const auto& [name, bytes] : files())
            writeBytes("steps/" + std::to_string(k) + "/" + name, bytes);
    }

    // The files as kept before step k.
    std::map<std::string, std::string> step(size_t k) const {
        std::map<std::string, std::string> out;
        for (const auto& [name, bytes] : saved_)
            out[name] = bytesOf("steps/" + std::to_string(k) + "/" + name);
        return out;
    }

    // Reads every key of both orders, so that the caches hold the pages from then on.
    static void warm() {
        for (const char* order : {"NU", "TN"}) {
            ORDSETFOCUS(Value::string(order));
            for (DBGOTOP(); !__EOF(); DBSKIP()) {
            }
        }
        ORDSETFOCUS(Value::string("TN"));
    }

    // Runs the steps in a child; before each step and after the last it keeps the files, and
    // the fault layer kills it at the steps' n-th write. Answers what the child said: the
    // number of writes of the steps, or "child killed by signal 9".
    std::string runSteps(const std::function<bool()>& prepare,
                         const std::vector<std::function<bool()>>& steps, uint64_t n, bool after) {
        return platform::test::runInChild([&] {
            platform::FaultEnv faults;
            platform::setEnv(&faults);
            if (!prepare()) return std::string("not prepared");
            const uint64_t before = faults.counts().writes;
            if (n != 0) faults.endProcessAt(Call::Write, n, after);
            for (size_t k = 0; k < steps.size(); ++k) {
                keepStep(k);
                if (!steps[k]()) return std::string("a step failed");
            }
            keepStep(steps.size());
            return std::to_string(faults.counts().writes - before);
        });
    }

    // Kills the steps at every write, before and after it. A step may be more than one change
    // (a flush rewrites an order file's header as a change of its own), so after the playback
    // every byte of every file must be as before the step that was killed or as after it, and
    // every file as long as it was then or is after the step; a byte from any other moment (a
    // copy of a page older than the file's) fails.
    void sweep(const std::function<bool()>& prepare,
               const std::vector<std::function<bool()>>& steps) {
        const std::string finished = runSteps(prepare, steps, 0, false);
        const uint64_t writes = std::strtoull(finished.c_str(), nullptr, 10);
        // Every step writes at least once (a flush that finds the header unchanged adds none).
        ASSERT_GE(writes, steps.size()) << finished;
        std::vector<std::map<std::string, std::string>> states;
        for (size_t k = 0; k <= steps.size(); ++k)
            states.push_back(step(k));
        for (size_t k = 1; k <= steps.size(); ++k)
            ASSERT_NE(states[k], states[k - 1]) << "step " << k << " changed nothing";
        for (uint64_t n = 1; n <= writes; ++n) {
            for (const bool after : {false, true}) {
                restore();
                const std::string what =
                    "write " + std::to_string(n) + (after ? " (after)" : " (before)");
                ASSERT_EQ(runSteps(prepare, steps, n, after), "child killed by signal 9") << what;
                size_t k = 0;
                while (k + 1 < steps.size() && fs::exists(path("steps/" + std::to_string(k + 1))))
                    ++k;
                ASSERT_TRUE(dbf::Journal::playBackHot(path("t.dbf"), {})) << what;
                for (const auto& [name, bytes] : files()) {
                    EXPECT_EQ(strayByte(bytes, states[k].at(name), states[k + 1].at(name)),
                              std::string::npos)
                        << what << ", in step " << k + 1 << ": " << name << " (" << bytes.size()
                        << " bytes; " << states[k].at(name).size() << " before the step, "
                        << states[k + 1].at(name).size() << " after it)";
                }
                if (HasFailure()) return;
            }
        }
    }

    std::map<std::string, std::string> saved_;
};

bool retitle(int record, const std::string& text) {
    return DBGOTO(Value::integer(record)) && FIELDPUT(Value::string("TN"), Value::string(text)) &&
           DBCOMMIT();
}

bool appendTitled(int number, const std::string& text) {
    return DBAPPEND() && FIELDPUT(Value::string("NU"), Value::integer(number)) &&
           FIELDPUT(Value::string("TN"), Value::string(text)) && DBCOMMIT();
}

// In exclusive use: changes over pages that the caches hold from earlier operations and from
// earlier changes; a key moved within its leaf (the leaf changed twice in one change); enough
// new keys in one leaf to split it (pages new in a change); records changed twice; a
// deletion.
TEST_P(JournalOriginalsTest, AKillAtAnyWriteWithWarmCachesPutsBackTheFilesExactly) {
    const auto prepare = [this] {
        if (!open(false)) return false;
        warm();
        return true;
    };
    std::vector<std::function<bool()>> steps;
    steps.push_back([] { return retitle(50, title(50) + "a"); });
    steps.push_back([] { return retitle(50, title(50) + "b"); });
    for (int i = 0; i < 24; ++i)
        steps.push_back([i] {
            return appendTitled(kRecords + 1 + i, title(120) + "x" + std::to_string(10 + i));
        });
    // A record read once (not held by the record cache yet) written twice without a read between.
    steps.push_back([] { return retitle(kRecords + 5, title(120) + "y"); });
    steps.push_back([] {
        return FIELDPUT(Value::string("TN"), Value::string(title(120) + "z")) && DBCOMMIT();
    });
    steps.push_back([] { return DBGOTO(Value::integer(7)) && DBDELETE() && DBCOMMIT(); });
    steps.push_back([] { return retitle(121, title(1) + "a"); });
    sweep(prepare, steps);
}

// In shared use a second writer changes keys in the leaves the first one holds; the first one
// then changes keys there itself and is killed. Its journal must keep the second writer's
// bytes, not what its own cache held before.
TEST_P(JournalOriginalsTest, AKillAfterAnotherWriterChangedTheSamePagesPutsBackItsBytes) {
    const auto prepare = [this] {
        if (!open(true, Value::string("A"))) return false;
        warm();
        if (!open(true, Value::string("B"))) return false;
        warm();
        return true;
    };
    // A change of one record under its lock, in the work area of the alias.
    const auto in = [](const char* alias, int record, std::string text) {
        return [alias, record, text] {
            DBSELECTAREA(Value::string(alias));
            if (!DBGOTO(Value::integer(record)) || !DBRLOCK()) return false;
            const bool ok = FIELDPUT(Value::string("TN"), Value::string(text)) && DBCOMMIT();
            DBUNLOCK();
            return ok;
        };
    };
    std::vector<std::function<bool()>> steps;
    steps.push_back(in("B", 60, title(60) + "b"));
    steps.push_back(in("A", 61, title(61) + "a"));
    steps.push_back(in("B", 59, title(59) + "b"));
    steps.push_back(in("A", 60, title(60) + "a"));
    sweep(prepare, steps);
}

INSTANTIATE_TEST_SUITE_P(Drivers, JournalOriginalsTest,
                         ::testing::Values("DBF", "DBFCDX", "DBFNTX"));

}  // namespace
}  // namespace cf
