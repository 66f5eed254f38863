/*
 * Checks how a launch turns a handler's answer into an outcome for the raiser. ERRORBLOCK installs
 * the handler, __errLaunch hands it an object made from the report, and the answer comes back as
 * retry, default or break, or ends the process when the report's flags do not allow it.
 * __errLaunchSubst returns the answered value instead. The fatal cases run in a child process, so
 * only its exit code, log and box file are examined.
 */
#include "engine/error_launch.h"

#include <gtest/gtest.h>

#include "engine/call_context.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

class LaunchTest : public test::EngineTest {
protected:
    // Installs a handler that records the object and answers the given value.
    void answerWith(Value answer) {
        // Keeps a copy of the object, so that its fields can be examined after the launch has
        // returned.
        ERRORBLOCK([this, answer](ErrorObject& e) {
            seen_.push_back(e);
            return answer;
        });
    }
    // Grows across calls of answerWith, which does not clear it; the newest object is at the back.
    std::vector<ErrorObject> seen_;
};

TEST_F(LaunchTest, NullReportAsksForRetryAtOnce) {
    // The handler would answer false, so E_RETRY can only come from the launch itself.
    answerWith(Value::logical(false));
    EXPECT_EQ(__errLaunch(nullptr), E_RETRY);
    EXPECT_TRUE(seen_.empty());
}

struct OutcomeCase {
    uint16_t flags;
    bool answer;
    int16_t outcome;
};

TEST_F(LaunchTest, LogicalAnswersMapToRetryOrDefault) {
    // Each answer is paired with flags that permit it. Pairs that are not permitted end the
    // process and are covered by AnswerTheRaiserCannotTakeIsAFailedRecovery.
    const OutcomeCase cases[] = {
        {EF_CANRETRY, true, E_RETRY},
        {EF_CANRETRY | EF_CANDEFAULT, true, E_RETRY},
        {EF_CANDEFAULT, false, E_DEFAULT},
        {EF_CANRETRY | EF_CANDEFAULT, false, E_DEFAULT},
    };
    for (const OutcomeCase& c : cases) {
        answerWith(Value::logical(c.answer));
        ErrorReport r;
        r.genCode = 21;
        r.flags = c.flags;
        EXPECT_EQ(__errLaunch(&r), c.outcome) << "flags " << c.flags << " answer " << c.answer;
    }
}

TEST_F(LaunchTest, PreparesTheObjectForTheHandler) {
    answerWith(Value::logical(false));
    ErrorReport r;
    r.severity = 2;
    r.genCode = 24;
    r.osCode = 112;
    // EF_CANSUBSTITUTE is set here only to show that this launch clears it: its result is an
    // outcome code and cannot carry a substitute value.
    r.flags = EF_CANDEFAULT | EF_CANSUBSTITUTE;
    r.args = Array{Value::string("x")};
    ASSERT_EQ(__errLaunch(&r), E_DEFAULT);
    ASSERT_EQ(seen_.size(), 1u);
    const ErrorObject& e = seen_[0];
    EXPECT_EQ(e.get("DESCRIPTION"), Value::string("Error de escritura"));  // filled from GENCODE
    EXPECT_EQ(e.get("CANSUBSTITUTE"), Value::logical(false));              // cleared by the launch
    EXPECT_EQ(e.get("ARGS").asArray()->at(0), Value::string("x"));
    EXPECT_EQ(DOSERROR(), 112);  // OSCODE becomes the last operating-system error

    // A description of the raiser's own is kept; GENCODE 0 gets none.
    ErrorReport own;
    own.genCode = 680;
    own.flags = EF_CANDEFAULT;
    own.description = "Lock timeout!";
    __errLaunch(&own);
    EXPECT_EQ(seen_.back().get("DESCRIPTION"), Value::string("Lock timeout!"));
    ErrorReport none;
    none.flags = EF_CANDEFAULT;
    __errLaunch(&none);
    EXPECT_EQ(seen_.back().get("DESCRIPTION"), Value::string(""));
    // The 112 of the first report is gone, because a launch stores the osCode even when the report
    // leaves it at 0.
    EXPECT_EQ(DOSERROR(), 0);
}

TEST_F(LaunchTest, TheRaiserMayLaunchTheSameReportAgain) {
    int tries = 0;
    // Answers true on the first and second call and false on the third, so the loop below counts
    // two retries and then gets E_DEFAULT. The genCode test makes sure that the relaunched report
    // still reaches the handler with its code.
    ERRORBLOCK([&](ErrorObject& e) { return Value::logical(++tries < 3 && e.genCode() == 21); });
    ErrorReport r;
    r.genCode = 21;
    r.flags = EF_CANRETRY | EF_CANDEFAULT;
    int16_t outcome;
    while ((outcome = __errLaunch(&r)) == E_RETRY)
        ++r.tries;
    EXPECT_EQ(outcome, E_DEFAULT);
    EXPECT_EQ(r.tries, 2);
}

TEST_F(LaunchTest, BreakAnswersMinusOneAndStaysPending) {
    ERRORBLOCK([](ErrorObject&) -> Value { throw HandlerBreak{Value::integer(7)}; });
    ErrorReport r;
    // No flags are set: a break needs no permission from the raiser, unlike retry and default.
    r.genCode = 1;
    EXPECT_EQ(__errLaunch(&r), E_BREAK);
    ASSERT_TRUE(breakPending());
    // Taking the value also clears the pending state, as the next check shows.
    EXPECT_EQ(takePendingBreak()->asInteger(), 7);
    EXPECT_FALSE(breakPending());
    // The handler is no longer active: the next failure reaches it again.
    answerWith(Value::logical(false));
    // Now needed, since the handler answers false and default must be allowed.
    r.flags = EF_CANDEFAULT;
    EXPECT_EQ(__errLaunch(&r), E_DEFAULT);
}

TEST_F(LaunchTest, SubstitutionLaunchKeepsTheFlagAndAnswersTheValue) {
    answerWith(Value::integer(0));
    ErrorReport r;
    r.genCode = 5;
    r.flags = EF_CANSUBSTITUTE;
    EXPECT_EQ(__errLaunchSubst(&r), Value::integer(0));
    // Unlike __errLaunch, this launch leaves the flag visible to the handler.
    EXPECT_EQ(seen_.at(0).get("CANSUBSTITUTE"), Value::logical(true));
}

TEST_F(LaunchTest, ErrorBlockAnswersThePreviousHandler) {
    EXPECT_FALSE(ERRORBLOCK());
    ErrorHandler first = [](ErrorObject&) { return Value::logical(true); };
    EXPECT_FALSE(ERRORBLOCK(first));
    ErrorHandler previous = ERRORBLOCK([](ErrorObject&) { return Value::logical(false); });
    ASSERT_TRUE(previous);
    ErrorObject e;
    // Calling the returned handler identifies it: the first one answers true, its replacement
    // false.
    EXPECT_EQ(previous(e), Value::logical(true));
    EXPECT_TRUE(ERRORBLOCK());  // asking does not uninstall
}

TEST_F(LaunchTest, NetErrAndDosErrorAnswerThenSet) {
    EXPECT_FALSE(NETERR());
    // A call with an argument answers the value from before the change, so the new one shows only
    // in the next call.
    EXPECT_FALSE(NETERR(true));
    EXPECT_TRUE(NETERR());
    EXPECT_TRUE(NETERR(false));
    EXPECT_EQ(DOSERROR(), 0);
    EXPECT_EQ(DOSERROR(33), 0);
    EXPECT_EQ(DOSERROR(), 33);
}

using LaunchDeathTest = LaunchTest;

TEST_F(LaunchDeathTest, WithoutHandlerWritesTheLocationAndEnds) {
    ErrorReport r;
    r.genCode = 21;
    // Permission to default does not help here, as there is no handler to choose it.
    r.flags = EF_CANDEFAULT;
    EXPECT_EXIT(
        {
            CallContext outer("TPRINCIPAL:CREATE", 40);
            CallContext inner("TPRINCIPAL:BUSCARFICHA", 120);
            __errLaunch(&r);
        },
        ::testing::ExitedWithCode(1), "");
    // Only the innermost context is named; the outer call does not appear.
    EXPECT_EQ(errorLog(), "\r\nNo ERRORBLOCK() for error at: TPRINCIPAL:BUSCARFICHA (120)");
    // Each piece of a fatal message is its own write, shown in its own box.
    std::vector<std::string> shown;
    for (const auto& b : boxesFromFile())
        shown.push_back(b.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"\r\nNo ERRORBLOCK() for error at: ",
                                               "TPRINCIPAL:BUSCARFICHA", " (", "120", ")"}));
}

TEST_F(LaunchDeathTest, AnswerTheRaiserCannotTakeIsAFailedRecovery) {
    struct Case {
        uint16_t flags;
        Value answer;
    };
    const Case cases[] = {
        {EF_CANDEFAULT, Value::logical(true)},             // retry asked, not allowed
        {EF_CANRETRY, Value::logical(false)},              // default asked, not allowed
        {EF_CANRETRY | EF_CANDEFAULT, Value::integer(0)},  // not a logical
        {EF_CANRETRY | EF_CANDEFAULT, Value()},
    };
    for (const Case& c : cases) {
        // The handler is installed in the parent, and the child that launches starts with it.
        answerWith(c.answer);
        ErrorReport r;
        r.genCode = 21;
        r.flags = c.flags;
        EXPECT_EXIT(
            {
                CallContext context("DBUSEAREA", 0);
                __errLaunch(&r);
            },
            ::testing::ExitedWithCode(1), "");
        // The whole log is compared in each round: the child's first write empties what the round
        // before left.
        EXPECT_EQ(errorLog(), "\r\nFallo en la recuperaci\xC3\xB3n de un error, DBUSEAREA (0)");
    }
}

TEST_F(LaunchDeathTest, FailureInsideTheHandlerEndsAtOnceShowingNothing) {
    // The inner launch happens while this handler is still active. It ends the process although
    // its report allows a default, so the return below it is not reached and the outer launch gets
    // no answer.
    ERRORBLOCK([](ErrorObject&) {
        ErrorReport inner;
        inner.genCode = 24;
        inner.flags = EF_CANDEFAULT;
        __errLaunch(&inner);
        return Value::logical(false);
    });
    ErrorReport r;
    r.genCode = 21;
    r.flags = EF_CANDEFAULT;
    EXPECT_EXIT(__errLaunch(&r), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(), "");
    EXPECT_TRUE(boxesFromFile().empty());
}

}  // namespace
}  // namespace cf
