/*
 * Checks the table of default work-area methods: the number and name of its slots, the function in
 * each one, and how errors raised through it are labelled. An area reaches its methods through the
 * table it points to, so a driver is a copy of the default table with some slots replaced. A slot
 * that nobody replaces either runs a default body or raises an "unsupported" error under the
 * driver's name, which is itself obtained through the SysName slot.
 */
#include "engine/default_methods.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "engine/error_launch.h"
#include "engine/registry.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

// Pins slot numbers to names, so that inserting or moving a slot shows up here and not as a call
// to the wrong method.
TEST(MethodTable, SlotsKeepTheirOrderAndNames) {
    struct Named {
        int slot;
        const char* name;
    };
    const Named named[] = {{0, "Bof"},        {7, "Seek"},          {12, "Append"},
                           {22, "GetValue"},  {34, "Close"},        {41, "SysName"},
                           {48, "Zap"},       {59, "OrderListAdd"}, {62, "OrderListFocus"},
                           {67, "OrderInfo"}, {72, "FilterText"},   {78, "Compile"},
                           {79, "Error"},     {82, "Lock"},         {83, "Unlock"}};
    for (const Named& n : named)
        EXPECT_STREQ(slotName(n.slot), n.name) << n.slot;
    // Each slot is compared with this set in both directions: a reserved slot missing from it
    // fails, and so does an ordinary slot listed in it.
    const std::set<int> reserved = {17, 44, 61, 70, 71, 73, 76, 77, 81,
                                    84, 85, 86, 87, 88, 89, 90, 91};
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(isReservedSlot(slot), reserved.count(slot) == 1) << slot;
    // A number past the last slot gives an empty name, not a null pointer.
    EXPECT_STREQ(slotName(92), "");
    EXPECT_EQ(static_cast<int>(Slot::Unlock), 83);
}

template <class F>
AnyOperation op(F f) {
    // Brings methods with different signatures to one pointer type so that they can be compared.
    // The result must not be called without casting it back to its real type.
    return reinterpret_cast<AnyOperation>(f);
}

TEST(DefaultTable, HoldsTheDefaultBodiesAndUnsupportedElsewhere) {
    // Slots 35 and 38 share one body. A slot not listed here must hold the unsupported entry made
    // for that very slot, so giving a slot a default body means adding it to this map.
    const std::map<int, AnyOperation> defaults = {
        {0, op(&_waBof)},           {1, op(&_waEof)},           {2, op(&_waFound)},
        {8, op(&_waSkip)},          {9, op(&_waSkipFilter)},    {11, op(&_waAddField)},
        {13, op(&_waCreateFields)}, {16, op(&_waFieldCount)},   {18, op(&_waFieldInfo)},
        {19, op(&_waFieldName)},    {30, op(&_waRecInfo)},      {32, op(&_waSetFieldExtent)},
        {33, op(&_waAlias)},        {34, op(&_waClose)},        {35, op(&_waOpen)},
        {36, op(&_waInfo)},         {37, op(&_waNew)},          {38, op(&_waOpen)},
        {39, op(&_waRelease)},      {40, op(&_waStructSize)},   {42, op(&_waDbEval)},
        {46, op(&_waTrans)},        {47, op(&_waTransRec)},     {49, op(&_waChildEnd)},
        {50, op(&_waChildStart)},   {52, op(&_waSyncChildren)}, {53, op(&_waClearRel)},
        {55, op(&_waRelArea)},      {56, op(&_waRelEval)},      {57, op(&_waRelText)},
        {58, op(&_waSetRel)},       {67, op(&_waNull)},         {68, op(&_waClearFilter)},
        {69, op(&_waClearLocate)},  {72, op(&_waFilterText)},   {74, op(&_waSetFilter)},
        {75, op(&_waSetLocate)},    {78, op(&_waCompile)},      {79, op(&_waError)},
        {80, op(&_waEvalBlock)},
    };
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const AnyOperation entry = __waFuncTable.raw(slot);
        auto it = defaults.find(slot);
        if (it != defaults.end())
            EXPECT_EQ(entry, it->second) << slotName(slot);
        else
            EXPECT_TRUE(isUnsupportedEntry(slot, entry)) << slotName(slot);
    }
}

// A driver of the test's own: a table whose SysName answers "PRUEBA".
Status testSysName(Area*, char* name) {
    // Copies seven bytes, the terminator included, so the caller's buffer must have room for them.
    std::strcpy(name, "PRUEBA");
    return kSuccess;
}

class DefaultMethodsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Works on a copy, so replacing SysName leaves the shared default table as it was for
        // other tests.
        table_ = __waFuncTable;
        table_.set<Slot::SysName>(&testSysName);
        // The area keeps the address of table_, not its contents. A test can therefore change
        // table_ later and the area follows.
        area_.lprfsHost = &table_;
        ERRORBLOCK(test::recordingHandler(&seen_));
    }
    MethodTable table_;
    Area area_{};
    std::vector<ErrorObject> seen_;
};

TEST_F(DefaultMethodsTest, UnsupportedRaisesGenCode30WithTheDriversName) {
    // Unsupported methods ignore their arguments, so these values have no effect. The reserved
    // slot 91 can be called too and fails in the same way.
    bool flag = true;
    EXPECT_EQ(call<Slot::Deleted>(&area_, &flag), kFailure);
    EXPECT_EQ(call<Slot::Goto>(&area_, uint32_t{5}), kFailure);
    EXPECT_EQ(call<Slot::Seek>(&area_, true, Value::string("K"), false), kFailure);
    EXPECT_EQ(call<Slot::Reserved91>(&area_), kFailure);
    ASSERT_EQ(seen_.size(), 4u);
    for (const ErrorObject& e : seen_) {
        EXPECT_EQ(e.get("GENCODE"), Value::integer(30));
        EXPECT_EQ(e.get("SEVERITY"), Value::integer(2));
        EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("PRUEBA"));
        EXPECT_EQ(e.get("DESCRIPTION"), Value::string("Operaci\xF3n no soportada"));
        // Flags of 0 offer the handler no retry, default or substitute.
        EXPECT_EQ(e.flags(), 0);
    }
}

TEST_F(DefaultMethodsTest, ErrorLendsTheDriversNameOnlyForTheLaunch) {
    ErrorReport r;
    r.genCode = 32;
    r.flags = EF_CANDEFAULT;
    EXPECT_EQ(call<Slot::Error>(&area_, &r), E_DEFAULT);
    EXPECT_EQ(seen_.at(0).get("SUBSYSTEM"), Value::string("PRUEBA"));
    // The name is put into the caller's report for the launch and taken out again, so a reused
    // report does not carry one driver's name into another's error. A subsystem that the caller
    // filled in is neither replaced nor cleared.
    EXPECT_TRUE(r.subSystem.empty());
    r.subSystem = "DBCMD";
    call<Slot::Error>(&area_, &r);
    EXPECT_EQ(seen_.at(1).get("SUBSYSTEM"), Value::string("DBCMD"));
    EXPECT_EQ(r.subSystem, "DBCMD");
}

TEST_F(DefaultMethodsTest, DriverWithoutSysNameKeepsThePlaceholder) {
    // Overwrites the table in place, which takes the SysName replacement away from the area that
    // already points to it.
    table_ = __waFuncTable;
    ErrorReport r;
    r.genCode = 32;
    r.flags = EF_CANDEFAULT;
    call<Slot::Error>(&area_, &r);
    // The unsupported SysName itself failed first, under the placeholder name.
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(30));
    EXPECT_EQ(seen_[1].get("SUBSYSTEM"), Value::string("???DRIVE"));
}

TEST_F(DefaultMethodsTest, NullOrderInfoSucceedsWithoutRaising) {
    OrderInfo info;
    // This slot has a body that does nothing and succeeds. A caller can tell that there is no
    // order information only from the result, which stays nil.
    EXPECT_EQ(call<Slot::OrderInfo>(&area_, uint16_t{8}, &info), kSuccess);
    EXPECT_TRUE(info.result.isNil());
    EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace cf
