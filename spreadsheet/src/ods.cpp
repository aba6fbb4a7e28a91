// ods workbooks: the tables of content.xml, streamed with the pull reader.
// Repeated rows and columns that hold nothing only move the position, so the
// padding spreadsheet programs write to the sheet's edge costs nothing.
#include <charconv>
#include <optional>
#include <utility>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/xml.h"
#include "base/zip.h"
#include "formats.h"
#include "sheet_cells.h"

namespace kestrova::spreadsheet {

namespace {

constexpr std::uint64_t kPartCap = 268'435'456;
// Positions past these cannot hold a cell; files pad with repeats far beyond.
constexpr std::uint64_t kMaxRows = std::uint64_t{1} << 31;
constexpr std::uint64_t kMaxCols = std::uint64_t{1} << 31;
// A run of spaces (text:s) longer than this is cut: no cell shows more.
constexpr std::uint64_t kMaxSpaceRun = 4096;

std::uint64_t count_attribute(const XmlReader& x, std::string_view local) {
  const auto v = x.attribute(local);
  if (!v) return 1;
  std::uint64_t n = 0;
  const auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec == std::errc::result_out_of_range) return UINT64_MAX;
  if (ec != std::errc{} || n == 0) return 1;
  return n;
}

std::optional<double> parse_double(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Elements inside a cell whose text is not the cell's text: comments, note
// bodies, ruby annotations and drawings anchored to the cell.
bool is_aside(const XmlReader& x) {
  const auto n = x.local_name();
  return n == "annotation" || n == "note-body" || n == "ruby-text" || x.name().starts_with("draw:");
}

// The typed attributes of one table cell, copied out of the reader.
struct CellAttributes {
  std::string value_type;  // office:value-type
  bool error = false;      // calcext:value-type="error"
  std::string value;       // the value attribute that goes with the type
  std::optional<std::string> string_value;
  std::uint64_t repeat = 1;
  bool covered = false;
};

CellAttributes cell_attributes(const XmlReader& x) {
  CellAttributes a;
  a.covered = x.local_name() == "covered-table-cell";
  a.repeat = count_attribute(x, "number-columns-repeated");
  for (const auto& attr : x.attributes()) {
    if (!attr.resolved) continue;
    if (attr.local_name == "value-type") {
      if (attr.name.starts_with("calcext:")) {
        a.error = attr.value == "error";
      } else {
        a.value_type = attr.value;
      }
    }
  }
  const std::string_view type = a.value_type;
  std::string_view value_attribute;
  if (type == "float" || type == "percentage" || type == "currency") value_attribute = "value";
  if (type == "date") value_attribute = "date-value";
  if (type == "time") value_attribute = "time-value";
  if (type == "boolean") value_attribute = "boolean-value";
  if (!value_attribute.empty()) a.value = x.attribute(value_attribute).value_or("");
  if (auto s = x.attribute("string-value")) a.string_value = std::string(*s);
  return a;
}

Value cell_value(const CellAttributes& a, std::string text, bool has_text) {
  if (a.covered) return Empty{};
  if (a.error) {
    if (const auto code = error_code(text)) return ErrorValue{*code};
    return Text{std::move(text)};
  }
  const std::string_view type = a.value_type;
  if (type == "float" || type == "percentage" || type == "currency") {
    if (const auto v = parse_double(a.value)) return Float{*v};
    return Text{std::move(text)};
  }
  if (type == "date") return a.value.empty() ? Value{Text{std::move(text)}} : Value{IsoDateTime{a.value}};
  if (type == "time") return a.value.empty() ? Value{Text{std::move(text)}} : Value{IsoDuration{a.value}};
  if (type == "boolean") {
    if (a.value == "true" || a.value == "1") return Boolean{true};
    if (a.value == "false" || a.value == "0") return Boolean{false};
    return Text{std::move(text)};
  }
  if (type == "string" && !has_text && a.string_value) return Text{*a.string_value};
  if (text.empty()) return Empty{};
  return Text{std::move(text)};
}

// The text of a cell: paragraphs joined by line breaks, white space collapsed
// as the format prescribes (a run of spaces, tabs and line ends is one space,
// none at a paragraph's start or end); text:s, text:tab and text:line-break
// give exact spaces, tabs and line breaks.
class CellText {
 public:
  void start_paragraph() {
    if (paragraphs_++ > 0) text_ += '\n';
    at_start_ = true;
    pending_space_ = false;
  }
  void end_paragraph() { pending_space_ = false; }
  void add_text(std::string_view s) {
    for (const char c : s) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        pending_space_ = !at_start_;
      } else {
        flush();
        text_ += c;
      }
    }
  }
  void add_exact(char c, std::uint64_t n) {
    flush();
    text_.append(static_cast<std::size_t>(std::min(n, kMaxSpaceRun)), c);
  }
  bool has_paragraph() const { return paragraphs_ > 0; }
  std::string take() {
    std::string out = std::exchange(text_, {});
    clear();
    return out;
  }
  void clear() {
    text_.clear();
    paragraphs_ = 0;
    at_start_ = true;
    pending_space_ = false;
  }

 private:
  void flush() {
    if (pending_space_) text_ += ' ';
    pending_space_ = false;
    at_start_ = false;
  }
  std::string text_;
  std::size_t paragraphs_ = 0;
  bool at_start_ = true;
  bool pending_space_ = false;
};

// Reads one table, from just after its start tag (at depth `table_depth`) to
// its end tag, into `cells`. A table that passes a cap is read on to its end
// without keeping anything and gives the reason. Broken markup gives the
// reader's error instead.
struct TableOutcome {
  bool markup_ok = true;
  std::optional<std::string> failure;
};

TableOutcome read_table(XmlReader& x, std::size_t table_depth, CellCollector* cells) {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::size_t row_depth = 0;    // depth of the open table-row, 0 when none
  std::size_t cell_depth = 0;   // depth of the open cell, 0 when none
  std::size_t aside_depth = 0;  // depth of a skipped element inside a cell
  std::size_t p_depth = 0;
  std::uint64_t row_repeat = 1;
  CellAttributes attributes;
  CellText text;
  std::vector<std::pair<std::uint64_t, Value>> row_cells;
  std::uint64_t row_text_bytes = 0;  // text in row_cells
  TableOutcome outcome;
  const auto fail = [&](const char* why) {
    if (!outcome.failure) outcome.failure = why;
    cells = nullptr;  // keep reading to the table's end, keep nothing
    row_cells = {};
  };

  while (true) {
    auto ev = x.next();
    if (!ev || *ev == XmlEvent::End) {
      outcome.markup_ok = false;
      return outcome;
    }
    switch (*ev) {
      case XmlEvent::StartElement: {
        if (aside_depth || !cells) break;
        const auto n = x.local_name();
        if (cell_depth) {
          if (is_aside(x)) {
            aside_depth = x.depth();
          } else if (n == "p" || n == "h") {
            if (!p_depth) {
              text.start_paragraph();
              p_depth = x.depth();
            }
          } else if (p_depth && n == "s") {
            text.add_exact(' ', count_attribute(x, "c"));
          } else if (p_depth && n == "tab") {
            text.add_exact('\t', 1);
          } else if (p_depth && n == "line-break") {
            text.add_exact('\n', 1);
          }
        } else if (row_depth && (n == "table-cell" || n == "covered-table-cell")) {
          cell_depth = x.depth();
          attributes = cell_attributes(x);
          text.clear();
        } else if (!row_depth && n == "table-row") {
          row_depth = x.depth();
          row_repeat = count_attribute(x, "number-rows-repeated");
          col = 0;
          row_cells.clear();
          row_text_bytes = 0;
        }
        break;
      }
      case XmlEvent::EndElement: {
        const std::size_t closing = x.depth() + 1;  // depth of the element just closed
        if (closing == table_depth) return outcome;
        if (!cells) break;
        if (aside_depth) {
          if (closing == aside_depth) aside_depth = 0;
          break;
        }
        if (p_depth && closing == p_depth) {
          p_depth = 0;
          text.end_paragraph();
        } else if (cell_depth && closing == cell_depth) {
          cell_depth = 0;
          const bool has_text = text.has_paragraph();
          Value value = cell_value(attributes, text.take(), has_text);
          const std::uint64_t repeat = attributes.repeat;
          if (!std::holds_alternative<Empty>(value)) {
            row_text_bytes += value_text_size(value) * std::min<std::uint64_t>(repeat, kMaxRangeCells + 1);
            if (col >= kMaxCols || repeat > kMaxRangeCells || row_cells.size() + repeat > kMaxRangeCells) {
              fail("too many cells");
              break;
            }
            if (row_text_bytes > kMaxSheetTextBytes) {
              fail("too much text");
              break;
            }
            for (std::uint64_t i = 0; i < repeat; ++i) row_cells.emplace_back(col + i, value);
          }
          col = repeat > kMaxCols ? kMaxCols : std::min(col + repeat, kMaxCols);
        } else if (row_depth && closing == row_depth) {
          row_depth = 0;
          if (!row_cells.empty()) {
            if (row >= kMaxRows || row_repeat > kMaxRangeCells ||
                cells->size() + row_cells.size() * row_repeat > kMaxRangeCells ||
                row_text_bytes * row_repeat > kMaxSheetTextBytes) {
              fail("too many cells");
              break;
            }
            for (std::uint64_t r = 0; r < row_repeat && cells; ++r) {
              for (const auto& [c, v] : row_cells) {
                if (c > UINT32_MAX || row + r > UINT32_MAX ||
                    !cells->add(static_cast<std::uint32_t>(row + r), static_cast<std::uint32_t>(c), v)) {
                  fail("too many cells");
                  break;
                }
              }
            }
          }
          row = row_repeat > kMaxRows ? kMaxRows : std::min(row + row_repeat, kMaxRows);
        }
        break;
      }
      case XmlEvent::Text:
      case XmlEvent::CData:
        if (cells && p_depth && !aside_depth) text.add_text(x.text());
        break;
      case XmlEvent::End:
        break;
    }
  }
}

using TableRange = std::expected<Range, std::string>;

struct Content {
  std::vector<SheetInfo> sheets;
  std::vector<std::optional<TableRange>> ranges;  // read tables; none for tables not asked for
};

// One pass over content.xml: the table styles that hide a table, the name and
// visibility of every table of the spreadsheet body, and the cells of every
// table (or of the table at index `only`).
std::expected<Content, std::string> read_content(std::string_view document, std::optional<std::size_t> only) {
  Content out;
  std::vector<std::string> styles;
  std::unordered_set<std::string> hidden_styles;
  std::string style_name;  // the table style being read
  bool spreadsheet = false;
  bool closed = false;
  XmlReader x(document);
  while (true) {
    auto ev = x.next();
    if (!ev) return std::unexpected("content XML is damaged");
    if (*ev == XmlEvent::End) break;
    if (*ev == XmlEvent::StartElement) {
      const auto n = x.local_name();
      if (n == "style" && x.attribute("family").value_or("") == "table") {
        style_name = x.attribute("name").value_or("");
      } else if (n == "table-properties" && !style_name.empty()) {
        if (x.attribute("display").value_or("true") == "false") hidden_styles.insert(style_name);
      } else if (n == "spreadsheet") {
        spreadsheet = true;
      } else if (n == "table" && spreadsheet) {
        const std::size_t index = out.sheets.size();
        out.sheets.push_back({std::string(x.attribute("name").value_or("")), false});
        styles.emplace_back(x.attribute("style-name").value_or(""));
        const bool wanted = !only || *only == index;
        CellCollector cells;
        if (x.empty_element()) {
          x.next();  // its end
        } else {
          const auto outcome = read_table(x, x.depth(), wanted ? &cells : nullptr);
          if (!outcome.markup_ok) return std::unexpected("content XML is damaged");
          if (outcome.failure) {
            out.ranges.emplace_back(std::unexpected(*outcome.failure));
            continue;
          }
        }
        out.ranges.emplace_back(wanted ? std::optional<TableRange>(cells.finish()) : std::nullopt);
      }
    } else if (*ev == XmlEvent::EndElement) {
      if (x.local_name() == "style") style_name.clear();
      if (x.depth() == 0) closed = true;
    }
  }
  if (!closed) return std::unexpected("content XML ends early");
  if (!spreadsheet) return std::unexpected("not a spreadsheet");
  for (std::size_t i = 0; i < out.sheets.size(); ++i) out.sheets[i].hidden = hidden_styles.contains(styles[i]);
  return out;
}

// The tables are read when the workbook opens, in the one pass that finds
// them; each range is handed over on its first request, and a repeated
// request reads content.xml again for that table alone.
class OdsReader final : public WorkbookReader {
 public:
  OdsReader(ZipArchive zip, Content content) : zip_(std::move(zip)), content_(std::move(content)) {}

  WorkbookKind kind() const override { return WorkbookKind::Ods; }
  const std::vector<SheetInfo>& sheets() const override { return content_.sheets; }

  std::expected<Range, std::string> sheet_range(std::string_view name) override {
    for (std::size_t i = 0; i < content_.sheets.size(); ++i) {
      if (content_.sheets[i].name != name) continue;
      if (auto& kept = content_.ranges[i]) {
        TableRange range = std::move(*kept);
        kept.reset();
        return range;
      }
      const auto bytes = zip_.read("content.xml", kPartCap);
      if (!bytes) return std::unexpected("no content part");
      auto again = read_content(as_text(*bytes), i);
      if (!again) return std::unexpected(again.error());
      if (i >= again->ranges.size() || !again->ranges[i]) return std::unexpected("table missing");
      return std::move(*again->ranges[i]);
    }
    return std::unexpected("no such sheet");
  }

  std::expected<std::vector<MergedRegion>, std::string> merged_regions(std::string_view) override {
    return std::vector<MergedRegion>{};
  }

 private:
  ZipArchive zip_;
  Content content_;
};

}  // namespace

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_ods(std::span<const std::uint8_t> bytes) {
  auto zip = ZipArchive::open(bytes);
  if (!zip) return std::unexpected("not a ZIP package");
  auto content = zip->read("content.xml", kPartCap);
  if (!content) return std::unexpected("no content part");
  auto parsed = read_content(as_text(*content), std::nullopt);
  if (!parsed) return std::unexpected(parsed.error());
  return std::make_unique<OdsReader>(std::move(*zip), std::move(*parsed));
}

}  // namespace kestrova::spreadsheet
