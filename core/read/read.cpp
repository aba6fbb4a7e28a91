/*
 * Holds cell-text storage, the names of read enums, and passes that tidy a workbook after reading.
 * CellText keeps short texts inline in bytes_ with their length in the byte at kInline, and longer
 * ones in a reference-counted heap block whose address sits in bytes_ under kSharedTag, so copies
 * share one block. clean_cell_texts strips bidirectional controls and cuts overlong texts,
 * cleaning each shared block once and noting cuts per sheet; cell_notes empties error cells and
 * counts formula text, adding a note for each.
 */
#include "core/read/read.h"

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <unordered_map>

#include "base/regex.h"
#include "base/utf8.h"
#include "core/text/text.h"

namespace kestrova {

CellText::CellText(std::string_view text) {
  // "Dan" stores its three bytes and a length of 3 in bytes_[kInline].
  if (text.size() <= kInline) {
    // An empty view may carry no pointer at all, which memcpy must not see.
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    bytes_[kInline] = static_cast<char>(text.size());
    return;
  }
  // One allocation holds the Block header followed by the characters; the count starts at 1 for
  // this holder.
  void* memory = ::operator new(sizeof(Block) + text.size());
  Block* b = new (memory) Block{{1}, text.size()};
  std::memcpy(b->chars(), text.data(), text.size());
  std::memcpy(bytes_, &b, sizeof b);
  bytes_[kInline] = kSharedTag;
}

CellText::CellText(const CellText& other) noexcept {
  // Copying all bytes copies inline text or the block address; a shared copy adds a reference, and
  // relaxed order is enough because the source already holds one.
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  if (is_shared()) block()->refs.fetch_add(1, std::memory_order_relaxed);
}

CellText& CellText::operator=(const CellText& other) noexcept {
  if (this != &other) {
    // The new reference is taken before release, so assigning a holder of the same block never
    // lets its count reach zero in between.
    if (other.is_shared()) other.block()->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  }
  return *this;
}

void CellText::release_block() noexcept {
  Block* b = block();
  // fetch_sub returns the prior count, so 1 means this was the last holder; acq_rel makes other
  // holders' uses happen before the free.
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->~Block();
    ::operator delete(b);
  }
  // A zero length leaves an empty inline text.
  bytes_[kInline] = 0;
}

std::ostream& operator<<(std::ostream& out, const CellText& text) {
  return out << text.view();
}

Cell Cell::from_text(CellText text) {
  Cell c;
  // A text of only white space is Empty but keeps its text.
  c.kind = trim_white_space(text).empty() ? CellKind::Empty : CellKind::Text;
  c.text = std::move(text);
  return c;
}

std::ostream& operator<<(std::ostream& out, const ReadFailure& failure) {
  out << read_error_name(failure.error);
  // The detail is added in parentheses only when there is one.
  if (!failure.detail.empty()) out << " (" << failure.detail << ")";
  return out;
}

std::string_view read_error_name(ReadError error) {
  switch (error) {
    case ReadError::EmptyFile:
      return "EmptyFile";
    case ReadError::NotASchedule:
      return "NotASchedule";
    case ReadError::Unreadable:
      return "Unreadable";
    case ReadError::TooLarge:
      return "TooLarge";
  }
  return "Unknown";
}

std::string_view source_format_name(SourceFormat format) {
  switch (format) {
    case SourceFormat::Delimited:
      return "Delimited";
    case SourceFormat::Spreadsheet:
      return "Spreadsheet";
    case SourceFormat::WordTable:
      return "WordTable";
    case SourceFormat::Numbers:
      return "Numbers";
  }
  return "Unknown";
}

std::string_view cell_kind_name(CellKind kind) {
  switch (kind) {
    case CellKind::Empty:
      return "Empty";
    case CellKind::Text:
      return "Text";
    case CellKind::Number:
      return "Number";
    case CellKind::Date:
      return "Date";
    case CellKind::Time:
      return "Time";
    case CellKind::DateTime:
      return "DateTime";
    case CellKind::Bool:
      return "Bool";
    case CellKind::Error:
      return "Error";
  }
  return "Unknown";
}

std::string file_stem(std::string_view name) {
  // Both slash kinds end a folder; only the last dot is cut, so "a/b.tar.gz" gives "b.tar", a name
  // without a dot stays whole and ".csv" gives "".
  const auto slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = last.rfind('.');
  if (dot != std::string_view::npos) last = last.substr(0, dot);
  return std::string(last);
}

namespace {

const Regex& formula_pattern() {
  // Matches "=" followed by a function call, a cell reference like $A$1 or B12, or a quoted sheet
  // name with "!"; "= yes" matches none of these.
  static const Regex re(R"(^=\s*([A-Za-z][A-Za-z0-9.]*\s*\(|\$?[A-Za-z]{1,3}\$?\d+|'[^']+'!))");
  return re;
}

bool is_error_text(std::string_view t) {
  static constexpr std::array<std::string_view, 10> kErrors = {
      "#N/A",   "#REF!",  "#NUM!",   "#NAME?",  "#NULL!",
      "#DATA!", "#CALC!", "#VALUE!", "#DIV/0!", "#SPILL!"};
  // Matching is exact and case-sensitive, so "#n/a" is not an error text.
  if (t.empty() || t[0] != '#') return false;
  for (auto e : kErrors) {
    if (t == e) return true;
  }
  return false;
}

// Whether s[i..] begins with a bidirectional control: U+202A..U+202E are
// E2 80 AA..AE, U+2066..U+2069 are E2 81 A6..A9.
bool bidi_control_at(std::string_view s, std::size_t i) {
  // Three bytes are needed from i; i + 2 >= size means fewer remain.
  if (i + 2 >= s.size() || s[i] != '\xE2') return false;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

bool has_bidi_control(std::string_view s) {
  for (std::size_t at = s.find('\xE2'); at != std::string_view::npos; at = s.find('\xE2', at + 1)) {
    if (bidi_control_at(s, at)) return true;
  }
  return false;
}

// The text cleaned, or nothing when it needs no change; `cut` tells whether
// it was cut at kMaxCellChars.
std::optional<std::string> cleaned_text(std::string_view text, bool& cut) {
  cut = false;
  // Each byte is at most one character, so a text of no more bytes than the
  // cap is within it.
  if (text.size() > kMaxCellChars) {
    // keep is the byte length of the allowed prefix; cut is set only when it shortens the text.
    const std::size_t keep = utf8_prefix_bytes(text, kMaxCellChars);
    cut = keep < text.size();
    text = text.substr(0, keep);
  }
  std::size_t at = text.find('\xE2');
  // Finds the first control; everything before it is copied in one piece.
  while (at != std::string_view::npos && !bidi_control_at(text, at)) {
    at = text.find('\xE2', at + 1);
  }
  if (at == std::string_view::npos) {
    // nullopt tells the caller the cell keeps its text unchanged.
    if (!cut) return std::nullopt;
    return std::string(text);
  }
  std::string out(text.substr(0, at));
  out.reserve(text.size());
  for (std::size_t i = at; i < text.size();) {
    if (bidi_control_at(text, i)) {
      // Skipping three bytes drops the whole control.
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

void clean_cell_texts(Workbook& book) {
  // Every text is looked at: the read's text budget bounds their bytes, a
  // text shown by many cells counted for each. A shared text (one block
  // behind many cells) that needs cleaning is cleaned once; its cells take
  // the same cleaned text, so they stay shared. The original is held here, so
  // that its block is not freed and its address not reused while the map
  // names it.
  struct Cleaned {
    CellText original;
    std::optional<CellText> clean;
    bool cut = false;
  };
  // Keyed by the block's character address, which all cells sharing a text have in common.
  std::unordered_map<const char*, Cleaned> shared;
  for (Sheet& sheet : book.sheets) {
    std::size_t cut_cells = 0;
    for (Row& row : sheet.rows) {
      for (Cell& cell : row) {
        if (cell.text.size() <= 2) continue;  // a control is 3 bytes
        // Texts within the cap and free of controls are skipped without copying.
        if (cell.text.size() <= kMaxCellChars && !has_bidi_control(cell.text)) continue;
        bool cut = false;
        std::optional<CellText> clean;
        if (cell.text.is_shared()) {
          // Inserts only for the first cell seen with this block; later cells reuse its result and
          // cut flag.
          const auto [it, fresh] = shared.try_emplace(cell.text.data());
          Cleaned& done = it->second;
          if (fresh) {
            done.original = cell.text;
            if (auto text = cleaned_text(cell.text, done.cut)) done.clean = CellText(*text);
          }
          cut = done.cut;
          // Copying clean adds a reference, so the cells keep sharing the cleaned block.
          clean = done.clean;
        } else if (auto text = cleaned_text(cell.text, cut)) {
          clean = CellText(*text);
        }
        if (!clean) continue;
        // Each cell counts, so cells sharing one cut block are counted once each.
        if (cut) ++cut_cells;
        // Text and Empty cells are rebuilt so their kind follows the cleaned text, a text of only
        // controls becoming Empty; other kinds change only their text.
        if (cell.kind == CellKind::Text || cell.kind == CellKind::Empty) {
          cell = Cell::from_text(std::move(*clean));
        } else {
          cell.text = std::move(*clean);
        }
      }
    }
    if (cut_cells > 0) {
      const bool one = cut_cells == 1;
      std::string note = std::to_string(cut_cells) + " cell" + (one ? "" : "s") +
                         " held more than 32,767 characters; " +
                         (one ? "its text was" : "their texts were") + " cut there.";
      // Sheet names prefix the note for every format except Delimited.
      if (book.format != SourceFormat::Delimited) note = sheet.name + ": " + note;
      book.notes.push_back(std::move(note));
    }
  }
}

bool has_text(const Sheet& sheet) {
  for (const Row& row : sheet.rows) {
    for (const Cell& cell : row) {
      // True only for a non-Empty cell with some non-white text.
      if (cell.kind != CellKind::Empty && !trim_white_space(cell.text).empty()) return true;
    }
  }
  return false;
}

void cell_notes(std::vector<Row>& rows, std::vector<std::string>& notes) {
  std::size_t errors = 0;
  std::size_t formulas = 0;
  for (auto& row : rows) {
    for (auto& cell : row) {
      const std::string_view t = trim_white_space(cell.text);
      // Error cells, by kind or by exact error text, are emptied; formula cells are only counted
      // and keep their text.
      if (cell.kind == CellKind::Error || is_error_text(t)) {
        ++errors;
        cell = Cell::empty();
      } else if (!t.empty() && t[0] == '=' && formula_pattern().is_match(t)) {
        ++formulas;
      }
    }
  }
  if (errors > 0) {
    const bool one = errors == 1;
    notes.push_back(std::to_string(errors) + " cell" + (one ? "" : "s") +
                    " with spreadsheet errors (like #REF! or #N/A) " + (one ? "was" : "were") +
                    " treated as empty.");
  }
  if (formulas > 0) {
    const bool one = formulas == 1;
    notes.push_back(std::to_string(formulas) + " cell" + (one ? "" : "s") + " held formula text; " +
                    (one ? "it was" : "they were") + " read as plain text, never calculated.");
  }
}

std::string_view shown_extension(std::string_view extension) {
  // An empty extension stays empty, a known one is returned as the table's view, and anything else
  // is shown as "?".
  if (extension.empty()) return extension;
  for (const std::string_view known : kScheduleExtensions) {
    if (extension == known) return known;
  }
  return "?";
}

}  // namespace kestrova
