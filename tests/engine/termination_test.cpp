/*
 * Checks how the program ends: orderly quits, errors raised while closing, internal errors,
 * exhausted memory, failed initialization and processor signals. The statement inside an
 * EXPECT_EXIT runs in a child process, so the procedures, handlers and call contexts it sets up
 * vanish with that child. What the child did must therefore outlive it, and the parent reads it
 * back from the marks file, the error log and the recorded boxes. The suite name ends in
 * DeathTest, which makes googletest run it ahead of the ordinary suites.
 */
#include "engine/termination.h"

#include <gtest/gtest.h>

#include <csignal>

#include "engine/call_context.h"
#include "engine/default_error.h"
#include "engine/error_raise.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

using TerminationDeathTest = test::EngineTest;

TEST_F(TerminationDeathTest, NormalQuitRunsExitProceduresAndShutsTheEngineDown) {
    // Each callback appends its word to this file, so the final text shows both which callbacks
    // ran and in which order.
    const std::string marks = dir_.file("marks");
    EXPECT_EXIT(
        {
            addExitProcedure([&] { test::writeFile(marks, test::readFile(marks) + "exit;"); });
            setEngineShutdown([&] { test::writeFile(marks, test::readFile(marks) + "engine;"); });
            orderlyTermination(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::readFile(marks), "exit;engine;");
}

// A non-zero code takes the shorter path: the exit procedure is registered but leaves no mark,
// while the engine shutdown still runs and the code 3 reaches the system unchanged.
TEST_F(TerminationDeathTest, FailureExitSkipsExitProceduresButClosesTables) {
    const std::string marks = dir_.file("marks");
    EXPECT_EXIT(
        {
            addExitProcedure([&] { test::writeFile(marks, test::readFile(marks) + "exit;"); });
            setEngineShutdown([&] { test::writeFile(marks, test::readFile(marks) + "engine;"); });
            orderlyTermination(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(test::readFile(marks), "engine;");
}

// The stored code wins over the argument: 1 is stored, 0 is passed, and the process ends with 1.
TEST_F(TerminationDeathTest, NormalQuitAfterTheDefaultHandlerEndsWithOne) {
    EXPECT_EXIT(
        {
            setStoredExitCode(1);
            orderlyTermination(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(TerminationDeathTest, ThirdEntryAbortsDuringTermination) {
    ERRORSYS();
    // Every attempt to close the tables fails again.
    EXPECT_EXIT(
        {
            setEngineShutdown([] {
                // Raising from within the shutdown makes termination re-enter itself: the first
                // and second entries each log this error, and the third stops with the abort line
                // instead of closing again. Hence the message appears exactly twice in the
                // expected log.
                ErrorReport r;
                r.severity = 2;
                r.genCode = 22;
                r.subCode = 1011;
                r.subSystem = "DBF";
                __errLaunch(&r);
            });
            orderlyTermination(0);
        },
        ::testing::ExitedWithCode(1), "");
    const std::string message = "Error DBF/1011  Error de cierre\r\n";
    EXPECT_EQ(errorLog(), message + message + "\r\n\r\nAborted during termination");
}

TEST_F(TerminationDeathTest, UnrecoverableInternalError) {
    struct Case {
        uint32_t number;
        const char* text;
    };
    // The log holds the texts in UTF-8.
    const Case cases[] = {{1101, "Error interno"},
                          {9001, "Error interno"},
                          {667, "Fallo en la pila de evaluaci\xC3\xB3n"}};
    // 667 has a text of its own, while 1101 and 9001 share the general one. The context is still
    // alive when internalError runs, which is how its name and number get into the log line.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                CallContext context("TPRINCIPAL:CREARBASEDATOS", 88);
                internalError(c.number);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(errorLog(), "\r\nTPRINCIPAL:CREARBASEDATOS (88)  Error no recuperable " +
                                  std::to_string(c.number) + ": " + c.text + "\r\n");
    }
    // Without an active operation there is no location.
    EXPECT_EXIT(internalError(1255), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(), "\r\n  Error no recuperable 1255: Error interno\r\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define CF_UNDER_ADDRESS_SANITIZER 1
#endif

TEST_F(TerminationDeathTest, MemoryExhaustedIsUnrecoverable) {
#ifdef CF_UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's allocator reports such a request itself";
#else
    // The request is for 2^50 bytes, which the allocator is expected to refuse. The size is
    // volatile so that the compiler cannot reason about it, and the write uses the block so that
    // the allocation is not dropped as unused.
    EXPECT_EXIT(
        {
            installMemoryExhaustedHandler();
            CallContext context("TPRINCIPAL:FICHARECNUE", 7);
            volatile size_t huge = size_t{1} << 50;
            char* p = new char[huge];
            p[0] = 1;
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(),
              "\r\nTPRINCIPAL:FICHARECNUE (7)  Error no recuperable 5304: Error interno\r\n");
#endif
}

TEST_F(TerminationDeathTest, InitializationErrors) {
    EXPECT_EXIT(initializationFailed(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(), "\r\n\r\nInitialization errors\r\n");
}

TEST_F(TerminationDeathTest, ProcessorExceptionWritesTheTrace) {
    for (int signal : {SIGSEGV, SIGFPE, SIGBUS, SIGILL}) {
        // Boxes are read from a file that outlasts the child, so those of the previous signal must
        // go before the count of three can hold.
        forgetBoxes();
        EXPECT_EXIT(
            {
                installProcessorExceptionHandler();
                CallContext outer("TPRINCIPAL:ARCHIVAR", 310);
                CallContext inner("DBAPPEND", 0);
                std::raise(signal);
            },
            ::testing::ExitedWithCode(1), "");
        // The trace runs from the innermost context outwards, so DBAPPEND, entered last, comes
        // first.
        const std::string trace =
            "- Llamado desde DBAPPEND(0)\r\n- Llamado desde TPRINCIPAL:ARCHIVAR(310)\r\n";
        EXPECT_EQ(errorLog(), "General Protection Fault.\r\n" + trace) << "signal " << signal;
        const auto boxes = boxesFromFile();
        ASSERT_EQ(boxes.size(), 3u);  // the heading, the trace, and the trace again
        EXPECT_EQ(boxes[0].text, "General Protection Fault.");
        EXPECT_EQ(boxes[1].text, trace);
        EXPECT_EQ(boxes[2].text, trace);
        // The box title holds the accented letter as the single byte F3, unlike the log, whose
        // texts are in UTF-8.
        EXPECT_EQ(boxes[2].title, "Error de Protecci\xF3n General");
        EXPECT_EQ(boxes[2].flags, 0x2000u);
    }
}

// Unlike std::raise, a real fault would recur if the handler simply returned to the failing
// instruction, so this also shows that the handler ends the process itself.
TEST_F(TerminationDeathTest, RealInvalidAccessIsCaught) {
    EXPECT_EXIT(
        {
            installProcessorExceptionHandler();
            CallContext context("TPRINCIPAL:IMPRIMIR", 12);
            // Through a volatile, so that the compiler cannot see the address it will fault on.
            volatile uintptr_t address = 64;
            volatile int* invalid = reinterpret_cast<volatile int*>(address);
            *invalid = 1;
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(),
              "General Protection Fault.\r\n- Llamado desde TPRINCIPAL:IMPRIMIR(12)\r\n");
}

}  // namespace
}  // namespace cf
