// The program's four drivers as start-up registers them, and their tables built by
// inheritance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/cdx/cdx_module.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/fxdbf/fpt_module.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/startup.h"
#include "engine/area.h"
#include "engine/default_methods.h"
#include "engine/engine.h"
#include "engine/error_launch.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

// Checks that drivers are registered by name first and get their method tables only when asked
// for. __xftableGetPtr builds a driver's table on top of its parent's and counts a use;
// __xftableDiscardPtr gives the use back, and the last one unloads the table and releases the
// parent in turn. The tests follow this through the registry entries, comparing slots, use counts
// and null tables, and so must pair each get with a discard. Errors raised on the way collect in
// seen_. The last tests run program start-up in a child process, because it ends in an exit.
class DriverRegistryTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        startTableEngine();
        ERRORBLOCK(test::recordingHandler(&seen_));
    }
    // Undoes SetUp in reverse: the engine stops while what the base fixture set up is still there.
    void TearDown() override {
        engineStop();
        EngineTest::TearDown();
    }
    // The name must be a registered one, because the entry found is dereferenced at once.
    const RegistryEntry& entry(const char* name) { return *registryEntry(name); }
    std::vector<ErrorObject> seen_;
};

// Keeps the order of the list, so the comparisons below also fix the order in which drivers are
// listed. The value must hold an array.
std::vector<std::string> names(const Value& list) {
    std::vector<std::string> out;
    for (const Value& v : *list.asArray())
        out.push_back(v.asString());
    return out;
}

TEST_F(DriverRegistryTest, StartUpRegistersTheFourDrivers) {
    using V = std::vector<std::string>;
    // FXDBF has type 255 and is left out of the plain list; asking for that type gives an empty
    // list too. It still counts among the four registered and answers to __isRdd.
    EXPECT_EQ(names(RDDLIST()), (V{"DBF", "DBFNTX", "DBFCDX"}));
    EXPECT_EQ(names(RDDLIST(Value::integer(255))), V{});
    EXPECT_EQ(registryCount(), 4u);
    EXPECT_TRUE(__isRddType("FXDBF", 255));
    EXPECT_EQ(RDDSETDEFAULT(), Value::string("DBFNTX"));
    for (const char* name : {"DBF", "DBFNTX", "FXDBF", "DBFCDX"}) {
        EXPECT_TRUE(__isRdd(name)) << name;
        EXPECT_EQ(entry(name).table, nullptr) << name << " is built only when first asked for";
    }
    // Registering DBF again changes nothing and raises nothing.
    RDDREGISTER(Value::string("DBF"), Value::integer(1));
    EXPECT_EQ(registryCount(), 4u);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(DriverRegistryTest, SetDefaultNormalisesTheName) {
    // Setting returns the default that was in force before, here DBFNTX. The new name is stored
    // without its trailing blanks and in capitals.
    EXPECT_EQ(RDDSETDEFAULT(Value::string("dbfcdx  ")), Value::string("DBFNTX"));
    EXPECT_EQ(RDDSETDEFAULT(), Value::string("DBFCDX"));
    char buffer[59];
    __defDriver(buffer);
    EXPECT_STREQ(buffer, "DBFCDX");
}

// Which driver's own table gives each slot of the built DBFCDX table.
AnyOperation expectedCdxEntry(int slot) {
    // The nearest driver comes first and the first table that has the slot wins. Slot 41 is filled
    // by all three drivers, so the search must stop at the DBFCDX one; another order would expect
    // an ancestor's method.
    for (const MethodTable* own : {&__cdxOwnTable(), &__fptOwnTable(), &__dbfOwnTable()})
        if (own->has(slot)) return own->raw(slot);
    // A slot that no driver fills keeps the engine's default method.
    return __waFuncTable.raw(slot);
}

TEST_F(DriverRegistryTest, CompoundDriverIsBuiltFromItsAncestors) {
    const MethodTable* cdx = nullptr;
    ASSERT_EQ(__xftableGetPtr(&cdx, "DBFCDX"), 0);
    EXPECT_EQ(entry("DBFCDX").useCount, 1);
    EXPECT_EQ(entry("FXDBF").useCount, 1);  // held by DBFCDX
    EXPECT_EQ(entry("DBF").useCount, 1);    // held by FXDBF
    // DBFNTX is no ancestor of DBFCDX, so building the chain leaves it alone.
    EXPECT_EQ(entry("DBFNTX").table, nullptr);
    const MethodTable* fpt = entry("FXDBF").table;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(cdx->raw(slot), expectedCdxEntry(slot)) << slotName(slot);
        // The super table holds the parent's methods as built, inherited ones included, and not
        // just those the parent fills itself.
        EXPECT_EQ(__cdxSuper.raw(slot), fpt->raw(slot)) << "super table, slot " << slotName(slot);
    }
    // Slot 41 gives the driver's name and is overridden at each level, so it shows one step down
    // at a time: the DBFCDX table has its own method, its super table has that of FXDBF, and the
    // super table of FXDBF has that of DBF.
    EXPECT_EQ(cdx->raw(41), reinterpret_cast<AnyOperation>(&__cdxSysName));
    EXPECT_EQ(__cdxSuper.raw(41), reinterpret_cast<AnyOperation>(&__fptSysName));
    EXPECT_EQ(__fptSuper.raw(41), reinterpret_cast<AnyOperation>(&__dbfSysName));

    // The last use given back unloads the whole chain; building again gives the same.
    __xftableDiscardPtr(cdx);
    // Each count was 1, so dropping DBFCDX to 0 releases FXDBF, which in turn releases DBF. The
    // old cdx pointer must not be used from here until it is fetched again.
    for (const char* name : {"DBF", "FXDBF", "DBFCDX"}) {
        EXPECT_EQ(entry(name).table, nullptr) << name;
        EXPECT_EQ(entry(name).module, nullptr) << name;
    }
    ASSERT_EQ(__xftableGetPtr(&cdx, "dbfcdx"), 0);
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(cdx->raw(slot), expectedCdxEntry(slot));
    __xftableDiscardPtr(cdx);
}

TEST_F(DriverRegistryTest, ParentStaysLoadedWhileAnotherUserHoldsIt) {
    const MethodTable *dbf = nullptr, *ntx = nullptr;
    ASSERT_EQ(__xftableGetPtr(&dbf, "DBF"), 0);
    ASSERT_EQ(__xftableGetPtr(&ntx, "DBFNTX"), 0);
    // One use is the direct request above and the other is held by DBFNTX as the child.
    EXPECT_EQ(entry("DBF").useCount, 2);
    __xftableDiscardPtr(ntx);
    EXPECT_EQ(entry("DBFNTX").table, nullptr);
    EXPECT_EQ(entry("DBF").useCount, 1);
    // The same table must remain, not a rebuilt one, since the first user still holds its pointer.
    EXPECT_EQ(entry("DBF").table, dbf);
    __xftableDiscardPtr(dbf);
    EXPECT_EQ(entry("DBF").table, nullptr);
}

struct DriverName {
    const char* driver;
};

TEST_F(DriverRegistryTest, ReservedAndUnsupportedSlotsRaiseWithTheDriversName) {
    for (const char* driver : {"DBF", "DBFNTX", "DBFCDX"}) {
        const MethodTable* table = nullptr;
        ASSERT_EQ(__xftableGetPtr(&table, driver), 0);
        // A zero-filled work area of the size the driver asks for, as the engine makes it.
        uint16_t size = 0;
        // The size is asked for without an area, as it is needed before one can be made.
        ASSERT_EQ(table->get<Slot::StructSize>()(nullptr, &size), kSuccess);
        // Rounds up to whole 8-byte words, so 100 bytes would take 13 words, and never goes below
        // sizeof(Area). Using uint64_t also keeps the storage aligned to its word size.
        std::vector<uint64_t> storage((std::max<size_t>(size, sizeof(Area)) + 7) / 8, 0);
        Area& area = *new (storage.data()) Area{};
        // The calls below receive only the area, so the table has to be set here before the first
        // of them.
        area.lprfsHost = table;
        seen_.clear();
        EXPECT_EQ(call<Slot::Reserved17>(&area), kFailure);
        EXPECT_EQ(call<Slot::Reserved84>(&area), kFailure);
        // A driver with orders answers a seek without one as "not indexed" (36).
        const bool orders = std::string(driver) != "DBF";
        EXPECT_EQ(call<Slot::Seek>(&area, false, Value::string("X"), false), kFailure);
        ASSERT_EQ(seen_.size(), 3u) << driver;
        for (size_t i = 0; i < seen_.size(); ++i) {
            // Entries 0 and 1 come from the reserved slots and carry 30 for each driver. Entry 2
            // is the seek: 36 for DBFNTX and DBFCDX, 30 for DBF.
            EXPECT_EQ(seen_[i].get("GENCODE"), Value::integer(i == 2 && orders ? 36 : 30))
                << driver;
            EXPECT_EQ(seen_[i].get("SUBSYSTEM"), Value::string(driver));
        }
        // Orders are asked of a work area without them: an empty answer, no failure.
        OrderInfo info;
        EXPECT_EQ(call<Slot::OrderInfo>(&area, uint16_t{5}, &info), kSuccess);
        // Still three, so the order query raised nothing.
        EXPECT_EQ(seen_.size(), 3u);
        char name[59];
        EXPECT_EQ(call<Slot::SysName>(&area, name), kSuccess);
        EXPECT_STREQ(name, driver);
        __xftableDiscardPtr(table);
    }
}

using StartupDeathTest = DriverRegistryTest;

// The suite name ends in DeathTest, which makes googletest run it ahead of the other suites. The
// exception must not escape start-up: it has to become exit code 1 and a line in the log, which
// the parent reads after the child has ended.
TEST_F(StartupDeathTest, RuntimeThatCannotStartGivesInitializationErrors) {
    EXPECT_EXIT(programStartupWith([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(1),
                "");
    EXPECT_EQ(errorLog(), "\r\n\r\nInitialization errors\r\n");
}

TEST_F(StartupDeathTest, StartupInstallsTheDefaultHandler) {
    // The child passes only if reporting the error itself ends the process; if __errLaunch
    // returned, the statement would finish without an exit and the test would fail.
    EXPECT_EXIT(
        {
            programStartup();
            ErrorReport r;
            r.severity = 2;
            r.genCode = 35;
            r.subCode = 2001;
            r.subSystem = "DBCMD";
            r.operation = "DBGOTOP";
            r.flags = EF_CANDEFAULT;
            __errLaunch(&r);
        },
        ::testing::ExitedWithCode(1), "");
    // The line is built from the subsystem and subCode, a message and the operation. The report
    // sets no message text, and its genCode of 35 is not printed.
    EXPECT_EQ(errorLog(), "Error DBCMD/2001  Area de trabajo no usada: DBGOTOP\r\n");
}

}  // namespace
}  // namespace cf
