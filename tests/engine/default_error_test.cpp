/*
 * Exercises the handler that ERRORSYS() installs, from the line of text it composes to the end of
 * the process. The fixture tests fill an ErrorReport and launch it directly, or fail through a
 * raise helper. Quiet outcomes are read in the test's own process from the returned value,
 * NETERR() and boxes_. Outcomes that end the program run in a child process under EXPECT_EXIT,
 * whose memory is lost, so they are read back through errorLog() and boxesFromFile().
 */
#include "engine/default_error.h"

#include <gtest/gtest.h>

#include "engine/call_context.h"
#include "engine/error_raise.h"
#include "engine/termination.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

// Sets the fields raw, so a case can leave one out or store a value of the wrong kind.
ErrorObject objectWith(std::initializer_list<std::pair<const char*, Value>> fields) {
    ErrorObject e;
    for (const auto& [name, value] : fields)
        e.setRaw(name, value);
    return e;
}

struct MessageCase {
    ErrorObject error;
    std::string expected;
};

TEST(ErrorMessage, ComposesTheLine) {
    const Value two = Value::integer(2);
    // A missing field and one of the wrong kind give different texts. In the fourth case the
    // integer SUBSYSTEM and the string SUBCODE each become three question marks, and the empty
    // DESCRIPTION adds nothing, not even the two blanks. In the last case the missing fields read
    // as empty text and 0, the blanks stay, and the severity "2", being a string, does not count
    // as 2. The literal with question marks is split so that no compiler can read a trigraph in
    // it.
    const MessageCase cases[] = {
        {objectWith({{"SEVERITY", two},
                     {"SUBSYSTEM", Value::string("DBCMD")},
                     {"SUBCODE", Value::integer(2001)},
                     {"DESCRIPTION", Value::string("Area de trabajo no usada")},
                     {"OPERATION", Value::string("DBSKIP")}}),
         "Error DBCMD/2001  Area de trabajo no usada: DBSKIP"},
        // The file name wins over the operation.
        {objectWith({{"SEVERITY", two},
                     {"SUBSYSTEM", Value::string("DBFCDX")},
                     {"SUBCODE", Value::integer(1001)},
                     {"DESCRIPTION", Value::string("Error de apertura")},
                     {"OPERATION", Value::string("DBUSEAREA")},
                     {"FILENAME", Value::string("/c/Peliculas.dbf")}}),
         "Error DBFCDX/1001  Error de apertura: /c/Peliculas.dbf"},
        // Severity 1 or less is a warning; no operation, no file: nothing after the text.
        {objectWith({{"SEVERITY", Value::integer(1)},
                     {"SUBSYSTEM", Value::string("DBF")},
                     {"SUBCODE", Value::integer(0)},
                     {"DESCRIPTION", Value::string("x")}}),
         "Warning DBF/0  x"},
        // Fields of the wrong kind in the handler's object.
        {objectWith({{"SEVERITY", two},
                     {"SUBSYSTEM", Value::integer(3)},
                     {"SUBCODE", Value::string("1001")},
                     {"DESCRIPTION", Value()}}),
         "Error ?"
         "??"
         "/???"},
        {objectWith({{"SEVERITY", Value::string("2")}}), "Warning /0  "},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(ERRORMESSAGE(c.error), c.expected);
}

class DefErrorTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Must follow the base set-up: a launch that finds no handler installed ends the process.
        ERRORSYS();
    }
};

// What makes this quiet is EF_CANDEFAULT together with genCode 21 and osCode 32. The same codes
// without that flag end the program in SharingViolationWithoutDefaultIsShownAndEnds.
TEST_F(DefErrorTest, SharingViolationOnOpenFailsQuietly) {
    ErrorReport r;
    r.severity = 2;
    r.genCode = 21;
    r.osCode = 32;
    r.subCode = 1001;
    r.subSystem = "DBFCDX";
    r.flags = EF_CANRETRY | EF_CANDEFAULT;
    EXPECT_EQ(__errLaunch(&r), E_DEFAULT);
    EXPECT_TRUE(NETERR());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(test::readFile(dir_.file("Error.txt")).size());
}

// Here genCode 40 is enough; no osCode is given.
TEST_F(DefErrorTest, FailedAppendLockFailsQuietly) {
    ErrorReport r;
    r.severity = 2;
    r.genCode = 40;
    r.subCode = 1024;
    r.flags = EF_CANRETRY | EF_CANDEFAULT;
    EXPECT_EQ(__errLaunch(&r), E_DEFAULT);
    EXPECT_TRUE(NETERR());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DefErrorTest, DivisionByZeroIsSubstitutedByZero) {
    ErrorReport r;
    r.severity = 2;
    r.genCode = 5;
    r.subSystem = "BASE";
    r.flags = EF_CANSUBSTITUTE;
    // The substituting launch answers the handler's value itself, not an outcome code such as
    // E_DEFAULT.
    EXPECT_EQ(__errLaunchSubst(&r), Value::integer(0));
    EXPECT_TRUE(boxes_.empty());
}

using DefErrorDeathTest = DefErrorTest;

TEST_F(DefErrorDeathTest, SharingViolationWithoutDefaultIsShownAndEnds) {
    ErrorReport r;
    r.severity = 2;
    r.genCode = 21;
    r.osCode = 32;
    r.subCode = 1001;
    r.subSystem = "DBFCDX";
    r.fileName = "/c/Peliculas.dbf";
    r.flags = EF_CANRETRY;
    EXPECT_EXIT(__errLaunch(&r), ::testing::ExitedWithCode(1), "");
    // The report carries no description: "Error de apertura" is filled in from genCode 21. The
    // osCode part and the line end are added after the composed message.
    const std::string expected =
        "Error DBFCDX/1001  Error de apertura: /c/Peliculas.dbf (DOS Error 32) \r\n";
    EXPECT_EQ(errorLog(), expected);
    const auto boxes = boxesFromFile();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].flags, 0x1010u);
}

TEST_F(DefErrorDeathTest, NoTableFailureWithTraceOfTheCallers) {
    // The contexts are opened inside the statement, so they exist only in the child. The trace
    // runs from the innermost call outwards and drops the blanks that pad the outer name.
    EXPECT_EXIT(
        {
            CallContext outer("TPRINCIPAL:BUSCARFICHA     ", 120);
            CallContext inner("DBSKIP", 0);
            raiseNoTable("DBSKIP");
        },
        ::testing::ExitedWithCode(1), "");
    // No OSCODE: no "DOS Error" part. The trace starts at the failed command.
    EXPECT_EQ(errorLog(),
              "Error DBCMD/2001  Area de trabajo no usada: DBSKIP\r\n"
              "\r\n- Llamado desde DBSKIP(0)  "
              "\r\n- Llamado desde TPRINCIPAL:BUSCARFICHA(120)  ");
}

TEST_F(DefErrorDeathTest, ArgumentFailureOfACommand) {
    EXPECT_EXIT(raiseArgumentError(1015, "RDDSETDEFAULT", {Value::string("NADA")}),
                ::testing::ExitedWithCode(1), "");
    // The argument "NADA" does not appear in the text, and with no CallContext open there is no
    // trace either.
    EXPECT_EQ(errorLog(), "Error DBCMD/1015  Error de argumento: RDDSETDEFAULT\r\n");
}

TEST_F(DefErrorDeathTest, TwoFailuresInOneRunAreLoggedInOrder) {
    // The second failure comes while the tables are closed at termination.
    bool failed = false;
    // The launch inside this hook has no flags set, so it ends the program too. The flag makes a
    // second entry into the hook return instead of launching once more.
    setEngineShutdown([&] {
        if (failed) return;
        failed = true;
        ErrorReport r;
        r.severity = 2;
        r.genCode = 24;
        r.subCode = 1011;
        r.subSystem = "DBF";
        r.osCode = 112;
        __errLaunch(&r);
    });
    EXPECT_EXIT(raiseNoTable("DBGOTOP"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(),
              "Error DBCMD/2001  Area de trabajo no usada: DBGOTOP\r\n"
              "Error DBF/1011  Error de escritura (DOS Error 112) \r\n");
    // The hook refers to the local variable above, so it has to be removed before the test
    // returns. The exit happened in the child, so the parent still has it installed.
    setEngineShutdown(nullptr);
}

TEST_F(DefErrorDeathTest, AHandlerAnsweringRetryWithoutCanRetryEnds) {
    // Replaces the handler from SetUp. Answering true asks for a retry, which EF_CANDEFAULT alone
    // does not allow.
    ERRORBLOCK([](ErrorObject&) { return Value::logical(true); });
    ErrorReport r;
    r.severity = 2;
    r.genCode = 30;
    r.flags = EF_CANDEFAULT;
    EXPECT_EXIT(__errLaunch(&r), ::testing::ExitedWithCode(1), "");
    // The text stops after the comma because no CallContext is open to supply a location.
    EXPECT_EQ(errorLog(), "\r\nFallo en la recuperaci\xC3\xB3n de un error, ");
}

TEST_F(DefErrorDeathTest, ANewRunStartsTheLogEmpty) {
    test::writeFile(dir_.file("Error.txt"), "old run's text");
    EXPECT_EXIT(raiseNoTable("DBSKIP"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(), "Error DBCMD/2001  Area de trabajo no usada: DBSKIP\r\n");
}

}  // namespace
}  // namespace cf
