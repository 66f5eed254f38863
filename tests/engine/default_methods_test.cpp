#include "engine/default_methods.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/error_launch.h"
#include "engine/registry.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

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
    const std::set<int> reserved = {17, 44, 61, 70, 71, 73, 76, 77, 81,
                                    84, 85, 86, 87, 88, 89, 90, 91};
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(isReservedSlot(slot), reserved.count(slot) == 1) << slot;
    EXPECT_STREQ(slotName(92), "");
    EXPECT_EQ(static_cast<int>(Slot::Unlock), 83);
}

TEST(DefaultTable, HoldsNullForOrderInfoErrorForErrorAndUnsupportedElsewhere) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const AnyOperation op = __waFuncTable.raw(slot);
        if (slot == static_cast<int>(Slot::OrderInfo))
            EXPECT_EQ(op, reinterpret_cast<AnyOperation>(&_waNull));
        else if (slot == static_cast<int>(Slot::Error))
            EXPECT_EQ(op, reinterpret_cast<AnyOperation>(&_waError));
        else
            EXPECT_TRUE(isUnsupportedEntry(slot, op)) << slot;
    }
}

// A driver of the test's own: a table whose SysName answers "PRUEBA".
Status testSysName(Area*, char* name) {
    std::strcpy(name, "PRUEBA");
    return kSuccess;
}

class DefaultMethodsTest : public test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        table_ = __waFuncTable;
        table_.set<Slot::SysName>(&testSysName);
        area_.lprfsHost = &table_;
        ERRORBLOCK(test::recordingHandler(&seen_));
    }
    MethodTable table_;
    Area area_{};
    std::vector<ErrorObject> seen_;
};

TEST_F(DefaultMethodsTest, UnsupportedRaisesGenCode30WithTheDriversName) {
    bool flag = true;
    std::string text;
    EXPECT_EQ(call<Slot::Bof>(&area_, &flag), kFailure);
    EXPECT_EQ(call<Slot::Goto>(&area_, uint32_t{5}), kFailure);
    EXPECT_EQ(call<Slot::FilterText>(&area_, &text), kFailure);
    EXPECT_EQ(call<Slot::Reserved91>(&area_), kFailure);
    ASSERT_EQ(seen_.size(), 4u);
    for (const ErrorObject& e : seen_) {
        EXPECT_EQ(e.get("GENCODE"), Value::integer(30));
        EXPECT_EQ(e.get("SEVERITY"), Value::integer(2));
        EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("PRUEBA"));
        EXPECT_EQ(e.get("DESCRIPTION"), Value::string("Operaci\xF3n no soportada"));
        EXPECT_EQ(e.flags(), 0);
    }
}

TEST_F(DefaultMethodsTest, ErrorLendsTheDriversNameOnlyForTheLaunch) {
    ErrorReport r;
    r.genCode = 32;
    r.flags = EF_CANDEFAULT;
    EXPECT_EQ(call<Slot::Error>(&area_, &r), E_DEFAULT);
    EXPECT_EQ(seen_.at(0).get("SUBSYSTEM"), Value::string("PRUEBA"));
    EXPECT_TRUE(r.subSystem.empty());
    r.subSystem = "DBCMD";
    call<Slot::Error>(&area_, &r);
    EXPECT_EQ(seen_.at(1).get("SUBSYSTEM"), Value::string("DBCMD"));
    EXPECT_EQ(r.subSystem, "DBCMD");
}

TEST_F(DefaultMethodsTest, DriverWithoutSysNameKeepsThePlaceholder) {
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
    EXPECT_EQ(call<Slot::OrderInfo>(&area_, uint16_t{8}, &info), kSuccess);
    EXPECT_TRUE(info.result.isNil());
    EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace cf
