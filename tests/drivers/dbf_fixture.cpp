/*
 * Builds table files byte by byte and drives the table engine through its command functions, so
 * tests can compare the driver's work with images it did not write. SetUp starts the engine and
 * installs an error handler that stores each failure in seen_; lastError peeks at that list and
 * takeRaised empties it. The folder helpers take a copy of the test directory and restore it.
 */
#include "tests/drivers/dbf_fixture.h"

#include <filesystem>
#include <ostream>

#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/error_launch.h"
#include "engine/workareas.h"
#include "platform/env.h"

namespace cf::test {

Value structure(const std::vector<FieldDef>& fields) {
    Array list;
    for (const FieldDef& f : fields)
        list.push_back(Value::array({Value::string(f.name), Value::string(f.type),
                                     Value::integer(f.length), Value::integer(f.decimals)}));
    return Value::array(std::move(list));
}

namespace {

void put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

// For fields C 2 and N 3 the derived record length is 1 + 2 + 3 = 6, the 1 being the deletion
// flag, and the header length is 32 + 64 + 2 = 98. A negative override means derive, so 0 can be
// written as a deliberate value.
std::string TableImage::bytes() const {
    int dataLength = 1;
    for (const FieldDef& f : fields)
        dataLength += f.length;
    const int hl = headerLength >= 0
                       ? headerLength
                       : static_cast<int>(32 + 32 * fields.size() + 2 + afterTerminator.size());
    std::string out(32, '\0');
    out[0] = static_cast<char>(version);
    out[1] = 124;  // 2024-05-17
    out[2] = 5;
    out[3] = 17;
    const uint32_t count = recordCount >= 0 ? static_cast<uint32_t>(recordCount)
                                            : static_cast<uint32_t>(records.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    put16(out, 8, static_cast<uint32_t>(hl));
    // Only the low 16 bits are stored: two fields of 40000 give 80001, which is written as 14465.
    put16(out, 10, static_cast<uint32_t>(recordLength >= 0 ? recordLength : dataLength));
    for (const FieldDef& f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type[0];
        // Character widths spread over both the length and decimals bytes, so 40000 (0x9C40) is
        // stored as 0x40, 0x9C.
        if (f.type == "C") {
            put16(d, 16, static_cast<uint32_t>(f.length));
        } else {
            d[16] = static_cast<char>(f.length);
            d[17] = static_cast<char>(f.decimals);
        }
        out += d;
    }
    out += '\x0D';
    if (terminatorZero) out += '\0';
    out += afterTerminator;
    // Pads or cuts to the stated header length. With two fields and an override of 96, the 0x0D at
    // offset 96 is dropped and the first record starts there.
    out.resize(static_cast<size_t>(hl), '\0');
    for (const std::string& r : records)
        out += r;
    out += '\x1A';
    return out;
}

uint16_t u16At(const std::string& b, size_t at) {
    // The casts to uint8_t stop a byte such as 0xFF from being sign-extended, and at() throws when
    // the offset is past the end.
    return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) |
                                 (static_cast<uint8_t>(b.at(at + 1)) << 8));
}

uint32_t u32At(const std::string& b, size_t at) {
    return uint32_t{u16At(b, at)} | (uint32_t{u16At(b, at + 2)} << 16);
}

std::ostream& operator<<(std::ostream& out, const Raised& r) {
    return out << "{" << r.genCode << ", " << r.subCode << "}";
}

void DbfTest::SetUp() {
    EngineTest::SetUp();
    startTableEngine();
    // A failure is recorded before it is answered, so a retried operation that fails again appears
    // again in seen_. Retry is answered first while any are left, then the default; a failure that
    // allows neither leaves by a throw.
    ERRORBLOCK([this](ErrorObject& e) -> Value {
        seen_.push_back(e);
        if (retriesToAnswer_ > 0 && (e.flags() & EF_CANRETRY)) {
            --retriesToAnswer_;
            return Value::logical(true);
        }
        if (e.flags() & EF_CANDEFAULT) return Value::logical(false);
        throw HandlerBreak{Value()};
    });
}

void DbfTest::TearDown() {
    // Derived fixtures may install an environment that is their own member, so it is taken out
    // before the engine stops and the member is destroyed.
    platform::setEnv(nullptr);
    takePendingBreak();
    engineStop();
    takePendingBreak();
    EngineTest::TearDown();
}

bool DbfTest::create(const std::string& name, const std::vector<FieldDef>& fields,
                     const Value& alias) {
    return DBCREATE(Value::string(path(name)), structure(fields), Value::string(driver_),
                    Value::logical(true), alias);
}

bool DbfTest::use(const std::string& name, bool shared, bool readOnly, const Value& alias) {
    return DBUSEAREA(Value::logical(true), Value::string(driver_), Value::string(path(name)), alias,
                     Value::logical(shared), Value::logical(readOnly));
}

// Numbering restarts at 1 on each call, whatever the table holds. A failed ASSERT_TRUE leaves only
// this helper; the calling test goes on.
void DbfTest::appendNumbered(int count, const char* field) {
    for (int i = 1; i <= count; ++i) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put(field, Value::integer(i)));
    }
}

Value DbfTest::get(const char* field) const {
    return FIELDGET(Value::string(field));
}

bool DbfTest::put(const char* field, const Value& value) {
    return FIELDPUT(Value::string(field), value);
}

DBFAREA* DbfTest::current() const {
    return dbfArea(currentArea());
}

// The reference points into seen_, so copy the object before calling takeRaised or anything that
// may raise another failure.
const ErrorObject& DbfTest::lastError() const {
    static const ErrorObject none;
    if (seen_.empty()) {
        ADD_FAILURE() << "no failure was raised";
        return none;
    }
    return seen_.back();
}

std::vector<Raised> DbfTest::takeRaised() {
    std::vector<Raised> out;
    for (const ErrorObject& e : seen_)
        out.push_back({e.genCode(), e.subCode()});
    seen_.clear();
    takePendingBreak();
    return out;
}

bool DbfTest::createNumberAndTitleOrders() {
    if (driver_ == "DBFCDX") {
        return ORDCREATE(Value(), Value::string("NU"), Value::string("NU")) &&
               ORDCREATE(Value(), Value::string("TN"), Value::string("TN"));
    }
    if (driver_ == "DBFNTX") {
        return ORDCREATE(Value::string(path("nu")), Value(), Value::string("NU")) &&
               ORDCREATE(Value::string(path("tn")), Value(), Value::string("TN"));
    }
    return true;
}

bool DbfTest::useWithNumberAndTitleOrders(bool shared, const Value& alias) {
    // The table stays open when adding an order fails below, so false does not mean that nothing
    // was opened.
    if (!use("t", shared, false, alias)) return false;
    if (driver_ == "DBFCDX") return ORDLISTADD(Value::string(path("t")));
    if (driver_ == "DBFNTX")
        return ORDLISTADD(Value::string(path("nu"))) && ORDLISTADD(Value::string(path("tn")));
    return true;
}

std::map<std::string, std::string> DbfTest::folderFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.file("")))
        files[entry.path().filename().string()] = bytesOf(entry.path().filename().string());
    return files;
}

void DbfTest::putFolderBack(const std::map<std::string, std::string>& files) const {
    // Files missing from the snapshot are removed first; then every saved file is rewritten, which
    // also brings back those deleted since.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.file(""))) {
        if (files.count(entry.path().filename().string()) == 0)
            std::filesystem::remove_all(entry.path());
    }
    for (const auto& [name, bytes] : files)
        writeBytes(name, bytes);
}

}  // namespace cf::test
