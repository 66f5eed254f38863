/*
 * Reads rows from a stream one character at a time, looking one ahead for doubled quotes and CR
 * LF, and writes rows back with quotes only where a field needs them.
 */
#include "tools/dbfutil/csv.h"

namespace cf::dbfutil {

std::optional<CsvRow> readCsvRow(std::istream& in) {
    // Tested before anything is read, so a final line end adds no extra row, while an empty line
    // gives a row of one empty field.
    if (in.peek() == std::char_traits<char>::eof()) return std::nullopt;
    CsvRow row;
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') {
                    in.get();
                    field += '"';
                } else {
                    quoted = false;
                }
            } else {
                field += static_cast<char>(c);
            }
            continue;
        }
        // A quote opens quoting only at the start of a field; in ab"c it is an ordinary character.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string has no specified content, so it is cleared before reuse.
            field.clear();
            wasQuoted = false;
        } else if (c == '\n') {
            break;
        } else if (c == '\r') {
            if (in.peek() == '\n') in.get();
            break;
        } else {
            field += static_cast<char>(c);
        }
    }
    row.push_back(std::move(field));
    return row;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // Doubles the quote: a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csvLine(const CsvRow& row) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += ',';
        line += csvField(row[i]);
    }
    return line + "\n";
}

}  // namespace cf::dbfutil
