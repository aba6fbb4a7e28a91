#include "sheet_cells.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kestrova::spreadsheet {

std::size_t value_text_size(const Value& value) {
  if (const auto* t = std::get_if<Text>(&value)) return t->value.size();
  if (const auto* t = std::get_if<IsoDateTime>(&value)) return t->value.size();
  if (const auto* t = std::get_if<IsoDuration>(&value)) return t->value.size();
  return 0;
}

bool CellCollector::add(std::uint32_t row, std::uint32_t col, Value value) {
  if (std::holds_alternative<Empty>(value)) return true;
  if (values_.size() >= kMaxRangeCells) return false;
  text_bytes_ += value_text_size(value);
  if (text_bytes_ > kMaxSheetTextBytes) return false;
  if (values_.empty()) {
    top_ = bottom_ = row;
    left_ = right_ = col;
  } else {
    top_ = std::min(top_, row);
    bottom_ = std::max(bottom_, row);
    left_ = std::min(left_, col);
    right_ = std::max(right_, col);
    if ((std::uint64_t{bottom_} - top_ + 1) * (std::uint64_t{right_} - left_ + 1) > kMaxRangeCells) return false;
  }
  values_.push_back(std::move(value));
  positions_.push_back({row, col});
  return true;
}

void CellCollector::expect(std::uint64_t count) {
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxRangeCells));
  values_.reserve(n);
  positions_.reserve(n);
}

std::expected<Range, std::string> CellCollector::finish() {
  Range range;
  if (values_.empty()) return range;
  const std::uint64_t height = std::uint64_t{bottom_} - top_ + 1;
  const std::uint64_t width = std::uint64_t{right_} - left_ + 1;
  if (height * width > kMaxRangeCells) return std::unexpected("used range too large");
  range.top = top_;
  range.left = left_;
  range.height = static_cast<std::uint32_t>(height);
  range.width = static_cast<std::uint32_t>(width);
  const auto index = [&](const Position& p) { return (std::uint64_t{p.row} - top_) * width + (p.col - left_); };
  bool ordered = true;
  for (std::size_t i = 1; i < positions_.size() && ordered; ++i) ordered = index(positions_[i - 1]) < index(positions_[i]);
  if (ordered) {
    // Spread the values over the gaps from the back: each value only moves
    // towards the end, onto a slot no value still waiting occupies.
    values_.resize(height * width);
    for (std::size_t i = positions_.size(); i-- > 0;) {
      const std::uint64_t to = index(positions_[i]);
      if (to == i) break;  // everything before is in place too
      values_[to] = std::move(values_[i]);
      values_[i] = Empty{};
    }
    range.cells = std::move(values_);
  } else {
    range.cells.resize(height * width);
    for (std::size_t i = 0; i < positions_.size(); ++i) range.cells[index(positions_[i])] = std::move(values_[i]);
  }
  values_ = {};
  positions_ = {};
  return range;
}

std::optional<CellRef> parse_cell_ref(std::string_view ref) {
  std::size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint32_t col = 0;
  std::size_t letters = 0;
  for (; i < ref.size() && letters < 4; ++i, ++letters) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
  }
  if (letters == 0 || col > 16384) return std::nullopt;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint32_t row = 0;
  std::size_t digits = 0;
  for (; i < ref.size(); ++i, ++digits) {
    const char c = ref[i];
    if (c < '0' || c > '9' || digits >= 8) return std::nullopt;
    row = row * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (digits == 0 || row == 0 || row > 1048576) return std::nullopt;
  return CellRef{row - 1, col - 1};
}

std::optional<std::uint8_t> error_code(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kTexts = {"#DIV/0!", "#N/A",  "#NAME?",  "#NULL!",
                                                             "#NUM!",   "#REF!", "#VALUE!", "#DATA!"};
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    if (text == kTexts[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace kestrova::spreadsheet
