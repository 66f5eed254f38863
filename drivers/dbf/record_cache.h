// The records of a table opened exclusively for reading and writing that were read lately,
// kept so that reading one of them again costs no system call. No other program may change a
// file that is opened so, and a held record stays the file's as long as this work area
// reports every change it makes to the records (held_records.h is where the record routines
// do).
//
// Direct-mapped by record number: record n can only be in slot n mod the slot count (a power
// of two), and holding a record pushes out whichever record had its slot. The slots take at
// most kRecordCacheBytes and never more than kRecordCacheSlots records.
//
// A record is held from its second read on: each slot also remembers the number of the last
// record read for it. A visit that reads every record once (a walk through an order) then
// costs a number per record instead of a copy, and pushes out none of the records that are
// read again and again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cf::dbf {

inline constexpr size_t kRecordCacheBytes = 2 * 1024 * 1024;
inline constexpr uint32_t kRecordCacheSlots = 4096;

// Slots for records of this length: a power of two, at least one.
uint32_t recordCacheSlots(uint32_t recordLength);

class RecordCache {
public:
    // Empty slots for records of this length; nullptr when the memory cannot be had (the
    // records are then read from the file each time).
    static std::unique_ptr<RecordCache> make(uint32_t recordLength);

    // Copies the held record into `to` (one record length); false when it is not held.
    bool copyOut(uint32_t recNo, uint8_t* to) const;
    // The held record's bytes, good until the cache next changes; nullptr when not held.
    const uint8_t* find(uint32_t recNo) const;
    // The record's bytes as the file has them when the cache knows them: a held record, or
    // the record read last even when it is not held (a write of the record that was just
    // read hands them to the table's journal). Good until the cache next changes.
    const uint8_t* fileBytes(uint32_t recNo) const;
    // The record was read whole from the file with these bytes: held when it was the last
    // record read for its slot, in place of the record held there.
    void noteRead(uint32_t recNo, const uint8_t* bytes);
    // The record now has these bytes in the file: a held copy takes them. A record that is not
    // held stays so.
    void update(uint32_t recNo, const uint8_t* bytes);
    void drop(uint32_t recNo);
    // The table has this many records now. When it has fewer than before, the records beyond
    // the end are dropped: their numbers may come back with other contents.
    void followCount(uint32_t recordCount);
    void clear();

    uint32_t slots() const { return mask_ + 1; }

private:
    RecordCache(uint32_t slots, uint32_t recordLength, std::unique_ptr<uint32_t[]> held,
                std::unique_ptr<uint32_t[]> lastRead, std::unique_ptr<uint8_t[]> bytes,
                std::unique_ptr<uint8_t[]> latestBytes);
    uint32_t slotOf(uint32_t recNo) const { return recNo & mask_; }
    uint8_t* bytesOf(uint32_t slot) const { return bytes_.get() + size_t{slot} * recordLength_; }

    uint32_t mask_;
    uint32_t recordLength_;
    uint32_t recordCount_ = 0;  // the table's count when last followed
    // The record number held in each slot; 0 for an empty slot (records count from 1).
    std::unique_ptr<uint32_t[]> held_;
    // The number of the last record read for each slot; 0 for none. Only a number: it is
    // never served, so no change of the table makes it wrong.
    std::unique_ptr<uint32_t[]> lastRead_;
    std::unique_ptr<uint8_t[]> bytes_;
    // The record read last (0 for none) and its bytes, held or not.
    uint32_t latest_ = 0;
    std::unique_ptr<uint8_t[]> latestBytes_;
};

}  // namespace cf::dbf
