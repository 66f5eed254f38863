/*
 * Checks how an ErrorObject is filled from an ErrorReport, read by field name and changed through
 * assign. A refused assignment leaves the field alone, answers false and is itself raised as an
 * error, so SetUp installs a handler that copies such errors into raised_. The tests use that list
 * both ways: empty after accepted assignments, and holding one object after a refused one.
 */
#include "engine/error_object.h"

#include <gtest/gtest.h>

#include "engine/error_launch.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

class ErrorObjectTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Answering nil is acceptable here because a refused assignment permits substitution; a
        // plain launch would end the process on it.
        ERRORBLOCK([this](ErrorObject& e) {
            raised_.push_back(e);
            return Value();
        });
    }
    std::vector<ErrorObject> raised_;
};

TEST_F(ErrorObjectTest, CarriesTheReportsFields) {
    ErrorReport r;
    r.severity = 2;
    r.genCode = 21;
    r.osCode = 32;
    r.flags = EF_CANRETRY | EF_CANDEFAULT;
    r.tries = 3;
    r.subCode = 1001;
    r.subSystem = "DBFCDX";
    r.fileName = "/data/Peliculas.dbf";
    ErrorObject e(r);
    EXPECT_EQ(e.get("SEVERITY"), Value::integer(2));
    // The lower-case name reaches the same field.
    EXPECT_EQ(e.get("gencode"), Value::integer(21));
    EXPECT_EQ(e.get("OSCODE"), Value::integer(32));
    EXPECT_EQ(e.get("CANRETRY"), Value::logical(true));
    EXPECT_EQ(e.get("CANSUBSTITUTE"), Value::logical(false));
    EXPECT_EQ(e.get("CANDEFAULT"), Value::logical(true));
    EXPECT_EQ(e.get("TRIES"), Value::integer(3));
    EXPECT_EQ(e.get("SUBCODE"), Value::integer(1001));
    EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("DBFCDX"));
    EXPECT_EQ(e.get("FILENAME"), Value::string("/data/Peliculas.dbf"));
    // Texts the raiser left unset read as empty texts; ARGS is absent without arguments.
    EXPECT_EQ(e.get("DESCRIPTION"), Value::string(""));
    EXPECT_EQ(e.get("OPERATION"), Value::string(""));
    EXPECT_TRUE(e.get("ARGS").isNil());
    EXPECT_TRUE(e.get("CARGO").isNil());
    EXPECT_EQ(e.get("CLASSNAME"), Value::string("ERROR"));
    EXPECT_EQ(e.flags(), EF_CANRETRY | EF_CANDEFAULT);

    // The object above was built while the report had no arguments, so a second one is needed to
    // see them.
    r.args = Array{Value::integer(7)};
    EXPECT_EQ(ErrorObject(r).get("ARGS").asArray()->at(0), Value::integer(7));
}

struct AssignCase {
    const char* field;
    Value accepted;
    Value refused;
};

TEST_F(ErrorObjectTest, AssignmentsAcceptOnlyTheirKind) {
    // SEVERITY and TRIES refuse negative numbers, yet TRIES takes 4.0. The logical fields do not
    // convert numbers: 1 and 0 are refused.
    const AssignCase cases[] = {
        {"SEVERITY", Value::integer(1), Value::integer(-1)},
        {"GENCODE", Value::integer(5), Value::string("5")},
        {"OSCODE", Value::integer(2), Value::logical(true)},
        {"TRIES", Value::number(4.0), Value::integer(-3)},
        {"SUBCODE", Value::integer(1012), Value()},
        {"CANRETRY", Value::logical(true), Value::integer(1)},
        {"CANSUBSTITUTE", Value::logical(true), Value::string("T")},
        {"CANDEFAULT", Value::logical(false), Value::integer(0)},
        {"SUBSYSTEM", Value::string("DBF"), Value::integer(1)},
        {"DESCRIPTION", Value::string("x"), Value::logical(false)},
        {"OPERATION", Value::string("DBSKIP"), Value::array()},
        {"FILENAME", Value::string("a.dbf"), Value::date(1)},
        {"ARGS", Value::array({Value::integer(1)}), Value::string("a")},
    };
    for (const AssignCase& c : cases) {
        ErrorObject e;
        raised_.clear();
        EXPECT_TRUE(e.assign(c.field, c.accepted)) << c.field;
        EXPECT_TRUE(raised_.empty()) << c.field;
        // Reading GENCODE back is left to AssigningGenCodeReplacesTheDescription.
        if (std::string(c.field) != "GENCODE") {
            EXPECT_EQ(e.get(c.field), c.accepted) << c.field;
        }

        // Taken after the accepted assignment, so it is that value and not a default which must
        // survive: SEVERITY is 1 here and stays 1 when -1 is refused.
        const Value before = e.get(c.field);
        EXPECT_FALSE(e.assign(c.field, c.refused)) << c.field;
        EXPECT_EQ(e.get(c.field), before) << c.field << " must keep its value";
        ASSERT_EQ(raised_.size(), 1u) << c.field;
        const ErrorObject& f = raised_[0];
        EXPECT_EQ(f.get("GENCODE"), Value::integer(1));
        EXPECT_EQ(f.get("SEVERITY"), Value::integer(2));
        EXPECT_EQ(f.get("CANSUBSTITUTE"), Value::logical(true));
        EXPECT_EQ(f.get("SUBSYSTEM"), Value::string("ERROR"));
        EXPECT_EQ(f.get("SUBCODE"), Value::integer(0));
        // The operation is the field name behind an underscore, such as _TRIES.
        EXPECT_EQ(f.get("OPERATION"), Value::string(std::string("_") + c.field));
        EXPECT_EQ(f.get("DESCRIPTION"), Value::string("Error de argumento"));
    }
}

TEST_F(ErrorObjectTest, CargoTakesAnything) {
    ErrorObject e;
    // Nil is a valid value for CARGO, whereas SUBCODE refuses it.
    for (const Value& v : {Value::integer(1), Value::string("x"), Value(), Value::array()}) {
        EXPECT_TRUE(e.assign("CARGO", v));
        EXPECT_EQ(e.get("CARGO"), v);
    }
    EXPECT_TRUE(raised_.empty());
}

TEST_F(ErrorObjectTest, AssigningGenCodeReplacesTheDescription) {
    ErrorObject e;
    ASSERT_TRUE(e.assign("DESCRIPTION", Value::string("mine")));
    // The text for the code overwrites "mine"; a launch, by contrast, keeps a description the
    // raiser has set.
    ASSERT_TRUE(e.assign("GENCODE", Value::integer(35)));
    EXPECT_EQ(e.get("GENCODE"), Value::integer(35));
    EXPECT_EQ(e.get("DESCRIPTION"), Value::string("Area de trabajo no usada"));
    ASSERT_TRUE(e.assign("GENCODE", Value::integer(9999)));
    EXPECT_EQ(e.get("DESCRIPTION"), Value::string("Error interno"));
}

TEST_F(ErrorObjectTest, UnknownFieldReadsNilAndCannotBeAssigned) {
    ErrorObject e;
    EXPECT_TRUE(e.get("NOSUCHFIELD").isNil());
    EXPECT_FALSE(e.assign("NOSUCHFIELD", Value::integer(1)));
    // One error for the two calls: the read raised nothing, and the operation below shows that the
    // assignment did.
    ASSERT_EQ(raised_.size(), 1u);
    EXPECT_EQ(raised_[0].get("OPERATION"), Value::string("_NOSUCHFIELD"));
}

}  // namespace
}  // namespace cf
