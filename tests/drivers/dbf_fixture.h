// What the DBF driver's tests share: an engine started as the program starts it, a handler
// that records every failure (and can be told to ask for retries), table files in a fresh
// directory, and table images written byte by byte from the format's layout, independently
// of the driver.
#pragma once

#include <gtest/gtest.h>

#include <compare>
#include <map>
#include <string>
#include <vector>

#include "drivers/dbf/dbf_area.h"
#include "engine/error_object.h"
#include "engine/value.h"
#include "tests/support/engine_fixture.h"

namespace cf::test {

struct FieldDef {
    std::string name;
    std::string type;
    int length;
    int decimals = 0;
};

// A structure list as DBCREATE takes it.
Value structure(const std::vector<FieldDef>& fields);

// A table file built from the layout: 32-byte header, 32-byte descriptors, 0x0D 0x00, the
// records (each given whole, deletion flag first) and 0x1A.
struct TableImage {
    uint8_t version = 0x03;
    std::vector<FieldDef> fields;
    std::vector<std::string> records;
    // Overrides of what the fields imply.
    int headerLength = -1;
    int recordLength = -1;
    int recordCount = -1;
    std::string afterTerminator;  // bytes between the terminator and record 1
    bool terminatorZero = true;   // the 0x00 after the 0x0D

    std::string bytes() const;
};

uint16_t u16At(const std::string& bytes, size_t offset);
uint32_t u32At(const std::string& bytes, size_t offset);

struct Raised {
    uint16_t genCode;
    uint16_t subCode;
    auto operator<=>(const Raised&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Raised& r);

class DbfTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return dir_.file(name); }
    std::string bytesOf(const std::string& name) const { return readFile(path(name)); }
    void writeBytes(const std::string& name, const std::string& bytes) const {
        writeFile(path(name), bytes);
    }

    // DBCREATE with the driver under test, kept open in a new work area.
    bool create(const std::string& name, const std::vector<FieldDef>& fields,
                const Value& alias = {});
    // DBUSEAREA with the driver under test in a new work area.
    bool use(const std::string& name, bool shared = false, bool readOnly = false,
             const Value& alias = {});
    // Appends records whose first field is numbered 1, 2, ...
    void appendNumbered(int count, const char* field = "NU");

    // Orders NU and TN on the open table, kept as the driver under test keeps them: tags of
    // the production bag (DBFCDX) or the order files nu.ntx and tn.ntx (DBFNTX). False when
    // one could not be made; nothing is made for the other drivers.
    bool createNumberAndTitleOrders();
    // The table t opened (shared or not) with those orders.
    bool useWithNumberAndTitleOrders(bool shared, const Value& alias = {});
    // Every file of the test's folder, by name, and the folder put back to them (files made
    // since removed).
    std::map<std::string, std::string> folderFiles() const;
    void putFolderBack(const std::map<std::string, std::string>& files) const;

    Value get(const char* field) const;
    bool put(const char* field, const Value& value);
    DBFAREA* current() const;

    // The failures raised so far, as (GENCODE, SUBCODE) pairs; forgets them.
    std::vector<Raised> takeRaised();
    // The latest failure still recorded (an empty one, and a test failure, when none is).
    const ErrorObject& lastError() const;

    std::vector<ErrorObject> seen_;
    int retriesToAnswer_ = 0;     // the handler answers retry this often when it may
    std::string driver_ = "DBF";  // the driver under test
};

}  // namespace cf::test
