#include "biff8.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <unordered_map>

#include "base/utf8.h"
#include "biff8_common.h"

namespace kestrova::spreadsheet::biff8 {

using biff::le16;
using biff::le32;

namespace {

enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodepage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kMergedCells = 0x00E5,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
  // The BOF records of BIFF2, BIFF3 and BIFF4.
  kBof2 = 0x0009,
  kBof3 = 0x0209,
  kBof4 = 0x0409,
};

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;  // Excel 5 and 95
constexpr std::uint16_t kGlobalsType = 0x0005;

// One record with the CONTINUE records that follow it: parts[0] is the record's
// own data, the rest the continuations.
struct Record {
  std::uint16_t type = 0;
  std::span<const std::span<const std::uint8_t>> parts;
  std::span<const std::uint8_t> data() const { return parts[0]; }
};

class RecordReader {
 public:
  RecordReader(std::span<const std::uint8_t> stream, std::size_t pos) : stream_(stream), pos_(pos) {}

  bool at_end() const { return pos_ >= stream_.size(); }

  // The next record, or an error when its length runs past the stream.
  std::expected<Record, std::string> next() {
    parts_.clear();
    std::uint16_t type = 0;
    auto first = header(type);
    if (!first) return std::unexpected(first.error());
    parts_.push_back(*first);
    // Continuations are gathered for every record; only strings look at them.
    while (pos_ + 4 <= stream_.size() && le16(stream_, pos_) == kContinue) {
      std::uint16_t ignored = 0;
      auto more = header(ignored);
      if (!more) return std::unexpected(more.error());
      parts_.push_back(*more);
    }
    return Record{type, parts_};
  }

 private:
  std::expected<std::span<const std::uint8_t>, std::string> header(std::uint16_t& type) {
    if (pos_ + 4 > stream_.size()) return std::unexpected("record header runs past the end of the stream");
    type = le16(stream_, pos_);
    const std::size_t length = le16(stream_, pos_ + 2);
    if (pos_ + 4 + length > stream_.size()) return std::unexpected("record runs past the end of the stream");
    auto data = stream_.subspan(pos_ + 4, length);
    pos_ += 4 + length;
    return data;
  }

  std::span<const std::uint8_t> stream_;
  std::size_t pos_;
  std::vector<std::span<const std::uint8_t>> parts_;
};

// Reads a record's data across its CONTINUE boundaries. Plain fields read
// straight through; the characters of a string restart with a fresh option byte
// (compressed or not) at each boundary, as the format lays them out.
class ContinuedData {
 public:
  explicit ContinuedData(std::span<const std::span<const std::uint8_t>> parts) : parts_(parts) {}

  bool u8(std::uint8_t& v) {
    std::uint8_t b[1];
    if (!read(b, 1)) return false;
    v = b[0];
    return true;
  }
  bool u16(std::uint16_t& v) {
    std::uint8_t b[2];
    if (!read(b, 2)) return false;
    v = le16(b, 0);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint8_t b[4];
    if (!read(b, 4)) return false;
    v = le32(b, 0);
    return true;
  }
  bool skip(std::uint64_t n) {
    while (n > 0) {
      if (!settle()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - pos_));
      pos_ += take;
      n -= take;
    }
    return true;
  }

  // Reads cch characters, the first run stored with 16 bits each when `wide`.
  // BIFF8 starts each continuation of the characters with an option byte;
  // BIFF5 strings are bytes throughout (restart_options false).
  bool chars(std::uint32_t cch, bool wide, const Codepage& codepage, std::u16string& out, bool restart_options = true) {
    while (cch > 0) {
      if (pos_ == parts_[part_].size()) {
        if (part_ + 1 >= parts_.size()) return false;
        ++part_;
        pos_ = 0;
        if (restart_options) {
          std::uint8_t flags = 0;
          if (!u8(flags)) return false;
          wide = (flags & 1) != 0;
        }
      }
      const auto data = parts_[part_].subspan(pos_);
      const std::size_t width = wide ? 2 : 1;
      const std::size_t n = std::min<std::size_t>(cch, data.size() / width);
      if (n == 0) return false;  // half a character before a boundary
      if (wide) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char16_t>(le16(data, 2 * i)));
      } else {
        codepage.decode(data.first(n), out);
      }
      pos_ += n * width;
      cch -= static_cast<std::uint32_t>(n);
    }
    return true;
  }

 private:
  // Moves past exhausted parts; false when no data is left.
  bool settle() {
    while (pos_ == parts_[part_].size()) {
      if (part_ + 1 >= parts_.size()) return false;
      ++part_;
      pos_ = 0;
    }
    return true;
  }
  bool read(std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!settle()) return false;
      out[i] = parts_[part_][pos_++];
    }
    return true;
  }

  std::span<const std::span<const std::uint8_t>> parts_;
  std::size_t part_ = 0;
  std::size_t pos_ = 0;
};

// A string with a 16-bit (XLUnicodeString) or 8-bit (ShortXLUnicodeString)
// character count, an option byte and the characters, as in LABEL, STRING,
// FORMAT and BOUNDSHEET. In BIFF5 the same strings have no option byte: the
// characters are bytes in the workbook's code page.
bool read_plain_string(ContinuedData& in, bool short_count, bool biff5, const Codepage& codepage, std::string& out) {
  std::uint32_t cch = 0;
  if (short_count) {
    std::uint8_t n = 0;
    if (!in.u8(n)) return false;
    cch = n;
  } else {
    std::uint16_t n = 0;
    if (!in.u16(n)) return false;
    cch = n;
  }
  std::uint8_t flags = 0;
  if (!biff5 && !in.u8(flags)) return false;
  std::u16string units;
  if (!in.chars(cch, (flags & 1) != 0, codepage, units, !biff5)) return false;
  out = kestrova::utf16_to_utf8(units);
  return true;
}

// A shared-string-table entry (XLUnicodeRichExtendedString): count, options,
// optional run count and extension size, characters, then runs and extension
// that are skipped.
bool read_rich_string(ContinuedData& in, const Codepage& codepage, std::string& out) {
  std::uint16_t cch = 0;
  std::uint8_t flags = 0;
  if (!in.u16(cch) || !in.u8(flags)) return false;
  std::uint16_t runs = 0;
  std::uint32_t ext = 0;
  if ((flags & 0x08) && !in.u16(runs)) return false;
  if ((flags & 0x04) && !in.u32(ext)) return false;
  std::u16string units;
  if (!in.chars(cch, (flags & 1) != 0, codepage, units)) return false;
  if (!in.skip(4ull * runs + ext)) return false;
  out = kestrova::utf16_to_utf8(units);
  return true;
}

std::string text_of(const Record& r, std::size_t skip, bool short_count, const Globals& g, bool& ok) {
  ContinuedData in(r.parts);
  std::string s;
  ok = in.skip(skip) && read_plain_string(in, short_count, g.biff5, g.codepage, s);
  return s;
}

// Checks that the substream at `offset` starts with a BOF record.
std::expected<RecordReader, std::string> open_substream(std::span<const std::uint8_t> stream, std::uint32_t offset) {
  if (offset >= stream.size()) return std::unexpected("sheet offset lies outside the stream");
  RecordReader reader(stream, offset);
  auto bof = reader.next();
  if (!bof) return std::unexpected(bof.error());
  if (bof->type != kBof || bof->data().size() < 4) return std::unexpected("sheet does not start with a BOF record");
  return reader;
}

}  // namespace

struct Codepage::Converter {
  UConverter* handle = nullptr;
  ~Converter() {
    if (handle != nullptr) ucnv_close(handle);
  }
};

Codepage::Codepage(std::uint16_t page) : page_(page) {
  // 1200 is UTF-16: its 8-bit strings are Latin-1. 21010 is an old alias of it.
  if (page == 1200 || page == 21010 || page == 0) return;
  std::vector<std::string> names;
  switch (page) {
    case 367: names = {"US-ASCII"}; break;
    case 10000:
    case 32768: names = {"macintosh"}; break;
    case 32769: names = {"windows-1252"}; break;
    case 65001: names = {"UTF-8"}; break;
    default:
      names = {"windows-" + std::to_string(page), "ibm-" + std::to_string(page), "cp" + std::to_string(page)};
  }
  for (const auto& name : names) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    if (U_SUCCESS(err) && c != nullptr) {
      converter_ = std::make_shared<Converter>();
      converter_->handle = c;
      return;
    }
  }
}

void Codepage::decode(std::span<const std::uint8_t> bytes, std::u16string& out) const {
  if (!converter_) {
    for (std::uint8_t b : bytes) out.push_back(static_cast<char16_t>(b));
    return;
  }
  std::u16string buffer(bytes.size() * 2 + 2, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  const std::int32_t n = ucnv_toUChars(converter_->handle, reinterpret_cast<UChar*>(buffer.data()),
                                       static_cast<std::int32_t>(buffer.size()),
                                       reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<std::int32_t>(bytes.size()), &err);
  if (U_FAILURE(err)) {
    for (std::uint8_t b : bytes) out.push_back(static_cast<char16_t>(b));
    return;
  }
  out.append(buffer.data(), static_cast<std::size_t>(n));
}

std::expected<Globals, std::string> read_globals(std::span<const std::uint8_t> stream) {
  RecordReader reader(stream, 0);
  auto bof = reader.next();
  if (!bof) return std::unexpected(bof.error());
  if (bof->type == kBof2 || bof->type == kBof3 || bof->type == kBof4) {
    return std::unexpected("workbooks older than BIFF5 are not read");
  }
  if (bof->type != kBof || bof->data().size() < 4) return std::unexpected("stream does not start with a BOF record");
  const std::uint16_t version = le16(bof->data(), 0);
  if (version != kBiff8 && version != kBiff5) return std::unexpected("workbooks older than BIFF5 are not read");
  if (le16(bof->data(), 2) != kGlobalsType) return std::unexpected("stream does not start with the workbook globals");

  Globals g;
  g.biff5 = version == kBiff5;
  // A BIFF5 workbook without a CODEPAGE record was written in Windows-1252.
  if (g.biff5) g.codepage = Codepage(1252);
  std::vector<std::uint16_t> xf_formats;
  std::unordered_map<std::uint16_t, NumberFormatKind> custom;
  struct Pending {
    std::uint32_t offset;
    bool hidden;
    std::vector<std::span<const std::uint8_t>> parts;
  };
  std::vector<std::vector<std::span<const std::uint8_t>>> sst_parts;
  std::vector<Pending> sheets;
  std::vector<std::pair<std::uint16_t, std::vector<std::span<const std::uint8_t>>>> formats;

  // Strings may come before the CODEPAGE record, so records that hold strings
  // are kept and decoded after the substream has been read.
  while (!reader.at_end()) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    const auto data = rec->data();
    if (rec->type == kEof) break;
    switch (rec->type) {
      case kFilePass: return std::unexpected("workbook is encrypted");
      case kCodepage:
        if (data.size() >= 2) g.codepage = Codepage(le16(data, 0));
        break;
      case kDateMode:
        if (data.size() >= 2) g.date1904 = le16(data, 0) != 0;
        break;
      case kXf:
        if (data.size() < 4) return std::unexpected("XF record is too short");
        xf_formats.push_back(le16(data, 2));
        break;
      case kFormat:
        if (data.size() < 2) return std::unexpected("FORMAT record is too short");
        formats.emplace_back(le16(data, 0), std::vector(rec->parts.begin(), rec->parts.end()));
        break;
      case kBoundSheet: {
        if (data.size() < 8) return std::unexpected("BOUNDSHEET record is too short");
        const std::uint8_t type = data[5];
        // 0 worksheet (and dialog sheet), 1 macro sheet; charts (2) and VBA modules (6) hold no cells.
        if (type == 0 || type == 1) {
          sheets.push_back(Pending{le32(data, 0), (data[4] & 3) != 0,
                                   std::vector(rec->parts.begin(), rec->parts.end())});
        }
        break;
      }
      case kSst:
        sst_parts.emplace_back(rec->parts.begin(), rec->parts.end());
        break;
      default:
        break;
    }
  }

  for (const auto& s : sheets) {
    bool ok = false;
    Record r{kBoundSheet, s.parts};
    std::string name = text_of(r, 6, true, g, ok);
    if (!ok) return std::unexpected("BOUNDSHEET name is damaged");
    g.sheets.push_back(BoundSheet{std::move(name), s.hidden, s.offset});
  }
  for (const auto& [id, parts] : formats) {
    bool ok = false;
    Record r{kFormat, parts};
    const std::string code = text_of(r, 2, g.biff5, g, ok);
    // A damaged format code only loses the date flag of its cells.
    if (ok) custom[id] = format_code_kind(code);
  }
  g.xf_kinds.reserve(xf_formats.size());
  for (std::uint16_t f : xf_formats) {
    const auto it = custom.find(f);
    g.xf_kinds.push_back(it != custom.end() ? it->second : builtin_format_kind(f));
  }
  if (!sst_parts.empty()) {
    // A damaged table keeps the strings read so far; a cell that refers past
    // them fails its sheet.
    ContinuedData in(sst_parts.front());
    std::uint32_t total = 0, unique = 0;
    if (in.u32(total) && in.u32(unique)) {
      for (std::uint32_t i = 0; i < unique; ++i) {
        std::string s;
        if (!read_rich_string(in, g.codepage, s)) break;
        g.shared_strings.push_back(std::move(s));
      }
    }
  }
  return g;
}

std::expected<Range, std::string> read_sheet(std::span<const std::uint8_t> stream, const Globals& g,
                                             std::uint32_t offset) {
  auto opened = open_substream(stream, offset);
  if (!opened) return std::unexpected(opened.error());
  RecordReader& reader = *opened;
  biff::RangeBuilder cells(&g.shared_strings);
  // The smallest cell record (RK) takes 14 bytes; the rest of the stream bounds the cell count.
  cells.reserve((stream.size() - offset) / 14);
  auto kind_of = [&](std::span<const std::uint8_t> data) {
    const std::uint16_t xf = le16(data, 4);
    return xf < g.xf_kinds.size() ? g.xf_kinds[xf] : NumberFormatKind::Plain;
  };
  auto too_short = [](const char* what) { return std::unexpected(std::string(what) + " record is too short"); };
  // The cell of a FORMULA whose text result follows in a STRING record, if any.
  constexpr std::size_t kNoPending = static_cast<std::size_t>(-1);
  std::size_t pending_string = kNoPending;
  int depth = 1;  // embedded charts bring their own BOF/EOF pairs
  while (true) {
    if (reader.at_end()) return std::unexpected("sheet ends without an EOF record");
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    const auto data = rec->data();
    if (rec->type == kBof) {
      ++depth;
      continue;
    }
    if (rec->type == kEof) {
      if (--depth == 0) break;
      continue;
    }
    if (depth != 1) continue;
    switch (rec->type) {
      case kNumber:
        if (data.size() < 14) return too_short("NUMBER");
        cells.set(le16(data, 0), le16(data, 2), biff::number_value(biff::le_double(data, 6), kind_of(data), g.date1904));
        break;
      case kRk: {
        if (data.size() < 10) return too_short("RK");
        const std::uint32_t rk = le32(data, 6);
        cells.set(le16(data, 0), le16(data, 2), biff::rk_value(rk, kind_of(data), g.date1904));
        break;
      }
      case kMulRk: {
        if (data.size() < 6) return too_short("MULRK");
        const std::uint16_t row = le16(data, 0);
        const std::uint32_t first = le16(data, 2);
        // The count comes from the record's length, not from its last-column field.
        const std::size_t n = (data.size() - 6) / 6;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint16_t xf = le16(data, 4 + 6 * i);
          const std::uint32_t rk = le32(data, 6 + 6 * i);
          const NumberFormatKind kind = xf < g.xf_kinds.size() ? g.xf_kinds[xf] : NumberFormatKind::Plain;
          cells.set(row, first + static_cast<std::uint32_t>(i), biff::rk_value(rk, kind, g.date1904));
        }
        break;
      }
      case kLabelSst: {
        if (data.size() < 10) return too_short("LABELSST");
        const std::uint32_t index = le32(data, 6);
        if (index >= g.shared_strings.size()) return std::unexpected("shared string index out of range");
        cells.set_shared(le16(data, 0), le16(data, 2), index);
        break;
      }
      case kLabel:
      case kRString: {
        if (data.size() < (g.biff5 ? 8u : 9u)) return too_short("LABEL");
        bool ok = false;
        std::string s = text_of(*rec, 6, false, g, ok);
        if (!ok) return std::unexpected("LABEL string is damaged");
        cells.set(le16(data, 0), le16(data, 2), Text{std::move(s)});
        break;
      }
      case kBoolErr: {
        if (data.size() < 8) return too_short("BOOLERR");
        // Some writers pad the record to 9 bytes; the value is always at byte 6.
        const std::uint8_t v = data[6];
        cells.set(le16(data, 0), le16(data, 2), data[7] != 0 ? Value{biff::error_value(v)} : Value{Boolean{v != 0}});
        break;
      }
      case kFormula: {
        if (data.size() < 14) return too_short("FORMULA");
        const std::uint16_t row = le16(data, 0), col = le16(data, 2);
        pending_string = kNoPending;
        if (le16(data, 12) == 0xFFFF) {
          switch (data[6]) {
            case 0:  // text, in the STRING record that follows
              cells.set(row, col, Text{});
              pending_string = cells.last();
              break;
            case 1: cells.set(row, col, Boolean{data[8] != 0}); break;
            case 2: cells.set(row, col, biff::error_value(data[8])); break;
            case 3: cells.set(row, col, Text{}); break;
            default: break;  // an unknown result type leaves the cell out
          }
        } else {
          cells.set(row, col, biff::number_value(biff::le_double(data, 6), kind_of(data), g.date1904));
        }
        break;
      }
      case kString: {
        if (pending_string == kNoPending) break;
        bool ok = false;
        std::string s = text_of(*rec, 0, false, g, ok);
        if (!ok) return std::unexpected("STRING record is damaged");
        cells.replace(pending_string, Text{std::move(s)});
        pending_string = kNoPending;
        break;
      }
      default:
        break;
    }
  }
  return cells.finish();
}

std::expected<std::vector<MergedRegion>, std::string> read_merged(std::span<const std::uint8_t> stream,
                                                                  std::uint32_t offset) {
  auto opened = open_substream(stream, offset);
  if (!opened) return std::unexpected(opened.error());
  RecordReader& reader = *opened;
  std::vector<MergedRegion> out;
  int depth = 1;
  while (!reader.at_end()) {
    auto rec = reader.next();
    if (!rec) return std::unexpected(rec.error());
    if (rec->type == kBof) ++depth;
    if (rec->type == kEof && --depth == 0) break;
    if (depth != 1 || rec->type != kMergedCells) continue;
    const auto data = rec->data();
    if (data.size() < 2) continue;
    const std::size_t count = std::min<std::size_t>(le16(data, 0), (data.size() - 2) / 8);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = 2 + 8 * i;
      const MergedRegion m{le16(data, at), le16(data, at + 4), le16(data, at + 2), le16(data, at + 6)};
      if (m.first_row <= m.last_row && m.first_col <= m.last_col) out.push_back(m);
    }
  }
  return out;
}

}  // namespace kestrova::spreadsheet::biff8
