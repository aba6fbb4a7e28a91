// xlsx and xlsm workbooks: the workbook part found through the package
// relationships, its sheets, shared strings and cell styles; sheet XML is
// streamed with the pull reader, never built into a tree.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/xml.h"
#include "base/zip.h"
#include "formats.h"
#include "number_format.h"
#include "sheet_cells.h"

namespace kestrova::spreadsheet {

namespace {

// No part of a real workbook comes near this.
constexpr std::uint64_t kPartCap = 268'435'456;
// Days from 1899-12-30 to 1904-01-01, the day 0 of the 1904 date system.
constexpr double kDays1904 = 1462.0;

using Part = std::vector<std::uint8_t>;

// Runs `on_event` over every event of a document; false when the markup is
// broken, the handler refuses, or the root element is never closed (a part
// cut short).
template <typename Handler>
bool walk(std::string_view text, Handler&& on_event) {
  XmlReader x(text);
  bool closed = false;
  while (true) {
    auto ev = x.next();
    if (!ev) return false;
    if (*ev == XmlEvent::End) return closed;
    if (!on_event(x, *ev)) return false;
    if (*ev == XmlEvent::EndElement && x.depth() == 0) closed = true;
  }
}

std::string_view directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string resolve_target(std::string_view base_dir, std::string_view target) {
  std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                            : std::string(base_dir) + std::string(target);
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(seg);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved to an entry name
};

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The relationships of a part; none when it has no relationships part.
std::optional<std::vector<Relationship>> read_relationships(const ZipArchive& zip, std::string_view part) {
  const std::string dir(directory_of(part));
  const std::string rels_name = dir + "_rels/" + std::string(part.substr(dir.size())) + ".rels";
  std::vector<Relationship> rels;
  if (!zip.contains(rels_name)) return rels;
  const auto bytes = zip.read(rels_name, kPartCap);
  if (!bytes) return std::nullopt;
  const bool ok = walk(as_text(*bytes), [&](const XmlReader& x, XmlEvent ev) {
    if (ev == XmlEvent::StartElement && x.local_name() == "Relationship") {
      const auto mode = x.attribute("TargetMode");
      if (mode && *mode == "External") return true;
      Relationship r;
      r.id = x.attribute("Id").value_or("");
      r.type = x.attribute("Type").value_or("");
      r.target = resolve_target(dir, x.attribute("Target").value_or(""));
      rels.push_back(std::move(r));
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return rels;
}

const Relationship* find_by_type(const std::vector<Relationship>& rels, std::string_view suffix) {
  for (const auto& r : rels) {
    if (ends_with(r.type, suffix)) return &r;
  }
  return nullptr;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Spreadsheet strings write characters XML cannot hold as "_xHHHH_" (a
// carriage return is "_x000D_"); decode them. Surrogates stay as written.
void decode_escapes(std::string& s) {
  if (s.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && is_hex(s[i + 2]) && is_hex(s[i + 3]) &&
        is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_') {
      std::uint32_t cp = 0;
      std::from_chars(s.data() + i + 2, s.data() + i + 6, cp, 16);
      if (cp < 0xD800 || cp > 0xDFFF) {
        append_utf8(out, cp);
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  s = std::move(out);
}

std::optional<std::uint64_t> parse_uint(std::string_view s) {
  std::uint64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::optional<double> parse_double(std::string_view s) {
  s = trim_ascii(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool is_true(std::string_view v) { return v == "1" || v == "true"; }

// The shared strings: one pool of text, each string a span of it.
struct SharedStrings {
  std::string pool;
  std::vector<std::uint32_t> starts;  // one past the last string's end at the back

  std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
  std::string_view at(std::size_t i) const {
    return std::string_view(pool).substr(starts[i], starts[i + 1] - starts[i]);
  }
};

std::optional<SharedStrings> read_shared_strings(std::string_view text) {
  SharedStrings out;
  out.starts.push_back(0);
  std::string current;
  bool in_si = false;
  bool in_t = false;
  int phonetic = 0;  // inside <rPh>: reading aids, not part of the text
  const bool ok = walk(text, [&](const XmlReader& x, XmlEvent ev) {
    switch (ev) {
      case XmlEvent::StartElement: {
        const auto n = x.local_name();
        if (n == "si") {
          in_si = true;
          current.clear();
        } else if (n == "rPh") {
          ++phonetic;
        } else if (n == "t" && in_si && phonetic == 0) {
          in_t = true;
        }
        break;
      }
      case XmlEvent::EndElement: {
        const auto n = x.local_name();
        if (n == "si" && in_si) {
          decode_escapes(current);
          if (out.pool.size() + current.size() > UINT32_MAX) return false;
          out.pool += current;
          out.starts.push_back(static_cast<std::uint32_t>(out.pool.size()));
          in_si = false;
        } else if (n == "rPh") {
          --phonetic;
        } else if (n == "t") {
          in_t = false;
        }
        break;
      }
      case XmlEvent::Text:
      case XmlEvent::CData:
        if (in_t) current += x.text();
        break;
      case XmlEvent::End:
        break;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return out;
}

// The cell style index -> what its number format makes of a number.
std::optional<std::vector<NumberFormatKind>> read_styles(std::string_view text) {
  std::vector<std::pair<std::uint32_t, NumberFormatKind>> custom;
  std::vector<std::uint32_t> xf_formats;
  bool in_cell_xfs = false;
  const bool ok = walk(text, [&](const XmlReader& x, XmlEvent ev) {
    if (ev == XmlEvent::StartElement) {
      const auto n = x.local_name();
      if (n == "numFmt") {
        const auto id = parse_uint(x.attribute("numFmtId").value_or(""));
        if (id && *id <= UINT32_MAX) {
          custom.emplace_back(static_cast<std::uint32_t>(*id), format_code_kind(x.attribute("formatCode").value_or("")));
        }
      } else if (n == "cellXfs") {
        in_cell_xfs = true;
      } else if (n == "xf" && in_cell_xfs && x.depth() == 3) {
        const auto id = parse_uint(x.attribute("numFmtId").value_or("0"));
        xf_formats.push_back(id && *id <= UINT32_MAX ? static_cast<std::uint32_t>(*id) : 0);
      }
    } else if (ev == XmlEvent::EndElement && x.local_name() == "cellXfs") {
      in_cell_xfs = false;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  std::vector<NumberFormatKind> kinds;
  kinds.reserve(xf_formats.size());
  for (const auto id : xf_formats) {
    NumberFormatKind kind = builtin_format_kind(id);
    for (const auto& [cid, ckind] : custom) {
      if (cid == id) kind = ckind;  // a workbook's own code for an id wins
    }
    kinds.push_back(kind);
  }
  return kinds;
}

struct SheetEntry {
  std::string part;  // the entry of the sheet XML; empty when the relationship is missing
  std::optional<std::vector<MergedRegion>> merged;
};

class XlsxReader final : public WorkbookReader {
 public:
  XlsxReader(ZipArchive zip, std::vector<SheetInfo> sheets, std::vector<SheetEntry> entries, SharedStrings shared,
             std::vector<NumberFormatKind> styles, bool date1904)
      : zip_(std::move(zip)),
        sheets_(std::move(sheets)),
        entries_(std::move(entries)),
        shared_(std::move(shared)),
        styles_(std::move(styles)),
        date1904_(date1904) {}

  WorkbookKind kind() const override { return WorkbookKind::Xlsx; }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }

  std::expected<Range, std::string> sheet_range(std::string_view name) override {
    const auto index = find(name);
    if (!index) return std::unexpected("no such sheet");
    CellCollector cells;
    std::vector<MergedRegion> merged;
    if (auto failed = read_sheet(*index, &cells, merged)) return std::unexpected(*failed);
    entries_[*index].merged = std::move(merged);
    return cells.finish();
  }

  std::expected<std::vector<MergedRegion>, std::string> merged_regions(std::string_view name) override {
    const auto index = find(name);
    if (!index) return std::unexpected("no such sheet");
    if (!entries_[*index].merged) {
      std::vector<MergedRegion> merged;
      if (auto failed = read_sheet(*index, nullptr, merged)) return std::unexpected(*failed);
      entries_[*index].merged = std::move(merged);
    }
    return *entries_[*index].merged;
  }

 private:
  std::optional<std::size_t> find(std::string_view name) const {
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      if (sheets_[i].name == name) return i;
    }
    return std::nullopt;
  }

  // Streams one sheet part; `cells` may be null when only the merges are wanted.
  // Gives the reason when the sheet cannot be read.
  std::optional<std::string> read_sheet(std::size_t index, CellCollector* cells, std::vector<MergedRegion>& merged);

  Value number_value(std::string_view text, std::uint64_t style, bool& ok) const;

  ZipArchive zip_;
  std::vector<SheetInfo> sheets_;
  std::vector<SheetEntry> entries_;
  SharedStrings shared_;
  std::vector<NumberFormatKind> styles_;
  bool date1904_ = false;
};

Value XlsxReader::number_value(std::string_view text, std::uint64_t style, bool& ok) const {
  if (trim_ascii(text).empty()) return Empty{};
  const auto v = parse_double(text);
  if (!v) {
    ok = false;
    return Empty{};
  }
  const NumberFormatKind kind = style < styles_.size() ? styles_[style] : NumberFormatKind::Plain;
  switch (kind) {
    case NumberFormatKind::Plain:
      return Float{*v};
    case NumberFormatKind::Duration:
      return DateTimeSerial{*v, true};
    case NumberFormatKind::DateTime:
      // A time of day (below one day) is the same in both date systems; a
      // date in the 1904 system is moved to the 1900 count.
      return DateTimeSerial{date1904_ && *v >= 1 ? *v + kDays1904 : *v, false};
  }
  return Float{*v};
}

std::optional<std::string> XlsxReader::read_sheet(std::size_t index, CellCollector* cells,
                                                  std::vector<MergedRegion>& merged) {
  const std::string& part = entries_[index].part;
  if (part.empty()) return "sheet part missing";
  const auto bytes = zip_.read(part, kPartCap);
  if (!bytes) return "sheet part unreadable";
  // A stored cell takes twenty-odd bytes of XML at the least.
  if (cells) cells->expect(bytes->size() / 24);

  std::optional<std::string> failure;
  std::uint32_t row = 0;
  bool any_row = false;
  std::uint32_t next_col = 0;
  // The cell being read.
  bool in_cell = false, in_v = false, in_is = false, in_t = false, has_inline = false;
  int phonetic = 0;
  std::uint32_t col = 0;
  std::string_view type;
  std::string type_storage;
  std::uint64_t style = 0;
  std::string value_text;
  std::string inline_text;

  auto fail = [&](std::string why) {
    failure = std::move(why);
    return false;
  };

  const bool ok = walk(as_text(*bytes), [&](const XmlReader& x, XmlEvent ev) {
    switch (ev) {
      case XmlEvent::StartElement: {
        const auto n = x.local_name();
        if (n == "c") {
          if (auto r = x.attribute("r")) {
            const auto ref = parse_cell_ref(*r);
            if (!ref) return fail("bad cell reference");
            row = ref->row;
            col = ref->col;
          } else {
            if (next_col >= 16384) return fail("too many columns");
            col = next_col;
          }
          next_col = col + 1;
          in_cell = true;
          has_inline = false;
          phonetic = 0;
          type_storage = x.attribute("t").value_or("n");
          type = type_storage;
          style = parse_uint(x.attribute("s").value_or("0")).value_or(0);
          value_text.clear();
          inline_text.clear();
        } else if (in_cell && n == "v") {
          in_v = true;
        } else if (in_cell && n == "is") {
          in_is = true;
          has_inline = true;
        } else if (in_is && n == "rPh") {
          ++phonetic;
        } else if (in_is && n == "t" && phonetic == 0) {
          in_t = true;
        } else if (n == "row") {
          if (auto r = x.attribute("r")) {
            const auto number = parse_uint(*r);
            if (!number || *number == 0 || *number > 1048576) return fail("bad row number");
            row = static_cast<std::uint32_t>(*number - 1);
          } else {
            if (any_row && row + 1 >= 1048576) return fail("too many rows");
            row = any_row ? row + 1 : 0;
          }
          any_row = true;
          next_col = 0;
        } else if (n == "mergeCell") {
          const std::string_view ref = x.attribute("ref").value_or("");
          const auto colon = ref.find(':');
          const auto a = parse_cell_ref(ref.substr(0, colon));
          const auto b = colon == std::string_view::npos ? a : parse_cell_ref(ref.substr(colon + 1));
          if (a && b) {
            merged.push_back({std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                              std::max(a->col, b->col)});
          }
        }
        break;
      }
      case XmlEvent::EndElement: {
        const auto n = x.local_name();
        if (n == "c" && in_cell) {
          in_cell = in_v = in_is = in_t = false;
          if (!cells) break;
          Value value = Empty{};
          bool good = true;
          if (type == "s") {
            const auto i = parse_uint(trim_ascii(value_text));
            if (!trim_ascii(value_text).empty()) {
              if (!i || *i >= shared_.size()) return fail("bad shared string index");
              value = Text{std::string(shared_.at(*i))};
            }
          } else if (type == "inlineStr" || type == "str") {
            std::string text = has_inline ? std::move(inline_text) : std::move(value_text);
            decode_escapes(text);
            value = Text{std::move(text)};
          } else if (type == "b") {
            const auto v = trim_ascii(value_text);
            if (!v.empty()) value = Boolean{is_true(v)};
          } else if (type == "e") {
            const auto v = trim_ascii(value_text);
            if (const auto code = error_code(v)) {
              value = ErrorValue{*code};
            } else if (!v.empty()) {
              value = Text{std::string(v)};
            }
          } else if (type == "d") {
            const auto v = trim_ascii(value_text);
            if (!v.empty()) value = IsoDateTime{std::string(v)};
          } else {
            value = number_value(value_text, style, good);
            if (!good) return fail("bad number");
          }
          if (!cells->add(row, col, std::move(value))) return fail("too many cells");
        } else if (n == "v") {
          in_v = false;
        } else if (n == "is") {
          in_is = false;
        } else if (n == "rPh") {
          --phonetic;
        } else if (n == "t") {
          in_t = false;
        }
        break;
      }
      case XmlEvent::Text:
      case XmlEvent::CData:
        if (in_v) {
          value_text += x.text();
        } else if (in_t) {
          inline_text += x.text();
        }
        break;
      case XmlEvent::End:
        break;
    }
    return true;
  });
  if (!ok) return failure.value_or("sheet XML is damaged");
  return std::nullopt;
}

}  // namespace

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xlsx(std::span<const std::uint8_t> bytes) {
  auto zip = ZipArchive::open(bytes);
  if (!zip) return std::unexpected("not a ZIP package");

  std::string workbook_part = "xl/workbook.xml";
  const auto package_rels = read_relationships(*zip, "");
  if (!package_rels) return std::unexpected("package relationships damaged");
  if (const auto* r = find_by_type(*package_rels, "/officeDocument")) workbook_part = r->target;
  const auto workbook = zip->read(workbook_part, kPartCap);
  if (!workbook) return std::unexpected("no workbook part");
  const auto rels = read_relationships(*zip, workbook_part);
  if (!rels) return std::unexpected("workbook relationships damaged");

  std::vector<SheetInfo> sheets;
  std::vector<SheetEntry> entries;
  bool date1904 = false;
  const bool ok = walk(as_text(*workbook), [&](const XmlReader& x, XmlEvent ev) {
    if (ev != XmlEvent::StartElement) return true;
    const auto n = x.local_name();
    if (x.depth() == 1) return n == "workbook";  // another kind of document
    if (n == "workbookPr") {
      date1904 = is_true(x.attribute("date1904").value_or(""));
    } else if (n == "sheet") {
      SheetInfo info;
      info.name = x.attribute("name").value_or("");
      const auto state = x.attribute("state").value_or("visible");
      info.hidden = state == "hidden" || state == "veryHidden";
      SheetEntry entry;
      // The relationship id is the attribute "id" of the relationships
      // namespace, whatever its prefix; "sheetId" is another attribute.
      for (const auto& a : x.attributes()) {
        if (a.local_name == "id" && a.name != "id") {
          for (const auto& r : *rels) {
            if (r.id == a.value) entry.part = r.target;
          }
        }
      }
      sheets.push_back(std::move(info));
      entries.push_back(std::move(entry));
    }
    return true;
  });
  if (!ok) return std::unexpected("workbook part damaged");

  SharedStrings shared;
  shared.starts.push_back(0);
  if (const auto* r = find_by_type(*rels, "/sharedStrings"); r && zip->contains(r->target)) {
    const auto part = zip->read(r->target, kPartCap);
    if (!part) return std::unexpected("shared strings unreadable");
    auto parsed = read_shared_strings(as_text(*part));
    if (!parsed) return std::unexpected("shared strings damaged");
    shared = std::move(*parsed);
  }
  std::vector<NumberFormatKind> styles;
  if (const auto* r = find_by_type(*rels, "/styles"); r && zip->contains(r->target)) {
    const auto part = zip->read(r->target, kPartCap);
    if (!part) return std::unexpected("styles unreadable");
    auto parsed = read_styles(as_text(*part));
    if (!parsed) return std::unexpected("styles damaged");
    styles = std::move(*parsed);
  }
  return std::make_unique<XlsxReader>(std::move(*zip), std::move(sheets), std::move(entries), std::move(shared),
                                      std::move(styles), date1904);
}

}  // namespace kestrova::spreadsheet
