// ods workbooks: the tables of content.xml, streamed with the pull reader as
// the part is inflated, in one pass. Repeated rows and columns that hold
// nothing only move the position, so the padding spreadsheet programs write
// to the sheet's edge costs nothing.
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "base/xml.h"
#include "package.h"
#include "package_readers.h"
#include "sheet_cells.h"

namespace kestrova::spreadsheet {

namespace {

constexpr std::string_view kContent = "content.xml";
// Positions past these cannot hold a cell; files pad with repeats far beyond.
constexpr std::uint64_t kMaxRows = std::uint64_t{1} << 31;
constexpr std::uint64_t kMaxCols = std::uint64_t{1} << 31;
// A run of spaces (text:s) longer than this is cut: no cell shows more.
constexpr std::uint64_t kMaxSpaceRun = 4096;

// A count attribute (repeats, spans, spaces): 1 when absent or malformed,
// saturated when it overflows.
std::uint64_t count_attribute(const XmlReader& x, std::string_view local) {
  const auto v = x.attribute(local);
  if (!v) return 1;
  const std::string_view digits = trim_xml_space(*v);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 1;
  const auto n = parse_decimal_digits(digits);
  if (!n) return UINT64_MAX;
  return *n == 0 ? 1 : *n;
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
  std::uint64_t columns_spanned = 1;
  std::uint64_t rows_spanned = 1;
  bool covered = false;
};

CellAttributes cell_attributes(const XmlReader& x) {
  CellAttributes a;
  a.covered = x.local_name() == "covered-table-cell";
  a.repeat = count_attribute(x, "number-columns-repeated");
  a.columns_spanned = count_attribute(x, "number-columns-spanned");
  a.rows_spanned = count_attribute(x, "number-rows-spanned");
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

// A cell's value, its text kept beside it so that it outlives the reader's
// views (a row is delivered once per repeat, after it has been read).
struct OwnedValue {
  Value value;
  std::string text;

  // The value with its text view pointing at `text`.
  Value get() const {
    if (std::holds_alternative<Text>(value)) return Text{text};
    if (std::holds_alternative<IsoDateTime>(value)) return IsoDateTime{text};
    if (std::holds_alternative<IsoDuration>(value)) return IsoDuration{text};
    return value;
  }
};

OwnedValue text_value(std::string text) {
  if (text.empty()) return {Empty{}, {}};
  return {Text{}, std::move(text)};
}

OwnedValue cell_value(const CellAttributes& a, std::string text, bool has_text) {
  if (a.covered) return {Empty{}, {}};
  if (a.error) {
    if (const auto code = error_code(text)) return {ErrorValue{*code}, {}};
    return {Text{}, std::move(text)};
  }
  const std::string_view type = a.value_type;
  if (type == "float" || type == "percentage" || type == "currency") {
    const auto v = decimal_number(trim_xml_space(a.value));
    if (v && !std::isnan(*v)) return {Float{*v}, {}};
    return {Text{}, std::move(text)};
  }
  if (type == "date") {
    if (a.value.empty()) return {Text{}, std::move(text)};
    return {IsoDateTime{}, a.value};
  }
  if (type == "time") {
    if (a.value.empty()) return {Text{}, std::move(text)};
    return {IsoDuration{}, a.value};
  }
  if (type == "boolean") {
    if (a.value == "true" || a.value == "1") return {Boolean{true}, {}};
    if (a.value == "false" || a.value == "0") return {Boolean{false}, {}};
    return {Text{}, std::move(text)};
  }
  if (type == "string" && !has_text && a.string_value) return {Text{}, *a.string_value};
  return text_value(std::move(text));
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
      if (is_xml_space(c)) {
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
  std::size_t size() const { return text_.size(); }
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

// A cell of the row being read, repeated `repeat` times from `col` on.
struct RowCell {
  std::uint64_t col;
  std::uint64_t repeat;
  OwnedValue value;
  std::uint64_t columns_spanned;
  std::uint64_t rows_spanned;
};

// Reads one table, from just after its start tag (at depth `table_depth`) to
// its end tag, into the sink. A table that fails (or that the sink stops) is
// read on to its end without delivering anything, and gives its reason. The
// reader's error is given instead when the markup breaks: nothing after it
// can be read.
std::expected<Status, XmlError> read_table(XmlReader& x, std::size_t table_depth, SheetSink& sink) {
  std::optional<std::string> failure;
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::size_t row_depth = 0;    // depth of the open table-row, 0 when none
  std::size_t cell_depth = 0;   // depth of the open cell, 0 when none
  std::size_t aside_depth = 0;  // depth of a skipped element inside a cell
  std::size_t p_depth = 0;
  std::uint64_t row_repeat = 1;
  CellAttributes attributes;
  CellText text;
  std::vector<RowCell> row_cells;
  bool keeping = true;
  const auto stop = [&](std::string why) {
    if (!failure) failure = std::move(why);
    // Read on to the table's end, keep nothing. The row's cells stay until
    // the row is done with: stop() is called from the loop that walks them.
    keeping = false;
  };
  // Delivers a value at (r, c) and its merged region, if it spans.
  const auto deliver = [&](std::uint64_t r, std::uint64_t c, const RowCell& cell) {
    if (r > UINT32_MAX || c > UINT32_MAX) return false;
    const Value v = cell.value.get();
    if (!std::holds_alternative<Empty>(v) &&
        !sink.value(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), v))
      return false;
    if (cell.columns_spanned > 1 || cell.rows_spanned > 1) {
      const std::uint64_t last_row = std::min(r + cell.rows_spanned - 1, kMaxRows - 1);
      const std::uint64_t last_col = std::min(c + cell.columns_spanned - 1, kMaxCols - 1);
      return sink.merged({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c),
                          static_cast<std::uint32_t>(last_row),
                          static_cast<std::uint32_t>(last_col)});
    }
    return true;
  };

  while (true) {
    auto ev = x.next();
    if (!ev) return std::unexpected(ev.error());
    if (*ev == XmlEvent::End) {
      return std::unexpected(XmlError{XmlErrorCode::UnexpectedEof, x.offset()});
    }
    switch (*ev) {
      case XmlEvent::StartElement: {
        if (aside_depth || !keeping) break;
        const auto n = x.local_name();
        if (cell_depth) {
          if (is_aside(x)) {
            aside_depth = x.depth();
          } else if (n == "p" || n == "h") {
            if (!p_depth) {
              text.start_paragraph();
              p_depth = x.depth();
              x.skip_blank_text(false);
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
        }
        break;
      }
      case XmlEvent::EndElement: {
        const std::size_t closing = x.depth() + 1;  // depth of the element just closed
        if (closing == table_depth) {
          if (failure) return Status(std::unexpected(std::move(*failure)));
          return Status();
        }
        if (!keeping) break;
        if (aside_depth) {
          if (closing == aside_depth) aside_depth = 0;
          break;
        }
        if (p_depth && closing == p_depth) {
          p_depth = 0;
          text.end_paragraph();
          x.skip_blank_text(true);
        } else if (cell_depth && closing == cell_depth) {
          cell_depth = 0;
          const bool has_text = text.has_paragraph();
          const std::uint64_t repeat = std::min(attributes.repeat, kMaxCols - col);
          RowCell cell{col, repeat, cell_value(attributes, text.take(), has_text),
                       attributes.covered ? 1 : std::min(attributes.columns_spanned, kMaxCols),
                       attributes.covered ? 1 : std::min(attributes.rows_spanned, kMaxRows)};
          const bool empty = std::holds_alternative<Empty>(cell.value.value);
          if (!empty || cell.columns_spanned > 1 || cell.rows_spanned > 1) {
            if (col >= kMaxCols) {
              stop("cell past the last column");
              break;
            }
            row_cells.push_back(std::move(cell));
          }
          col += repeat;
        } else if (row_depth && closing == row_depth) {
          row_depth = 0;
          if (!row_cells.empty() && row >= kMaxRows) {
            stop("row past the last row");
            break;
          }
          // Every repeat is a cell of its own; the sink stops a run that
          // passes its caps.
          for (std::uint64_t r = 0; r < row_repeat && keeping && !row_cells.empty(); ++r) {
            for (const auto& cell : row_cells) {
              for (std::uint64_t i = 0; i < cell.repeat && keeping; ++i) {
                if (!deliver(row + r, cell.col + i, cell)) stop("refused by the sink");
              }
              if (!keeping) break;
            }
          }
          if (!keeping) row_cells = {};
          row = row_repeat >= kMaxRows - row ? kMaxRows : row + row_repeat;
        }
        break;
      }
      case XmlEvent::Text:
      case XmlEvent::CData:
        if (keeping && p_depth && !aside_depth) text.add_text(x.text());
        break;
      case XmlEvent::End:
        break;
    }
  }
}

class OdsReader final : public WorkbookReader {
 public:
  OdsReader(ZipArchive zip, ReadBudget& budget) : zip_(std::move(zip)), budget_(budget) {}

  WorkbookKind kind() const override { return WorkbookKind::Ods; }
  const StringTable& strings() const override { return no_strings_; }

  // One pass over content.xml: the table styles that hide a table, then every
  // table of the spreadsheet body, delivered as it is read.
  Status read(WorkbookSink& sink) override {
    auto input = open_part(zip_, kContent, budget_);
    if (!input)
      return std::unexpected("content.xml missing or unreadable: " + input.error().detail);
    XmlReader x(*input);
    x.skip_blank_text(true);
    std::unordered_set<std::string> hidden_styles;
    std::string style_name;  // the table style being read
    bool spreadsheet = false;
    bool closed = false;
    const auto damaged = [&](const XmlError& e) {
      if (budget_.exhausted()) return std::string(budget_.reason());
      return "content.xml: " + x.failure_text(e);
    };
    while (true) {
      auto ev = x.next();
      if (!ev) return std::unexpected(damaged(ev.error()));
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
          auto name = kept_sheet_name(x.attribute("name").value_or(""), budget_);
          if (!name) return std::unexpected(std::string(budget_.reason()));
          const SheetInfo info{
              std::move(*name),
              hidden_styles.contains(std::string(x.attribute("style-name").value_or("")))};
          SheetSink& cells = sink.begin_sheet(info);
          if (x.empty_element()) {
            x.next();  // its end
            sink.end_sheet({});
            continue;
          }
          const auto table = read_table(x, x.depth(), cells);
          if (!table) {
            sink.end_sheet(std::unexpected("table damaged"));
            return std::unexpected(damaged(table.error()));
          }
          sink.end_sheet(*table);
        }
      } else if (*ev == XmlEvent::EndElement) {
        if (x.local_name() == "style") style_name.clear();
        if (x.depth() == 0) closed = true;
      }
    }
    if (!closed) return std::unexpected("content.xml ends before its root element closes");
    if (!spreadsheet) return std::unexpected("content.xml holds no spreadsheet");
    if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
    return {};
  }

 private:
  ZipArchive zip_;
  ReadBudget& budget_;
  StringTable no_strings_;
};

}  // namespace

OpenResult open_ods(ZipArchive zip, ReadBudget& budget) {
  if (!find_part(zip, kContent)) return std::unexpected("no content part");
  return std::make_unique<OdsReader>(std::move(zip), budget);
}

}  // namespace kestrova::spreadsheet
