/*
 * Keeps copies of table records in slots picked by the low bits of the record number, plus a
 * separate copy of the record read last. Reads enter through noteRead and come back out through
 * find, copyOut or fileBytes. The number arrays decide what is valid: bytes count only while their
 * slot's number matches, so dropping a record just zeroes its number.
 */
#include "drivers/dbf/record_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cf::dbf {

// Rounds down to a power of two because slotOf masks instead of dividing. Records of 600 bytes fit
// 3495 times, which gives 2048 slots; a record larger than the whole budget still gets one.
uint32_t recordCacheSlots(uint32_t recordLength) {
    const size_t fit = kRecordCacheBytes / std::max<uint32_t>(recordLength, 1);
    const uint32_t wanted = static_cast<uint32_t>(std::clamp<size_t>(fit, 1, kRecordCacheSlots));
    uint32_t slots = 1;
    while (slots * 2 <= wanted)
        slots *= 2;
    return slots;
}

std::unique_ptr<RecordCache> RecordCache::make(uint32_t recordLength) {
    if (recordLength == 0) return nullptr;
    const uint32_t slots = recordCacheSlots(recordLength);
    // The number arrays must start zeroed, as 0 marks an empty slot; the record bytes may stay
    // uninitialized behind it.
    std::unique_ptr<uint32_t[]> held(new (std::nothrow) uint32_t[slots]());
    std::unique_ptr<uint32_t[]> lastRead(new (std::nothrow) uint32_t[slots]());
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t{slots} * recordLength]);
    std::unique_ptr<uint8_t[]> latest(new (std::nothrow) uint8_t[recordLength]);
    if (!held || !lastRead || !bytes || !latest) return nullptr;
    return std::unique_ptr<RecordCache>(
        new (std::nothrow) RecordCache(slots, recordLength, std::move(held), std::move(lastRead),
                                       std::move(bytes), std::move(latest)));
}

RecordCache::RecordCache(uint32_t slots, uint32_t recordLength, std::unique_ptr<uint32_t[]> held,
                         std::unique_ptr<uint32_t[]> lastRead, std::unique_ptr<uint8_t[]> bytes,
                         std::unique_ptr<uint8_t[]> latestBytes)
    : mask_(slots - 1),
      recordLength_(recordLength),
      held_(std::move(held)),
      lastRead_(std::move(lastRead)),
      bytes_(std::move(bytes)),
      latestBytes_(std::move(latestBytes)) {}

bool RecordCache::copyOut(uint32_t recNo, uint8_t* to) const {
    const uint8_t* bytes = find(recNo);
    if (bytes == nullptr) return false;
    std::memcpy(to, bytes, recordLength_);
    return true;
}

const uint8_t* RecordCache::find(uint32_t recNo) const {
    const uint32_t slot = slotOf(recNo);
    // Without the test for 0, record 0 would match an empty slot 0 and return its meaningless
    // bytes.
    return recNo == 0 || held_[slot] != recNo ? nullptr : bytesOf(slot);
}

const uint8_t* RecordCache::fileBytes(uint32_t recNo) const {
    if (const uint8_t* held = find(recNo)) return held;
    return recNo != 0 && latest_ == recNo ? latestBytes_.get() : nullptr;
}

void RecordCache::noteRead(uint32_t recNo, const uint8_t* bytes) {
    if (recNo == 0) return;
    std::memcpy(latestBytes_.get(), bytes, recordLength_);
    latest_ = recNo;
    const uint32_t slot = slotOf(recNo);
    // With 4096 slots, records 5 and 4101 share slot 5: reading them in turn changes this number
    // each time, so neither displaces the held record.
    if (lastRead_[slot] != recNo) {
        lastRead_[slot] = recNo;
        return;
    }
    std::memcpy(bytesOf(slot), bytes, recordLength_);
    held_[slot] = recNo;
}

void RecordCache::update(uint32_t recNo, const uint8_t* bytes) {
    const uint32_t slot = slotOf(recNo);
    if (recNo != 0 && held_[slot] == recNo) std::memcpy(bytesOf(slot), bytes, recordLength_);
    // A record can be both held and the latest, so both copies are brought up to date.
    if (recNo != 0 && latest_ == recNo) std::memcpy(latestBytes_.get(), bytes, recordLength_);
}

void RecordCache::drop(uint32_t recNo) {
    const uint32_t slot = slotOf(recNo);
    if (held_[slot] == recNo) held_[slot] = 0;
    if (latest_ == recNo) latest_ = 0;
}

void RecordCache::followCount(uint32_t recordCount) {
    // Growth leaves held records valid, so only a shrink pays for the pass over the slots.
    if (recordCount < recordCount_) {
        for (uint32_t slot = 0; slot <= mask_; ++slot)
            if (held_[slot] > recordCount) held_[slot] = 0;
        if (latest_ > recordCount) latest_ = 0;
    }
    recordCount_ = recordCount;
}

// The last-read numbers survive, so a record read just before clearing can be held again at its
// next read.
void RecordCache::clear() {
    std::fill_n(held_.get(), size_t{mask_} + 1, 0u);
    latest_ = 0;
}

}  // namespace cf::dbf
