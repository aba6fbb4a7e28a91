#include "xlsb_records.h"

#include <unordered_map>

#include "base/utf8.h"
#include "biff8_common.h"

namespace kestrova::spreadsheet::xlsb {

using biff::le16;
using biff::le32;

namespace {

enum : std::uint32_t {
  kRowHeader = 0x0000,
  kCellBlank = 0x0001,
  kCellRk = 0x0002,
  kCellError = 0x0003,
  kCellBool = 0x0004,
  kCellReal = 0x0005,
  kCellString = 0x0006,
  kCellSharedString = 0x0007,
  kFormulaString = 0x0008,
  kFormulaNumber = 0x0009,
  kFormulaBool = 0x000A,
  kFormulaError = 0x000B,
  kSstItem = 0x0013,
  kFormat = 0x002C,
  kXf = 0x002F,
  kCellRichString = 0x003E,
  kBeginSheetData = 0x0091,
  kEndSheetData = 0x0092,
  kWorkbookProperties = 0x0099,
  kBundleSheet = 0x009C,
  kBeginCellXfs = 0x0269,
  kEndCellXfs = 0x026A,
};

// The largest row and column a worksheet can have (1,048,576 rows, 16,384 columns).
constexpr std::uint32_t kMaxRow = 0xFFFFF;
constexpr std::uint32_t kMaxCol = 0x3FFF;
constexpr std::uint32_t kNullString = 0xFFFFFFFF;

// An XLWideString at `at`: a 32-bit count of UTF-16 code units and the units.
// Advances `at` past it; none when it runs past the data.
std::optional<std::string> wide_string(std::span<const std::uint8_t> data, std::size_t& at, bool nullable = false) {
  if (at + 4 > data.size()) return std::nullopt;
  const std::uint32_t cch = le32(data, at);
  if (nullable && cch == kNullString) {
    at += 4;
    return std::string();
  }
  const std::uint64_t bytes = 2ull * cch;
  if (bytes > data.size() - at - 4) return std::nullopt;
  std::u16string units(cch, u'\0');
  for (std::uint32_t i = 0; i < cch; ++i) units[i] = static_cast<char16_t>(le16(data, at + 4 + 2 * i));
  at += 4 + static_cast<std::size_t>(bytes);
  return kestrova::utf16_to_utf8(units);
}

}  // namespace

std::expected<std::optional<Record>, std::string> RecordReader::next() {
  if (pos_ >= part_.size()) return std::nullopt;
  std::uint32_t type = 0;
  for (int i = 0; i < 2; ++i) {
    if (pos_ >= part_.size()) return std::unexpected("record header runs past the end of the part");
    const std::uint8_t b = part_[pos_++];
    type |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
    if (i == 1) return std::unexpected("record type is longer than two bytes");
  }
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= part_.size()) return std::unexpected("record header runs past the end of the part");
    const std::uint8_t b = part_[pos_++];
    size |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
    if (i == 3) return std::unexpected("record size is longer than four bytes");
  }
  if (size > part_.size() - pos_) return std::unexpected("record runs past the end of the part");
  Record r{type, part_.subspan(pos_, size)};
  pos_ += size;
  return r;
}

std::expected<WorkbookPart, std::string> read_workbook_part(std::span<const std::uint8_t> part) {
  WorkbookPart out;
  RecordReader reader(part);
  while (true) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) break;
    const auto data = (*rec)->data;
    switch ((*rec)->type) {
      case kWorkbookProperties:
        if (data.size() < 4) return std::unexpected("workbook properties are too short");
        out.date1904 = (le32(data, 0) & 1u) != 0;
        break;
      case kBundleSheet: {
        if (data.size() < 8) return std::unexpected("sheet record is too short");
        std::size_t at = 8;
        auto rel = wide_string(data, at, true);
        auto name = rel ? wide_string(data, at) : std::nullopt;
        if (!name) return std::unexpected("sheet record is damaged");
        out.sheets.push_back(BundleSheet{std::move(*name), std::move(*rel), (le32(data, 0) & 3u) != 0});
        break;
      }
      default:
        break;
    }
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> read_shared_strings(std::span<const std::uint8_t> part) {
  std::vector<std::string> out;
  RecordReader reader(part);
  while (true) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) break;
    if ((*rec)->type != kSstItem) continue;
    std::size_t at = 1;  // the option byte (runs, phonetic text) comes first
    auto s = wide_string((*rec)->data, at);
    if (!s) return std::unexpected("shared string is damaged");
    out.push_back(std::move(*s));
  }
  return out;
}

std::expected<std::vector<NumberFormatKind>, std::string> read_cell_formats(std::span<const std::uint8_t> part) {
  std::unordered_map<std::uint16_t, NumberFormatKind> custom;
  std::vector<std::uint16_t> xf_formats;
  bool in_cell_xfs = false;
  RecordReader reader(part);
  while (true) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) break;
    const auto data = (*rec)->data;
    switch ((*rec)->type) {
      case kFormat: {
        if (data.size() < 2) return std::unexpected("number format record is too short");
        std::size_t at = 2;
        auto code = wide_string(data, at);
        if (!code) return std::unexpected("number format code is damaged");
        custom[le16(data, 0)] = format_code_kind(*code);
        break;
      }
      case kBeginCellXfs: in_cell_xfs = true; break;
      case kEndCellXfs: in_cell_xfs = false; break;
      case kXf:
        // Cell style formats (cellStyleXfs) use the same record; only cellXfs index cells.
        if (!in_cell_xfs) break;
        if (data.size() < 4) return std::unexpected("cell format record is too short");
        xf_formats.push_back(le16(data, 2));
        break;
      default:
        break;
    }
  }
  std::vector<NumberFormatKind> out;
  out.reserve(xf_formats.size());
  for (std::uint16_t f : xf_formats) {
    const auto it = custom.find(f);
    out.push_back(it != custom.end() ? it->second : builtin_format_kind(f));
  }
  return out;
}

std::expected<Range, std::string> read_worksheet(std::span<const std::uint8_t> part, const SheetContext& context) {
  biff::RangeBuilder cells(&context.shared_strings);
  // The smallest cell record (a blank) takes 10 bytes; a valued one at least 11.
  cells.reserve(part.size() / 11);
  RecordReader reader(part);
  bool in_data = false;
  std::optional<std::uint32_t> row;
  while (true) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) break;
    const std::uint32_t type = (*rec)->type;
    const auto data = (*rec)->data;
    if (type == kBeginSheetData) {
      in_data = true;
      continue;
    }
    if (type == kEndSheetData) break;
    if (!in_data) continue;
    if (type == kRowHeader) {
      if (data.size() < 4) return std::unexpected("row record is too short");
      if (le32(data, 0) > kMaxRow) return std::unexpected("row number is outside the sheet");
      row = le32(data, 0);
      continue;
    }
    const bool is_cell = (type >= kCellBlank && type <= kFormulaError) || type == kCellRichString;
    if (!is_cell) continue;
    if (data.size() < 8) return std::unexpected("cell record is too short");
    if (!row) return std::unexpected("cell record outside a row");
    const std::uint32_t col = le32(data, 0);
    if (col > kMaxCol) return std::unexpected("column number is outside the sheet");
    const std::uint32_t style = le32(data, 4) & 0xFFFFFFu;
    const NumberFormatKind kind = style < context.formats.size() ? context.formats[style] : NumberFormatKind::Plain;
    auto need = [&](std::size_t n) { return data.size() >= n; };
    switch (type) {
      case kCellBlank:
        break;  // formatting only
      case kCellRk: {
        if (!need(12)) return std::unexpected("number cell is too short");
        const std::uint32_t rk = le32(data, 8);
        cells.set(*row, col, biff::rk_value(rk, kind, context.date1904));
        break;
      }
      case kCellReal:
      case kFormulaNumber:
        if (!need(16)) return std::unexpected("number cell is too short");
        cells.set(*row, col, biff::number_value(biff::le_double(data, 8), kind, context.date1904));
        break;
      case kCellError:
      case kFormulaError:
        if (!need(9)) return std::unexpected("error cell is too short");
        cells.set(*row, col, biff::error_value(data[8]));
        break;
      case kCellBool:
      case kFormulaBool:
        if (!need(9)) return std::unexpected("boolean cell is too short");
        cells.set(*row, col, Boolean{data[8] != 0});
        break;
      case kCellSharedString: {
        if (!need(12)) return std::unexpected("string cell is too short");
        const std::uint32_t index = le32(data, 8);
        if (index >= context.shared_strings.size()) return std::unexpected("shared string index out of range");
        cells.set_shared(*row, col, index);
        break;
      }
      case kCellString:
      case kFormulaString:
      case kCellRichString: {
        std::size_t at = type == kCellRichString ? 9 : 8;  // a rich string has an option byte first
        auto s = wide_string(data, at);
        if (!s) return std::unexpected("string cell is damaged");
        cells.set(*row, col, Text{std::move(*s)});
        break;
      }
      default:
        break;
    }
  }
  return cells.finish();
}

}  // namespace kestrova::spreadsheet::xlsb
