// The fixture of the expression tests: a clean engine, the fake work areas installed as the
// expression host, the program's date format and a recording error handler.
#pragma once

#include <vector>

#include "engine/settings.h"
#include "tests/engine/expr_fake_host.h"
#include "tests/engine/expr_test_support.h"
#include "tests/support/engine_fixture.h"

namespace cf::test {

class ExpressionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetSettings();
        settings().dateFormat = "dd/mm/yyyy";
        addFilmTables(host_);
        setExpressionHost(&host_);
        ERRORBLOCK(recordingHandler(&seen_));
    }
    void TearDown() override {
        setExpressionHost(nullptr);
        resetSettings();
        EngineTest::TearDown();
    }

    FakeExpressionHost host_;
    std::vector<ErrorObject> seen_;
};

}  // namespace cf::test
