// What the single-order index tests share: the DBF tests' engine and table fixture with the
// DBFNTX driver, order files written byte by byte from the layout, a plain model of an
// order's keys, and the checker run over a file against the table's records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/ntx/ntx_check.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {

// One page of a hand-made order file: its keys (each key length bytes), records and children
// (count + 1 of them), and the order in which the items are stored (a permutation of the
// slot numbers 0 to count; empty: storage order).
struct PageImage {
    std::vector<std::string> keys;
    std::vector<uint32_t> records;
    std::vector<uint32_t> children;
    std::vector<uint16_t> storage;
};

// A whole order file from the layout: the header, then the pages at 1024, 2048, ...
struct OrderImage {
    uint16_t flags = 6;
    uint16_t counter = 1;
    uint32_t root = 1024;
    uint32_t freePage = 0;
    uint16_t keyLength = 10;
    uint16_t decimals = 0;
    int half = -1;  // -1: from the key length
    std::string keyText = "K";
    std::string forText;
    std::string orderName;
    bool unique = false;
    bool descending = false;
    std::vector<PageImage> pages;

    std::string bytes() const;
};

// The text a numeric field holds, right-aligned with the decimals, turned into key bytes as
// the format turns numbers: leading blanks to "0", a "-" to "," and the digits after it to
// 92 minus their code.
std::string numberKeyText(double value, int width, int decimals);

class NtxTest : public DbfTest {
protected:
    void SetUp() override;

    // ORDCREATE of an order file in the test directory.
    bool createOrder(const std::string& file, const std::string& key, bool unique = false,
                     const std::string& forText = {}, bool descending = false);
    bool addOrder(const std::string& file);
    // The records in the controlling order from top to bottom (at most limit steps).
    std::vector<uint32_t> walk(size_t limit = 1000000);
    std::vector<uint32_t> walkBack(size_t limit = 1000000);
    // Commits the work area and checks the file against the work area's records. The work
    // area is left on the empty record.
    ntx::CheckResult check(const std::string& file);
};

}  // namespace cf::test
