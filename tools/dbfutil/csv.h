// Comma-separated values as spreadsheets write them: fields separated by commas, quoted with
// double quotes when they hold a comma, a quote or a line break, quotes doubled inside.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace cf::dbfutil {

using CsvRow = std::vector<std::string>;

// Reads rows one after the other, counting the lines they take. A line break inside quotes
// belongs to the field; CR LF and LF both end a row.
class CsvReader {
public:
    explicit CsvReader(std::istream& in) : in_(in) {}

    // The next row; nullopt at the end of the input, or when the row is malformed (a quote
    // that is never closed, or text after a closing quote): fault() then says where and why.
    std::optional<CsvRow> next();
    // The line (from 1) on which the row last read starts.
    long line() const { return rowLine_; }
    // "line L, column C: what is wrong" for the malformed row; empty while none was met.
    const std::string& fault() const { return fault_; }

    // Where the next row starts, to read the rows from there again.
    struct Mark {
        std::streampos at;
        long line;
    };
    Mark mark() const { return {in_.tellg(), nextLine_}; }
    void goBack(const Mark& mark);

private:
    std::istream& in_;
    long nextLine_ = 1;
    long rowLine_ = 0;
    std::string fault_;
};

// "line L, column C" for messages about a cell.
std::string csvPlace(long line, size_t column);

std::string csvField(const std::string& text);
std::string csvLine(const CsvRow& row);

}  // namespace cf::dbfutil
