#include "drivers/dbf/held_records.h"

#include <algorithm>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/read_ahead.h"
#include "drivers/dbf/record_cache.h"
#include "platform/write_guard.h"

namespace cf::dbf {
namespace {

// The cache, brought up to the table's record count; nullptr when there is none.
RecordCache* cacheOf(DBFAREA* a) {
    RecordCache* cache = a->recordCache;
    if (cache != nullptr) cache->followCount(a->recordCount);
    return cache;
}

}  // namespace

bool serveHeldRecord(DBFAREA* a) {
    bool served = a->readAhead != nullptr && serveFromReadAhead(a);
    if (!served) {
        const RecordCache* cache = cacheOf(a);
        served = cache != nullptr && cache->copyOut(a->currentRecord, a->recordBuffer);
    }
    // As after a read of the file that gave every byte.
    if (served) platform::env().setLastError(0);
    return served;
}

void holdReadRecord(DBFAREA* a) {
    // An exclusive opening for reading only of a file that this program may not write
    // excludes other exclusive openings but not shared ones (see platform/share_lock.h):
    // another program may change the file under it.
    if (a->shared || a->readOnly) return;
    if (a->recordCache == nullptr) {
        a->recordCache = RecordCache::make(a->recordLength).release();
        if (a->recordCache == nullptr) return;
    }
    cacheOf(a)->noteRead(a->currentRecord, a->recordBuffer);
}

int64_t writeTableRecords(DBFAREA* a, uint32_t first, const void* data, size_t length) {
    forgetReadAhead(a);
    RecordCache* cache = cacheOf(a);
    // The record's bytes that the cache knows are the file's: the table's journal keeps them
    // without reading them.
    if (cache != nullptr && length >= a->recordLength) {
        if (const uint8_t* held = cache->fileBytes(first))
            platform::offerOriginal(a->tableFile, recordOffset(a, first), held, a->recordLength);
    }
    const int64_t written = a->writeRecord(a->tableFile, recordOffset(a, first), data, length);
    if (cache == nullptr || length == 0) return written;
    const size_t whole = length / a->recordLength;
    const uint32_t touched = static_cast<uint32_t>(
        std::min<size_t>(whole + (length % a->recordLength != 0), UINT32_MAX - first + 1));
    if (written != static_cast<int64_t>(length)) {
        dropHeldRecords(a, first, touched);
        return written;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < touched; ++i) {
        if (i < whole)
            cache->update(first + i, bytes + size_t{i} * a->recordLength);
        else
            cache->drop(first + i);
    }
    return written;
}

void dropHeldRecords(DBFAREA* a, uint32_t first, uint32_t count) {
    forgetReadAhead(a);
    RecordCache* cache = cacheOf(a);
    if (cache == nullptr) return;
    // More records than slots: every slot may hold one of them.
    if (count >= cache->slots()) {
        cache->clear();
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        cache->drop(first + i);
}

void forgetHeldRecords(DBFAREA* a) {
    forgetReadAhead(a);
    if (a->recordCache != nullptr) a->recordCache->clear();
}

void endHeldRecords(DBFAREA* a) {
    endReadAhead(a);
    delete a->recordCache;
    a->recordCache = nullptr;
}

}  // namespace cf::dbf
