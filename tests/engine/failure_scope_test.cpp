// A scope that catches the failures its test accepts: the first is kept, the failed operation
// is given up by its default or by a break, and every other failure reaches the handler
// installed before, which is in force again once the scope ends.
#include "engine/failure_scope.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

class FailureScopeTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ERRORBLOCK([this](ErrorObject& e) {
            passed_.push_back(e.genCode());
            return Value::logical(false);
        });
    }
    static int16_t launch(uint16_t genCode, uint16_t flags, const char* file = "") {
        ErrorReport r;
        r.severity = 2;
        r.genCode = genCode;
        r.subCode = 1012;
        r.osCode = 7;
        r.flags = flags;
        r.fileName = file;
        r.subSystem = "DBFCDX";
        return __errLaunch(&r);
    }
    static bool corruption(const ErrorObject& e) { return e.genCode() == 32; }
    std::vector<uint16_t> passed_;
};

TEST_F(FailureScopeTest, AcceptedFailuresAreCaughtAndTheFirstIsKept) {
    struct Case {
        uint16_t flags;
        int16_t outcome;  // default where the raiser can carry on, else a break
    };
    const Case cases[] = {{EF_CANDEFAULT, E_DEFAULT},
                          {EF_CANRETRY | EF_CANDEFAULT, E_DEFAULT},
                          {0, E_BREAK},
                          {EF_CANRETRY, E_BREAK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        FailureScope scope(corruption);
        EXPECT_FALSE(scope.caught());
        EXPECT_EQ(launch(32, c.flags, "/x/Peliculas.cdx"), c.outcome);
        EXPECT_EQ(launch(32, c.flags, "/x/second.cdx"), c.outcome);
        ASSERT_TRUE(scope.caught());
        EXPECT_EQ(scope.first().genCode, 32);
        EXPECT_EQ(scope.first().subCode, 1012);
        EXPECT_EQ(scope.first().osCode, 7);
        EXPECT_EQ(scope.first().subSystem, "DBFCDX");
        EXPECT_EQ(scope.first().fileName, "/x/Peliculas.cdx");
        EXPECT_EQ(breakPending(), c.outcome == E_BREAK);
    }
    EXPECT_FALSE(breakPending()) << "a break of a caught failure ends with its scope";
    EXPECT_TRUE(passed_.empty());
}

TEST_F(FailureScopeTest, OtherFailuresReachThePreviousHandler) {
    {
        FailureScope scope(corruption);
        EXPECT_EQ(launch(24, EF_CANDEFAULT), E_DEFAULT);
        EXPECT_FALSE(scope.caught());
        EXPECT_EQ(passed_, std::vector<uint16_t>{24});
    }
    // Ended, the scope catches nothing more.
    EXPECT_EQ(launch(32, EF_CANDEFAULT), E_DEFAULT);
    EXPECT_EQ(passed_, (std::vector<uint16_t>{24, 32}));
}

TEST_F(FailureScopeTest, ScopesNest) {
    FailureScope outer(corruption);
    {
        FailureScope inner([](const ErrorObject& e) { return e.genCode() == 21; });
        EXPECT_EQ(launch(21, EF_CANDEFAULT), E_DEFAULT);
        EXPECT_EQ(launch(32, EF_CANDEFAULT), E_DEFAULT);
        EXPECT_EQ(inner.first().genCode, 21);
        EXPECT_EQ(launch(23, EF_CANDEFAULT), E_DEFAULT);
    }
    ASSERT_TRUE(outer.caught());
    EXPECT_EQ(outer.first().genCode, 32);
    EXPECT_EQ(passed_, std::vector<uint16_t>{23});
}

}  // namespace
}  // namespace cf
