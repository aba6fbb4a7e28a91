#include "biff8_common.h"

#include <algorithm>

#include "base/utf8.h"

namespace kestrova::spreadsheet::biff {

double rk_number(std::uint32_t rk) {
  double v;
  if (rk & 2u) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  if (rk & 1u) v /= 100;
  return v;
}

ErrorValue error_value(std::uint8_t code) {
  switch (code) {
    case 0x07: return ErrorValue{0};  // #DIV/0!
    case 0x2A: return ErrorValue{1};  // #N/A
    case 0x1D: return ErrorValue{2};  // #NAME?
    case 0x00: return ErrorValue{3};  // #NULL!
    case 0x24: return ErrorValue{4};  // #NUM!
    case 0x17: return ErrorValue{5};  // #REF!
    case 0x2B: return ErrorValue{7};  // #GETTING_DATA
    default: return ErrorValue{6};    // #VALUE! and codes no program writes
  }
}

namespace {

// Serials of the 1904 system count from 1904-01-01; the 1900 count is 1462 days
// ahead. A value below one day is a time of day in either system and stays.
double to_1900_count(double v, bool date1904) { return date1904 && v >= 1 ? v + 1462 : v; }

}  // namespace

Value number_value(double v, NumberFormatKind kind, bool date1904) {
  switch (kind) {
    case NumberFormatKind::DateTime: return DateTimeSerial{to_1900_count(v, date1904), false};
    case NumberFormatKind::Duration: return DateTimeSerial{v, true};
    case NumberFormatKind::Plain: break;
  }
  return Float{v};
}


RangeBuilder::Placed RangeBuilder::encode(std::uint32_t row, std::uint32_t col, Value value) {
  Placed p;
  p.row = row;
  p.col = col;
  if (const auto* f = std::get_if<Float>(&value)) {
    p.number = f->value;
  } else if (const auto* d = std::get_if<DateTimeSerial>(&value)) {
    p.number = d->value;
    p.tag = d->duration ? Tag::Duration : Tag::DateTime;
  } else if (const auto* b = std::get_if<Boolean>(&value)) {
    p.tag = Tag::Boolean;
    p.index = b->value ? 1 : 0;
  } else if (const auto* e = std::get_if<ErrorValue>(&value)) {
    p.tag = Tag::Error;
    p.index = e->code;
  } else if (auto* t = std::get_if<Text>(&value)) {
    p.tag = Tag::Text;
    p.index = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(std::move(t->value));
  } else {
    p.tag = Tag::Other;
    p.index = static_cast<std::uint32_t>(others_.size());
    others_.push_back(std::move(value));
  }
  return p;
}

Value RangeBuilder::decode(Placed& p) {
  switch (p.tag) {
    case Tag::Float: return Float{p.number};
    case Tag::DateTime: return DateTimeSerial{p.number, false};
    case Tag::Duration: return DateTimeSerial{p.number, true};
    case Tag::Boolean: return Boolean{p.index != 0};
    case Tag::Error: return ErrorValue{static_cast<std::uint8_t>(p.index)};
    case Tag::Shared: return Text{(*shared_)[p.index]};
    case Tag::Text: return Text{std::move(texts_[p.index])};
    case Tag::Other: break;
  }
  return std::move(others_[p.index]);
}

void RangeBuilder::set(std::uint32_t row, std::uint32_t col, Value value) {
  // More cell records than the cap allows cells cannot fit the cap (short of
  // records repeating one cell, which no program writes); stop collecting.
  if (cells_.size() >= kMaxRangeCells) {
    overflow_ = true;
    return;
  }
  cells_.push_back(encode(row, col, std::move(value)));
}

void RangeBuilder::set_shared(std::uint32_t row, std::uint32_t col, std::uint32_t index) {
  if (cells_.size() >= kMaxRangeCells) {
    overflow_ = true;
    return;
  }
  Placed p;
  p.row = row;
  p.col = col;
  p.tag = Tag::Shared;
  p.index = index;
  cells_.push_back(p);
}

void RangeBuilder::replace(std::size_t index, Value value) {
  if (index < cells_.size()) cells_[index] = encode(cells_[index].row, cells_[index].col, std::move(value));
}

std::expected<Range, std::string> RangeBuilder::finish() {
  Range range;
  if (overflow_) return std::unexpected("sheet has more cells than a range may hold");
  if (cells_.empty()) return range;
  std::uint32_t top = cells_[0].row, bottom = top, left = cells_[0].col, right = left;
  for (const auto& c : cells_) {
    top = std::min(top, c.row);
    bottom = std::max(bottom, c.row);
    left = std::min(left, c.col);
    right = std::max(right, c.col);
  }
  const std::uint64_t height = static_cast<std::uint64_t>(bottom) - top + 1;
  const std::uint64_t width = static_cast<std::uint64_t>(right) - left + 1;
  if (height > kMaxRangeCells || width > kMaxRangeCells || height * width > kMaxRangeCells) {
    return std::unexpected("used range is too large");
  }
  range.top = top;
  range.left = left;
  range.height = static_cast<std::uint32_t>(height);
  range.width = static_cast<std::uint32_t>(width);
  range.cells.resize(static_cast<std::size_t>(height * width));
  // Later records for the same cell win, as the file's last word on it.
  for (auto& c : cells_) {
    range.cells[static_cast<std::size_t>((c.row - top) * width + (c.col - left))] = decode(c);
  }
  cells_.clear();
  texts_.clear();
  others_.clear();
  return range;
}

}  // namespace kestrova::spreadsheet::biff
