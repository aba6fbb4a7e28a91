#pragma once
// Opening workbooks and looking at their cells in the reader tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "spreadsheet.h"

namespace kestrova::testing {

// The cell at a sheet position; Empty outside the range.
inline spreadsheet::Value at(const spreadsheet::Range& r, std::uint32_t row, std::uint32_t col) {
  if (row < r.top || col < r.left || row >= r.top + r.height || col >= r.left + r.width) return spreadsheet::Empty{};
  return r.cells[(row - r.top) * r.width + (col - r.left)];
}

// The reader open_workbook gives, or nullptr with a failure recorded.
inline std::unique_ptr<spreadsheet::WorkbookReader> open(const std::vector<std::uint8_t>& bytes) {
  auto reader = spreadsheet::open_workbook(bytes);
  if (!reader) {
    ADD_FAILURE() << reader.error();
    return nullptr;
  }
  return std::move(*reader);
}

}  // namespace kestrova::testing
