#include "engine/names.h"

#include <map>
#include <memory>

#include "engine/area.h"

namespace cf {
namespace {

std::map<std::string, std::unique_ptr<NameEntry>>& entries() {
    static std::map<std::string, std::unique_ptr<NameEntry>> e;
    return e;
}

}  // namespace

std::string normaliseName(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    size_t end = start;
    while (end < text.size() && text[end] != ' ' && end - start < kMaxNameLength)
        ++end;
    std::string name(text.substr(start, end - start));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return name;
}

NameEntry* findNameEntry(std::string_view text) {
    auto it = entries().find(normaliseName(text));
    return it == entries().end() ? nullptr : it->second.get();
}

NameEntry* nameEntry(std::string_view text) {
    std::string name = normaliseName(text);
    if (name.empty()) return nullptr;
    auto& slot = entries()[name];
    if (!slot) {
        slot = std::make_unique<NameEntry>();
        slot->name = std::move(name);
    }
    return slot.get();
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
