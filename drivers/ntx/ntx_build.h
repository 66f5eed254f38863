// Building an order's tree from the table: every key through the record sort engine, then the
// pages filled completely, bottom-up, each written once at the file's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "drivers/ntx/ntx_order.h"

namespace cf::ntx {

// The creation conditions of the next OrderCreate or OrderListRebuild: one set for every
// DBFNTX work area.
struct Conditions {
    OrderCondInfo given;
    bool conditionsGiven = false;
    bool limited = false;
};
std::optional<Conditions>& creationConditions();

// The 0-based character or numeric field whose name is the whole key text and whose bytes
// are the key (its length the key length, a number's decimals the key's), or -1.
int keyFieldOf(Area* area, const std::string& keyText, uint16_t keyLength, uint16_t decimals);

// Builds the tree in the file after its header (the file's end) and rewrites the header's
// first 12 bytes. The work area is left on the empty record. False when a page could not be
// written.
bool buildOrder(Area* area, Order& order, const Conditions* conditions);
// Rebuilds an order in place, all or nothing: the new tree is written after the old one and
// made durable before the header names it; then, when it fits, it moves into the old tree's
// place and the file is cut after it.
bool rebuildOrder(Area* area, Order& order, const Conditions* conditions);

}  // namespace cf::ntx
