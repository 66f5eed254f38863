// Name entries: one per distinct name (aliases and field names), kept for the whole run of
// the engine. Names are upper case (a to z only), at most 58 characters, leading blanks
// skipped, ending at the first blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

struct FieldDesc;

struct NameEntry {
    std::string name;
    uint16_t aliasArea = 0;       // the work area whose alias this is, 0 when none
    FieldDesc* fields = nullptr;  // fields bearing this name, most recently opened first
};

inline constexpr size_t kMaxNameLength = 58;

// A text brought into the form that name entries hold, in a buffer of its own, so that
// looking a name up allocates nothing: leading blanks skipped, cut at the first blank and at
// 58 characters, a to z upper-cased (every other byte kept as it is).
class NormalName {
public:
    explicit NormalName(std::string_view text);
    std::string_view text() const { return {chars_, size_}; }

private:
    char chars_[kMaxNameLength];
    size_t size_ = 0;
};

// The name as name entries hold it (see NormalName).
std::string normaliseName(std::string_view text);
// Finds the entry of a name, making it when it does not exist yet (never for an empty name).
NameEntry* nameEntry(std::string_view text);
// Finds the entry of a name, or nullptr.
NameEntry* findNameEntry(std::string_view text);
// Forgets every name (engine start and stop).
void clearNameEntries();

// The field bearing this name in work area areaNo, or nullptr.
FieldDesc* fieldInArea(const NameEntry* entry, uint16_t areaNo);
// Binds a field into its name's chain (at the head) and unbinds it again.
void bindField(FieldDesc* field);
void unbindField(FieldDesc* field);

}  // namespace cf
