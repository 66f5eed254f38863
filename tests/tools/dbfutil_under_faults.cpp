// dbfutil run in the fault-injecting environment, for the tests that end it or spoil a write
// at each file-changing call of a command in turn:
//
//   dbfutil_under_faults [--end-before N] [--fail-write N] [--fill-disk N] [--counts FILE]
//                        -- SUBCOMMAND ARGUMENTS...
//
// --end-before N kills the process (SIGKILL) before the N-th call that changes a file (a
// write, cut, commit, rename or removal); --fail-write N fails the N-th write with a full
// disk's code; --fill-disk N fills the disk from the N-th write on. --counts FILE keeps in
// FILE, after every file-changing call, the line "CHANGES WRITES": what a run without faults
// leaves there is the range a sweep goes through.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fault_env.h"
#include "tools/dbfutil/program.h"

namespace {

using cf::platform::FaultEnv;

// A fault environment that writes its counts down after each change.
class CountingEnv : public FaultEnv {
public:
    explicit CountingEnv(std::FILE* counts) : counts_(counts) {}

    int64_t write(cf::platform::Handle h, uint64_t offset, const void* data,
                  size_t length) override {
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
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: dbfutil_under_faults [--end-before N] [--fail-write N] [--fill-disk N] "
        "[--counts FILE] -- SUBCOMMAND ARGUMENTS...\n",
        stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t endBefore = 0, failWrite = 0, fillDisk = 0;
    std::FILE* counts = nullptr;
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
    cf::platform::setEnv(&env);
    // dbfutil reads its subcommand from argv[1].
    std::vector<char*> args{argv[0]};
    for (int k = i + 1; k < argc; ++k)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    cf::dbfutil::runProgram(static_cast<int>(args.size()) - 1, args.data());
}
