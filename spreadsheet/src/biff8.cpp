#include "biff8.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/little_endian.h"
#include "base/utf8.h"
#include "biff8_common.h"

namespace kestrova::spreadsheet::biff8 {

namespace {

enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kFont = 0x0031,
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

// A sheet's recorded offset may fall a few bytes short of its BOF record, or
// point past it (at the record after it); the record is looked for this far
// on, and this far back.
constexpr std::size_t kBofSearch = 64;

// One record with the CONTINUE records that follow it: parts[0] is the record's
// own data, the rest the continuations.
struct Record {
  std::uint16_t type = 0;
  std::span<const std::span<const std::uint8_t>> parts;
  std::span<const std::uint8_t> data() const { return parts[0]; }
};

class RecordReader {
 public:
  RecordReader(std::span<const std::uint8_t> stream, std::size_t pos)
      : stream_(stream), pos_(pos) {}

  bool at_end() const { return pos_ >= stream_.size(); }
  std::size_t position() const { return pos_; }

  // The next record, or an error when its length runs past the stream.
  std::expected<Record, std::string> next() {
    parts_.clear();
    std::uint16_t type = 0;
    auto first = header(type);
    if (!first) return std::unexpected(first.error());
    parts_.push_back(*first);
    // Continuations are gathered for every record; only strings look at them.
    while (pos_ + 4 <= stream_.size() && load_le16(stream_, pos_) == kContinue) {
      std::uint16_t ignored = 0;
      auto more = header(ignored);
      if (!more) return std::unexpected(more.error());
      parts_.push_back(*more);
    }
    return Record{type, parts_};
  }

 private:
  std::expected<std::span<const std::uint8_t>, std::string> header(std::uint16_t& type) {
    if (pos_ + 4 > stream_.size())
      return std::unexpected("record header runs past the end of the stream");
    type = load_le16(stream_, pos_);
    const std::size_t length = load_le16(stream_, pos_ + 2);
    if (pos_ + 4 + length > stream_.size())
      return std::unexpected("record runs past the end of the stream");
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
    v = load_le16(b, 0);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint8_t b[4];
    if (!read(b, 4)) return false;
    v = load_le32(b, 0);
    return true;
  }
  bool skip(std::uint64_t n) {
    while (n > 0) {
      if (!settle()) return false;
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - pos_));
      pos_ += take;
      n -= take;
    }
    return true;
  }

  // Reads cch characters, the first run stored with 16 bits each when `wide`.
  // BIFF8 starts each continuation of the characters with an option byte;
  // BIFF5 strings are bytes throughout (restart_options false).
  bool chars(std::uint32_t cch, bool wide, const Codepage& codepage, std::u16string& out,
             bool restart_options = true) {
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
        for (std::size_t i = 0; i < n; ++i)
          out.push_back(static_cast<char16_t>(load_le16(data, 2 * i)));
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
bool read_plain_string(ContinuedData& in, bool short_count, bool biff5, const Codepage& codepage,
                       std::string& out) {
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

// The string that starts `skip` bytes into the record; none when it is damaged.
std::optional<std::string> text_of(const Record& r, std::size_t skip, bool short_count,
                                   const Globals& g) {
  ContinuedData in(r.parts);
  std::string s;
  if (!in.skip(skip) || !read_plain_string(in, short_count, g.biff5, g.codepage, s))
    return std::nullopt;
  return s;
}

// Whether a BOF record of BIFF5 or BIFF8 starts at `at`.
bool bof_at(std::span<const std::uint8_t> stream, std::size_t at) {
  if (at + 8 > stream.size() || load_le16(stream, at) != kBof || load_le16(stream, at + 2) < 4)
    return false;
  const std::uint16_t version = load_le16(stream, at + 4);
  return version == kBiff8 || version == kBiff5;
}

// Whether the records from the BOF record at `bof` on reach `offset` exactly,
// without passing that substream's EOF record: then `offset` points inside
// that substream, at one of its first records.
bool record_chain_reaches(std::span<const std::uint8_t> stream, std::size_t bof,
                          std::size_t offset) {
  std::size_t pos = bof;
  while (pos < offset) {
    if (pos + 4 > stream.size()) return false;
    if (pos != bof && load_le16(stream, pos) == kEof) return false;
    pos += 4 + std::size_t{load_le16(stream, pos + 2)};
  }
  return pos == offset;
}

// The reader of the substream whose BOF record starts at `offset`; else the
// one whose BOF starts at most kBofSearch bytes before it, when `offset` is
// one of that substream's record starts; else the one whose BOF starts within
// kBofSearch bytes after it.
std::expected<RecordReader, std::string> open_substream(std::span<const std::uint8_t> stream,
                                                        std::uint32_t offset) {
  if (offset >= stream.size()) return std::unexpected("sheet offset lies outside the stream");
  // The reader just past the BOF record at `at`.
  const auto open_at = [&](std::size_t at) -> std::optional<RecordReader> {
    RecordReader reader(stream, at);
    if (!reader.next()) return std::nullopt;
    return reader;
  };
  if (bof_at(stream, offset)) {
    if (auto reader = open_at(offset)) return std::move(*reader);
  }
  const std::size_t first = offset > kBofSearch ? offset - kBofSearch : 0;
  for (std::size_t at = offset; at-- > first;) {
    if (!bof_at(stream, at) || !record_chain_reaches(stream, at, offset)) continue;
    if (auto reader = open_at(at)) return std::move(*reader);
  }
  const std::size_t last = std::min<std::size_t>(stream.size(), std::size_t{offset} + kBofSearch);
  for (std::size_t at = std::size_t{offset} + 1; at < last; ++at) {
    if (!bof_at(stream, at)) continue;
    if (auto reader = open_at(at)) return std::move(*reader);
    break;
  }
  return std::unexpected("no BOF record at sheet offset " + std::to_string(offset));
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
    case 367:
      names = {"US-ASCII"};
      break;
    case 10000:
    case 32768:
      names = {"macintosh"};
      break;
    case 32769:
      names = {"windows-1252"};
      break;
    case 65001:
      names = {"UTF-8"};
      break;
    default:
      names = {"windows-" + std::to_string(page), "ibm-" + std::to_string(page),
               "cp" + std::to_string(page)};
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

std::optional<std::uint16_t> charset_codepage(std::uint8_t charset) {
  switch (charset) {
    case 77:
      return 10000;  // Mac Roman
    case 128:
      return 932;  // Shift JIS
    case 129:
      return 949;  // Hangul
    case 130:
      return 1361;  // Johab
    case 134:
      return 936;  // GB 2312
    case 136:
      return 950;  // Big5
    case 161:
      return 1253;  // Greek
    case 162:
      return 1254;  // Turkish
    case 163:
      return 1258;  // Vietnamese
    case 177:
      return 1255;  // Hebrew
    case 178:
      return 1256;  // Arabic
    case 186:
      return 1257;  // Baltic
    case 204:
      return 1251;  // Cyrillic
    case 222:
      return 874;  // Thai
    case 238:
      return 1250;  // Central European
    case 255:
      return 437;  // OEM
    default:
      return std::nullopt;  // 0 ANSI, 1 default, 2 symbol and unknown sets
  }
}

std::expected<Globals, std::string> read_globals(std::span<const std::uint8_t> stream,
                                                 ReadBudget& budget) {
  RecordReader reader(stream, 0);
  auto bof = reader.next();
  if (!bof) return std::unexpected(bof.error());
  if (bof->type == kBof2 || bof->type == kBof3 || bof->type == kBof4) {
    return std::unexpected("workbooks older than BIFF5 are not read");
  }
  if (bof->type != kBof || bof->data().size() < 4)
    return std::unexpected("stream does not start with a BOF record");
  const std::uint16_t version = load_le16(bof->data(), 0);
  if (version != kBiff8 && version != kBiff5)
    return std::unexpected("workbooks older than BIFF5 are not read");
  if (load_le16(bof->data(), 2) != kGlobalsType)
    return std::unexpected("stream does not start with the workbook globals");

  Globals g;
  g.biff5 = version == kBiff5;
  std::optional<std::uint16_t> codepage;       // from the CODEPAGE record
  std::optional<std::uint16_t> font_codepage;  // from the first font with a national character set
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
      case kFilePass:
        return std::unexpected("workbook is encrypted");
      case kCodepage:
        if (data.size() >= 2) codepage = load_le16(data, 0);
        break;
      case kFont:
        if (data.size() >= 13 && !font_codepage) font_codepage = charset_codepage(data[12]);
        break;
      case kDateMode:
        if (data.size() >= 2) g.date1904 = load_le16(data, 0) != 0;
        break;
      case kXf:
        if (data.size() < 4) return std::unexpected("XF record is too short");
        xf_formats.push_back(load_le16(data, 2));
        break;
      case kFormat:
        if (data.size() < 2) return std::unexpected("FORMAT record is too short");
        formats.emplace_back(load_le16(data, 0), std::vector(rec->parts.begin(), rec->parts.end()));
        break;
      case kBoundSheet: {
        if (data.size() < 8) return std::unexpected("BOUNDSHEET record is too short");
        const std::uint8_t type = data[5];
        // 0 worksheet (and dialog sheet), 1 macro sheet; charts (2) and VBA modules (6) hold no
        // cells.
        if (type == 0 || type == 1) {
          sheets.push_back(Pending{load_le32(data, 0), (data[4] & 3) != 0,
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
  if (!budget.work(reader.position())) return std::unexpected("work budget");

  // The code page: the CODEPAGE record's; without one, a BIFF5 workbook's
  // strings are in the character set of its fonts (Windows-1252 when they
  // name none). BIFF8 strings are UTF-16 or Latin-1 whatever the record says.
  if (codepage) {
    g.codepage = Codepage(*codepage);
  } else if (g.biff5) {
    g.codepage = Codepage(font_codepage.value_or(1252));
  }
  for (const auto& s : sheets) {
    const auto name = text_of(Record{kBoundSheet, s.parts}, 6, true, g);
    if (!name) return std::unexpected("BOUNDSHEET name is damaged");
    auto kept = kept_sheet_name(*name, budget);
    if (!kept) return std::unexpected(std::string(budget.reason()));
    g.sheets.push_back(BoundSheet{std::move(*kept), s.hidden, s.offset});
  }
  for (const auto& [id, parts] : formats) {
    // A damaged format code only loses the date flag of its cells.
    if (const auto code = text_of(Record{kFormat, parts}, 2, g.biff5, g))
      custom[id] = format_code_kind(*code);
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
        if (!g.shared_strings.add(s, budget)) {
          return std::unexpected("shared strings pass the text budget");
        }
      }
    }
  }
  return g;
}

Status read_sheet(std::span<const std::uint8_t> stream, const Globals& g, std::uint32_t offset,
                  SheetSink& sink, ReadBudget& budget) {
  auto opened = open_substream(stream, offset);
  if (!opened) return std::unexpected(opened.error());
  RecordReader& reader = *opened;
  auto kind_of = [&](std::span<const std::uint8_t> data) {
    return format_kind(g.xf_kinds, load_le16(data, 4));
  };
  std::size_t record_at = reader.position();  // where the record being read starts
  auto at = [&](std::string_view what) {
    return std::unexpected(std::string(what) + " at stream offset " + std::to_string(record_at));
  };
  auto put = [&](std::uint32_t row, std::uint32_t col, const Value& v) {
    return sink.value(row, col, v);
  };
  // The cell of a FORMULA whose text result follows in a STRING record, if any.
  struct PendingString {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
  };
  std::optional<PendingString> pending_string;
  int depth = 1;  // embedded charts bring their own BOF/EOF pairs
  bool refused = false;
  while (!refused) {
    record_at = reader.position();
    if (reader.at_end()) return at("sheet ends without an EOF record");
    auto rec = reader.next();
    if (!rec) return at(rec.error());
    if (!budget.work(reader.position() - record_at)) return std::unexpected("work budget");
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
        if (data.size() < 14) return at("NUMBER record is too short");
        refused = !put(load_le16(data, 0), load_le16(data, 2),
                       number_value(load_le_double(data, 6), kind_of(data), g.date1904));
        break;
      case kRk: {
        if (data.size() < 10) return at("RK record is too short");
        refused = !put(load_le16(data, 0), load_le16(data, 2),
                       biff::rk_value(load_le32(data, 6), kind_of(data), g.date1904));
        break;
      }
      case kMulRk: {
        if (data.size() < 6) return at("MULRK record is too short");
        const std::uint16_t row = load_le16(data, 0);
        const std::uint32_t first = load_le16(data, 2);
        // The count comes from the record's length, not from its last-column field.
        const std::size_t n = (data.size() - 6) / 6;
        for (std::size_t i = 0; i < n && !refused; ++i) {
          const NumberFormatKind kind = format_kind(g.xf_kinds, load_le16(data, 4 + 6 * i));
          refused = !put(row, first + static_cast<std::uint32_t>(i),
                         biff::rk_value(load_le32(data, 6 + 6 * i), kind, g.date1904));
        }
        break;
      }
      case kLabelSst: {
        if (data.size() < 10) return at("LABELSST record is too short");
        const std::uint32_t index = load_le32(data, 6);
        if (index >= g.shared_strings.size()) return at("shared string index out of range");
        refused = !put(load_le16(data, 0), load_le16(data, 2), SharedText{index});
        break;
      }
      case kLabel:
      case kRString: {
        // A record too short for its string, or whose string is damaged, loses
        // that one cell: the sheet reads on.
        if (data.size() < (g.biff5 ? 8u : 9u)) break;
        auto s = text_of(*rec, 6, false, g);
        if (!s) break;
        refused = !put(load_le16(data, 0), load_le16(data, 2), Text{*s});
        break;
      }
      case kBoolErr: {
        if (data.size() < 8) return at("BOOLERR record is too short");
        // Some writers pad the record to 9 bytes; the value is always at byte 6.
        const std::uint8_t v = data[6];
        refused = !put(load_le16(data, 0), load_le16(data, 2),
                       data[7] != 0 ? Value{biff::error_value(v)} : Value{Boolean{v != 0}});
        break;
      }
      case kFormula: {
        if (data.size() < 14) return at("FORMULA record is too short");
        const std::uint16_t row = load_le16(data, 0), col = load_le16(data, 2);
        pending_string.reset();
        if (load_le16(data, 12) == 0xFFFF) {
          switch (data[6]) {
            case 0:  // text, in the STRING record that follows
              refused = !put(row, col, Text{});
              pending_string = PendingString{row, col};
              break;
            case 1:
              refused = !put(row, col, Boolean{data[8] != 0});
              break;
            case 2:
              refused = !put(row, col, biff::error_value(data[8]));
              break;
            case 3:
              refused = !put(row, col, Text{});
              break;
            default:
              break;  // an unknown result type leaves the cell out
          }
        } else {
          refused =
              !put(row, col, number_value(load_le_double(data, 6), kind_of(data), g.date1904));
        }
        break;
      }
      case kString: {
        if (!pending_string) break;
        auto s = text_of(*rec, 0, false, g);
        if (!s) return at("STRING record is damaged");
        refused = !put(pending_string->row, pending_string->col, Text{*s});
        pending_string.reset();
        break;
      }
      case kMergedCells: {
        if (data.size() < 2) break;
        const std::size_t count = std::min<std::size_t>(load_le16(data, 0), (data.size() - 2) / 8);
        for (std::size_t i = 0; i < count && !refused; ++i) {
          const std::size_t a = 2 + 8 * i;
          const MergedRegion m{load_le16(data, a), load_le16(data, a + 4), load_le16(data, a + 2),
                               load_le16(data, a + 6)};
          if (m.first_row <= m.last_row && m.first_col <= m.last_col) refused = !sink.merged(m);
        }
        break;
      }
      default:
        break;
    }
  }
  if (refused) return std::unexpected("refused by the sink");
  return {};
}

}  // namespace kestrova::spreadsheet::biff8
