// dbfutil run in the fault-injecting environment, for the tests that end it or spoil a write
// at each file-changing call of a command in turn:
//
//   dbfutil_under_faults [--end-before N] [--fail-write N] [--fill-disk N] [--counts FILE]
//                        [--pause-at-memo NAME] -- SUBCOMMAND ARGUMENTS...
//
// --end-before N kills the process (SIGKILL) before the N-th call that changes a file (a
// write, cut, commit, rename or removal); --fail-write N fails the N-th write with a full
// disk's code; --fill-disk N fills the disk from the N-th write on. --counts FILE keeps in
// FILE, after every file-changing call, the line "CHANGES WRITES": what a run without faults
// leaves there is the range a sweep goes through. --pause-at-memo NAME stops the process
// right before its first write to a memo file (".fpt" or ".dbt"): it makes the file
// NAME.paused and goes on once the file NAME.go exists, so that a test can let another program
// work in between.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_env.h"
#include "tools/dbfutil/program.h"

namespace {

using cf::platform::FaultEnv;

// A fault environment that writes its counts down after each change.
class CountingEnv : public FaultEnv {
public:
    explicit CountingEnv(std::FILE* counts) : counts_(counts) {}

    void pauseAtMemo(std::string name) { pauseName_ = std::move(name); }

    cf::platform::Handle open(const std::string& path, cf::platform::Access access,
                              cf::platform::Share share) override {
        const cf::platform::Handle h = FaultEnv::open(path, access, share);
        std::string extension = std::filesystem::path(path).extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".fpt" || extension == ".dbt") memoFiles_.insert(h);
        return h;
    }
    int64_t write(cf::platform::Handle h, uint64_t offset, const void* data,
                  size_t length) override {
        if (!pauseName_.empty() && memoFiles_.count(h) != 0) pause();
        return noted(FaultEnv::write(h, offset, data, length));
    }
    bool truncate(cf::platform::Handle h, uint64_t size) override {
        return noted(FaultEnv::truncate(h, size));
    }
    bool commit(cf::platform::Handle h) override { return noted(FaultEnv::commit(h)); }
    bool rename(const std::string& from, const std::string& to) override {
        return noted(FaultEnv::rename(from, to));
    }
    bool remove(const std::string& path) override { return noted(FaultEnv::remove(path)); }

private:
    void pause() {
        std::ofstream(pauseName_ + ".paused").put('\n');
        while (!std::filesystem::exists(pauseName_ + ".go"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pauseName_.clear();
    }

    template <typename T>
    T noted(T result) {
        if (counts_) {
            std::rewind(counts_);
            std::fprintf(counts_, "%20llu %20llu\n",
                         static_cast<unsigned long long>(counts().changes()),
                         static_cast<unsigned long long>(counts().writes));
            std::fflush(counts_);
        }
        return result;
    }

    std::FILE* counts_;
    std::string pauseName_;
    std::set<cf::platform::Handle> memoFiles_;
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: dbfutil_under_faults [--end-before N] [--fail-write N] [--fill-disk N] "
        "[--counts FILE] [--pause-at-memo NAME] -- SUBCOMMAND ARGUMENTS...\n",
        stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t endBefore = 0, failWrite = 0, fillDisk = 0;
    std::FILE* counts = nullptr;
    std::string pauseName;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc) usage();
        const std::string option = argv[i];
        const uint64_t n = std::strtoull(argv[i + 1], nullptr, 10);
        if (option == "--end-before") {
            endBefore = n;
        } else if (option == "--fail-write") {
            failWrite = n;
        } else if (option == "--fill-disk") {
            fillDisk = n;
        } else if (option == "--pause-at-memo") {
            pauseName = argv[i + 1];
        } else if (option == "--counts") {
            counts = std::fopen(argv[i + 1], "w");
            if (!counts) usage();
        } else {
            usage();
        }
    }
    if (i >= argc) usage();
    // The environment lives until the process ends: dbfutil ends it from inside.
    static CountingEnv env(counts);
    if (endBefore) env.endProcessAt(FaultEnv::Call::Change, endBefore, false);
    if (failWrite) env.failWriteAt(failWrite);
    if (fillDisk) env.fillDiskAt(fillDisk);
    if (!pauseName.empty()) env.pauseAtMemo(pauseName);
    cf::platform::setEnv(&env);
    // dbfutil reads its subcommand from argv[1].
    std::vector<char*> args{argv[0]};
    for (int k = i + 1; k < argc; ++k)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    cf::dbfutil::runProgram(static_cast<int>(args.size()) - 1, args.data());
}
