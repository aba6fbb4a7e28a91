#include "read_delimited.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "base/utf8.h"
#include "text.h"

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
  if (const auto delimiter = sniff_delimiter(text)) {
    CsvReader reader(text, *delimiter);
    std::size_t width = 0;  // the last row's: the next is mostly as wide
    while (!budget.exhausted()) {
      Row row;
      row.reserve(width);
      const RecordStatus status =
          reader.next([&](std::string_view field) { return add_cell(row, field, budget); });
      if (status == RecordStatus::End || status == RecordStatus::Stopped) break;
      if (status == RecordStatus::Error) {
        notes.emplace_back("Part of the file couldn't be split into columns and was skipped.");
        break;
      }
      if (!budget.cells(1)) break;
      width = row.size();
      sheet.rows.push_back(std::move(row));
    }
  } else {
    std::size_t start = 0;
    while (start < text.size() && !budget.exhausted()) {
      const auto lf = text.find('\n', start);
      const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
      Row row;
      if (!add_cell(row, text.substr(start, end - start), budget) || !budget.cells(1)) break;
      sheet.rows.push_back(std::move(row));
      if (lf == std::string_view::npos) break;
      start = lf + 1;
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
