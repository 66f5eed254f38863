/*
 * Turns a character stream into rows of cells, and rows back into text. next() walks the stream
 * one character at a time, tracking whether it is inside quotes, and counts line breaks so that
 * messages and marks can name a line. A malformed row leaves a fault that stops further reading
 * until goBack() clears it. csvField() quotes what next() would otherwise split or misread, so a
 * written cell reads back unchanged.
 */
#include "tools/dbfutil/csv.h"

#include <string>

namespace cf::dbfutil {

std::string csvPlace(long line, size_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void CsvReader::goBack(const Mark& mark) {
    // Reading to the end can leave the stream in a failed state, in which seekg would do nothing.
    in_.clear();
    in_.seekg(mark.at);
    nextLine_ = mark.line;
    fault_.clear();
}

std::optional<CsvRow> CsvReader::next() {
    if (!fault_.empty() || in_.peek() == std::char_traits<char>::eof()) return std::nullopt;
    rowLine_ = nextLine_;
    CsvRow row;
    std::string field;
    bool quoted = false, wasQuoted = false;
    // Where the open quote stands, for the message when it is never closed.
    long quoteLine = 0;
    const auto malformed = [&](long line, const std::string& what) {
        // The column counts cells, not characters: in a,"b"x one cell is already stored, so the
        // fault is in column 2.
        fault_ = csvPlace(line, row.size() + 1) + ": " + what;
        return std::nullopt;
    };
    for (;;) {
        const int c = in_.get();
        if (c == std::char_traits<char>::eof()) break;
        if (quoted) {
            if (c == '"') {
                if (in_.peek() == '"') {
                    in_.get();
                    field += '"';
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++nextLine_;
                field += static_cast<char>(c);
            }
            continue;
        }
        // A quote opens a quoted cell only as its first character; in ab"c it is plain text.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = nextLine_;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            // A lone CR ends a row too, and CR LF counts as one line.
            if (c == '\r' && in_.peek() == '\n') in_.get();
            ++nextLine_;
            break;
        } else if (wasQuoted) {
            // The cell would be the quoted text with this text glued on, which is no reading
            // of what was meant.
            return malformed(nextLine_,
                             "text after the closing quote" +
                                 (quoteLine != nextLine_
                                      ? " of the quote opened on line " + std::to_string(quoteLine)
                                      : std::string()));
        } else {
            field += static_cast<char>(c);
        }
    }
    // Read on, the quote would take every row after it into this one cell.
    if (quoted) return malformed(quoteLine, "the quote opened here is never closed");
    // No comma follows the last cell, so it is stored here; a blank line gives a row of one empty
    // cell.
    row.push_back(std::move(field));
    return row;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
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
