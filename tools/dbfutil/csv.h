// Comma-separated values as spreadsheets write them: fields separated by commas, quoted with
// double quotes when they hold a comma, a quote or a line break, quotes doubled inside.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace cf::dbfutil {

using CsvRow = std::vector<std::string>;

// Reads the next row; nullopt at the end of the input. A line break inside quotes belongs to
// the field; CR LF and LF both end a row.
std::optional<CsvRow> readCsvRow(std::istream& in);

std::string csvField(const std::string& text);
std::string csvLine(const CsvRow& row);

}  // namespace cf::dbfutil
