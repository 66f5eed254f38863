// One change of a table with memo values of several KB and its orders, for each driver: a
// child process makes it and is killed before or right after each of its writes and cuts, or
// one of its writes fails in this process. Whatever the moment, the next open finds the
// table, its memo values and every order either as they were or as the whole change left
// them: never a mix, never an order that disagrees with the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

#include "drivers/dbf/dbf_module.h"
#include "engine/commands.h"
#include "engine/workareas.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"
#include "tests/platform/test_support.h"

namespace cf {
namespace {

using Call = platform::FaultEnv::Call;

constexpr int kCards = 8;

std::string title(int n) {
    return "title " + std::to_string(100 + n);
}

// Several KB of text, different for each card (and for each new value of a card).
std::string notes(int n) {
    std::string out;
    for (int i = 0; out.size() < size_t(3000 + 37 * n); ++i)
        out += "notes of card " + std::to_string(n) + " line " + std::to_string(i) + "\n";
    return out;
}

struct Card {
    int64_t number;
    std::string title;
    std::string notes;
    bool deleted;
    bool operator==(const Card&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Card& c) {
    return out << c.number << " " << c.title << " (" << c.notes.size() << " bytes of notes)"
               << (c.deleted ? " deleted" : "");
}

using Cards = std::vector<Card>;

Cards initialCards() {
    Cards cards;
    for (int n = 1; n <= kCards; ++n)
        cards.push_back({n, title(n), notes(n), false});
    return cards;
}

// A change, and the cards it leaves when whole.
struct Change {
    const char* name;
    bool (*make)();
    Cards (*after)();
};

bool putText(const char* field, const std::string& text, bool memo) {
    return FIELDPUT(Value::string(field), memo ? Value::memo(text) : Value::string(text));
}

const Change kChanges[] = {
    {"Append",
     [] {
         return DBAPPEND() && FIELDPUT(Value::string("NU"), Value::integer(kCards + 1)) &&
                putText("TN", title(kCards + 1), false) && putText("ME", notes(kCards + 1), true) &&
                DBCOMMIT();
     },
     [] {
         Cards c = initialCards();
         c.push_back({kCards + 1, title(kCards + 1), notes(kCards + 1), false});
         return c;
     }},
    {"PutWithMemo",
     [] {
         // A new title moves the card in the title order; the longer value leaves its place.
         return DBGOTO(Value::integer(3)) && putText("TN", "a new title", false) &&
                putText("ME", notes(40), true) && DBGOTO(Value::integer(1)) && DBCOMMIT();
     },
     [] {
         Cards c = initialCards();
         c[2].title = "a new title";
         c[2].notes = notes(40);
         return c;
     }},
    {"PutShorterMemoInPlace",
     [] {
         return DBGOTO(Value::integer(6)) && putText("ME", notes(1), true) &&
                DBGOTO(Value::integer(1)) && DBCOMMIT();
     },
     [] {
         Cards c = initialCards();
         c[5].notes = notes(1);
         return c;
     }},
    {"Delete",
     [] {
         return DBGOTO(Value::integer(5)) && DBDELETE() && DBGOTO(Value::integer(1)) && DBCOMMIT();
     },
     [] {
         Cards c = initialCards();
         c[4].deleted = true;
         return c;
     }},
};

class WholeChangeTest : public test::DbfTest,
                        public ::testing::WithParamInterface<std::tuple<const char*, Change>> {
protected:
    void SetUp() override {
        driver_ = std::get<0>(GetParam());
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", 30}, {"ME", "M", 10}}));
        for (const Card& c : initialCards()) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(c.number)));
            ASSERT_TRUE(put("TN", Value::string(c.title)));
            ASSERT_TRUE(put("ME", Value::memo(c.notes)));
        }
        ASSERT_TRUE(createNumberAndTitleOrders());
        if (driver_ == "DBFCDX" || driver_ == "DBFNTX") orders_ = {"NU", "TN"};
        DBCLOSEALL();
        saved_ = folderFiles();
        takeRaised();
    }

    bool open(const Value& alias = Value()) { return useWithNumberAndTitleOrders(shared_, alias); }

    void restore() {
        DBCLOSEALL();
        putFolderBack(saved_);
    }

    // The cards as the next open finds them, each order checked against them on the way: it
    // visits every record once, in the order of its key.
    Cards found(const std::string& what) {
        Cards cards;
        EXPECT_TRUE(open()) << what;
        if (!USED()) return cards;
        if (!orders_.empty()) ORDSETFOCUS(Value::integer(0));
        for (DBGOTOP(); !__EOF(); DBSKIP()) {
            cards.push_back(
                {get("NU").asInteger(), get("TN").asString(), get("ME").asString(), __DELETED()});
            cards.back().title.erase(cards.back().title.find_last_not_of(' ') + 1);
        }
        for (const std::string& order : orders_) {
            ORDSETFOCUS(Value::string(order));
            std::vector<std::pair<std::string, int64_t>> walked;
            for (DBGOTOP(); !__EOF(); DBSKIP()) {
                const Value key = get(order.c_str());
                walked.push_back(
                    {key.isString() ? key.asString() : std::string(), __RECNO().asInteger()});
                if (!key.isString())
                    walked.back().first = std::to_string(key.asInteger() + 1000000);
            }
            EXPECT_EQ(walked.size(), cards.size()) << what << ": order " << order;
            EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()))
                << what << ": order " << order;
            std::vector<int64_t> records;
            for (const auto& w : walked)
                records.push_back(w.second);
            std::sort(records.begin(), records.end());
            EXPECT_EQ(std::adjacent_find(records.begin(), records.end()), records.end())
                << what << ": order " << order << " visits a record twice";
        }
        DBCLOSEALL();
        EXPECT_EQ(takeRaised(), std::vector<test::Raised>{}) << what;
        return cards;
    }

    // After a failure that the program went on from, the record in the buffer may still be
    // written by the close with the values that were assigned: each record is then its old
    // or its new self, every memo value one that was stored whole.
    void expectEachRecordOldOrNew(const Cards& cards, const std::string& what) {
        const Cards before = initialCards();
        const Cards after = std::get<1>(GetParam()).after();
        ASSERT_TRUE(cards.size() == before.size() || cards.size() == after.size())
            << what << ": " << ::testing::PrintToString(cards);
        for (size_t i = 0; i < cards.size(); ++i) {
            const Card& c = cards[i];
            const bool known =
                (i < before.size() && c == before[i]) || (i < after.size() && c == after[i]);
            const Card& model = i < after.size() ? after[i] : before[i];
            const Card& old = i < before.size() ? before[i] : after[i];
            const bool partsKnown = c.number == model.number &&
                                    (c.title == old.title || c.title == model.title) &&
                                    (c.notes == old.notes || c.notes == model.notes ||
                                     (i >= before.size() && c.notes.empty())) &&
                                    (c.deleted == old.deleted || c.deleted == model.deleted);
            EXPECT_TRUE(known || partsKnown) << what << ": record " << i + 1 << " is " << c;
        }
    }

    void expectOldOrNew(const Cards& cards, const std::string& what) {
        const Cards before = initialCards();
        const Cards after = std::get<1>(GetParam()).after();
        EXPECT_TRUE(cards == before || cards == after)
            << what << ": " << ::testing::PrintToString(cards);
    }

    // Runs the change in a child through the fault layer, killed at the point when given;
    // answers the writes and cuts it made.
    std::pair<uint64_t, uint64_t> runChild(const Call* call, uint64_t n, bool after) {
        const Change& change = std::get<1>(GetParam());
        const std::string answer = platform::test::runInChild([&] {
            platform::FaultEnv faults;
            platform::setEnv(&faults);
            if (!open()) return std::string("not opened");
            if (call) faults.endProcessAt(*call, n, after);
            const bool made = change.make();
            DBCLOSEALL();
            std::ostringstream out;
            out << made << ' ' << faults.counts().writes << ' ' << faults.counts().truncates;
            return out.str();
        });
        std::istringstream in(answer);
        bool made = false;
        std::pair<uint64_t, uint64_t> counts;
        in >> made >> counts.first >> counts.second;
        if (call == nullptr) {
            EXPECT_TRUE(made) << answer;
        } else {
            EXPECT_EQ(answer, "child killed by signal 9");
        }
        return counts;
    }

    std::vector<std::string> orders_;
    std::map<std::string, std::string> saved_;
    bool shared_ = false;
};

TEST_P(WholeChangeTest, AKillAtAnyWriteLeavesTheOldOrTheNewTable) {
    const auto [writes, cuts] = runChild(nullptr, 0, false);
    ASSERT_GT(writes, 2u);
    EXPECT_EQ(found("finished"), std::get<1>(GetParam()).after());
    for (const auto& [call, count] :
         {std::pair{Call::Write, writes}, std::pair{Call::Truncate, cuts}}) {
        for (uint64_t n = 1; n <= count; ++n) {
            for (const bool after : {false, true}) {
                restore();
                runChild(&call, n, after);
                const std::string what = std::string(call == Call::Write ? "write " : "cut ") +
                                         std::to_string(n) + (after ? " (after)" : " (before)");
                expectOldOrNew(found(what), what);
            }
        }
    }
}

// A write that fails (a full disk, an I/O error) at any point of the change: the change is
// taken back at once, and what the close writes afterwards leaves each record old or new.
using FailedWriteTest = WholeChangeTest;
TEST_P(FailedWriteTest, AFailedWriteAtAnyPointLeavesEachRecordOldOrNew) {
    const auto [writes, cuts] = runChild(nullptr, 0, false);
    for (uint64_t n = 1; n <= writes; ++n) {
        for (const bool fullDisk : {false, true}) {
            restore();
            ASSERT_TRUE(open());
            platform::FaultEnv faults;
            platform::setEnv(&faults);
            if (fullDisk) {
                faults.fillDiskAt(n);
            } else {
                faults.failWriteAt(n);
            }
            const bool made = std::get<1>(GetParam()).make();
            // The failure's handler broke the operation; the program's recovery point takes
            // the break before it goes on (and closes).
            takePendingBreak();
            DBCLOSEALL();
            faults.disarm();
            platform::setEnv(nullptr);
            takeRaised();
            const std::string what = std::string(fullDisk ? "full disk at write " : "write ") +
                                     std::to_string(n) + " fails";
            const Cards cards = found(what);
            expectEachRecordOldOrNew(cards, what);
            // A change that reported success is whole.
            if (made) {
                EXPECT_EQ(cards, std::get<1>(GetParam()).after()) << what;
            }
        }
    }
}

// In shared use the blank record of an append reaches the file at once, marked deleted, with
// its keys: other programs may append after it at once. A writer killed while it fills the
// record leaves it so: deleted and blank, its values gone with the change that was never
// whole, and the next append takes the number after it.
class SharedKillTest : public test::DbfTest {
protected:
    void SetUp() override {
        driver_ = "FXDBF";
        DbfTest::SetUp();
        ASSERT_TRUE(create("s", {{"NU", "N", 6}, {"TN", "C", 30}, {"ME", "M", 10}}));
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(n)));
            ASSERT_TRUE(put("ME", Value::memo(notes(n))));
        }
        DBCLOSEALL();
    }
};

TEST_F(SharedKillTest, TheNextAppendLockTakesBackTheAppendOfAWriterThatDied) {
    ASSERT_TRUE(use("s", true));  // open beside the writer, before it starts
    const std::string answer = platform::test::runInChild([&] {
        platform::FaultEnv faults;
        platform::setEnv(&faults);
        // A work area of its own: the alias of the one open beside it is taken.
        if (!use("s", true, false, Value::string("W")) || !DBAPPEND())
            return std::string("not appended");
        faults.endProcessAt(Call::Write, 1, false);  // the memo value's first write
        put("NU", Value::integer(99));
        put("ME", Value::memo(notes(99)));
        return std::string("not killed");
    });
    ASSERT_EQ(answer, "child killed by signal 9");
    const size_t recordLength = 1 + 6 + 30 + 10;
    const size_t headerLength = 32 + 3 * 32 + 2;
    ASSERT_EQ(bytesOf("s.dbf").size(), headerLength + 4 * recordLength + 1)
        << "the blank record reached the file";
    ASSERT_TRUE(DBAPPEND());
    EXPECT_EQ(__RECNO().asInteger(), 5) << "the dead writer's record keeps its number";
    ASSERT_TRUE(put("NU", Value::integer(5)));
    ASSERT_TRUE(put("ME", Value::memo(notes(5))));
    DBCLOSEALL();
    ASSERT_TRUE(use("s"));
    EXPECT_EQ(__LASTREC().asInteger(), 5);
    for (int64_t n = 1; n <= 5; ++n) {
        DBGOTO(Value::integer(n));
        EXPECT_EQ(__DELETED(), n == 4) << n;
        EXPECT_EQ(get("NU").asInteger(), n == 4 ? 0 : n) << n;
        EXPECT_EQ(get("ME").asString(), n == 4 ? std::string() : notes(n)) << n;
    }
    EXPECT_EQ(takeRaised(), std::vector<test::Raised>{});
}

// In shared use the blank record of an append reaches the file at once, with its keys. When
// its fill fails (its memo value's write, or the record's write with its keys) and nobody
// appended after it, the record is taken back whole: every file as before the append, but for
// the header's date. When another program appended after it, it stays blank and deleted, and
// every order agrees with the records.
using SharedTakeBackTest = WholeChangeTest;
TEST_P(SharedTakeBackTest, AFailedFillIsTakenBackWhileTheRecordIsTheLast) {
    const auto withoutDate = [](const std::string& table) {
        return table.substr(0, 1) + table.substr(std::min<size_t>(4, table.size()));
    };
    for (const bool memoFails : {true, false}) {
        for (const bool laterAppend : {false, true}) {
            const std::string what = std::string(memoFails ? "memo value" : "record") + " fails" +
                                     (laterAppend ? ", another append after it" : "");
            restore();
            // The writer is killed right after the take-back: the files show what it made
            // whole, not what a closing would mend.
            const std::string answer = platform::test::runInChild([&] {
                shared_ = true;
                if (!open()) return std::string("not opened");
                const uint16_t filling = currentAreaNumber();
                if (!DBAPPEND() || __RECNO().asInteger() != kCards + 1)
                    return std::string("not appended");
                if (laterAppend) {
                    if (!open(Value::string("W")) || !DBAPPEND() ||
                        !put("NU", Value::integer(kCards + 2)) ||
                        !putText("TN", title(kCards + 2), false) || !DBCOMMIT())
                        return std::string("no later append");
                    DBSELECTAREA(Value::integer(filling));
                }
                platform::FaultEnv faults;
                platform::setEnv(&faults);
                faults.failWriteAt(1);
                bool filled = false;
                if (memoFails) {
                    filled = putText("ME", notes(kCards + 1), true);
                } else {
                    filled = FIELDPUT(Value::string("NU"), Value::integer(kCards + 1)) &&
                             putText("TN", title(kCards + 1), false) && DBCOMMIT();
                }
                takePendingBreak();
                faults.disarm();
                platform::setEnv(nullptr);
                if (filled) return std::string("filled");
                if (takeRaised().empty()) return std::string("no failure raised");
                const bool takenBack = __dbfTakeBackSharedAppend(currentArea()) == kSuccess;
                if (takenBack == laterAppend)
                    return std::string(takenBack ? "taken back" : "not taken back");
                if (!takeRaised().empty()) return std::string("the take-back raised");
                std::raise(SIGKILL);
                return std::string("not killed");
            });
            ASSERT_EQ(answer, "child killed by signal 9") << what;
            if (!laterAppend) {
                // The killed writer's journal stays beside the table, holding nothing to play
                // back.
                std::map<std::string, std::string> now;
                for (const auto& entry : std::filesystem::directory_iterator(dir_.file(""))) {
                    const std::string name = entry.path().filename().string();
                    if (!name.ends_with(".jnl")) now[name] = bytesOf(name);
                }
                ASSERT_EQ(now.size(), saved_.size()) << what;
                for (const auto& [name, bytes] : saved_) {
                    const std::string& after = now[name];
                    if (name.ends_with(".ntx")) {
                        // A single-order file shared with others counts its changes in the
                        // header's bytes 2 and 3, and a key taken out of a page leaves its
                        // bytes in the page's unused room: the same size, the same header
                        // otherwise (root, free list), the same keys (found() walks them).
                        const auto header = [](const std::string& b) {
                            return b.substr(0, 2) + b.substr(4, 1020);
                        };
                        EXPECT_EQ(after.size(), bytes.size()) << what << ": " << name;
                        EXPECT_TRUE(header(after) == header(bytes)) << what << ": " << name;
                    } else if (name == "t.dbf") {
                        EXPECT_TRUE(withoutDate(after) == withoutDate(bytes))
                            << what << ": " << name;
                    } else {
                        EXPECT_TRUE(after == bytes) << what << ": " << name;
                    }
                }
            }
            Cards expected = initialCards();
            if (laterAppend) {
                expected.push_back({0, "", "", true});
                expected.push_back({kCards + 2, title(kCards + 2), "", false});
            }
            EXPECT_EQ(found(what), expected) << what;
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<const char*, Change>>& info) {
    return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, WholeChangeTest,
                         ::testing::Combine(::testing::Values("DBF", "FXDBF", "DBFCDX", "DBFNTX"),
                                            ::testing::ValuesIn(kChanges)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Drivers, SharedTakeBackTest,
                         ::testing::Combine(::testing::Values("FXDBF", "DBFCDX", "DBFNTX"),
                                            ::testing::Values(kChanges[0])),
                         caseName);
// DBFNTX is not yet sound here: an append whose order page write fails can leave the record
// without its keys once the close has made the change again, and a put whose write fails can
// end the program with an internal error when the close makes it again.
INSTANTIATE_TEST_SUITE_P(Drivers, FailedWriteTest,
                         ::testing::Combine(::testing::Values("DBF", "FXDBF", "DBFCDX"),
                                            ::testing::ValuesIn(kChanges)),
                         caseName);

}  // namespace
}  // namespace cf
