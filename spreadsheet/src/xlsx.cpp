// xlsx and xlsm workbooks: the workbook part found through the package
// relationships, its sheets, shared strings and cell styles. Every part is
// streamed through the pull reader as it is inflated, never held whole and
// never built into a tree.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/utf8.h"
#include "base/xml.h"
#include "number_format.h"
#include "package.h"
#include "package_readers.h"
#include "sheet_cells.h"

namespace kestrova::spreadsheet {

namespace {

// SpreadsheetML's main namespace, as Transitional and as Strict files write it;
// a workbook part that declares no namespace at all is taken as written in it.
bool is_main_namespace(std::string_view uri) {
  return uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
         uri == "http://purl.oclc.org/ooxml/spreadsheetml/main" || uri.empty();
}

// Matches both the Transitional and the Strict form of the relationships namespace; the sheet loop
// in open_xlsx uses it to find a sheet's relationship id whatever prefix the file binds to it.
bool is_relationships_namespace(std::string_view uri) {
  return uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
         uri == "http://purl.oclc.org/ooxml/officeDocument/relationships";
}

// Only the exact text "1" or "true" counts, with no trimming, so "0", "false", " 1" and a missing
// attribute read as value_or("") all give false.
bool is_true(std::string_view v) {
  return v == "1" || v == "true";
}

// A missing attribute gives nullopt, and so does a present one that parse_decimal_digits rejects
// after XML whitespace is trimmed; callers cannot tell the two apart and treat both as absent.
std::optional<std::uint64_t> attribute_number(const XmlReader& x, std::string_view local) {
  const auto v = x.attribute(local);
  if (!v) return std::nullopt;
  return parse_decimal_digits(trim_xml_space(*v));
}

// ASCII hex digits only, so the four digits of an escape can go straight to from_chars in base 16.
bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Spreadsheet strings write characters XML cannot hold as "_xHHHH_" (a
// carriage return is "_x000D_"); decode them. Surrogates stay as written.
void decode_escapes(std::string& s) {
  // Most strings hold no "_x", and returning here spares them the copy below.
  if (s.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape is seven characters: '_', 'x', four hex digits and '_'; "i + 6 < size" keeps s[i +
    // 6] in range. For "a_x000D_b", the match is at i = 1, giving cp = 0x0D; a carriage return is
    // appended, i becomes 7, and the loop's increment moves on to 'b'.
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && is_hex(s[i + 2]) &&
        is_hex(s[i + 3]) && is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_') {
      std::uint32_t cp = 0;
      // The four digits are already checked as hex, so the parse cannot fail, and cp is at most
      // 0xFFFF.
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

// The text of a string item: a shared string (<si>) or an inline string
// (<is>). It is the text of the item's <t> elements, whether directly inside
// or in rich-text runs (<r>), leaving out phonetic runs (<rPh>), which are
// reading aids; "_xHHHH_" escapes are decoded when the item ends.
class StringItem {
 public:
  // One StringItem is reused for every <si> or <is>, so begin must come before each item, or text
  // and the phonetic depth would carry over from the last one.
  void begin() {
    text_.clear();
    in_t_ = false;
    phonetic_ = 0;
  }
  // An element inside the item starts or ends.
  void start(std::string_view local) {
    // phonetic_ counts open <rPh> elements, so a <t> inside any of them never turns on in_t_ and
    // its reading text is left out.
    if (local == "rPh") {
      ++phonetic_;
    } else if (local == "t" && phonetic_ == 0) {
      in_t_ = true;
    }
  }
  void end(std::string_view local) {
    if (local == "rPh") {
      --phonetic_;
    } else if (local == "t") {
      in_t_ = false;
    }
  }
  void text(std::string_view t) {
    if (in_t_) text_ += t;
  }
  // The sheet reader asks this to keep blank text only while inside a <t> of an inline string.
  bool in_text() const { return in_t_; }
  // The returned reference is the item's own buffer, good until the next begin; callers copy it
  // before the next item starts.
  std::string& finish() {
    decode_escapes(text_);
    return text_;
  }

 private:
  std::string text_;
  bool in_t_ = false;
  int phonetic_ = 0;
};

// Items are added in the order of their <si> elements, which is the index a cell of type "s"
// gives; a false return from the callback stops walk_part.
std::expected<StringTable, std::string> read_shared_strings(const ZipArchive& zip,
                                                            std::string_view part,
                                                            ReadBudget& budget) {
  StringTable out;
  StringItem item;
  bool in_si = false;
  bool over = false;
  const auto walked = walk_part(zip, part, budget, [&](const XmlReader& x, XmlEvent ev) {
    switch (ev) {
      case XmlEvent::StartElement:
        if (x.local_name() == "si") {
          in_si = true;
          item.begin();
        } else if (in_si) {
          item.start(x.local_name());
        }
        break;
      case XmlEvent::EndElement:
        if (x.local_name() == "si" && in_si) {
          const std::string& text = item.finish();
          // add charges the text to the budget; the flag tells a budget stop apart from an XML
          // error, because walk_part reports only that the callback stopped it.
          if (!out.add(text, budget)) {
            over = true;
            return false;
          }
          in_si = false;
        } else if (in_si) {
          item.end(x.local_name());
        }
        break;
      case XmlEvent::Text:
      case XmlEvent::CData:
        if (in_si) item.text(x.text());
        break;
      case XmlEvent::End:
        break;
    }
    return true;
  });
  // This is checked before walked, so the budget reason is given instead of the walk's own error
  // for the same stop.
  if (over) return std::unexpected(std::string(part) + ": shared strings pass the text budget");
  if (!walked) return std::unexpected(walked.error());
  return out;
}

// The cell style index -> what its number format makes of a number.
std::expected<std::vector<NumberFormatKind>, std::string> read_styles(const ZipArchive& zip,
                                                                      std::string_view part,
                                                                      ReadBudget& budget) {
  // Custom format codes in document order; the lookup below scans all of them, so when an id
  // appears twice the later code wins.
  std::vector<std::pair<std::uint32_t, NumberFormatKind>> custom;
  std::vector<std::uint32_t> xf_formats;
  bool in_cell_xfs = false;
  const auto walked = walk_part(
      zip, part, budget,
      [&](const XmlReader& x, XmlEvent ev) {
        if (ev == XmlEvent::StartElement) {
          const auto n = x.local_name();
          if (n == "numFmt") {
            const auto id = attribute_number(x, "numFmtId");
            if (id && *id <= UINT32_MAX) {
              custom.emplace_back(static_cast<std::uint32_t>(*id),
                                  format_code_kind(x.attribute("formatCode").value_or("")));
            }
          } else if (n == "cellXfs") {
            in_cell_xfs = true;
          } else if (n == "xf" && in_cell_xfs && x.depth() == 3) {
            // A missing, unparseable or over-large numFmtId gives id 0, whose kind is whatever
            // builtin_format_kind gives for 0.
            const auto id = attribute_number(x, "numFmtId").value_or(0);
            xf_formats.push_back(id <= UINT32_MAX ? static_cast<std::uint32_t>(id) : 0);
          }
        } else if (ev == XmlEvent::EndElement && x.local_name() == "cellXfs") {
          in_cell_xfs = false;
        }
        return true;
      },
      true);
  if (!walked) return std::unexpected(walked.error());
  std::vector<NumberFormatKind> kinds;
  kinds.reserve(xf_formats.size());
  // The position in xf_formats is the style index a cell's "s" names. Each entry starts from the
  // built-in kind and is replaced by any custom code with the same id.
  for (const auto id : xf_formats) {
    NumberFormatKind kind = builtin_format_kind(id);
    for (const auto& [cid, ckind] : custom) {
      if (cid == id) kind = ckind;  // a workbook's own code for an id wins
    }
    kinds.push_back(kind);
  }
  return kinds;
}

struct XlsxSheet {
  SheetInfo info;
  std::string part;  // the sheet's part; empty when the relationship is missing
};

class XlsxReader final : public WorkbookReader {
 public:
  XlsxReader(ZipArchive zip, std::vector<XlsxSheet> sheets, StringTable shared,
             std::vector<NumberFormatKind> styles, bool date1904, ReadBudget& budget)
      : zip_(std::move(zip)),
        sheets_(std::move(sheets)),
        shared_(std::move(shared)),
        styles_(std::move(styles)),
        date1904_(date1904),
        budget_(budget) {}

  WorkbookKind kind() const override { return WorkbookKind::Xlsx; }
  const StringTable& strings() const override { return shared_; }

  // The budget is checked before each sheet. A sheet's own failure is handed to end_sheet and does
  // not stop the later sheets; the last check catches a budget that ran out during the final
  // sheet.
  Status read(WorkbookSink& sink) override {
    for (const auto& sheet : sheets_) {
      if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
      SheetSink& cells = sink.begin_sheet(sheet.info);
      sink.end_sheet(read_sheet(sheet.part, cells));
    }
    if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
    return {};
  }

 private:
  Status read_sheet(const std::string& part, SheetSink& sink) const;

  ZipArchive zip_;
  std::vector<XlsxSheet> sheets_;
  StringTable shared_;
  std::vector<NumberFormatKind> styles_;
  bool date1904_ = false;
  ReadBudget& budget_;
};

// What a cell's "t" attribute says its value is; a type no reader knows is
// read as a number, as "n" is.
enum class CellType : std::uint8_t { Number, Shared, Inline, Bool, Error, Date };

// A missing "t" is read as "n". "str" takes its text from <v>, as an inline string without <is>
// does.
CellType cell_type(std::string_view t) {
  if (t == "s") return CellType::Shared;
  if (t == "inlineStr" || t == "str") return CellType::Inline;
  if (t == "b") return CellType::Bool;
  if (t == "e") return CellType::Error;
  if (t == "d") return CellType::Date;
  return CellType::Number;
}

// A cell's reference ("r"), type ("t") and style ("s") attributes, each as
// XmlReader::attribute gives it (the first of that name, when resolved), in
// one pass over the attributes: a sheet has millions of cells.
struct CellAttributes {
  std::optional<std::string_view> ref;
  std::optional<std::string_view> type;
  std::optional<std::string_view> style;
};

// The first attribute of each name settles its slot even when it is unresolved, so a later
// attribute of the same name is never used, as with XmlReader::attribute. The views point into the
// reader and last only for this event.
CellAttributes cell_attributes(const XmlReader& x) {
  CellAttributes out;
  bool seen_ref = false, seen_type = false, seen_style = false;
  for (const auto& a : x.attributes()) {
    // Longer names such as "customFormat" are passed over before the switch.
    if (a.local_name.size() != 1) continue;
    std::optional<std::string_view>* slot = nullptr;
    bool* seen = nullptr;
    switch (a.local_name[0]) {
      case 'r':
        slot = &out.ref, seen = &seen_ref;
        break;
      case 't':
        slot = &out.type, seen = &seen_type;
        break;
      case 's':
        slot = &out.style, seen = &seen_style;
        break;
      default:
        continue;
    }
    if (*seen) continue;
    *seen = true;
    if (a.resolved) *slot = a.value;
  }
  return out;
}

// The state of one sheet part as it streams past: the position, the styles
// that cells without their own take, and the cell being read.
struct SheetState {
  // row and next_col are 0-based. any_row tells the first <row> without "r", which starts at row
  // 0, from later ones, which follow the previous row.
  std::uint32_t row = 0;
  bool any_row = false;
  std::uint32_t next_col = 0;
  std::optional<std::uint64_t> row_style;   // a row with customFormat
  std::vector<std::uint32_t> column_style;  // by column, from <cols>

  bool in_cell = false;
  bool in_v = false;
  bool in_is = false;
  std::uint32_t col = 0;
  CellType type = CellType::Number;
  std::optional<std::uint64_t> style;
  std::string value_text;
  StringItem inline_text;
  bool has_inline = false;

  // The cell's own "s" wins, then its row's style when the row has customFormat, then its
  // column's, else 0. A cell with no "s" in column 2, with no row style and columns 1 to 3 styled
  // 5, takes style 5.
  std::uint64_t style_of_cell() const {
    if (style) return *style;
    if (row_style) return *row_style;
    return col < column_style.size() ? column_style[col] : 0;
  }
};

Status XlsxReader::read_sheet(const std::string& part, SheetSink& sink) const {
  // A sheet whose relationship was missing fails here alone; read passes the reason to end_sheet
  // and goes on to the next sheet.
  if (part.empty()) return std::unexpected("sheet part missing");
  SheetState s;
  // Why a cell stopped the walk: it says more than the walk's "refused".
  std::optional<std::string> failure;
  auto fail = [&](const XmlReader& x, std::string why) {
    failure = part + ": " + why + " at offset " + std::to_string(x.offset());
    return false;
  };

  // The value of the cell just closed.
  auto cell_value = [&](const XmlReader& x, Value& value) {
    std::string_view v = trim_xml_space(s.value_text);
    const CellType type = s.type;
    if (type == CellType::Shared) {
      // An empty <v> leaves the value Empty, and the cell is then not sent to the sink.
      if (v.empty()) return true;
      const auto i = parse_decimal_digits(v);
      // Checking against shared_.size() means every SharedText passed on names an existing string.
      if (!i || *i >= shared_.size()) return fail(x, "bad shared string index");
      value = SharedText{static_cast<std::uint32_t>(*i)};
    } else if (type == CellType::Inline) {
      if (s.has_inline) {
        value = Text{s.inline_text.finish()};
      } else {
        decode_escapes(s.value_text);
        value = Text{s.value_text};
      }
    } else if (type == CellType::Bool) {
      if (!v.empty()) value = Boolean{is_true(v)};
    } else if (type == CellType::Error) {
      // Text that error_code does not know is kept as plain text, not dropped.
      if (const auto code = error_code(v)) {
        value = ErrorValue{*code};
      } else if (!v.empty()) {
        value = Text{v};
      }
    } else if (type == CellType::Date) {
      if (!v.empty()) value = IsoDateTime{v};
    } else if (!v.empty()) {
      const auto number = decimal_number(v);
      // NaN is refused. number_value then turns the number into a number or a date by the kind of
      // the cell's style and the workbook's date system.
      if (!number || std::isnan(*number)) return fail(x, "bad number");
      value = number_value(*number, format_kind(styles_, s.style_of_cell()), date1904_);
    }
    return true;
  };

  auto on_event = [&](XmlReader& x, XmlEvent ev) {
    switch (ev) {
      case XmlEvent::StartElement: {
        const auto n = x.local_name();
        if (n == "c") {
          const CellAttributes a = cell_attributes(x);
          // A reference sets the row as well, so a cell's own "r" overrides its row's number;
          // without one the cell takes the column after the previous cell in the row.
          if (a.ref) {
            const auto ref = parse_cell_ref(*a.ref);
            if (!ref) return fail(x, "bad cell reference");
            s.row = ref->row;
            s.col = ref->col;
          } else {
            // next_col may reach kSheetColumns after a cell in the last column; only a following
            // cell without "r" fails here.
            if (s.next_col >= kSheetColumns) return fail(x, "too many columns");
            s.col = s.next_col;
          }
          s.next_col = s.col + 1;
          s.in_cell = true;
          s.has_inline = false;
          s.type = cell_type(a.type.value_or("n"));
          // An "s" that is not digits is treated like a missing one, so the row or column style
          // applies.
          s.style = a.style ? parse_decimal_digits(trim_xml_space(*a.style)) : std::nullopt;
          s.value_text.clear();
        } else if (s.in_cell && n == "v") {
          s.in_v = true;
          // Blank text is kept inside <v>, so a "str" cell holding only spaces keeps them; the end
          // of <v> or <c> turns skipping back on.
          x.skip_blank_text(false);
        } else if (s.in_cell && n == "is") {
          s.in_is = true;
          s.has_inline = true;
          s.inline_text.begin();
        } else if (s.in_is) {
          s.inline_text.start(n);
          x.skip_blank_text(!s.inline_text.in_text());
        } else if (n == "row") {
          if (auto r = x.attribute("r")) {
            const auto number = parse_decimal_digits(trim_xml_space(*r));
            // "r" is 1-based and stored 0-based: r="5" gives row 4; 0 and values above kSheetRows
            // are refused.
            if (!number || *number == 0 || *number > kSheetRows) return fail(x, "bad row number");
            s.row = static_cast<std::uint32_t>(*number - 1);
          } else {
            if (s.any_row && s.row + 1 >= kSheetRows) return fail(x, "too many rows");
            s.row = s.any_row ? s.row + 1 : 0;
          }
          s.any_row = true;
          s.next_col = 0;
          s.row_style.reset();
          // row_style is reset for every row, so a custom format never carries into the next row.
          if (is_true(x.attribute("customFormat").value_or("")))
            s.row_style = attribute_number(x, "s");
        } else if (n == "col") {
          const auto min = attribute_number(x, "min");
          const auto max = attribute_number(x, "max");
          const auto style = attribute_number(x, "style");
          // min and max are 1-based and max is clamped to kSheetColumns. min=2, max=4, style=7
          // sets entries 1 to 3 to 7; a min past the clamp leaves the loop empty.
          if (min && max && style && *min >= 1 && *min <= *max && *style <= UINT32_MAX) {
            const auto last =
                static_cast<std::size_t>(std::min<std::uint64_t>(*max, kSheetColumns));
            if (s.column_style.size() < last) s.column_style.resize(last, 0);
            for (std::size_t c = *min - 1; c < last; ++c) {
              s.column_style[c] = static_cast<std::uint32_t>(*style);
            }
          }
        } else if (n == "mergeCell") {
          // A range that does not parse is skipped; only the sink's refusal stops the sheet.
          if (const auto range = parse_ref_range(x.attribute("ref").value_or(""))) {
            if (!sink.merged(
                    {range->first.row, range->first.col, range->last.row, range->last.col}))
              return fail(x, "refused by the sink");
          }
        }
        break;
      }
      case XmlEvent::EndElement: {
        const auto n = x.local_name();
        // The flags are cleared before the value is built, so the text of a later element outside
        // a cell is not collected; an Empty value is never sent.
        if (n == "c" && s.in_cell) {
          s.in_cell = s.in_v = s.in_is = false;
          x.skip_blank_text(true);
          Value value = Empty{};
          if (!cell_value(x, value)) return false;
          if (!std::holds_alternative<Empty>(value) && !sink.value(s.row, s.col, value)) {
            return fail(x, "refused by the sink");
          }
        } else if (n == "v") {
          s.in_v = false;
          x.skip_blank_text(true);
        } else if (n == "is") {
          s.in_is = false;
          x.skip_blank_text(true);
        } else if (s.in_is) {
          s.inline_text.end(n);
          x.skip_blank_text(!s.inline_text.in_text());
        }
        break;
      }
      case XmlEvent::Text:
      case XmlEvent::CData:
        if (s.in_v) {
          s.value_text += x.text();
        } else if (s.in_is) {
          s.inline_text.text(x.text());
        }
        break;
      case XmlEvent::End:
        break;
    }
    return true;
  };
  const auto walked = walk_part(zip_, part, budget_, on_event, true);
  if (failure) return std::unexpected(std::move(*failure));
  return walked;
}

}  // namespace

// The package relationships name the workbook part, with "xl/workbook.xml" when none does. Its own
// relationships, read next, resolve the sheet ids found in the walk and name the shared strings
// and styles. The sheet cells are read later by XlsxReader::read.
OpenResult open_xlsx(ZipArchive zip, ReadBudget& budget) {
  std::string workbook_part = "xl/workbook.xml";
  const auto package_rels = Relationships::read(zip, "", budget);
  if (!package_rels) return std::unexpected(package_rels.error());
  if (const auto* r = package_rels->by_type("officeDocument")) workbook_part = r->target;
  const auto rels = Relationships::read(zip, workbook_part, budget);
  if (!rels) return std::unexpected(rels.error());

  std::vector<XlsxSheet> sheets;
  bool date1904 = false;
  bool spreadsheet = false;
  const auto walked = walk_part(
      zip, workbook_part, budget,
      [&](const XmlReader& x, XmlEvent ev) {
        if (ev != XmlEvent::StartElement) return true;
        const auto n = x.local_name();
        // Elements of other vocabularies (extensions such as a second
        // workbookPr inside extLst) are not the workbook's own.
        if (!is_main_namespace(x.element_namespace())) return x.depth() > 1;
        // A root that is not "workbook" returns false and stops the walk.
        if (x.depth() == 1) return spreadsheet = n == "workbook";
        if (n == "workbookPr") {
          date1904 = is_true(x.attribute("date1904").value_or(""));
        } else if (n == "sheet") {
          XlsxSheet sheet;
          auto name = kept_sheet_name(x.attribute("name").value_or(""), budget);
          if (!name) return false;
          sheet.info.name = std::move(*name);
          const auto state = x.attribute("state").value_or("visible");
          sheet.info.hidden = state == "hidden" || state == "veryHidden";
          // The relationship id is the attribute "id" of the relationships
          // namespace, whatever its prefix; "sheetId" is another attribute.
          for (const auto& a : x.attributes()) {
            // Only prefixed attributes are considered, since an attribute without a prefix has no
            // namespace. With several matches the last resolvable id wins, and an unknown id
            // leaves the part empty.
            if (a.local_name != "id" || xml_prefix(a.name).empty()) continue;
            const auto ns = x.namespace_of(xml_prefix(a.name));
            if (!ns || !is_relationships_namespace(*ns)) continue;
            if (const auto* r = rels->by_id(a.value)) sheet.part = r->target;
          }
          sheets.push_back(std::move(sheet));
        }
        return true;
      },
      true);
  // The budget reason comes first, then the refusal of a non-SpreadsheetML root, then the walk's
  // own error.
  if (!walked) {
    if (budget.exhausted())
      return std::unexpected(workbook_part + ": " + std::string(budget.reason()));
    if (!spreadsheet) return std::unexpected(workbook_part + ": not a SpreadsheetML workbook");
    return std::unexpected(walked.error());
  }

  StringTable shared;
  if (const auto* r = rels->by_type("sharedStrings"); r && find_part(zip, r->target)) {
    auto parsed = read_shared_strings(zip, r->target, budget);
    if (!parsed) return std::unexpected(parsed.error());
    shared = std::move(*parsed);
  }
  std::vector<NumberFormatKind> styles;
  if (const auto* r = rels->by_type("styles"); r && find_part(zip, r->target)) {
    auto parsed = read_styles(zip, r->target, budget);
    if (!parsed) return std::unexpected(parsed.error());
    styles = std::move(*parsed);
  }
  // The reader keeps a reference to the budget, which must outlive it.
  return std::make_unique<XlsxReader>(std::move(zip), std::move(sheets), std::move(shared),
                                      std::move(styles), date1904, budget);
}

}  // namespace kestrova::spreadsheet
