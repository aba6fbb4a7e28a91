#include "core/read/read_delimited.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "base/utf8.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

constexpr std::array<char, 4> kCandidates = {'\t', ',', ';', '|'};
constexpr std::size_t kSniffRecords = 400;

enum class RecordStatus { Record, End, Error, Stopped };

bool is_ascii(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i) {
    if (p[i] & 0x80) return false;
  }
  return true;
}

// A CSV record reader: double-quote quoting with "" for a quote and no escape
// character; CR, LF or CRLF end a record outside quotes; lines with no
// characters give no record; records may have any number of fields; nothing is
// trimmed. Characters after a closing quote stay in the field, and an unclosed
// quote runs to the end of the text. A record whose bytes are not UTF-8 is an
// error. Fields are handed to a callback one at a time, as a view that stays
// valid until the next field, so a record is never held whole.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter) : text_(text), delim_(delimiter) {}

  // Where the next record begins (or the blank lines before it), to come back
  // to with seek().
  std::size_t position() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }

  // Calls on_field(text) for each field of the next record; on_field returns
  // false to stop reading (the reader is left inside the record: Stopped).
  template <typename OnField>
  RecordStatus next(OnField&& on_field) {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
    if (pos_ >= text_.size()) return RecordStatus::End;
    const std::size_t record_start = pos_;
    bool ascii = true;
    while (true) {
      std::string_view field;
      const bool more = read_field(field, ascii);
      if (!on_field(field)) return RecordStatus::Stopped;
      if (!more) break;
    }
    if (!ascii && !is_valid_utf8(text_.substr(record_start, pos_ - record_start))) {
      return RecordStatus::Error;
    }
    return RecordStatus::Record;
  }

  // The next record's field count, and whether any field is non-blank, as
  // next() would find them. A line of ASCII without quotes, the common case and
  // the costly one when a line is very long, is counted without splitting it.
  RecordStatus count(std::size_t& fields, bool& filled) {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
    if (pos_ >= text_.size()) return RecordStatus::End;
    const char* const begin = text_.data() + pos_;
    const char* const stop = text_.data() + text_.size();
    const char* end = static_cast<const char*>(std::memchr(begin, '\n', stop - begin));
    if (!end) end = stop;
    if (const void* cr = std::memchr(begin, '\r', end - begin)) end = static_cast<const char*>(cr);
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    const bool plain = line.find('"') == std::string_view::npos && is_ascii(line);
    if (!plain) {
      fields = 0;
      filled = false;
      return next([&](std::string_view field) {
        ++fields;
        if (!filled) filled = !trim_white_space(field).empty();
        return true;
      });
    }
    fields = 1;
    filled = false;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, delim_, end - p)));
         ++p) {
      ++fields;
    }
    for (const char c : line) {
      if (c != delim_ && !(c == ' ' || (c >= '\t' && c <= '\r'))) {
        filled = true;
        break;
      }
    }
    pos_ = static_cast<std::size_t>(end - text_.data());
    if (pos_ < text_.size()) ++pos_;  // the line end; a CR's LF goes with the next skip
    return RecordStatus::Record;
  }

 private:
  // Reads one field; true when a delimiter follows (another field of the same
  // record), false at the end of the record.
  bool read_field(std::string_view& out, bool& ascii) {
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    bool built = false;  // the field differs from its bytes: it is in scratch_
    if (pos_ < n && text_[pos_] == '"') {
      ++pos_;
      scratch_.clear();
      built = true;
      while (true) {
        const std::size_t q = text_.find('"', pos_);
        if (q == std::string_view::npos) {
          scratch_.append(text_.substr(pos_));
          pos_ = n;
          note_ascii(start, pos_, ascii);
          out = scratch_;
          return false;
        }
        scratch_.append(text_.substr(pos_, q - pos_));
        if (q + 1 < n && text_[q + 1] == '"') {
          scratch_.push_back('"');
          pos_ = q + 2;
          continue;
        }
        pos_ = q + 1;
        break;
      }
    }
    // Unquoted text, or what follows a closing quote: up to the delimiter or
    // the end of the record.
    std::size_t i = pos_;
    while (i < n) {
      const char c = text_[i];
      if (c == delim_ || c == '\r' || c == '\n') break;
      ++i;
    }
    if (built) {
      scratch_.append(text_.substr(pos_, i - pos_));
      out = scratch_;
    } else {
      out = text_.substr(pos_, i - pos_);
    }
    note_ascii(start, i, ascii);
    pos_ = i;
    if (i < n && text_[i] == delim_) {
      ++pos_;
      return true;
    }
    if (i < n && text_[i] == '\r') {
      ++pos_;
      if (pos_ < n && text_[pos_] == '\n') ++pos_;
    } else if (i < n) {
      ++pos_;
    }
    return false;
  }

  void note_ascii(std::size_t from, std::size_t to, bool& ascii) const {
    if (!ascii) return;
    for (std::size_t i = from; i < to; ++i) {
      if (static_cast<unsigned char>(text_[i]) >= 0x80) {
        ascii = false;
        return;
      }
    }
  }

  std::string_view text_;
  char delim_;
  std::size_t pos_ = 0;
  std::string scratch_;
};

std::string_view without_trailing_cr(std::string_view s) {
  while (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

std::optional<double> delimiter_score(std::string_view text, char delimiter) {
  CsvReader reader(text, delimiter);
  std::size_t non_blank = 0;        // R
  std::vector<std::size_t> counts;  // L
  for (std::size_t read = 0; read < kSniffRecords; ++read) {
    std::size_t fields = 0;
    bool filled = false;  // only whether any field is non-blank matters
    if (reader.count(fields, filled) != RecordStatus::Record) break;
    if (!filled) continue;
    ++non_blank;
    if (fields > 1) counts.push_back(fields);
  }
  if (non_blank == 0 || counts.empty()) return std::nullopt;

  std::map<std::size_t, std::size_t> frequency;
  for (auto c : counts) ++frequency[c];
  std::size_t mode = 0;
  std::size_t mode_frequency = 0;
  for (const auto& [count, times] : frequency) {
    if (times >= mode_frequency) {  // ascending keys: on a tie the larger count wins
      mode = count;
      mode_frequency = times;
    }
  }
  const double b = static_cast<double>(mode_frequency);
  const double near =
      static_cast<double>(std::count_if(counts.begin(), counts.end(), [&](std::size_t c) {
        return (c > mode ? c - mode : mode - c) <= 1;
      }));
  const double n = static_cast<double>(counts.size());
  const double r = static_cast<double>(non_blank);
  const double columns = static_cast<double>(std::min<std::size_t>(mode, 8));
  return (std::log(columns) + 1.0) * (((b + 0.5 * (near - b)) / n) * (n / r));
}

bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

// Whether an empty line lies between the record that begins at or after `pos`
// (past the line ends there) and the record before it: two or more line ends
// between them, a CR LF pair counting as one.
bool empty_line_before(std::string_view text, std::size_t pos) {
  std::size_t start = pos;
  while (start < text.size() && is_line_end(text[start])) ++start;
  std::size_t from = start;
  while (from > 0 && is_line_end(text[from - 1])) --from;
  if (from == 0) return false;  // no record before it
  std::size_t ends = 0;
  for (std::size_t i = from; i < start; ++i) {
    if (text[i] == '\n' || i + 1 == start || text[i + 1] != '\n') ++ends;
  }
  return ends >= 2;
}

// A cell of the sheet, taken from the budget (one unit and its text).
bool add_cell(Row& row, std::string_view text, ReadBudget& budget) {
  text = without_trailing_cr(text);
  if (!budget.cells(1) || !budget.text(text.size())) return false;
  row.push_back(Cell::from_text(text));
  return true;
}

}  // namespace

std::optional<char> sniff_delimiter(std::string_view text) {
  std::optional<double> best_score;
  std::optional<char> best;
  for (char candidate : kCandidates) {
    const auto score = delimiter_score(text, candidate);
    if (!score) continue;
    if (!best_score || *score > *best_score + 1e-9) {
      best_score = score;
      best = candidate;
    }
  }
  return best;
}

Sheet read_delimited(std::string_view text, std::string sheet_name, std::vector<std::string>& notes,
                     ReadBudget& budget) {
  Sheet sheet;
  sheet.name = std::move(sheet_name);
  // A spreadsheet often saves its whole used range, so a text can end in a
  // great many blank records (",,,,"). Blank records are first only counted,
  // and read (kept, and taken from the budget) when a record with text
  // follows them. Those at the end are kept as far as the budget allows and
  // then left out: a text is never refused for its blank records.
  const auto fits = [&](std::size_t cells, std::size_t bytes) {
    return cells <= budget.cells_left() && bytes <= budget.text_left();
  };
  if (const auto delimiter = sniff_delimiter(text)) {
    CsvReader reader(text, *delimiter);
    std::size_t width = 0;  // the last row's: the next is mostly as wide
    // Reads the records from `from` up to `past`; false when reading stops.
    // With `only_fitting`, stops quietly before a record the budget cannot
    // take whole.
    const auto read_records = [&](std::size_t from, std::size_t past, bool only_fitting) {
      reader.seek(from);
      while (reader.position() < past) {
        if (only_fitting) {
          const std::size_t at = reader.position();
          std::size_t fields = 0;
          bool filled = false;
          if (reader.count(fields, filled) != RecordStatus::Record ||
              !fits(fields + 1, reader.position() - at)) {
            return false;
          }
          reader.seek(at);
        }
        const bool after_empty_line = empty_line_before(text, reader.position());
        Row row;
        row.reserve(width);
        const RecordStatus status =
            reader.next([&](std::string_view field) { return add_cell(row, field, budget); });
        if (status == RecordStatus::End || status == RecordStatus::Stopped) return false;
        if (status == RecordStatus::Error) {
          notes.emplace_back("Part of the file couldn't be split into columns and was skipped.");
          return false;
        }
        if (!budget.cells(1)) return false;
        width = row.size();
        if (after_empty_line)
          sheet.blank_lines.push_back(static_cast<std::uint32_t>(sheet.rows.size()));
        sheet.rows.push_back(std::move(row));
      }
      return true;
    };
    std::optional<std::size_t> blank_from;  // where the blank records not yet read begin
    while (!budget.exhausted()) {
      const std::size_t at = reader.position();
      std::size_t fields = 0;
      bool filled = false;
      const RecordStatus counted = reader.count(fields, filled);
      if (counted == RecordStatus::End) {
        if (blank_from) read_records(*blank_from, text.size(), true);
        break;
      }
      if (counted == RecordStatus::Record && !filled) {
        if (!blank_from) blank_from = at;
        continue;
      }
      // From the first blank record before this one, through this one (to the
      // end for a record that does not split: reading stops at it with its note).
      const std::size_t past = counted == RecordStatus::Record ? reader.position() : text.size();
      if (!read_records(blank_from.value_or(at), past, false)) break;
      blank_from.reset();
    }
  } else {
    // A row of one cell for the line from `from` up to `end`; false when the
    // budget stops it.
    const auto add_line = [&](std::size_t from, std::size_t end) {
      Row row;
      if (!add_cell(row, text.substr(from, end - from), budget) || !budget.cells(1)) return false;
      sheet.rows.push_back(std::move(row));
      return true;
    };
    const auto line_end = [&](std::size_t from) {
      return std::min(text.find('\n', from), text.size());
    };
    std::size_t start = 0;
    std::optional<std::size_t> blank_from;  // where the blank lines not yet read begin
    bool stop = false;
    while (start < text.size() && !stop) {
      const std::size_t end = line_end(start);
      const std::size_t next = end + 1;
      if (trim_white_space(text.substr(start, end - start)).empty()) {
        if (!blank_from) blank_from = start;
        start = next;
        continue;
      }
      for (std::size_t from = blank_from.value_or(start); from < next && !stop;) {
        const std::size_t to = line_end(from);
        stop = !add_line(from, to);
        from = to + 1;
      }
      blank_from.reset();
      start = next;
    }
    if (!stop && blank_from) {
      for (std::size_t from = *blank_from; from < text.size();) {
        const std::size_t to = line_end(from);
        if (!fits(2, to - from) || !add_line(from, to)) break;
        from = to + 1;
      }
    }
  }
  if (budget.exhausted()) return sheet;
  cell_notes(sheet.rows, notes);
  return sheet;
}

Sheet read_delimited(std::string_view text, std::string sheet_name,
                     std::vector<std::string>& notes) {
  ReadBudget budget;
  return read_delimited(text, std::move(sheet_name), notes, budget);
}

}  // namespace kestrova
