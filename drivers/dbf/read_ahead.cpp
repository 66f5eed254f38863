#include "drivers/dbf/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "drivers/dbf/dbf_internal.h"
#include "engine/table_events.h"

namespace cf::dbf {
namespace {

// Reads the window that starts at record first; false (window empty) when the read does not
// give every byte asked for, and the records it would have held are then read one by one.
bool fillWindow(DBFAREA* a, ReadAhead& r, uint32_t first) {
    r.records = 0;
    const uint32_t left = a->recordCount - first + 1;
    const uint32_t records = std::min(readAheadRecords(a->recordLength), left);
    if (records < 2) return false;
    const size_t length = size_t{records} * a->recordLength;
    if (r.bytes.size() < length) r.bytes.resize(length);
    platform::env().setLastError(0);
    if (a->readRecord(a->tableFile, recordOffset(a, first), r.bytes.data(), length) !=
        static_cast<int64_t>(length)) {
        r.singlyUntil = first + records - 1;
        return false;
    }
    r.firstRecord = first;
    r.records = records;
    r.recordCount = a->recordCount;
    return true;
}

}  // namespace

uint32_t readAheadRecords(uint32_t recordLength) {
    if (recordLength == 0) return 1;
    return static_cast<uint32_t>(std::max<size_t>(1, kReadAheadBytes / recordLength));
}

SequentialScan::SequentialScan(DBFAREA* area) {
    if (area->readAhead != nullptr) return;
    state_.area = area;
    area->readAhead = &state_;
    owner_ = true;
}

SequentialScan::~SequentialScan() {
    if (owner_ && state_.area != nullptr) state_.area->readAhead = nullptr;
}

namespace {

// The current record's bytes in the window, reading the next window first when the visit
// has reached its end; nullptr when the record is not to be served from it.
const uint8_t* windowRecord(DBFAREA* a) {
    ReadAhead* r = a->readAhead;
    if (r == nullptr) return nullptr;
    const uint32_t rec = a->currentRecord;
    if (rec == 0 || rec > a->recordCount) return nullptr;
    if (r->recordCount != a->recordCount) r->records = 0;
    const bool inWindow =
        r->records != 0 && rec >= r->firstRecord && rec - r->firstRecord < r->records;
    if (!inWindow) {
        if (rec <= r->singlyUntil) return nullptr;
        // Only a visit that goes on where the window ends (or starts one) reads a new window:
        // a record looked at out of order is read on its own.
        const bool continues = r->records == 0 || rec == r->firstRecord + r->records;
        if (!continues || !fillWindow(a, *r, rec)) return nullptr;
    }
    return r->bytes.data() + size_t{rec - r->firstRecord} * a->recordLength;
}

}  // namespace

bool serveFromReadAhead(DBFAREA* a) {
    const uint8_t* bytes = windowRecord(a);
    if (bytes == nullptr) return false;
    std::memcpy(a->recordBuffer, bytes, a->recordLength);
    return true;
}

const uint8_t* peekCurrentRecord(DBFAREA* a) {
    if (a->bufferValid) return a->recordBuffer;
    if (appendsToSettle(a) || tableEventSet(a->events, kEventRead)) return nullptr;
    return windowRecord(a);
}

const uint8_t* currentRecordBytes(DBFAREA* a) {
    if (const uint8_t* bytes = peekCurrentRecord(a)) return bytes;
    return readCurrent(a) == kSuccess ? a->recordBuffer : nullptr;
}

void forgetReadAhead(DBFAREA* a) {
    if (a->readAhead != nullptr) a->readAhead->records = 0;
}

void endReadAhead(DBFAREA* a) {
    ReadAhead* r = a->readAhead;
    if (r == nullptr) return;
    r->records = 0;
    r->area = nullptr;
    a->readAhead = nullptr;
}

}  // namespace cf::dbf
