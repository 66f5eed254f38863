#include "drivers/cdx/bag.h"

#include "drivers/cdx/page_cache.h"

namespace cf::cdx {
namespace {

int64_t plainRead(platform::Handle h, uint64_t offset, void* buffer, size_t length) {
    return platform::env().read(h, offset, buffer, length);
}

int64_t plainWrite(platform::Handle h, uint64_t offset, const void* data, size_t length) {
    return platform::env().write(h, offset, data, length);
}

}  // namespace

void releaseCachedPages(PageCache& cache);

Bag::Bag() : read(&plainRead), write(&plainWrite) {}

Bag::~Bag() {
    releaseCachedPages(cache);
}

bool readDirect(Bag& bag, uint64_t offset, void* buffer, size_t length) {
    return bag.read(bag.file, offset, buffer, length) == static_cast<int64_t>(length);
}

void noteWriteFailure(Bag& bag) {
    if (bag.writeFailed) return;  // the first failure's code is the one reported
    bag.writeFailed = true;
    bag.writeError = platform::env().lastError();
}

bool writeDirect(Bag& bag, uint64_t offset, const void* data, size_t length) {
    forgetPages(bag, offset, length);
    platform::env().setLastError(0);
    if (bag.write(bag.file, offset, data, length) != static_cast<int64_t>(length)) {
        noteWriteFailure(bag);
        return false;
    }
    bag.changed = true;
    return true;
}

uint64_t bagFileSize(Bag& bag) {
    uint64_t size = 0;
    return platform::env().size(bag.file, &size) ? size : 0;
}

bool truncateBag(Bag& bag, uint64_t size) {
    forgetPages(bag, size, UINT64_MAX - size);
    if (platform::env().truncate(bag.file, size)) return true;
    noteWriteFailure(bag);
    return false;
}

}  // namespace cf::cdx
