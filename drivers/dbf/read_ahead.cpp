#include "drivers/dbf/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "drivers/dbf/dbf_internal.h"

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

bool serveFromReadAhead(DBFAREA* a) {
    ReadAhead* r = a->readAhead;
    if (r == nullptr) return false;
    const uint32_t rec = a->currentRecord;
    if (rec == 0 || rec > a->recordCount) return false;
    if (r->recordCount != a->recordCount) r->records = 0;
    const bool inWindow =
        r->records != 0 && rec >= r->firstRecord && rec - r->firstRecord < r->records;
    if (!inWindow) {
        if (rec <= r->singlyUntil) return false;
        // Only a visit that goes on where the window ends (or starts one) reads a new window:
        // a record looked at out of order is read on its own.
        const bool continues = r->records == 0 || rec == r->firstRecord + r->records;
        if (!continues || !fillWindow(a, *r, rec)) return false;
    }
    std::memcpy(a->recordBuffer, r->bytes.data() + size_t{rec - r->firstRecord} * a->recordLength,
                a->recordLength);
    return true;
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
