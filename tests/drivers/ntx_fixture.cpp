/*
 * Builds order files from a plain description and gives the tests short calls to create, open,
 * walk and check orders. OrderImage::bytes lays out the header and pages at fixed offsets and
 * accepts inconsistent values, so damaged files can be made too. The NtxTest methods work on the
 * current work area: a table must be open first, and the walks move its record pointer. check
 * joins both sides by committing, reading the file back and comparing it with keys taken from the
 * table.
 */
#include "tests/drivers/ntx_fixture.h"

#include <cstdio>

#include "engine/commands.h"
#include "engine/workareas.h"

namespace cf::test {
namespace {

void put16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string OrderImage::bytes() const {
    // Each key costs its length plus 8 bytes of item and 2 of slot, and one spare item is needed
    // for the last child. Length 10 gives 1020 / 20 = 51, less 1 is 50, so half is 25 and max 50.
    const uint16_t h = half >= 0 ? static_cast<uint16_t>(half)
                                 : static_cast<uint16_t>((1020 / (keyLength + 10) - 1) / 2);
    const uint16_t max = static_cast<uint16_t>(2 * h);
    const uint16_t item = static_cast<uint16_t>(keyLength + 8);
    std::string b(1024 * (1 + pages.size()), '\0');
    put16(b, 0, flags);
    put16(b, 2, counter);
    put32(b, 4, root);
    put32(b, 8, freePage);
    put16(b, 12, item);
    put16(b, 14, keyLength);
    put16(b, 16, decimals);
    put16(b, 18, max);
    put16(b, 20, h);
    // The count replaced equals the length inserted, so the string keeps its size and later
    // offsets stay put.
    b.replace(22, std::min<size_t>(keyText.size(), 256), keyText.substr(0, 256));
    b[278] = unique ? 1 : 0;
    b[280] = descending ? 1 : 0;
    b.replace(282, std::min<size_t>(forText.size(), 256), forText.substr(0, 256));
    b.replace(538, std::min<size_t>(orderName.size(), 10), orderName.substr(0, 10));
    for (size_t p = 0; p < pages.size(); ++p) {
        const PageImage& page = pages[p];
        const size_t base = 1024 * (p + 1);
        const size_t count = page.keys.size();
        put16(b, base, static_cast<uint16_t>(count));
        // A header whose pages cannot hold their slot table and items (a damaged file made
        // on purpose) gets pages that hold just their count.
        if (count > max || 2u * max + 4 + item * (max + 1u) > 1024) continue;
        // Slot i of the table names storage place storage[i]; the unused places follow.
        std::vector<uint16_t> place(max + 1u);
        for (uint16_t i = 0; i <= max; ++i)
            place[i] = i;
        for (size_t i = 0; i < page.storage.size(); ++i)
            place[i] = page.storage[i];
        // Items start after the count and max + 1 slots: with max 50 and items of 18 bytes, place
        // 0 is at 104 and place 1 at 122.
        for (size_t i = 0; i <= max; ++i)
            put16(b, base + 2 + 2 * i, static_cast<uint16_t>(2 * max + 4 + place[i] * item));
        // One item more than there are keys: the last carries only the rightmost child.
        for (size_t i = 0; i <= count; ++i) {
            const size_t at = base + 2 * max + 4 + place[i] * item;
            put32(b, at, i < page.children.size() ? page.children[i] : 0);
            if (i < count) {
                put32(b, at + 4, page.records[i]);
                std::string key = page.keys[i];
                key.resize(keyLength, ' ');
                b.replace(at + 8, keyLength, key);
            }
        }
    }
    return b;
}

std::string numberKeyText(double value, int width, int decimals) {
    char text[300];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    std::string key(text);
    size_t i = 0;
    // Negative digits are mirrored so that larger magnitudes sort lower: -12.25 in width 7 becomes
    // "0,+*.*'".
    for (; i < key.size() && key[i] == ' '; ++i)
        key[i] = '0';
    if (i < key.size() && key[i] == '-') {
        key[i] = ',';
        for (++i; i < key.size(); ++i)
            if (key[i] >= '0' && key[i] <= '9') key[i] = static_cast<char>(92 - key[i]);
    }
    return key;
}

void NtxTest::SetUp() {
    // Set before the base SetUp runs, so the driver name is already in place there.
    driver_ = "DBFNTX";
    DbfTest::SetUp();
}

bool NtxTest::createOrder(const std::string& file, const std::string& key, bool unique,
                          const std::string& forText, bool descending) {
    if (!forText.empty() || descending) {
        Array conditions(11);
        if (!forText.empty()) conditions[0] = Value::string(forText);
        conditions[10] = Value::logical(descending);
        ORDCONDSET(conditions);
    }
    return ORDCREATE(Value::string(path(file)), Value(), Value::string(key), Value(),
                     Value::logical(unique));
}

bool NtxTest::addOrder(const std::string& file) {
    return ORDLISTADD(Value::string(path(file)));
}

std::vector<uint32_t> NtxTest::walk(size_t limit) {
    std::vector<uint32_t> records;
    DBGOTOP();
    // The limit ends the walk even if a damaged tree leads round in a circle.
    while (!__EOF() && records.size() < limit) {
        records.push_back(static_cast<uint32_t>(__RECNO().asInteger()));
        DBSKIP();
    }
    return records;
}

std::vector<uint32_t> NtxTest::walkBack(size_t limit) {
    std::vector<uint32_t> records;
    DBGOBOTTOM();
    // An empty order stops at the end-of-file test.
    while (!__BOF() && !__EOF() && records.size() < limit) {
        records.push_back(static_cast<uint32_t>(__RECNO().asInteger()));
        DBSKIP(Value::integer(-1));
    }
    return records;
}

ntx::CheckResult NtxTest::check(const std::string& file) {
    // The file is read from disk, so pending changes must be written first.
    DBCOMMIT();
    Area* area = currentArea();
    return ntx::checkOrderBytes(bytesOf(file), [area](const ntx::Header& h, auto* keys) {
        return ntx::tableKeysOf(area, h, keys);
    });
}

}  // namespace cf::test
