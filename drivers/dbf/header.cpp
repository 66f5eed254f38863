// Reading and writing the table header, and building the field list from the descriptors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/table_dialect.h"
#include "engine/date.h"

namespace cf {

using namespace dbf;

Status __dbfReadHeader(Area* area) {
    DBFAREA* a = dbfArea(area);
    uint8_t bytes[kHeaderSize];
    platform::env().setLastError(0);
    TableHeader h;
    const uint8_t withMemo = dialectOf(a).versionWithMemo;
    if (platform::env().read(a->tableFile, 0, bytes, kHeaderSize) !=
            static_cast<int64_t>(kHeaderSize) ||
        !parseHeader(std::span<const uint8_t, kHeaderSize>(bytes), &h, withMemo)) {
        raiseCorruption(a, true);
        return kFailure;
    }
    std::memcpy(a->headerImage, bytes, kHeaderSize);
    a->recordCount = h.recordCount;
    a->headerLength = h.headerLength;
    a->recordLength = h.recordLength;
    a->hasMemo = h.version == withMemo;
    return kSuccess;
}

Status __dbfWriteHeader(Area* area) {
    DBFAREA* a = dbfArea(area);
    uint8_t bytes[kHeaderSize];
    buildCurrentHeader(a, bytes);
    platform::env().setLastError(0);
    if (platform::env().write(a->tableFile, 0, bytes, kHeaderSize) !=
        static_cast<int64_t>(kHeaderSize)) {
        raiseWriteFailure(a, a->tablePath ? *a->tablePath : std::string());
        return kFailure;
    }
    std::memcpy(a->headerImage, bytes, kHeaderSize);
    a->headerUpdate = false;
    a->tableCommit = true;
    return kSuccess;
}

namespace dbf {

void buildCurrentHeader(const DBFAREA* a, uint8_t* bytes) {
    buildHeaderCounting(a, a->recordCount, bytes);
}

void buildHeaderCounting(const DBFAREA* a, uint32_t count, uint8_t* bytes) {
    const CivilDate now = civilFromJulian(today());
    TableHeader h;
    h.version = a->hasMemo ? dialectOf(a).versionWithMemo : kVersionPlain;
    h.year = static_cast<uint8_t>(now.year - 1900);
    h.month = static_cast<uint8_t>(now.month);
    h.day = static_cast<uint8_t>(now.day);
    h.recordCount = count;
    h.headerLength = static_cast<uint16_t>(a->headerLength);
    h.recordLength = static_cast<uint16_t>(a->recordLength);
    // Bytes 28 and 29 as read, or as the compound index driver set them.
    h.tableFlags = a->headerImage[kTableFlagsOffset];
    h.keptByte = a->headerImage[kKeptByteOffset];
    buildHeader(h, std::span<uint8_t, kHeaderSize>(bytes, kHeaderSize));
}

Status readFields(DBFAREA* a) {
    const uint32_t headerRecordLength = a->recordLength;
    const size_t announced = announcedFieldCount(a->headerLength);
    // Everything after the 32 bytes up to the header length: the descriptors, their
    // terminator and whatever another program keeps after it.
    std::vector<uint8_t> bytes(
        a->headerLength > kDescriptorsOffset ? a->headerLength - kDescriptorsOffset : 0);
    platform::env().setLastError(0);
    const int64_t n =
        platform::env().read(a->tableFile, kDescriptorsOffset, bytes.data(), bytes.size());
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    std::vector<Descriptor> fields(announced);
    size_t count = 0;
    // The descriptors end with the 0x0D inside the header length, and the records start after
    // it; else a record write would land on the header's descriptors.
    if (n < 0 ||
        parseDescriptors(bytes, fields.data(), announced, &count) != DescriptorsResult::Ok ||
        count * kDescriptorSize >= bytes.size() || bytes[count * kDescriptorSize] != kTerminator) {
        raiseCorruption(a, false);
        return kFailure;
    }
    if (call<Slot::SetFieldExtent>(a, static_cast<uint16_t>(count)) != kSuccess) return kFailure;
    a->recordLength = 1;
    for (size_t i = 0; i < count; ++i) {
        FieldInfo info;
        info.name = fields[i].name;
        info.type = fields[i].type;
        info.length = fields[i].length;
        info.decimals = fields[i].decimals;
        if (fields[i].letter == 'F') info.subType = kFloatSubType;
        if (call<Slot::AddField>(a, &info) != kSuccess) {
            raiseCorruption(a, false);
            return kFailure;
        }
    }
    // Fields reaching past the header's record length would be read beyond the buffer.
    if (a->recordLength > headerRecordLength) {
        raiseCorruption(a, false);
        return kFailure;
    }
    a->recordLength = headerRecordLength;
    return kSuccess;
}

Status checkAgainstFileSize(DBFAREA* a) {
    uint64_t size = 0;
    platform::env().setLastError(0);
    if (!platform::env().size(a->tableFile, &size)) {
        raiseReadFailure(a);
        return kFailure;
    }
    // Records that the header counts but the file does not hold: a count, header length or
    // record length that is damaged, or a file cut short. Appending or packing would pad the
    // file up to what the header says, and the old records would then read as zeros.
    const uint64_t counted = uint64_t{a->headerLength} + uint64_t{a->recordCount} * a->recordLength;
    if (counted > size) {
        raiseCorruption(a, true);
        return kFailure;
    }
    // Bytes beyond the count are no records: every append is counted in the change that
    // writes it, and a change left half made is taken back by the table's journal before
    // this is read. Whatever lies there (another program's leftovers) is damage for the
    // table check to report; it is never taken for records, and the next header written
    // with the file's end cuts it off. In shared use the count follows the file size, as
    // other programs append.
    if (a->shared && a->recordLength > 1) {
        const uint64_t whole = (size - a->headerLength) / a->recordLength;
        if (whole > a->recordCount)
            a->recordCount = static_cast<uint32_t>(std::min<uint64_t>(whole, UINT32_MAX));
    }
    return kSuccess;
}

}  // namespace dbf
}  // namespace cf
