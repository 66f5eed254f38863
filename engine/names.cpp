#include "engine/names.h"

#include <memory>
#include <vector>

#include "engine/area.h"

namespace cf {
namespace {

// FNV-1a over the name's bytes: names are short, so a byte loop is cheaper than any setup.
uint32_t nameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// Names are short: a byte loop beats a call of memcmp.
bool sameText(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Every name entry of the run, found through an open-addressing table of power-of-two size,
// kept at most half full so that a probe sequence is short and always ends at an empty slot.
// Field access looks a name up for every field it reads, so a lookup allocates nothing and
// compares the full name only where the hash agrees.
class NameTable {
public:
    NameEntry* find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const uint32_t h = nameHash(name);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (!s.entry) return nullptr;
            if (s.hash == h && sameText(s.entry->name, name)) return s.entry;
        }
    }

    // Adds the entry of a name that the table does not hold yet.
    NameEntry* add(std::string_view name) {
        if (2 * (owned_.size() + 1) > slots_.size()) grow();
        owned_.push_back(std::make_unique<NameEntry>());
        NameEntry* entry = owned_.back().get();
        entry->name = name;
        place(entry, nameHash(name));
        return entry;
    }

    void clear() {
        slots_.clear();
        owned_.clear();
    }

private:
    struct Slot {
        NameEntry* entry = nullptr;
        uint32_t hash = 0;
    };

    size_t mask() const { return slots_.size() - 1; }

    void place(NameEntry* entry, uint32_t h) {
        size_t i = h & mask();
        while (slots_[i].entry)
            i = (i + 1) & mask();
        slots_[i] = {entry, h};
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        for (const Slot& s : old)
            if (s.entry) place(s.entry, s.hash);
    }

    std::vector<Slot> slots_;                        // empty until the first name
    std::vector<std::unique_ptr<NameEntry>> owned_;  // entries never move: callers keep pointers
};

NameTable& entries() {
    static NameTable e;
    return e;
}

}  // namespace

NormalName::NormalName(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    while (start + size_ < text.size() && size_ < kMaxNameLength) {
        const char c = text[start + size_];
        if (c == ' ') break;
        chars_[size_++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
}

std::string normaliseName(std::string_view text) {
    return std::string(NormalName(text).text());
}

NameEntry* findNameEntry(std::string_view text) {
    return entries().find(NormalName(text).text());
}

NameEntry* nameEntry(std::string_view text) {
    const NormalName name(text);
    if (name.text().empty()) return nullptr;
    NameEntry* entry = entries().find(name.text());
    return entry ? entry : entries().add(name.text());
}

void clearNameEntries() {
    entries().clear();
}

FieldDesc* fieldInArea(const NameEntry* entry, uint16_t areaNo) {
    for (FieldDesc* f = entry ? entry->fields : nullptr; f; f = f->nextSameName)
        if (f->areaNo == areaNo) return f;
    return nullptr;
}

void bindField(FieldDesc* field) {
    field->nextSameName = field->name->fields;
    field->name->fields = field;
}

void unbindField(FieldDesc* field) {
    if (!field->name) return;
    for (FieldDesc** link = &field->name->fields; *link; link = &(*link)->nextSameName) {
        if (*link == field) {
            *link = field->nextSameName;
            break;
        }
    }
    field->nextSameName = nullptr;
}

}  // namespace cf
