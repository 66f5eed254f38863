#include "tools/dbfutil/checked_values.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/number_text.h"
#include "engine/windows1252.h"

namespace cf::dbfutil {
namespace {

// The byte that ends a value in a ".dbt" memo file: such a value cannot hold it.
constexpr char kDbtValueEnd = 0x1A;

// Gives back false so that a check can set its reason and leave in one return statement; reason
// must not be null.
bool refuse(std::string* reason, const std::string& text) {
    *reason = text;
    return false;
}

// The text converted to the table's bytes; false when a character has no byte and --replace
// was not given.
bool tableBytes(const std::string& utf8, const FieldShape& f, const Options& options,
                std::string* bytes, std::string* reason) {
    // The result is npos when every character has a byte, else the position in the UTF-8 text of
    // the first one that has none. With --replace that position is ignored and the converted bytes
    // are used.
    const size_t at = windows1252FromUtf8Exactly(utf8, bytes);
    if (at == std::string::npos || options.replace) return true;
    // UTF-8 continuation bytes have the top bits 10, so the loop moves end past the rest of the
    // character. For a three-byte character at 4, end goes from 5 to 7, and the message quotes the
    // whole character.
    size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        ++end;
    return refuse(reason, "the value for " + f.label + " holds \"" + utf8.substr(at, end - at) +
                              "\", which Windows-1252 cannot hold (--replace stores \"?\")");
}

// Character and memo bytes as the field can hold them.
bool bytesFit(const TableSession& session, const FieldShape& f, const std::string& bytes,
              std::string* reason) {
    // The length counts bytes as they will be stored, not UTF-8 bytes: typed text is converted
    // before it gets here, so an accented letter counts as one.
    if (f.type == 'C' && bytes.size() > static_cast<size_t>(f.length))
        return refuse(reason, "the value for " + f.label + " is " + std::to_string(bytes.size()) +
                                  " bytes long; the field holds " + std::to_string(f.length));
    if (f.type == 'M' && session.dbtMemo() && bytes.find(kDbtValueEnd) != std::string::npos)
        return refuse(reason, "the value for " + f.label +
                                  " holds the byte 0x1A, which ends a value in a .dbt memo file");
    return true;
}

// The longest value a memo file holds: it stores a value's length in 32 bits.
constexpr uint64_t kMaxMemoBytes = UINT32_MAX;
constexpr size_t kReadPiece = 64 * 1024;

[[noreturn]] void tooLong(const std::string& path, uint64_t size, const FieldShape& f,
                          uint64_t most) {
    fail("cannot store " + path + " in " + f.label + ": it is " + std::to_string(size) +
         " bytes long, and " + (f.type == 'M' ? "a memo value" : "the field") + " holds at most " +
         std::to_string(most));
}

// The bytes of a file for a character or memo field. Its size is checked against what the
// field holds before anything is read, and it is read in pieces, so that a file too large is
// refused at once instead of being taken into memory first; a file that grows while it is
// read is refused as soon as it passes the same mark.
std::string readFieldFile(const std::string& path, const FieldShape& f) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) fail("cannot read " + path + ": no such file");
    if (!std::filesystem::is_regular_file(status))
        fail("cannot store " + path + " in " + f.label + ": it is not a regular file");
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error) fail("cannot read " + path);
    const uint64_t most = f.type == 'M' ? kMaxMemoBytes : static_cast<uint64_t>(f.length);
    if (size > most) tooLong(path, size, f, most);
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::string bytes;
    bytes.reserve(size);
    std::vector<char> piece(kReadPiece);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        if (bytes.size() + got > most) tooLong(path, bytes.size() + got, f, most);
        bytes.append(piece.data(), got);
    }
    if (in.bad()) fail("cannot read " + path);
    return bytes;
}

// The decimals that a number's text needs to be held exactly: its digits after the point,
// less the places an exponent moves the point ("1.25e1" needs 1, "125e-2" needs 2), less the
// zeros that end its digits ("1.500" needs 1). The text is one that valueOfText read.
long decimalsNeeded(const std::string& text) {
    const size_t e = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, e);
    long exponent = 0;
    if (e != std::string::npos) {
        // Beyond a few thousand places no field's decimals are near: the count saturates.
        const long shift = std::strtol(text.c_str() + e + 1, nullptr, 10);
        exponent = std::clamp(shift, -100000L, 100000L);
    }
    const size_t point = mantissa.find('.');
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    const long fraction =
        point == std::string::npos ? 0 : static_cast<long>(mantissa.size() - point - 1);
    long scale = fraction - exponent;
    while (!digits.empty() && digits.back() == '0' && scale > 0) {
        digits.pop_back();
        --scale;
    }
    return digits.find_first_not_of('0') == std::string::npos ? 0 : std::max(scale, 0L);
}

// Strips blanks only; a tab or a line break stays and counts as content.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A decimal number as its significant digits and the power of ten of the last one: "1.50" is
// ("15", -1), "-0" is ("", 0). nullopt for a text that is no such number.
struct Decimal {
    bool negative = false;
    std::string digits;
    long exponent = 0;
    bool operator==(const Decimal&) const = default;
};

std::optional<Decimal> decimalOf(const std::string& text) {
    const std::string t = trimmed(text);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    Decimal d;
    size_t i = 0;
    d.negative = i < t.size() && t[i] == '-';
    if (d.negative) ++i;
    for (; i < t.size() && isDigit(t[i]); ++i)
        d.digits += t[i];
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && isDigit(t[i]); ++i, --d.exponent)
            d.digits += t[i];
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        const std::string power = t.substr(i + 1);
        const size_t sign = !power.empty() && (power[0] == '-' || power[0] == '+') ? 1 : 0;
        // Powers beyond six digits are beyond every field.
        if (power.size() == sign || power.size() > sign + 6) return std::nullopt;
        for (size_t j = sign; j < power.size(); ++j)
            if (!isDigit(power[j])) return std::nullopt;
        d.exponent += std::stol(power);
        i = t.size();
    }
    if (i != t.size()) return std::nullopt;
    d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    if (d.digits.empty()) d = Decimal{};
    return d;
}

// A number that the field would hold only rounded in its significant digits (a double keeps
// 15 to 17 of them: 9007199254740993 becomes 9007199254740992) is refused, naming what it
// would become. Numbers with more decimals than the field has are not judged here.
bool storedExactly(const std::string& utf8, const Value& value, const FieldShape& f,
                   std::string* reason) {
    const auto given = decimalOf(utf8);
    const auto text = numberToText(value.asDouble(), f.length, f.decimals);
    if (!given || !text || (!given->digits.empty() && given->exponent < -f.decimals)) return true;
    const auto stored = decimalOf(*text);
    if (stored && *stored == *given) return true;
    return refuse(reason, trimmed(utf8) + " cannot be stored exactly in " + f.label +
                              ": it would become " + trimmed(*text) +
                              " (a number keeps 15 to 17 significant digits)");
}

}  // namespace

std::optional<CheckedValue> checkedText(const TableSession& session, const FieldShape& f,
                                        const std::string& utf8, bool appended,
                                        const Options& options, std::string* reason) {
    const bool blankable = f.type == 'N' || f.type == 'F' || f.type == 'D' || f.type == 'L';
    if (blankable && appended && trimmed(utf8).empty()) return CheckedValue{&f, Value(), true};
    if (f.type == 'C' || f.type == 'M') {
        std::string bytes;
        if (!tableBytes(utf8, f, options, &bytes, reason) || !bytesFit(session, f, bytes, reason))
            return std::nullopt;
        return CheckedValue{&f, valueOfBytes(bytes, f)};
    }
    if (!blankable) {
        refuse(reason, "the field " + f.label + " is of a type that dbfutil cannot write");
        return std::nullopt;
    }
    const auto value = valueOfText(utf8, f);
    if (!value) {
        const char* form = f.type == 'D'   ? " (a date is YYYYMMDD)"
                           : f.type == 'L' ? " (a logical is T or F)"
                                           : "";
        refuse(reason, "\"" + utf8 + "\" is no value for " + f.label + form);
        return std::nullopt;
    }
    // A value with more decimals than the field would be stored rounded: another value.
    if (const long needed = value->isNumber() ? decimalsNeeded(trimmed(utf8)) : 0;
        needed > f.decimals) {
        refuse(reason, utf8 + " needs " + std::to_string(needed) +
                           (needed == 1 ? " decimal; " : " decimals; ") + f.label + " holds " +
                           std::to_string(f.decimals) + " (" + std::to_string(f.length) +
                           " wide with " + std::to_string(f.decimals) + " decimals)");
        return std::nullopt;
    }
    if (value->isNumber() && !numberToText(value->asDouble(), f.length, f.decimals)) {
        refuse(reason, utf8 + " does not fit " + f.label + " (" + std::to_string(f.length) +
                           " wide with " + std::to_string(f.decimals) + " decimals)");
        return std::nullopt;
    }
    if (value->isNumber() && !storedExactly(utf8, *value, f, reason)) return std::nullopt;
    return CheckedValue{&f, *value};
}

CheckedValue checkedAssignment(const TableSession& session, const std::string& assignment,
                               bool appended, const Options& options) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) fail("expected NAME=VALUE, not " + assignment);
    const std::string name = assignment.substr(0, eq);
    const std::string text = assignment.substr(eq + 1);
    const FieldShape* f = session.field(name);
    if (!f) fail("no field " + name);
    std::string reason;
    if (!text.empty() && text[0] == '@') {
        if (f->type != 'C' && f->type != 'M')
            fail("@FILE gives bytes, for character and memo fields; " + f->label + " is neither");
        const std::string bytes = readFieldFile(text.substr(1), *f);
        if (!bytesFit(session, *f, bytes, &reason)) fail(reason);
        return CheckedValue{f, valueOfBytes(bytes, *f)};
    }
    auto checked = checkedText(session, *f, text, appended, options, &reason);
    if (!checked) fail(reason);
    return *checked;
}

// Values go out in the order given, and the first refusal stops the loop with the earlier fields
// already put. A blank one is skipped without a call to FIELDPUT.
bool writeValues(const std::vector<CheckedValue>& values) {
    for (const CheckedValue& v : values)
        if (!v.leaveBlank && !FIELDPUT(Value::string(v.field->name), v.value)) return false;
    return true;
}

}  // namespace cf::dbfutil
