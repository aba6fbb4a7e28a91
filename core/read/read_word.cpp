#include "core/read/read_word.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/xml.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

enum class MergeMark : std::uint8_t { None, Restart, Continue };

// Everything that belongs to one top-level table; made fresh at each one.
struct TableState {
  Row row;
  std::string cell_text;
  std::uint32_t paragraphs = 0;
  std::uint32_t span = 1;
  bool in_cell = false;
  MergeMark mark = MergeMark::None;
  std::unordered_map<std::uint32_t, std::uint32_t> open_merges;  // column -> restart row
  // Where ranges of this table sit in Sheet::merged, by (first row, first
  // column, last row), so that a continuation finds the range to extend without
  // a scan; the smallest index is the one a scan from the front would find.
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::set<std::size_t>> ranges;
};

class WordReader {
 public:
  WordReader(std::string sheet_name, ReadBudget& budget) : budget_(budget) {
    sheet_.name = std::move(sheet_name);
  }

  bool read(XmlReader& reader) {
    for (;;) {
      auto ev = reader.next();
      if (!ev) {
        if (failure_.empty()) {
          failure_ =
              budget_.exhausted() ? std::string(budget_.reason()) : reader.failure_text(ev.error());
        }
        return false;
      }
      switch (*ev) {
        case XmlEvent::End:
          return true;
        case XmlEvent::StartElement:
          if (!start(reader)) return false;
          break;
        case XmlEvent::EndElement:
          if (!reader.empty_element() && !end(reader.local_name())) return false;
          break;
        case XmlEvent::Text:
          if (in_text_) {
            if (!budget_.text(reader.text().size())) return spent();
            target().append(reader.text());
          }
          break;
        case XmlEvent::CData:
          break;
      }
    }
  }

  const std::string& failure() const { return failure_; }

  // The sheet; a merged range that reaches into a row still open at the end
  // (and so dropped) is cut back to the rows that exist, so that no range
  // points past the sheet.
  Sheet take() {
    const auto rows = row_count();
    std::erase_if(sheet_.merged, [&](const MergedRange& m) { return m.first_row >= rows; });
    for (auto& m : sheet_.merged) m.last_row = std::min(m.last_row, rows - 1);
    return std::move(sheet_);
  }

 private:
  std::string& target() { return depth_ > 0 && table_.in_cell ? table_.cell_text : paragraph_; }

  std::uint32_t row_count() const { return static_cast<std::uint32_t>(sheet_.rows.size()); }

  bool spent() {
    if (failure_.empty()) failure_ = std::string(budget_.reason());
    return false;
  }

  // A row of the sheet, taken from the budget (its cells were as they came).
  bool append_row(Row row) {
    if (!budget_.cells(1)) return spent();
    sheet_.rows.push_back(std::move(row));
    return true;
  }

  bool start(const XmlReader& reader) {
    const std::string_view name = reader.local_name();
    const bool empty = reader.empty_element();
    // Elements that act the same whether written as a pair or as "<x/>".
    if (name == "tab") {
      target().push_back('\t');
    } else if (name == "br" || name == "cr") {
      target().push_back('\n');
    } else if (name == "vMerge") {
      if (depth_ == 1)
        table_.mark =
            reader.attribute("val") == "restart" ? MergeMark::Restart : MergeMark::Continue;
    } else if (name == "gridSpan") {
      if (depth_ == 1) table_.span = word_grid_span(reader.attribute("val"));
    }
    if (empty) return true;

    if (name == "tbl") {
      if (depth_ == 0) table_ = TableState{};
      ++depth_;
    } else if (name == "tr") {
      if (depth_ == 1) table_.row.clear();
    } else if (name == "tc") {
      if (depth_ == 1) {
        table_.in_cell = true;
        table_.cell_text.clear();
        table_.paragraphs = 0;
        table_.span = 1;
        table_.mark = MergeMark::None;
      }
    } else if (name == "p") {
      if (depth_ > 0 && table_.in_cell) {
        if (table_.paragraphs > 0) table_.cell_text.push_back('\n');
        ++table_.paragraphs;
      } else {
        paragraph_.clear();
      }
    } else if (name == "t") {
      in_text_ = true;
    }
    return true;
  }

  // False when the document is refused.
  bool end(std::string_view name) {
    if (name == "tbl") {
      if (depth_ == 1 && !append_row(Row{})) return false;
      if (depth_ > 0) --depth_;
    } else if (name == "tr") {
      if (depth_ == 1) {
        if (!append_row(std::move(table_.row))) return false;
        table_.row = Row{};
      }
    } else if (name == "tc") {
      if (depth_ == 1) return complete_cell();
    } else if (name == "p") {
      if (depth_ == 0) {
        const std::string_view text = trim_white_space(paragraph_);
        if (!text.empty() && (!budget_.cells(1) || !append_row(Row{Cell::from_text(text)})))
          return spent();
      }
    } else if (name == "t") {
      in_text_ = false;
    }
    return true;
  }

  bool add_range(MergedRange range) {
    if (!budget_.cells(1)) return spent();
    table_.ranges[{range.first_row, range.first_col, range.last_row}].insert(sheet_.merged.size());
    sheet_.merged.push_back(range);
    return true;
  }

  // False when the spans of the document add too many blank cells.
  bool complete_cell() {
    auto& t = table_;
    if (!budget_.cells(t.span)) return spent();  // the cell and its span's blank cells
    const auto col = static_cast<std::uint32_t>(t.row.size());
    const std::uint32_t row = row_count();
    // The span is at most kMaxWordSpan and a row holds far fewer than 2^32
    // cells (each costs bytes of input), so the last column fits.
    const std::uint32_t last_col = col + (t.span - 1);
    switch (t.mark) {
      case MergeMark::None:
        t.open_merges.erase(col);
        t.row.push_back(Cell::from_text(trim_white_space(t.cell_text)));
        break;
      case MergeMark::Restart:
        t.open_merges[col] = row;
        t.row.push_back(Cell::from_text(trim_white_space(t.cell_text)));
        break;
      case MergeMark::Continue: {
        t.row.push_back(Cell::empty());
        const auto open = t.open_merges.find(col);
        const std::uint32_t first = open == t.open_merges.end() ? row : open->second;
        const auto found = row > 0 ? t.ranges.find({first, col, row - 1}) : t.ranges.end();
        if (found != t.ranges.end() && !found->second.empty()) {
          const std::size_t index = *found->second.begin();
          found->second.erase(found->second.begin());
          if (found->second.empty()) t.ranges.erase(found);
          sheet_.merged[index].last_row = row;
          t.ranges[{first, col, row}].insert(index);
        } else if (!add_range({first, col, row, last_col})) {
          return false;
        }
        break;
      }
    }
    if (t.span >= 2) {
      if (!add_range({row, col, row, last_col})) return false;
      fillers_ += t.span - 1;
      if (fillers_ > kMaxWordSpanFillers) {
        failure_ = "column spans add more than " + std::to_string(kMaxWordSpanFillers) + " cells";
        return false;
      }
      t.row.resize(t.row.size() + (t.span - 1));
    }
    t.in_cell = false;
    return true;
  }

  ReadBudget& budget_;
  std::string failure_;
  Sheet sheet_;
  std::size_t depth_ = 0;
  bool in_text_ = false;
  std::string paragraph_;
  TableState table_;
  std::uint64_t fillers_ = 0;
};

}  // namespace

std::uint32_t word_grid_span(std::optional<std::string_view> val) {
  if (!val) return 1;
  std::string_view digits = *val;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 1;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 1;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > std::numeric_limits<std::uint32_t>::max()) return 1;
  }
  if (n < 2) return 1;
  return n > kMaxWordSpan ? kMaxWordSpan : static_cast<std::uint32_t>(n);
}

std::expected<Sheet, std::string> read_word_tables(ByteInput& part, std::string_view file_name,
                                                   ReadBudget& budget) {
  WordReader reader(file_stem(file_name), budget);
  XmlReader xml(part);
  if (!reader.read(xml)) return std::unexpected(reader.failure());
  return reader.take();
}

std::expected<Sheet, std::string> read_word_tables(std::span<const std::uint8_t> part,
                                                   std::string_view file_name) {
  ReadBudget budget;
  WordReader reader(file_stem(file_name), budget);
  XmlReader xml(std::string_view(reinterpret_cast<const char*>(part.data()), part.size()));
  if (!reader.read(xml)) return std::unexpected(reader.failure());
  return reader.take();
}

}  // namespace kestrova
