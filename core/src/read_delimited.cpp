#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "base/utf8.h"
#include "read.h"
#include "text.h"

namespace kestrova {

namespace {

constexpr std::array<char, 4> kCandidates = {'\t', ',', ';', '|'};
constexpr std::size_t kSniffRecords = 400;

enum class RecordStatus { Record, End, Error };

// A CSV record reader: double-quote quoting with "" for a quote and no escape
// character; CR, LF or CRLF end a record outside quotes; lines with no
// characters give no record; records may have any number of fields; nothing is
// trimmed. Characters after a closing quote stay in the field, and an unclosed
// quote runs to the end of the text. A record whose bytes are not UTF-8 is an
// error.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter) : text_(text), delim_(delimiter) {}

  RecordStatus next(std::vector<std::string>& fields) {
    fields.clear();
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
    if (pos_ >= text_.size()) return RecordStatus::End;
    const std::size_t record_start = pos_;
    bool ascii = true;
    while (true) {
      std::string& field = fields.emplace_back();
      const bool more = read_field(field, ascii);
      if (!more) break;
    }
    if (!ascii && !is_valid_utf8(text_.substr(record_start, pos_ - record_start))) {
      return RecordStatus::Error;
    }
    return RecordStatus::Record;
  }

 private:
  // Reads one field into out; true when a delimiter follows (another field of
  // the same record), false at the end of the record.
  bool read_field(std::string& out, bool& ascii) {
    const std::size_t n = text_.size();
    if (pos_ < n && text_[pos_] == '"') {
      ++pos_;
      while (true) {
        const std::size_t q = text_.find('"', pos_);
        if (q == std::string_view::npos) {
          append(out, pos_, n, ascii);
          pos_ = n;
          return false;
        }
        append(out, pos_, q, ascii);
        if (q + 1 < n && text_[q + 1] == '"') {
          out.push_back('"');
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
    append(out, pos_, i, ascii);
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

  void append(std::string& out, std::size_t from, std::size_t to, bool& ascii) {
    if (to <= from) return;
    const std::string_view part = text_.substr(from, to - from);
    if (ascii) {
      for (unsigned char b : part) {
        if (b >= 0x80) {
          ascii = false;
          break;
        }
      }
    }
    out.append(part);
  }

  std::string_view text_;
  char delim_;
  std::size_t pos_ = 0;
};

std::string without_trailing_cr(std::string s) {
  while (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

std::optional<double> delimiter_score(std::string_view text, char delimiter) {
  CsvReader reader(text, delimiter);
  std::vector<std::string> fields;
  std::size_t non_blank = 0;   // R
  std::vector<std::size_t> counts;  // L
  for (std::size_t read = 0; read < kSniffRecords; ++read) {
    if (reader.next(fields) != RecordStatus::Record) break;
    const auto filled = std::count_if(fields.begin(), fields.end(), [](const std::string& f) {
      return !trim_white_space(f).empty();
    });
    if (filled == 0) continue;
    ++non_blank;
    if (fields.size() > 1) counts.push_back(fields.size());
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
  const double near = static_cast<double>(std::count_if(counts.begin(), counts.end(), [&](std::size_t c) {
    return (c > mode ? c - mode : mode - c) <= 1;
  }));
  const double n = static_cast<double>(counts.size());
  const double r = static_cast<double>(non_blank);
  const double columns = static_cast<double>(std::min<std::size_t>(mode, 8));
  return (std::log(columns) + 1.0) * (((b + 0.5 * (near - b)) / n) * (n / r));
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

Sheet read_delimited(std::string_view text, std::string sheet_name, std::vector<std::string>& notes) {
  Sheet sheet;
  sheet.name = std::move(sheet_name);
  if (const auto delimiter = sniff_delimiter(text)) {
    CsvReader reader(text, *delimiter);
    std::vector<std::string> fields;
    while (true) {
      const RecordStatus status = reader.next(fields);
      if (status == RecordStatus::End) break;
      if (status == RecordStatus::Error) {
        notes.emplace_back("Part of the file couldn't be split into columns and was skipped.");
        break;
      }
      Row row;
      row.reserve(fields.size());
      for (auto& f : fields) row.push_back(Cell::from_text(without_trailing_cr(std::move(f))));
      sheet.rows.push_back(std::move(row));
    }
  } else {
    std::size_t start = 0;
    while (start < text.size()) {
      const auto lf = text.find('\n', start);
      const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
      sheet.rows.push_back(Row{Cell::from_text(without_trailing_cr(std::string(text.substr(start, end - start))))});
      if (lf == std::string_view::npos) break;
      start = lf + 1;
    }
  }
  cell_notes(sheet.rows, notes);
  return sheet;
}

}  // namespace kestrova
