// The registry with modules of the test's own, so that every failure of loading and building
// can be reached.
#include "engine/registry.h"

#include <gtest/gtest.h>

#include "engine/area.h"
#include "engine/driver_module.h"
#include "engine/engine.h"
#include "engine/error_launch.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

// Both counters are shared by every module below and keep running for the whole process. SetUp
// sets them back to 0 after engineStart, so a test counts just the loads and unloads that it
// causes itself.
int initCalls = 0;
int wepCalls = 0;
// The pre-increment makes the first answer after SetUp 1 and the next one 2, so no module here
// ever answers 0 from its initialisation.
int countInit(const ModuleRecord*) {
    return ++initCalls;
}

// The comma operator drops the result of writeSysName and answers kSuccess. The tests compare the
// addresses of this function and childSysName to tell whose entry sits in a slot of a built table.
Status rootSysName(Area*, char* n) {
    return writeSysName(n, "ROOT"), kSuccess;
}
Status childSysName(Area*, char* n) {
    return writeSysName(n, "CHILD"), kSuccess;
}

// The "own" tables hold what a driver defines itself; the "super" tables receive a copy of the
// parent's finished table. ORPHAN borrows the child's pair. As globals they outlive a test, which
// is why SetUp clears and refills the "own" ones.
MethodTable rootOwn, rootSuper, childOwn, childSuper;

// The null parent name makes ROOT the bottom of the chain: slots it does not set come from
// __waFuncTable.
Status rootGet(uint16_t* count, MethodTable* t) {
    return driverGetFuncTable(count, t, rootOwn, rootSuper, nullptr);
}
// Naming ROOT as parent means that building CHILD first builds ROOT and takes one use of it.
Status childGet(uint16_t* count, MethodTable* t) {
    return driverGetFuncTable(count, t, childOwn, childSuper, "ROOT");
}
// Counts the unload, then names the same parent as childGet, so that the use taken while building
// is given back.
int childWep(int) {
    ++wepCalls;
    return driverWep("ROOT");
}
// Differs from childGet in the parent's name alone, which no test registers for it to find, so the
// build must fail at the parent.
Status orphanGet(uint16_t* count, MethodTable* t) {
    return driverGetFuncTable(count, t, childOwn, childSuper, "NOTREGISTERED");
}
// Answers 0 but reports 10 slots and leaves the table unwritten. The registry has to notice the
// wrong count, since the answer alone looks like success.
Status badCountGet(uint16_t* count, MethodTable*) {
    *count = 10;
    return 0;
}

// Entry points have different signatures, so they are stored as one common pointer type. Such a
// pointer must be cast back to its real type before it is called.
template <class F>
AnyOperation op(F f) {
    return reinterpret_cast<AnyOperation>(f);
}

const EntryPoint rootEntries[] = {{"GETFUNCTABLE", op(&rootGet)}};
// GETFUNCTABLE stands first because the module check looks for it there; WEP is found behind it.
const EntryPoint childEntries[] = {{"GETFUNCTABLE", op(&childGet)}, {"WEP", op(&childWep)}};
const EntryPoint orphanEntries[] = {{"GETFUNCTABLE", op(&orphanGet)}};
// The name is present but its address is null, which fails later, and with another code, than a
// name that is missing (6 against 5).
const EntryPoint emptyEntries[] = {{"GETFUNCTABLE", nullptr}};
const EntryPoint wepOnly[] = {{"WEP", op(&childWep)}};
const EntryPoint badCountEntries[] = {{"GETFUNCTABLE", op(&badCountGet)}};

// Each row gives the name, the initialisation, the number of entries and the entries. The number
// must match the array: CHILD has 2, and NOENTRIES says 0 over a filled array to look empty. The
// faulty rows break one condition each, so a test can tell which check answered.
const ModuleRecord kModules[] = {
    {"ROOT", &countInit, 1, rootEntries},      {"CHILD", &countInit, 2, childEntries},
    {"ORPHAN", &countInit, 1, orphanEntries},  {"EMPTY", &countInit, 1, emptyEntries},
    {"WEPONLY", &countInit, 1, wepOnly},       {"NOINIT", nullptr, 1, rootEntries},
    {"NOENTRIES", &countInit, 0, rootEntries}, {"BADCOUNT", &countInit, 1, badCountEntries},
    {"DBFNTX", &countInit, 1, rootEntries},
};

class RegistryTest : public test::EngineTest {
protected:
    // The method tables are filled before any driver can be built from them. The counters are
    // zeroed after engineStart so that nothing done while starting is counted, and the recording
    // handler comes last because it needs a running engine.
    void SetUp() override {
        EngineTest::SetUp();
        rootOwn.clear();
        rootOwn.set<Slot::SysName>(&rootSysName);
        childOwn.clear();
        childOwn.set<Slot::SysName>(&childSysName);
        engineStart(kModules);
        initCalls = wepCalls = 0;
        ERRORBLOCK(test::recordingHandler(&seen_));
    }
    // The reverse of SetUp: the engine stops while the base fixture is still in place.
    void TearDown() override {
        engineStop();
        EngineTest::TearDown();
    }
    // The name must be registered, because registryEntry answers null for one that is not.
    uint16_t uses(const char* name) { return registryEntry(name)->useCount; }
    std::vector<ErrorObject> seen_;
};

TEST(TrimToUpper, NormalisesNames) {
    struct Case {
        std::string in, out;
    };
    // The limit is 58 characters unless given. In the fifth case 57 letters, two blanks and an x
    // make 60; cutting to 58 leaves one blank, which trimming removes. Trimming first would have
    // stopped at the x and kept that blank.
    const Case cases[] = {
        {"dbfcdx  ", "DBFCDX"},
        {"  dbf", "  DBF"},    // leading blanks stay
        {"d\xE1z", "D\xE1Z"},  // only a to z change
        {std::string(60, 'a') + " ", std::string(58, 'A')},
        {std::string(57, 'b') + "  x", std::string(57, 'B')},  // cut first, then trimmed
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(__sTrimToUpper(c.in), c.out) << c.in;
    EXPECT_EQ(__sTrimToUpper(std::string(70, 'e'), 64), std::string(64, 'E'));
}

TEST_F(RegistryTest, RegisteringAnswersTwoForANameAlreadyThere) {
    EXPECT_EQ(_rddRegister("root", 1), 3);
    // Case and trailing blanks are normalised away, so this is the same name again. The second
    // kind, 255, is dropped: the entry keeps 1.
    EXPECT_EQ(_rddRegister("ROOT  ", 255), 2);
    EXPECT_EQ(registryEntry("ROOT")->kind, 1);
    EXPECT_EQ(registryCount(), 1u);
}

TEST_F(RegistryTest, ThirtyThirdNameIsSilentlyNotRegistered) {
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(_rddRegister(std::string("D").append(std::to_string(i)), 1), 3);
    // The answer is 3 just as for a name that was stored, so a caller learns of the full registry
    // only by looking the name up.
    EXPECT_EQ(_rddRegister("ONEMORE", 1), 3);
    EXPECT_EQ(registryCount(), 32u);
    EXPECT_EQ(registryEntry("ONEMORE"), nullptr);
}

TEST_F(RegistryTest, ListsByKindNeverTheHiddenOnes) {
    _rddRegister("ROOT", 1);
    _rddRegister("CHILD", 255);
    _rddRegister("ORPHAN", 7);
    _rddRegister("EMPTY", 1);
    auto names = [](const Value& list) {
        std::vector<std::string> out;
        for (const Value& v : *list.asArray())
            out.push_back(v.asString());
        return out;
    };
    using V = std::vector<std::string>;
    // Without an argument, or with 0, kind 1 is listed and not everything: ORPHAN with kind 7 is
    // left out. Names come in the order of registration.
    EXPECT_EQ(names(RDDLIST()), (V{"ROOT", "EMPTY"}));
    EXPECT_EQ(names(RDDLIST(Value::integer(0))), (V{"ROOT", "EMPTY"}));
    EXPECT_EQ(names(RDDLIST(Value::integer(7))), (V{"ORPHAN"}));
    EXPECT_EQ(names(RDDLIST(Value::integer(255))), V{});
    EXPECT_TRUE(__isRddType("root", 1));
    // Neither 255 nor 0 works as a wildcard here; the kind has to be the registered one.
    EXPECT_FALSE(__isRddType("ROOT", 255));
    EXPECT_FALSE(__isRddType("ROOT", 0));
    EXPECT_FALSE(__isRddType("NADA", 1));
}

// Nothing is registered in this test: __isRdd looks at the modules alone.
TEST_F(RegistryTest, ModuleMustHaveInitEntriesAndGetFuncTableFirst) {
    EXPECT_TRUE(__isRdd("root"));
    EXPECT_TRUE(__isRdd("CHILD "));
    EXPECT_FALSE(__isRdd("NOINIT"));
    EXPECT_FALSE(__isRdd("NOENTRIES"));
    EXPECT_FALSE(__isRdd("WEPONLY"));
    EXPECT_FALSE(__isRdd("NOSUCH"));
    EXPECT_FALSE(__isRdd("ROO"));  // names are compared with their length
}

TEST_F(RegistryTest, GettingATableReportsWhyItCannot) {
    const MethodTable* t = nullptr;
    // The codes follow the steps of getting a table: 1 the name is not registered, 4 it has no
    // module, 5 the module lacks GETFUNCTABLE, 6 the table could not be built.
    EXPECT_EQ(__xftableGetPtr(&t, ""), 1);
    EXPECT_EQ(__xftableGetPtr(&t, "ROOT"), 1);  // not registered
    _rddRegister("NOMODULE", 1);
    EXPECT_EQ(__xftableGetPtr(&t, "NOMODULE"), 4);
    _rddRegister("WEPONLY", 1);
    EXPECT_EQ(__xftableGetPtr(&t, "WEPONLY"), 5);
    EXPECT_EQ(wepCalls, 1);  // the module was freed again
    EXPECT_EQ(registryEntry("WEPONLY")->module, nullptr);
    _rddRegister("EMPTY", 1);
    EXPECT_EQ(__xftableGetPtr(&t, "EMPTY"), 6);
    _rddRegister("ORPHAN", 1);
    EXPECT_EQ(__xftableGetPtr(&t, "ORPHAN"), 6);  // its parent cannot be obtained
    _rddRegister("BADCOUNT", 1);
    EXPECT_EQ(__xftableGetPtr(&t, "BADCOUNT"), 6);
    for (const char* name : {"EMPTY", "ORPHAN", "BADCOUNT"}) {
        // A failed build must leave the entry as it was after registering. A module or table left
        // behind would be taken for a finished driver by the next caller.
        const RegistryEntry* e = registryEntry(name);
        EXPECT_EQ(e->module, nullptr) << name;
        EXPECT_EQ(e->table, nullptr) << name;
        EXPECT_EQ(e->useCount, 0) << name;
    }
    // A failed build is not handed out later as if it had been built.
    EXPECT_EQ(__xftableGetPtr(&t, "ORPHAN"), 6);
}

TEST_F(RegistryTest, InheritsParentEntriesAndOverlaysItsOwn) {
    _rddRegister("ROOT", 1);
    _rddRegister("CHILD", 1);
    const MethodTable* child = nullptr;
    ASSERT_EQ(__xftableGetPtr(&child, "child"), 0);
    EXPECT_EQ(initCalls, 2);  // the parent was loaded and built first
    EXPECT_EQ(uses("CHILD"), 1);
    EXPECT_EQ(uses("ROOT"), 1);  // the child's use of its parent
    const MethodTable* root = registryEntry("ROOT")->table;
    // Slot 41 is the one that set<Slot::SysName> fills. CHILD puts its own function there, while
    // childSuper keeps the parent's for calls upward.
    EXPECT_EQ(child->raw(41), reinterpret_cast<AnyOperation>(&childSysName));
    EXPECT_EQ(childSuper.raw(41), reinterpret_cast<AnyOperation>(&rootSysName));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(childSuper.raw(slot), root->raw(slot)) << slot;
        if (slot != 41) {
            // ROOT and CHILD both define SysName alone, so each other slot has come down unchanged
            // through two levels.
            EXPECT_EQ(child->raw(slot), __waFuncTable.raw(slot)) << slot;
        }
    }
    // A second user gets the same table without building again.
    const MethodTable* again = nullptr;
    ASSERT_EQ(__xftableGetPtr(&again, "CHILD"), 0);
    EXPECT_EQ(again, child);
    EXPECT_EQ(initCalls, 2);
    EXPECT_EQ(uses("CHILD"), 2);
}

TEST_F(RegistryTest, LastUseGivenBackUnloadsTheDriverAndItsParent) {
    _rddRegister("ROOT", 1);
    _rddRegister("CHILD", 1);
    const MethodTable *a = nullptr, *b = nullptr, *root = nullptr;
    __xftableGetPtr(&a, "CHILD");
    __xftableGetPtr(&b, "CHILD");
    __xftableGetPtr(&root, "ROOT");
    // CHILD was built once and took one use of ROOT; the direct request took the other. The second
    // request for CHILD adds nothing to its parent.
    EXPECT_EQ(uses("ROOT"), 2);
    __xftableDiscardPtr(a);
    EXPECT_EQ(uses("CHILD"), 1);
    // CHILD goes from 1 to 0, so its WEP runs and gives back its use of ROOT, which goes from 2 to
    // 1.
    __xftableDiscardPtr(b);
    EXPECT_EQ(registryEntry("CHILD")->table, nullptr);
    EXPECT_EQ(wepCalls, 1);
    // The parent stays while its own user holds it.
    EXPECT_EQ(uses("ROOT"), 1);
    EXPECT_NE(registryEntry("ROOT")->table, nullptr);
    __xftableDiscardPtr(root);
    EXPECT_EQ(registryEntry("ROOT")->table, nullptr);
    EXPECT_EQ(registryEntry("ROOT")->module, nullptr);
    // Still registered: it can be built again, with the same result.
    ASSERT_EQ(__xftableGetPtr(&a, "CHILD"), 0);
    EXPECT_EQ(a->raw(41), reinterpret_cast<AnyOperation>(&childSysName));
    __xftableDiscardPtr(nullptr);         // ignored
    __xftableDiscardPtr(&__waFuncTable);  // no driver's table: ignored
    EXPECT_EQ(uses("CHILD"), 1);
}

TEST_F(RegistryTest, DisinheritByName) {
    _rddRegister("ROOT", 1);
    const MethodTable* t = nullptr;
    __xftableGetPtr(&t, "ROOT");
    // Code 7 stands for a name that is not registered. A registered driver answers 0 whether or
    // not it had a use to give back, and its count never drops below 0.
    EXPECT_EQ(__rddDisinherit("NOSUCH"), 7);
    EXPECT_EQ(__rddDisinherit("root"), 0);
    EXPECT_EQ(registryEntry("ROOT")->table, nullptr);
    EXPECT_EQ(__rddDisinherit("ROOT"), 0);  // at 0 already: nothing happens
    EXPECT_EQ(uses("ROOT"), 0);
}

TEST_F(RegistryTest, InheritWithoutTableDoesNothing) {
    MethodTable super;
    // ROOT is not registered in this test, so the 0 shows that a null table ends the call before
    // the parent is looked up. With a table, an unknown parent gives 8.
    EXPECT_EQ(__rddInherit(nullptr, &childOwn, &super, "ROOT"), 0);
    EXPECT_EQ(__rddInherit(&super, &childOwn, &super, "NOTREGISTERED"), 8);
}

TEST_F(RegistryTest, UnloadAllIgnoresUseCounts) {
    _rddRegister("ROOT", 1);
    _rddRegister("CHILD", 1);
    const MethodTable* t = nullptr;
    __xftableGetPtr(&t, "CHILD");
    __xftableGetPtr(&t, "CHILD");
    // CHILD has two uses and ROOT one at this point. Tables and counts go, but both names stay
    // registered.
    __dbUnloadAll();
    for (const char* name : {"ROOT", "CHILD"}) {
        EXPECT_EQ(registryEntry(name)->table, nullptr);
        EXPECT_EQ(uses(name), 0);
    }
    EXPECT_EQ(registryCount(), 2u);
}

TEST_F(RegistryTest, SetDefaultAnswersThePreviousAndChecksTheModule) {
    EXPECT_EQ(RDDSETDEFAULT(), Value::string(""));
    // CHILD has a module but was never registered, and that is enough to become the default. The
    // name is stored trimmed and in upper case.
    EXPECT_EQ(RDDSETDEFAULT(Value::string("child  ")), Value::string(""));
    EXPECT_EQ(RDDSETDEFAULT(), Value::string("CHILD"));
    // The answer is the previous default even when the new name is refused. DBSETDRIVER reports
    // its failure under the name RDDSETDEFAULT.
    EXPECT_EQ(DBSETDRIVER(Value::string("NOSUCH")), Value::string("CHILD"));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(1));
    EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(1015));
    EXPECT_EQ(seen_[0].get("SUBSYSTEM"), Value::string("DBCMD"));
    EXPECT_EQ(seen_[0].get("OPERATION"), Value::string("RDDSETDEFAULT"));
    EXPECT_EQ(seen_[0].get("ARGS").asArray()->at(0), Value::string("NOSUCH"));
    EXPECT_EQ(RDDSETDEFAULT(), Value::string("CHILD"));
    EXPECT_EQ(RDDSETDEFAULT(Value::integer(3)), Value::string("CHILD"));  // not a text: asks only
    // Room for the longest name, 58 characters, and the terminating zero.
    char buffer[59];
    __defDriver(buffer);
    EXPECT_STREQ(buffer, "CHILD");
}

TEST_F(RegistryTest, DefaultDriverFallsBackToDbfntx) {
    _rddRegister("DBFNTX", 1);
    char buffer[59];
    // DBFNTX is used because it is registered and no default was set. The choice is not stored, so
    // RDDSETDEFAULT still answers empty afterwards.
    __defDriver(buffer);
    EXPECT_STREQ(buffer, "DBFNTX");
    EXPECT_EQ(RDDSETDEFAULT(), Value::string(""));  // nothing was ever set
}

using RegistryDeathTest = RegistryTest;

TEST_F(RegistryDeathTest, UndeterminableDefaultDriverIsFatal) {
    // With kind 255 the fallback does not count as available, although the name is registered.
    _rddRegister("DBFNTX", 255);
    char buffer[59];
    // EXPECT_EXIT runs the statement in a child process, so the registry of this process stays as
    // it was and only what the child wrote to the log can be checked.
    EXPECT_EXIT(__defDriver(buffer), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(), "\r\n  Error no recuperable 9006: Error interno\r\n");
}

TEST_F(RegistryDeathTest, RegisterWithABadNameIsFatal) {
    struct Case {
        Value name;
        int number;
    };
    // What is no text or is empty gives 9001, 59 characters are one too many and give 9003, and a
    // name without a usable module gives 9002. NOINIT is in the module list, but its null
    // initialisation disqualifies it.
    const Case cases[] = {
        {Value(), 9001},
        {Value::integer(1), 9001},
        {Value::string(""), 9001},
        {Value::string(std::string(59, 'R')), 9003},
        {Value::string("NOSUCH"), 9002},
        {Value::string("NOINIT"), 9002},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(RDDREGISTER(c.name, Value::integer(1)), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(errorLog(),
                  "\r\n  Error no recuperable " + std::to_string(c.number) + ": Error interno\r\n");
    }
    // A good name returns normally, so this call can run in the test's own process and leave an
    // entry to look at.
    RDDREGISTER(Value::string("root"), Value::integer(1));
    EXPECT_TRUE(__isRddType("ROOT", 1));
}

}  // namespace
}  // namespace cf
