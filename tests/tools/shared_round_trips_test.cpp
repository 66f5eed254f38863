// The calls that one shared change makes on its files: each one is a round trip to the server
// when the catalogue lies on a network file system. dbfutil runs in a child process under an
// environment that reports every file as being on a network file system (so that the locks'
// coherence points are made as they would be there) and records every call that reaches the
// system; the test counts them per file and holds them under bounds, so that the counts of one
// shared append and of one put cannot creep up unnoticed. When a bound is passed, the calls
// are printed in order.
//
// The table is the shared writers' one: numbers, writer, title, a memo field and a production
// bag of three tags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/coherent_env.h"
#include "platform/forwarding_env.h"
#include "tools/dbfutil/program.h"

namespace {

using cf::platform::Access;
using cf::platform::Env;
using cf::platform::Handle;
using cf::platform::Share;

// One call that reached the system.
struct Call {
    std::string kind;  // open, read, write, lock, unlock, size, uncachedSize, commit, drop,
                       // truncate
    std::string file;  // the file's last extension: dbf, fpt, cdx, jnl
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Hands every call to the system and writes the calls on files down, one line each, to a
// pipe: the child ends with _exit, so nothing it keeps in memory would come out.
class RecordingEnv : public cf::platform::ForwardingEnv {
public:
    explicit RecordingEnv(int out) : out_(out) {}

    Handle create(const std::string& path) override { return named(base().create(path), path); }
    Handle open(const std::string& path, Access access, Share share) override {
        return named(base().open(path, access, share), path);
    }
    Handle createBeside(const std::string& path, Handle like, std::string* tempPath) override {
        return named(base().createBeside(path, like, tempPath), path);
    }
    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override {
        note("read", h, offset, length);
        return base().read(h, offset, buffer, length);
    }
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override {
        note("write", h, offset, length);
        return base().write(h, offset, data, length);
    }
    bool size(Handle h, uint64_t* size) override {
        note("size", h, 0, 0);
        return base().size(h, size);
    }
    bool uncachedSize(Handle h, uint64_t* size) override {
        note("uncachedSize", h, 0, 0);
        return base().uncachedSize(h, size);
    }
    bool truncate(Handle h, uint64_t size) override {
        note("truncate", h, size, 0);
        return base().truncate(h, size);
    }
    bool commit(Handle h) override {
        note("commit", h, 0, 0);
        return base().commit(h);
    }
    void dropCachedPages(Handle h) override {
        note("drop", h, 0, 0);
        base().dropCachedPages(h);
    }
    bool lock(Handle h, uint64_t offset, uint64_t length) override {
        note("lock", h, offset, length);
        return base().lock(h, offset, length);
    }
    bool unlock(Handle h, uint64_t offset, uint64_t length) override {
        note("unlock", h, offset, length);
        return base().unlock(h, offset, length);
    }
    // As on a network file system: the coherence points are made.
    bool onNetworkFileSystem(Handle) override { return true; }

private:
    Handle named(Handle h, const std::string& path) {
        if (h == cf::platform::kInvalidHandle) return h;
        files_[h] = path.substr(path.rfind('.') + 1);
        note("open", h, 0, 0);
        return h;
    }
    void note(const char* kind, Handle h, uint64_t offset, uint64_t length) {
        const auto file = files_.find(h);
        const std::string line = std::string(kind) + " " +
                                 (file == files_.end() ? "?" : file->second) + " " +
                                 std::to_string(offset) + " " + std::to_string(length) + "\n";
        if (::write(out_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(99);
    }
    Env& base() override { return cf::platform::posixEnv(); }

    int out_;
    std::unordered_map<Handle, std::string> files_;
};

class SharedRoundTrips : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("shared_round_trips_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(
            quiet({"create", "--driver", "DBFCDX", "t", "NU:N:6", "WR:C:4", "TI:C:30", "ME:M:10"}));
        ASSERT_TRUE(quiet({"index", "t", "--tag", "NU", "--key", "NU"}));
        ASSERT_TRUE(quiet({"index", "t", "--tag", "TI", "--key", "UPPER(TI)"}));
        ASSERT_TRUE(quiet({"index", "t", "--tag", "WR", "--key", "WR+STR(NU,6)"}));
        for (int n = 1; n <= 3; ++n)
            ASSERT_TRUE(quiet({"append", "--shared", "t", "NU=" + std::to_string(n), "WR=w1",
                               "TI=Titulo " + std::to_string(n), "ME=" + memo(n)}));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A memo value that takes several blocks, different for every record.
    static std::string memo(int n) {
        std::string value;
        for (int i = 0; i < 12; ++i)
            value += "notas " + std::to_string(n) + ":" + std::to_string(i) + " ";
        return value;
    }

    // Runs dbfutil in the table's folder, in a child process; answers whether it succeeded.
    // With `calls`, the child runs under the recording environment and *calls gets what it
    // recorded.
    bool run(const std::vector<std::string>& args, std::vector<Call>* calls) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return false;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            ::close(pipeEnds[0]);
            if (::chdir(dir_.c_str()) != 0) ::_exit(98);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 1);
            if (calls) {
                static RecordingEnv recording(pipeEnds[1]);
                static cf::platform::CoherentEnv coherent(recording);
                cf::platform::setEnv(&coherent);
            }
            std::vector<std::string> words{"dbfutil"};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            cf::dbfutil::runProgram(static_cast<int>(argv.size()) - 1, argv.data());
        }
        ::close(pipeEnds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (calls) {
            std::istringstream lines(text);
            for (Call call; lines >> call.kind >> call.file >> call.offset >> call.length;)
                calls->push_back(call);
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool quiet(const std::vector<std::string>& args) { return run(args, nullptr); }

    std::filesystem::path dir_;
};

// The bounds of one change, per kind of call: on the table, memo file and bag together, and
// on the undo journal apart.
struct Bounds {
    const char* change;
    std::vector<std::string> args;
    std::map<std::string, int> files;    // open, lock (locks and unlocks), read, write, ...
    std::map<std::string, int> journal;  // the same on the .jnl file
};

std::map<std::string, int> counted(const std::vector<Call>& calls, bool journal) {
    std::map<std::string, int> counts;
    for (const Call& call : calls) {
        if ((call.file == "jnl") != journal) continue;
        ++counts[call.kind == "unlock" ? "lock" : call.kind];
    }
    return counts;
}

std::string listed(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& call : calls)
        text += "  " + call.kind + " " + call.file + " " + std::to_string(call.offset) + " " +
                std::to_string(call.length) + "\n";
    return text;
}

std::string shown(const std::map<std::string, int>& counts) {
    std::string text;
    for (const auto& [kind, n] : counts)
        text += kind + "=" + std::to_string(n) + " ";
    return text;
}

TEST_F(SharedRoundTrips, OneSharedChangeStaysWithinItsCalls) {
    // Before these bounds were lowered: an append made 8 opens, 14 locks and unlocks, 30
    // reads, 8 writes, 30 sizes and 7 commits on the table, memo file and bag; a put 8, 12,
    // 33, 3, 31 and 4. An append writes its blank record with its keys (and the header's
    // count) as one whole change under the append lock, and the keys change again with the
    // values: the pages of every tag are read and written twice.
    const Bounds cases[] = {
        {"append",
         {"append", "--shared", "t", "NU=9999", "WR=zz", "TI=x", "ME=" + memo(9999)},
         {{"open", 5},
          {"lock", 14},
          {"read", 31},
          {"write", 11},
          {"uncachedSize", 18},
          {"commit", 5}},
         {{"open", 2},
          {"lock", 2},
          {"read", 3},
          {"write", 14},
          {"uncachedSize", 1},
          {"commit", 1}}},
        {"put",
         {"put", "--shared", "t", "1", "TI=cambiado"},
         {{"open", 5},
          {"lock", 10},
          {"read", 25},
          {"write", 2},
          {"uncachedSize", 14},
          {"commit", 2}},
         {{"open", 2}, {"lock", 2}, {"read", 7}, {"write", 4}, {"uncachedSize", 3}, {"commit", 1}}},
    };
    for (const Bounds& c : cases) {
        std::vector<Call> calls;
        ASSERT_TRUE(run(c.args, &calls)) << c.change;
        const std::map<std::string, int> files = counted(calls, false);
        const std::map<std::string, int> journal = counted(calls, true);
        std::printf("one shared %s: files %s| journal %s\n", c.change, shown(files).c_str(),
                    shown(journal).c_str());
        bool within = true;
        for (const auto& [kind, bound] : c.files) {
            const auto n = files.find(kind);
            if (n != files.end() && n->second > bound) within = false;
            EXPECT_LE(n == files.end() ? 0 : n->second, bound) << c.change << ": " << kind;
        }
        for (const auto& [kind, bound] : c.journal) {
            const auto n = journal.find(kind);
            if (n != journal.end() && n->second > bound) within = false;
            EXPECT_LE(n == journal.end() ? 0 : n->second, bound)
                << c.change << ": " << kind << " on the journal";
        }
        if (!within)
            ADD_FAILURE() << "the calls of one shared " << c.change << ":\n" << listed(calls);
    }
}

}  // namespace
