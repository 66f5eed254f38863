// Commands on a bag killed at any moment, run out of disk, or handed a damaged bag. A child
// process runs the command and is killed by the fault layer right before its n-th write or
// commit; afterwards the bag opens, the checker finds it sound against the table, and it holds
// either the old tags or the new ones. A key change of a card killed half-way may leave keys
// missing, which the checker names and a rebuild mends. A full disk ends the command with the
// write failure and leaves no page referred to past the end of the file. A damaged directory
// leaf or free-page list gives the corruption report and changes nothing in use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/page_codec.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "platform/fault_env.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

constexpr int kRecords = 1500;

std::string titleOf(int n) {
    return scatteredTitle(static_cast<uint32_t>(n), 7919, 5);
}

class CdxNothingLostTest : public CdxAreaTest {
public:
    bool openWithBag() { return use("films") && ORDLISTADD(Value::string(path("films"))); }
    bool putField(const char* field, const Value& value) { return put(field, value); }
    bool openTable() { return use("films"); }
    bool removeBag() { return std::remove(path("films.cdx").c_str()) == 0; }
    bool bagExists() const { return platform::posixEnv().exists(path("films.cdx")); }

protected:
    void SetUp() override {
        CdxAreaTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", 12}}));
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string(titleOf(i))));
        }
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        ASSERT_TRUE(createTag(Value(), "NU", "NU"));
        DBCLOSEAREA();
    }

    void saveFiles() {
        table_ = bytesOf("films.dbf");
        bag_ = bagExists() ? bytesOf("films.cdx") : std::string();
    }
    void restoreFiles(bool withBag = true) {
        writeBytes("films.dbf", table_);
        if (withBag) {
            writeBytes("films.cdx", bag_);
        } else {
            removeBag();
        }
    }

    // The bag checked against the table (the bag itself not open), or for its format alone.
    CheckResult checkAgainstTable(bool keys = true) {
        EXPECT_TRUE(use("films"));
        CheckOptions options = tableCheckOptions(current());
        if (!keys) options.tableKeys = nullptr;
        CheckResult r = checkBagFile(path("films.cdx"), options);
        DBCLOSEAREA();
        return r;
    }
    static std::set<std::string> tagNames(const CheckResult& r) {
        std::set<std::string> names;
        for (const TagSummary& t : r.tags)
            names.insert(t.name + "=" + t.header.keyText);
        return names;
    }

    std::string table_;
    std::string bag_;
};

using Command = void (*)(CdxNothingLostTest&);

// What a child does: the table and its bag opened exclusively, the command, the close.
void runCommand(CdxNothingLostTest& t, Command command);

enum class Point : uint8_t { Write, Commit };

// Runs the command in a child process killed right before its n-th write or commit. True
// when the kill struck (false: the command ended before it).
bool killedAt(CdxNothingLostTest& t, Command command, Point point, uint64_t n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        platform::FaultEnv faults;
        platform::setEnv(&faults);
        if (point == Point::Write) {
            faults.endProcessAt(platform::FaultEnv::Call::Write, n, false);
        } else {
            faults.endProcessAt(platform::FaultEnv::Call::Commit, n, false);
        }
        runCommand(t, command);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct KillCase {
    const char* what;
    Command prepare;  // in this process, before the files are saved (may be null)
    Command command;
    // The tags (name=key) the bag may hold afterwards: as before, or as the command leaves
    // them.
    std::set<std::string> before;
    std::set<std::string> after;
    // A change of records killed half-way may leave keys missing: a rebuild must mend them.
    bool rebuildMends;
};

void rebuild(CdxNothingLostTest&) {
    ORDLISTREBUILD();
}
void replaceTitleTag(CdxNothingLostTest&) {
    ORDCREATE(Value(), Value::string("TN"), Value::string("SUBSTR(TN,2)"), Value(), Value());
}
void dropNumberTag(CdxNothingLostTest& t) {
    ASSERT_TRUE(t.openWithBag());
    ORDDESTROY(Value::string("NU"));
}
void addTag(CdxNothingLostTest&) {
    Array conditions(13);
    conditions[12] = Value::logical(true);
    ORDCONDSET(conditions);
    ORDCREATE(Value(), Value::string("TI"), Value::string("LEFT(TN,3)"), Value(), Value());
}
void dropBag(CdxNothingLostTest& t) {
    ASSERT_TRUE(t.removeBag());
}
void makeTitleTag(CdxNothingLostTest&) {
    ORDCREATE(Value(), Value::string("TN"), Value::string("TN"), Value(), Value());
}
void appendAndChange(CdxNothingLostTest& t) {
    for (int i = 1; i <= 300; ++i) {
        DBAPPEND();
        t.putField("NU", Value::integer(kRecords + i));
        t.putField("TN", Value::string(titleOf(kRecords + i)));
        DBGOTO(Value::integer(i * 3));
        t.putField("TN", Value::string(std::string("Z").append(titleOf(i))));
    }
}

void runCommand(CdxNothingLostTest& t, Command command) {
    // A bag that is not there yet is made by the command.
    if (t.bagExists() ? !t.openWithBag() : !t.openTable()) ::_exit(3);
    command(t);
    DBCLOSEAREA();
}

const std::set<std::string> kTwoTags = {"NU=NU", "TN=TN"};

const KillCase kKillCases[] = {
    {"rebuild", nullptr, rebuild, kTwoTags, kTwoTags, false},
    {"replace one of two tags",
     nullptr,
     replaceTitleTag,
     kTwoTags,
     {"NU=NU", "TN=SUBSTR(TN,2)"},
     false},
    {"replace the only tag", dropNumberTag, replaceTitleTag, {"TN=TN"}, {"TN=SUBSTR(TN,2)"}, false},
    {"add a tag", nullptr, addTag, kTwoTags, {"NU=NU", "TN=TN", "TI=LEFT(TN,3)"}, false},
    {"make a new bag", dropBag, makeTitleTag, {}, {"TN=TN"}, false},
    {"append and change cards", nullptr, appendAndChange, kTwoTags, kTwoTags, true},
};

TEST_F(CdxNothingLostTest, AKillAtAnyWriteOrCommitLeavesTheOldTagsOrTheNewOnes) {
    const std::string table = bytesOf("films.dbf");
    const std::string bag = bytesOf("films.cdx");
    for (const KillCase& c : kKillCases) {
        SCOPED_TRACE(c.what);
        writeBytes("films.dbf", table);
        writeBytes("films.cdx", bag);
        if (c.prepare != nullptr) {
            c.prepare(*this);
            DBCLOSEAREA();
        }
        const bool hadBag = bagExists();
        saveFiles();
        // A run without a kill counts the writes and commits the command makes.
        platform::FaultEnv counting;
        platform::setEnv(&counting);
        runCommand(*this, c.command);
        platform::setEnv(nullptr);
        const uint64_t writes = counting.counts().writes;
        const uint64_t commits = counting.counts().commits;
        ASSERT_GT(writes, 4u);
        restoreFiles(hadBag);
        // Points spread over the command, the last writes (where it switches over) and every
        // commit (the moments before a switch).
        std::vector<std::pair<Point, uint64_t>> points;
        for (uint64_t k = 1; k <= 8; ++k)
            points.push_back({Point::Write, 1 + (writes - 1) * k / 9});
        for (uint64_t n = writes > 3 ? writes - 3 : 1; n <= writes; ++n)
            points.push_back({Point::Write, n});
        for (uint64_t n = 1; n <= commits; ++n)
            points.push_back({Point::Commit, n});
        for (const auto& [point, n] : points) {
            SCOPED_TRACE((point == Point::Write ? "killed at write " : "killed at commit ") +
                         std::to_string(n));
            restoreFiles(hadBag);
            ASSERT_TRUE(killedAt(*this, c.command, point, n));
            if (!bagExists()) continue;  // killed before the bag file was made
            const CheckResult form = checkAgainstTable(false);
            const std::set<std::string> tags = tagNames(form);
            EXPECT_TRUE(tags == c.before || tags == c.after)
                << faultsText(form) << ::testing::PrintToString(tags);
            CheckResult r = checkAgainstTable();
            if (c.rebuildMends && !r.ok()) {
                ASSERT_TRUE(openWithBag()) << faultsText(r);
                EXPECT_TRUE(ORDLISTREBUILD());
                DBCLOSEAREA();
                r = checkAgainstTable();
            }
            EXPECT_TRUE(r.ok()) << faultsText(r);
            ASSERT_TRUE(openWithBag()) << "the bag opens";
            DBCLOSEAREA();
            takeRaised();
        }
        restoreFiles();
    }
}

struct FullDiskCase {
    const char* what;
    Command command;
    bool keysMatch;  // the keys match the records afterwards without a rebuild
};

void appendCards(CdxNothingLostTest& t) {
    for (int i = 1; i <= 400; ++i) {
        if (!DBAPPEND() || !t.putField("NU", Value::integer(kRecords + i)) ||
            !t.putField("TN", Value::string(titleOf(kRecords + i)))) {
            return;
        }
    }
}

// The rebuild cuts the file and the appends grow it again in the same session: the cards
// that make the file longer must still be told from the pages it holds.
void rebuildThenAppendCards(CdxNothingLostTest& t) {
    if (!ORDLISTREBUILD()) return;
    appendCards(t);
}

const FullDiskCase kFullDiskCases[] = {
    {"rebuild", rebuild, true},
    {"add a tag", addTag, true},
    {"append cards", appendCards, true},
    {"rebuild, then append cards", rebuildThenAppendCards, true},
};

TEST_F(CdxNothingLostTest, AFullDiskEndsTheCommandWithTheWriteFailureAndNoPagePastTheEnd) {
    const std::string table = bytesOf("films.dbf");
    const std::string bag = bytesOf("films.cdx");
    for (const FullDiskCase& c : kFullDiskCases) {
        SCOPED_TRACE(c.what);
        platform::FaultEnv counting;
        platform::setEnv(&counting);
        runCommand(*this, c.command);
        platform::setEnv(nullptr);
        const uint64_t writes = counting.counts().writes;
        for (uint64_t k = 1; k <= 6; ++k) {
            const uint64_t n = 1 + (writes - 1) * k / 8;
            SCOPED_TRACE("the disk full from write " + std::to_string(n));
            writeBytes("films.dbf", table);
            writeBytes("films.cdx", bag);
            takeRaised();
            platform::FaultEnv faults;
            platform::setEnv(&faults);
            faults.fillDiskAt(n);
            runCommand(*this, c.command);
            platform::setEnv(nullptr);
            const std::vector<Raised> raised = takeRaised();
            EXPECT_TRUE(std::find_if(raised.begin(), raised.end(),
                                     [](const Raised& r) { return r.genCode == EG_WRITE; }) !=
                        raised.end())
                << "the write failure is reported";
            const CheckResult form = checkAgainstTable(false);
            EXPECT_TRUE(form.ok()) << faultsText(form);
            EXPECT_EQ(bytesOf("films.cdx").size() % kPageSize, 0u);
            if (c.keysMatch) {
                const CheckResult r = checkAgainstTable();
                EXPECT_TRUE(r.ok()) << faultsText(r);
            }
            ASSERT_TRUE(openWithBag());
            DBCLOSEAREA();
            takeRaised();
        }
    }
}

// The bag's bytes as a test reads them: the directory, tag headers and a tag's pages.
class BagBytes {
public:
    explicit BagBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    const uint8_t* at(uint32_t offset) const {
        return reinterpret_cast<const uint8_t*>(bytes_.data()) + offset;
    }
    uint8_t* at(uint32_t offset) { return reinterpret_cast<uint8_t*>(bytes_.data()) + offset; }
    const std::string& bytes() const { return bytes_; }
    uint32_t directoryRoot() const { return get32(at(kHdrRoot)); }
    // The header offset of the tag of that name.
    uint32_t header(const std::string& name) const {
        Leaf dir;
        EXPECT_EQ(decodeLeaf(at(directoryRoot()), kTagNameLength, kPadSpace, &dir),
                  PageFault::None);
        for (size_t i = 0; i < dir.count(); ++i) {
            std::string key(reinterpret_cast<const char*>(dir.key(i)), kTagNameLength);
            if (key.substr(0, key.find(' ')) == name) return dir.records[i];
        }
        ADD_FAILURE() << "no tag " << name;
        return 0;
    }
    uint32_t root(const std::string& name) const { return get32(at(header(name) + kHdrRoot)); }
    // The leaves of a tag of two levels, left to right.
    std::vector<uint32_t> leaves(const std::string& name, uint16_t keyLength) const {
        Interior in;
        EXPECT_EQ(decodeInterior(at(root(name)), keyLength, &in), PageFault::None);
        return in.children;
    }

private:
    std::string bytes_;
};

TEST_F(CdxNothingLostTest, ADirectoryLeafWithWrongParametersIsCorruptionAtOpen) {
    const std::string good = bytesOf("films.cdx");
    const struct {
        const char* what;
        uint32_t field;
        uint8_t value;
    } cases[] = {
        {"entry size one byte too large", kLeafEntrySize, 4},
        {"entry size 96", kLeafEntrySize, 96},
        {"record bits one short", kLeafRecordBits, 15},
        {"trailing-count mask", kLeafTrailingMask, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BagBytes bag(good);
        bag.at(bag.directoryRoot())[c.field] = c.value;
        writeBytes("films.cdx", bag.bytes());
        ASSERT_TRUE(use("films"));
        takeRaised();
        EXPECT_FALSE(ORDLISTADD(Value::string(path("films"))));
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_CORRUPTION, 1012}}));
        EXPECT_EQ(DBORDERINFO(Value::integer(9)).asInteger(), 0) << "no tag is loaded";
        DBCLOSEAREA();
        const CheckResult r = checkBagFile(path("films.cdx"));
        EXPECT_FALSE(r.ok()) << "the checker names it";
        EXPECT_EQ(bytesOf("films.cdx"), bag.bytes()) << "nothing was written";
    }
}

TEST_F(CdxNothingLostTest, AFreeListHeadThatIsAPageInUseIsCorruptionAndOverwritesNothing) {
    const std::string good = bytesOf("films.cdx");
    const std::string table = bytesOf("films.dbf");
    const BagBytes plain(good);
    const std::vector<uint32_t> titleLeaves = plain.leaves("TN", 12);
    ASSERT_GT(titleLeaves.size(), 4u);
    const struct {
        const char* what;
        uint32_t page;
    } cases[] = {
        {"a leaf in the middle of a level", titleLeaves[titleLeaves.size() / 2]},
        {"the last leaf of a level", titleLeaves.back()},
        {"a tag's root", plain.root("NU")},
        {"the directory's root", plain.directoryRoot()},
        {"a tag header", plain.header("NU")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BagBytes bag(good);
        put32(bag.at(kHdrFreeList), c.page);
        writeBytes("films.cdx", bag.bytes());
        const std::string pageBefore = bag.bytes().substr(c.page, kPageSize);
        ASSERT_TRUE(openWithBag());
        takeRaised();
        // Enough new cards for every tag to split leaves, so that pages are allocated.
        for (int i = 1; i <= 120 && DBAPPEND(); ++i) {
            putField("NU", Value::integer(kRecords + i));
            putField("TN", Value::string(titleOf(kRecords + i)));
        }
        DBCLOSEAREA();
        const std::vector<Raised> raised = takeRaised();
        EXPECT_NE(std::find(raised.begin(), raised.end(), Raised{EG_CORRUPTION, 1012}),
                  raised.end())
            << "the corruption is reported";
        const std::string after = bytesOf("films.cdx");
        // The page in use was not given out: what changed in it is what its own tag
        // changed (a leaf taking keys), never a page of another kind put over it.
        EXPECT_EQ(get16(reinterpret_cast<const uint8_t*>(after.data()) + c.page),
                  get16(reinterpret_cast<const uint8_t*>(pageBefore.data())));
        const CheckResult form = checkAgainstTable(false);
        for (const CheckFault& f : form.faults)
            EXPECT_NE(f.text.find("free page"), std::string::npos) << describe(f);
        // A rebuild makes the bag whole again.
        ASSERT_TRUE(openWithBag());
        EXPECT_TRUE(ORDLISTREBUILD());
        DBCLOSEAREA();
        const CheckResult r = checkAgainstTable();
        EXPECT_TRUE(r.ok()) << faultsText(r);
        writeBytes("films.dbf", table);
    }
}

// Each rebuild or new tag runs in a child process: a record that cannot be read ends the program
// (the key cannot be built), and the bag must be as it was all the same.
TEST_F(CdxNothingLostTest, ABuildThatFailsLeavesTheBagAsItWas) {
    const std::string before = bytesOf("films.cdx");
    const std::string table = bytesOf("films.dbf");
    const struct {
        const char* what;
        uint64_t nth;  // the bag write that fails; 0: the table is cut short by 5 bytes
        Command command;
    } cases[] = {
        {"the table cut short by 5 bytes", 0, rebuild},
        {"a new tag over the table cut short", 0, addTag},
        {"the first bag write fails", 1, rebuild},
        {"a bag write half-way fails", 10, rebuild},
        {"a bag write of a new tag fails", 3, addTag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("films.dbf", c.nth == 0 ? table.substr(0, table.size() - 5) : table);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A table found damaged at open is not rebuilt at all.
            if (!openWithBag()) ::_exit(0);
            WatchedFileEnv env("films.cdx");
            env.watch(bagHandle("films"));
            platform::setEnv(&env);
            env.writeFaultAt(c.nth, WatchedFileEnv::Fault::Fail);
            c.command(*this);
            const bool reported = !takeRaised().empty();
            DBCLOSEAREA();
            ::_exit(reported ? 0 : 2);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the failure is reported";
        EXPECT_TRUE(bytesOf("films.cdx") == before) << "the bag is as it was";
        writeBytes("films.dbf", table);
        const CheckResult r = checkAgainstTable();
        EXPECT_TRUE(r.ok()) << faultsText(r);
    }
}

// More tags than one directory leaf holds: the directory is written anew as a tree of its
// own past the end and switched to, and a rebuild moves that tree down with the rest.
TEST_F(CdxNothingLostTest, ADirectoryThatOutgrowsOneLeafIsWrittenAnewAndMovedWithTheRest) {
    ASSERT_TRUE(openWithBag());
    std::set<std::string> expected = {"NU=NU", "TN=TN"};
    std::mt19937 rng(48);
    for (int i = 1; i <= 48; ++i) {
        // Names with little in common, which compress badly.
        std::string name;
        for (int k = 0; k < 10; ++k)
            name.push_back(static_cast<char>('A' + rng() % 26));
        const std::string key = "LEFT(TN," + std::to_string(1 + i % 9) + ")";
        ASSERT_TRUE(createTag(Value(), name, key, TagCreation().asAdditive())) << name;
        expected.insert(name + "=" + key);
    }
    DBCLOSEAREA();
    CheckResult r = checkAgainstTable();
    EXPECT_TRUE(r.ok()) << faultsText(r);
    EXPECT_EQ(tagNames(r), expected);
    const auto directoryIsATree = [&] {
        const BagBytes bag(bytesOf("films.cdx"));
        return !isLeafPage(bag.at(bag.directoryRoot()));
    };
    EXPECT_TRUE(directoryIsATree());
    const size_t grown = bytesOf("films.cdx").size();
    ASSERT_TRUE(openWithBag());
    ASSERT_TRUE(ORDLISTREBUILD());
    DBCLOSEAREA();
    r = checkAgainstTable();
    EXPECT_TRUE(r.ok()) << faultsText(r);
    EXPECT_EQ(tagNames(r), expected);
    EXPECT_TRUE(directoryIsATree());
    EXPECT_LT(bytesOf("films.cdx").size(), grown) << "the rebuilt bag lies at the front";
}

}  // namespace
}  // namespace cf::test
