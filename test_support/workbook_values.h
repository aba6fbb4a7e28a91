#pragma once
// The values of a workbook read through the reader component, kept for the
// reader tests: every sheet's used range as a dense block of values (shared
// strings resolved to their text), its merged regions, or why it failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "spreadsheet/spreadsheet.h"

namespace kestrova::testing {

// A sheet's values in its used range, row-major; texts point into `texts`.
struct TestRange {
  std::uint32_t top = 0;
  std::uint32_t left = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::vector<spreadsheet::Value> cells;
  std::shared_ptr<std::deque<std::string>> texts = std::make_shared<std::deque<std::string>>();
};

// The cell at a sheet position; Empty outside the range.
inline spreadsheet::Value at(const TestRange& r, std::uint32_t row, std::uint32_t col) {
  if (row < r.top || col < r.left || row >= r.top + r.height || col >= r.left + r.width)
    return spreadsheet::Empty{};
  return r.cells[(row - r.top) * r.width + (col - r.left)];
}

// A whole workbook as read.
class TestWorkbook : public spreadsheet::WorkbookSink, spreadsheet::SheetSink {
 public:
  spreadsheet::WorkbookKind kind() const { return kind_; }
  const std::vector<spreadsheet::SheetInfo>& sheets() const { return infos_; }
  // The first sheet of that name.
  std::expected<TestRange, std::string> sheet_range(std::string_view name) const {
    for (std::size_t i = 0; i < infos_.size(); ++i) {
      if (infos_[i].name == name) return ranges_[i];
    }
    return std::unexpected("no such sheet");
  }
  std::expected<std::vector<spreadsheet::MergedRegion>, std::string> merged_regions(
      std::string_view name) const {
    for (std::size_t i = 0; i < infos_.size(); ++i) {
      if (infos_[i].name != name) continue;
      if (!ranges_[i]) return std::unexpected(ranges_[i].error());
      return merged_[i];
    }
    return std::unexpected("no such sheet");
  }
  // Why the workbook as a whole stopped, if it did.
  const std::optional<std::string>& failure() const { return failure_; }

  // Reads everything the reader gives.
  void read(spreadsheet::WorkbookReader& reader) {
    kind_ = reader.kind();
    strings_ = &reader.strings();
    if (auto done = reader.read(*this); !done) failure_ = done.error();
  }

 private:
  spreadsheet::SheetSink& begin_sheet(const spreadsheet::SheetInfo& info) override {
    infos_.push_back(info);
    values_.clear();
    merged_.emplace_back();
    texts_ = std::make_shared<std::deque<std::string>>();
    return *this;
  }
  void end_sheet(const spreadsheet::Status& read) override {
    if (!read) {
      ranges_.push_back(std::unexpected(read.error()));
      return;
    }
    TestRange range;
    range.texts = texts_;
    if (!values_.empty()) {
      std::uint32_t top = UINT32_MAX, left = UINT32_MAX, bottom = 0, right = 0;
      for (const auto& [pos, value] : values_) {
        top = std::min(top, pos.first);
        bottom = std::max(bottom, pos.first);
        left = std::min(left, pos.second);
        right = std::max(right, pos.second);
      }
      range.top = top;
      range.left = left;
      range.height = bottom - top + 1;
      range.width = right - left + 1;
      range.cells.resize(std::size_t{range.height} * range.width);
      for (const auto& [pos, value] : values_) {
        range.cells[(pos.first - top) * range.width + (pos.second - left)] = value;
      }
    }
    ranges_.push_back(std::move(range));
  }
  bool value(std::uint32_t row, std::uint32_t col, const spreadsheet::Value& v) override {
    namespace ss = spreadsheet;
    if (std::holds_alternative<ss::Empty>(v)) return true;
    // Texts are kept, so the values can point at them after the call.
    const auto keep = [&](std::string_view text) -> std::string_view {
      return texts_->emplace_back(text);
    };
    ss::Value kept = v;
    if (const auto* t = std::get_if<ss::Text>(&v)) kept = ss::Text{keep(t->value)};
    if (const auto* t = std::get_if<ss::IsoDateTime>(&v)) kept = ss::IsoDateTime{keep(t->value)};
    if (const auto* t = std::get_if<ss::IsoDuration>(&v)) kept = ss::IsoDuration{keep(t->value)};
    if (const auto* s = std::get_if<ss::SharedText>(&v)) {
      EXPECT_LT(s->index, strings_->size());
      kept = ss::Text{keep(s->index < strings_->size() ? strings_->at(s->index) : "")};
    }
    values_[{row, col}] = kept;
    return true;
  }
  bool merged(const spreadsheet::MergedRegion& region) override {
    merged_.back().push_back(region);
    return true;
  }

  spreadsheet::WorkbookKind kind_ = spreadsheet::WorkbookKind::Xlsx;
  const spreadsheet::StringTable* strings_ = nullptr;
  std::vector<spreadsheet::SheetInfo> infos_;
  std::vector<std::expected<TestRange, std::string>> ranges_;
  std::vector<std::vector<spreadsheet::MergedRegion>> merged_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, spreadsheet::Value> values_;
  std::shared_ptr<std::deque<std::string>> texts_;
  std::optional<std::string> failure_;
};

// The workbook the bytes hold, read whole with a budget of its own; nullptr
// with a failure recorded when it does not open.
inline std::unique_ptr<TestWorkbook> open(const std::vector<std::uint8_t>& bytes) {
  ReadBudget budget;
  auto reader = spreadsheet::open_workbook(bytes, budget);
  if (!reader) {
    ADD_FAILURE() << reader.error();
    return nullptr;
  }
  auto book = std::make_unique<TestWorkbook>();
  book->read(**reader);
  return book;
}

// Whether the bytes open as a workbook at all (for tests of refusal).
inline std::expected<void, std::string> opens(const std::vector<std::uint8_t>& bytes) {
  ReadBudget budget;
  auto reader = spreadsheet::open_workbook(bytes, budget);
  if (!reader) return std::unexpected(reader.error());
  return {};
}

}  // namespace kestrova::testing
