/*
 * Translates the header between bytes and fields, and works out and tests how items are laid out
 * in a page. A new order derives its geometry from the key length, while an existing file's
 * geometry is read from its header and accepted only if a page can hold it. Preparing and checking
 * pages both depend on that geometry, so the header has to be settled first.
 */
#include "drivers/ntx/ntx_layout.h"

#include <algorithm>

namespace cf::ntx {
namespace {

std::string textField(const uint8_t* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes no terminator; the zero-filled block in makeHeader supplies it for shorter texts.
void putText(uint8_t* p, const std::string& text, size_t size) {
    std::memcpy(p, text.data(), std::min(text.size(), size));
}

}  // namespace

// A key length of 10 gives items of 18 bytes, half = (1020 / 20 - 1) / 2 = 25 and 50 keys. The 51
// items start at 104 and end at 1022.
Geometry Geometry::forKeyLength(uint16_t keyLength) {
    Geometry g;
    g.keyLength = keyLength;
    g.itemSize = static_cast<uint16_t>(keyLength + 8);
    g.half = halfFor(keyLength);
    g.maxKeys = static_cast<uint16_t>(2 * g.half);
    return g;
}

bool Geometry::fits() const {
    // The tests on the left hold itemSize to at most 264 before the product is formed, so values
    // read from a file cannot overflow 32 bits.
    return keyLength >= 1 && keyLength <= kMaxKeyLength && itemSize == keyLength + 8 && half >= 1 &&
           maxKeys == 2 * half && itemsStart() + uint32_t{itemSize} * (maxKeys + 1u) <= kBlockSize;
}

HeaderStatus parseHeader(const uint8_t* b, size_t size, Header* h) {
    // The size is tested before the first byte is read, and the header stays untouched on this
    // return; a damaged one is filled in.
    if (size < kHeaderReadSize || (b[0] & kFlagsAlways) == 0) return HeaderStatus::NotAnIndex;
    h->flags = get16(b + kOffFlags);
    h->counter = get16(b + kOffCounter);
    h->root = get32(b + kOffRoot);
    h->freePage = get32(b + kOffFree);
    h->geometry.itemSize = get16(b + kOffItemSize);
    h->geometry.keyLength = get16(b + kOffKeyLength);
    h->decimals = get16(b + kOffDecimals);
    h->geometry.maxKeys = get16(b + kOffMaxKeys);
    h->geometry.half = get16(b + kOffHalf);
    h->keyText = textField(b + kOffKeyText, kTextSize);
    h->unique = b[kOffUnique] != 0;
    h->descending = b[kOffDescending] != 0;
    h->forText = textField(b + kOffForText, kTextSize);
    h->orderName = textField(b + kOffOrderName, kOrderNameSize);
    return h->geometry.fits() ? HeaderStatus::Ok : HeaderStatus::Damaged;
}

void putHeaderState(uint8_t* b, const Header& h) {
    put16(b + kOffFlags, h.flags);
    put16(b + kOffCounter, h.counter);
    put32(b + kOffRoot, h.root);
    put32(b + kOffFree, h.freePage);
}

std::array<uint8_t, kBlockSize> makeHeader(const Header& h) {
    std::array<uint8_t, kBlockSize> b{};
    putHeaderState(b.data(), h);
    put16(b.data() + kOffItemSize, h.geometry.itemSize);
    put16(b.data() + kOffKeyLength, h.geometry.keyLength);
    put16(b.data() + kOffDecimals, h.decimals);
    put16(b.data() + kOffMaxKeys, h.geometry.maxKeys);
    put16(b.data() + kOffHalf, h.geometry.half);
    putText(b.data() + kOffKeyText, h.keyText, kTextSize);
    b[kOffUnique] = h.unique ? 1 : 0;
    b[kOffDescending] = h.descending ? 1 : 0;
    putText(b.data() + kOffForText, h.forText, kTextSize);
    putText(b.data() + kOffOrderName, h.orderName, kOrderNameSize);
    return b;
}

void freshPage(const Geometry& g, Page* page) {
    page->bytes.fill(0);
    // Spare entries are set as well, so each item place is named exactly once.
    for (uint16_t i = 0; i <= g.maxKeys; ++i)
        page->setSlot(i, static_cast<uint16_t>(g.itemsStart() + i * g.itemSize));
}

bool checkPage(const Geometry& g, const Page& page) {
    if (page.count() > g.maxKeys) return false;
    for (size_t i = 0; i <= page.count(); ++i) {
        const uint32_t at = page.slot(i);
        // The lower bound is the end of the slot table, 104 for 50 keys, so an item cannot overlap
        // it.
        if (at < 2u + 2u * (g.maxKeys + 1u) || at + g.itemSize > kBlockSize) return false;
    }
    return true;
}

}  // namespace cf::ntx
