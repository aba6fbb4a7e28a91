/*
 * Decodes the BIFF12 record parts of an xlsb package. RecordReader pulls bytes from a ByteInput
 * into a sliding buffer and cuts them into records with a variable-length type and size.
 * read_workbook_part, read_shared_strings, read_cell_formats and read_worksheet each loop over
 * next(), act on the record types they need and skip the rest. A record's data points into the
 * reader's buffer and holds only until the next call to next(). read_worksheet passes cells and
 * merged regions to a SheetSink and stops at the first refusal.
 */
#include "xlsb_records.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/little_endian.h"
#include "base/utf8.h"
#include "biff8_common.h"
#include "sheet_cells.h"

namespace kestrova::spreadsheet::xlsb {

namespace {

// Record type numbers as RecordReader::next decodes them.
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
  kMergeCell = 0x00B0,
  kBeginCellXfs = 0x0269,
  kEndCellXfs = 0x026A,
};

// The largest row and column a worksheet can have.
constexpr std::uint32_t kMaxRow = kSheetRows - 1;
constexpr std::uint32_t kMaxCol = kSheetColumns - 1;
// The count of a nullable wide string that marks "no string"; wide_string turns it into an empty
// text.
constexpr std::uint32_t kNullString = 0xFFFFFFFF;
// Each refill asks the input for at least this many bytes (64 KiB).
constexpr std::size_t kReadPiece = std::size_t{64} << 10;

// An XLWideString at `at`: a 32-bit count of UTF-16 code units and the units.
// Advances `at` past it; none when it runs past the data.
std::optional<std::string> wide_string(std::span<const std::uint8_t> data, std::size_t& at,
                                       bool nullable = false) {
  // This check comes first so the subtraction in the length test below cannot wrap.
  if (at + 4 > data.size()) return std::nullopt;
  const std::uint32_t cch = load_le32(data, at);
  if (nullable && cch == kNullString) {
    at += 4;
    return std::string();
  }
  // The count is widened to 64 bits before doubling, so a count near 2^32 cannot overflow.
  // Example: cch 3 needs 6 bytes after the 4-byte count.
  const std::uint64_t bytes = 2ull * cch;
  if (bytes > data.size() - at - 4) return std::nullopt;
  const std::string_view units(reinterpret_cast<const char*>(data.data() + at + 4),
                               static_cast<std::size_t>(bytes));
  at += 4 + static_cast<std::size_t>(bytes);
  return utf16_bytes_to_utf8(units, false);
}

}  // namespace

// Never fails. Past the end it returns 0, which RecordReader::fill takes as the end of the part.
std::optional<std::size_t> SpanInput::read(char* out, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size() - pos_);
  std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::expected<bool, std::string> RecordReader::fill(std::size_t n) {
  // Loops until n unread bytes are buffered or the input ends. If the part ends first, it returns
  // false rather than an error, and what was read stays buffered.
  while (end_ - pos_ < n) {
    if (done_) return false;
    if (pos_ > 0) {
      // Keep only what is still to be read, at the front.
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      base_ += pos_;
      pos_ = 0;
    }
    // pos_ is 0 by this point, so end_ < n and n - end_ cannot wrap. The read asks for at least
    // that shortfall.
    const std::size_t want = std::max(kReadPiece, n - end_);
    if (buffer_.size() < end_ + want) buffer_.resize(end_ + want);
    const auto got = part_.read(reinterpret_cast<char*>(buffer_.data() + end_), want);
    if (!got) {
      const std::string why = part_.failure_text();
      return std::unexpected("part cannot be read at offset " + std::to_string(offset()) +
                             (why.empty() ? "" : ": " + why));
    }
    // A zero-byte read marks the end. If the buffer is still short, the next pass then returns
    // false.
    if (*got == 0) done_ = true;
    end_ += *got;
  }
  return true;
}

std::expected<std::optional<Record>, std::string> RecordReader::next() {
  // A header is at most six bytes; near the end of the part fewer are there.
  auto have = fill(6);
  if (!have) return std::unexpected(have.error());
  // A short fill is not an error here. No bytes at all means a clean end of the part, while one to
  // five bytes must still hold a whole header.
  if (pos_ >= end_) return std::nullopt;
  const std::uint64_t at = offset();
  auto past_end = [&] {
    return std::unexpected("record header runs past the end of the part at offset " +
                           std::to_string(at));
  };
  std::size_t p = pos_;
  std::uint32_t type = 0;
  // The type is one or two bytes of 7 bits each, low bits first, with the high bit meaning another
  // byte follows. Example: bytes 0x91 0x01 give 0x11 | 1<<7 = 0x91, kBeginSheetData.
  for (int i = 0; i < 2; ++i) {
    if (p >= end_) return past_end();
    const std::uint8_t b = buffer_[p++];
    type |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
    if (i == 1) return std::unexpected("record type is longer than two bytes");
  }
  std::uint32_t size = 0;
  // The size uses the same scheme over up to four bytes, so it always stays below 2^28.
  for (int i = 0; i < 4; ++i) {
    if (p >= end_) return past_end();
    const std::uint8_t b = buffer_[p++];
    size |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
    if (i == 3) return std::unexpected("record size is longer than four bytes");
  }
  // Sizes above kMaxRecord are refused before fill grows the buffer to hold them.
  if (size > kMaxRecord) return std::unexpected("record too long at offset " + std::to_string(at));
  const std::size_t header = p - pos_;
  have = fill(header + size);
  if (!have) return std::unexpected(have.error());
  // false means the part ended before header + size bytes arrived.
  if (!*have) {
    return std::unexpected("record runs past the end of the part at offset " + std::to_string(at));
  }
  // The span points into buffer_, which a later fill may move or reallocate.
  Record r{type, std::span<const std::uint8_t>(buffer_.data() + pos_ + header, size)};
  pos_ += header + size;
  return r;
}

std::expected<WorkbookPart, std::string> read_workbook_part(ByteInput& part) {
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
        // Only bit 0 of the flags word is read, and it sets the 1904 date system.
        out.date1904 = (load_le32(data, 0) & 1u) != 0;
        break;
      case kBundleSheet: {
        if (data.size() < 8) return std::unexpected("sheet record is too short");
        // The strings start after 8 bytes of fixed fields. The id may be the null string. Bits 0-1
        // of the first word give the sheet state, and any nonzero value counts as hidden.
        std::size_t at = 8;
        auto rel = wide_string(data, at, true);
        // The name is read only when the id parsed, because `at` is valid only past a parsed id.
        auto name = rel ? wide_string(data, at) : std::nullopt;
        if (!name) return std::unexpected("sheet record is damaged");
        out.sheets.push_back(
            BundleSheet{std::move(*name), std::move(*rel), (load_le32(data, 0) & 3u) != 0});
        break;
      }
      default:
        break;
    }
  }
  return out;
}

std::expected<StringTable, std::string> read_shared_strings(ByteInput& part, ReadBudget& budget) {
  StringTable out;
  RecordReader reader(part);
  while (true) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) break;
    // Every other record type in the part is skipped.
    if ((*rec)->type != kSstItem) continue;
    std::size_t at = 1;  // the option byte (runs, phonetic text) comes first
    auto s = wide_string((*rec)->data, at);
    if (!s) return std::unexpected("shared string is damaged");
    if (!out.add(*s, budget)) {
      return std::unexpected("shared strings pass the text budget");
    }
  }
  return out;
}

std::expected<std::vector<NumberFormatKind>, std::string> read_cell_formats(ByteInput& part) {
  // Format ids are resolved only after the whole part has been read, so the order of format and XF
  // records does not matter.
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
        // A later format record with the same id replaces the earlier one.
        custom[load_le16(data, 0)] = format_code_kind(*code);
        break;
      }
      case kBeginCellXfs:
        in_cell_xfs = true;
        break;
      case kEndCellXfs:
        in_cell_xfs = false;
        break;
      case kXf:
        // Cell style formats (cellStyleXfs) use the same record; only cellXfs index cells.
        if (!in_cell_xfs) break;
        if (data.size() < 4) return std::unexpected("cell format record is too short");
        // The format id is the 16-bit field at offset 2. The XF's position in this vector is the
        // index that cells carry.
        xf_formats.push_back(load_le16(data, 2));
        break;
      default:
        break;
    }
  }
  std::vector<NumberFormatKind> out;
  out.reserve(xf_formats.size());
  for (std::uint16_t f : xf_formats) {
    const auto it = custom.find(f);
    // Ids without a custom format fall back to the built-in table.
    out.push_back(it != custom.end() ? it->second : builtin_format_kind(f));
  }
  return out;
}

Status read_worksheet(ByteInput& part, const SheetContext& context, SheetSink& sink) {
  RecordReader reader(part);
  bool in_data = false;
  // The row of the latest row header. Every cell takes its row from it, and it carries over past
  // an end of sheet data.
  std::optional<std::uint32_t> row;
  for (;;) {
    // The offset is taken before next() so that errors name the start of the record.
    const std::uint64_t at = reader.offset();
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) break;
    const std::uint32_t type = (*rec)->type;
    const auto data = (*rec)->data;
    auto damaged = [&](const char* what) {
      return std::unexpected(std::string(what) + " at offset " + std::to_string(at));
    };
    if (type == kBeginSheetData) {
      in_data = true;
      continue;
    }
    if (type == kEndSheetData) {
      in_data = false;
      continue;
    }
    // Merge records are taken wherever they appear, including outside sheet data.
    if (type == kMergeCell) {
      // An RfX: first row, last row, first column, last column.
      if (data.size() < 16) return damaged("merged cell record is too short");
      // An RfX lists rows before columns, so the fields at offsets 0, 8, 4 and 12 fill first_row,
      // first_col, last_row and last_col.
      const MergedRegion m{load_le32(data, 0), load_le32(data, 8), load_le32(data, 4),
                           load_le32(data, 12)};
      if (m.last_row > kMaxRow || m.last_col > kMaxCol)
        return damaged("merged cell outside the sheet");
      // An inverted region passes the bounds check and is not sent to the sink. Only a refusal by
      // the sink fails the read.
      if (m.first_row <= m.last_row && m.first_col <= m.last_col && !sink.merged(m))
        return std::unexpected("refused by the sink");
      continue;
    }
    if (!in_data) continue;
    if (type == kRowHeader) {
      if (data.size() < 4) return damaged("row record is too short");
      if (load_le32(data, 0) > kMaxRow) return damaged("row number is outside the sheet");
      row = load_le32(data, 0);
      continue;
    }
    // Types 0x0001 to 0x000B plus rich strings are cells. The row header, 0x0000, was handled
    // above.
    const bool is_cell = (type >= kCellBlank && type <= kFormulaError) || type == kCellRichString;
    if (!is_cell) continue;
    if (data.size() < 8) return damaged("cell record is too short");
    if (!row) return damaged("cell record outside a row");
    const std::uint32_t col = load_le32(data, 0);
    if (col > kMaxCol) return damaged("column number is outside the sheet");
    // The low 24 bits of the second word are the cell's XF index, which format_kind looks up in
    // context.formats.
    const NumberFormatKind kind = format_kind(context.formats, load_le32(data, 4) & 0xFFFFFFu);
    auto need = [&](std::size_t n) { return data.size() >= n; };
    bool taken = true;
    switch (type) {
      case kCellBlank:
        break;  // formatting only
      case kCellRk:
        if (!need(12)) return damaged("number cell is too short");
        // The format kind and date system are passed along with the number so the value can
        // reflect them.
        taken = sink.value(*row, col, biff::rk_value(load_le32(data, 8), kind, context.date1904));
        break;
      case kCellReal:
      case kFormulaNumber:
        if (!need(16)) return damaged("number cell is too short");
        taken =
            sink.value(*row, col, number_value(load_le_double(data, 8), kind, context.date1904));
        break;
      case kCellError:
      case kFormulaError:
        if (!need(9)) return damaged("error cell is too short");
        taken = sink.value(*row, col, biff::error_value(data[8]));
        break;
      case kCellBool:
      case kFormulaBool:
        if (!need(9)) return damaged("boolean cell is too short");
        taken = sink.value(*row, col, Boolean{data[8] != 0});
        break;
      case kCellSharedString: {
        if (!need(12)) return damaged("string cell is too short");
        const std::uint32_t index = load_le32(data, 8);
        // The index is checked against the table read at open, so a SharedText sent to the sink
        // always names an existing string.
        if (index >= context.shared_strings.size())
          return damaged("shared string index out of range");
        taken = sink.value(*row, col, SharedText{index});
        break;
      }
      case kCellString:
      case kFormulaString:
      case kCellRichString: {
        std::size_t pos =
            type == kCellRichString ? 9 : 8;  // a rich string has an option byte first
        const auto s = wide_string(data, pos);
        if (!s) return damaged("string cell is damaged");
        taken = sink.value(*row, col, Text{*s});
        break;
      }
      default:
        break;
    }
    // taken stays true for blank cells, which send nothing to the sink.
    if (!taken) return std::unexpected("refused by the sink");
  }
  return {};
}

}  // namespace kestrova::spreadsheet::xlsb
