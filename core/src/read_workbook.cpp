#include "read_workbook_reader.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/number_text.h"
#include "text.h"

namespace kestrova {

namespace {

namespace ss = spreadsheet;

// Serials from this day on lie after 9999-12-31.
constexpr double kFirstSerialPastCalendar = 2958466.0;

// "HH:MM" for minutes of one day.
void append_time(std::string& out, unsigned minutes) {
  const unsigned h = (minutes / 60) % 100, m = minutes % 60;
  const char text[5] = {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
                        static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
  out.append(text, 5);
}

std::string time_text(unsigned minutes) {
  std::string s;
  append_time(s, minutes);
  return s;
}

// "%Y-%m-%d" for the years 1899 to 9999 that serials reach.
std::string serial_date_text(Date d) {
  const unsigned y = static_cast<unsigned>(d.year()), m = d.month(), day = d.day();
  const char text[10] = {static_cast<char>('0' + y / 1000),     static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),  static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),       static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + day / 10),     static_cast<char>('0' + day % 10)};
  return std::string(text, 10);
}

// Whether a value's cell would be Empty or blank text, without building it.
bool blank(const ss::Value& v) {
  if (std::holds_alternative<ss::Empty>(v)) return true;
  if (const auto* t = std::get_if<ss::Text>(&v)) return trim_white_space(t->value).empty();
  if (const auto* t = std::get_if<ss::IsoDateTime>(&v)) return trim_white_space(t->value).empty();
  if (const auto* t = std::get_if<ss::IsoDuration>(&v)) return trim_white_space(t->value).empty();
  return false;
}

std::string error_text(std::uint8_t code) {
  static constexpr std::array<const char*, 8> kTexts = {"#DIV/0!", "#N/A",  "#NAME?",  "#NULL!",
                                                        "#NUM!",   "#REF!", "#VALUE!", "#DATA!"};
  return code < kTexts.size() ? kTexts[code] : "#VALUE!";
}

Cell iso_date_cell(const std::string& text) {
  const std::string_view head = std::string_view(text).substr(0, 10);
  if (const auto date = Date::parse_iso(head)) {
    Cell c;
    c.kind = CellKind::Date;
    c.date = *date;
    c.text = date->format("%Y-%m-%d");
    return c;
  }
  return Cell::from_text(text);
}

// The time of day an ods time value stands for: an ISO 8601 duration
// ("PT07H30M00S", "PT015H30M00S", "-PT1H") read as a duration serial is, whole
// days dropped and seconds rounded to the minute, halves away from zero. None
// for a text that is no such duration.
std::optional<std::uint16_t> iso_duration_minutes(std::string_view text) {
  std::string_view s = trim_white_space(text);
  const bool negative = s.starts_with('-');
  if (negative) s.remove_prefix(1);
  if (!s.starts_with('P')) return std::nullopt;
  s.remove_prefix(1);
  bool in_time = false;
  bool any = false;
  double seconds = 0;
  while (!s.empty()) {
    if (s.front() == 'T' && !in_time) {
      in_time = true;
      s.remove_prefix(1);
      continue;
    }
    std::size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
    if (n == 0 || n == s.size()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + n, v);
    if (ec != std::errc{} || end != s.data() + n) return std::nullopt;
    const char unit = s[n];
    s.remove_prefix(n + 1);
    any = true;
    if (!in_time) {
      // Whole years, months, weeks and days are dropped; a fraction of one is not a time.
      if ((unit != 'Y' && unit != 'M' && unit != 'W' && unit != 'D') || v != std::trunc(v))
        return std::nullopt;
    } else if (unit == 'H') {
      seconds += v * 3600;
    } else if (unit == 'M') {
      seconds += v * 60;
    } else if (unit == 'S') {
      seconds += v;
    } else {
      return std::nullopt;
    }
  }
  if (!any || !std::isfinite(seconds)) return std::nullopt;
  const double minutes = std::fmod(std::round(seconds / 60), 1440);
  return static_cast<std::uint16_t>(negative && minutes > 0 ? 1440 - minutes : minutes);
}

Cell iso_duration_cell(const std::string& text) {
  const auto minutes = iso_duration_minutes(text);
  if (!minutes) return Cell::from_text(text);
  Cell c;
  c.kind = CellKind::Time;
  c.minutes = *minutes;
  c.text = time_text(*minutes);
  return c;
}

}  // namespace

std::string number_text(double v) {
  if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::trunc(v)) {
    // Integral: plain digits, and negative zero is written 0.
    return std::to_string(static_cast<std::int64_t>(v));
  }
  return shortest_decimal(v);
}

Cell serial_cell(double v, bool duration) {
  Cell c;
  if (!std::isfinite(v) || (!duration && v >= kFirstSerialPastCalendar)) {
    c.kind = CellKind::Number;
    c.number = v;
    c.text = number_text(v);
    return c;
  }
  // The time of day: the fraction in whole minutes, halves away from zero,
  // folded into one day so negative serials count back from midnight.
  long long m = std::llround((v - std::trunc(v)) * 1440.0) % 1440;
  if (m < 0) m += 1440;
  const auto minutes = static_cast<std::uint16_t>(m);
  if (v < 1 || duration) {
    c.kind = CellKind::Time;
    c.minutes = minutes;
    c.text = time_text(minutes);
    return c;
  }
  static const Date kEpoch = *Date::from_ymd(1899, 12, 30);
  const auto date = kEpoch.add_days(static_cast<std::int64_t>(std::floor(v)));
  if (!date) {  // cannot happen below kFirstSerialPastCalendar; kept as a number to be safe
    c.kind = CellKind::Number;
    c.number = v;
    c.text = number_text(v);
    return c;
  }
  c.date = *date;
  c.text = serial_date_text(*date);
  if (minutes == 0) {
    c.kind = CellKind::Date;
  } else {
    c.kind = CellKind::DateTime;
    c.minutes = minutes;
    c.text += ' ';
    append_time(c.text, minutes);
  }
  return c;
}

Cell value_cell(const ss::Value& value) {
  struct Visitor {
    Cell operator()(const ss::Empty&) const { return Cell::empty(); }
    Cell operator()(const ss::Integer& v) const {
      Cell c;
      c.kind = CellKind::Number;
      c.number = static_cast<double>(v.value);
      c.text = std::to_string(v.value);
      return c;
    }
    Cell operator()(const ss::Float& v) const {
      Cell c;
      c.kind = CellKind::Number;
      c.number = v.value;
      c.text = number_text(v.value);
      return c;
    }
    Cell operator()(const ss::Text& v) const { return Cell::from_text(v.value); }
    Cell operator()(const ss::Boolean& v) const {
      Cell c;
      c.kind = CellKind::Bool;
      c.text = v.value ? "true" : "false";
      return c;
    }
    Cell operator()(const ss::DateTimeSerial& v) const { return serial_cell(v.value, v.duration); }
    Cell operator()(const ss::IsoDateTime& v) const { return iso_date_cell(v.value); }
    Cell operator()(const ss::IsoDuration& v) const { return iso_duration_cell(v.value); }
    Cell operator()(const ss::ErrorValue& v) const {
      Cell c;
      c.kind = CellKind::Error;
      c.text = error_text(v.code);
      return c;
    }
  };
  return std::visit(Visitor{}, value);
}

namespace {

// The rows of a range in the sheet's own coordinates, trailing blanks removed.
// Fails when the rows and cells to keep would pass the reader's cell cap (a far
// top-left corner can multiply a small range into a huge one); the cost is
// counted before anything is padded out.
std::optional<std::vector<Row>> sheet_rows(const ss::Range& range) {
  const std::uint64_t width = range.width;
  if (static_cast<std::uint64_t>(range.height) * width != range.cells.size()) return std::nullopt;
  const std::uint64_t row_count = static_cast<std::uint64_t>(range.top) + range.height;
  if (row_count > ss::kMaxRangeCells) return std::nullopt;

  // The length of each row once its trailing blanks are gone.
  std::vector<std::uint32_t> ends(range.height);
  std::uint64_t total = row_count;
  for (std::uint64_t r = 0; r < range.height; ++r) {
    const auto* first = range.cells.data() + r * width;
    std::uint64_t end = width;
    while (end > 0 && blank(first[end - 1])) --end;
    ends[r] = static_cast<std::uint32_t>(end);
    if (end > 0) total += range.left + end;
    if (total > ss::kMaxRangeCells) return std::nullopt;
  }
  std::vector<Row> rows;
  rows.reserve(row_count);
  rows.resize(range.top);
  for (std::uint64_t r = 0; r < range.height; ++r) {
    Row& row = rows.emplace_back();
    if (ends[r] == 0) continue;
    const auto* first = range.cells.data() + r * width;
    row.reserve(range.left + ends[r]);
    row.resize(range.left);
    for (std::uint64_t c = 0; c < ends[r]; ++c) row.push_back(value_cell(first[c]));
  }
  return rows;
}

std::string sheet_note(const std::string& name) {
  return "Sheet \u201C" + name + "\u201D couldn't be read and was skipped.";
}

}  // namespace

ReadResult read_workbook(ss::WorkbookReader& reader) {
  Workbook book;
  book.format = SourceFormat::Spreadsheet;
  const bool has_merges = reader.kind() == ss::WorkbookKind::Xlsx || reader.kind() == ss::WorkbookKind::Xls;
  for (const auto& info : reader.sheets()) {
    auto range = reader.sheet_range(info.name);
    std::optional<std::vector<Row>> rows;
    if (range) rows = sheet_rows(*range);
    if (!rows) {
      book.notes.push_back(sheet_note(info.name));
      continue;
    }
    Sheet sheet;
    sheet.name = info.name;
    sheet.rows = std::move(*rows);
    if (has_merges) {
      if (auto merged = reader.merged_regions(info.name)) {
        sheet.merged.reserve(merged->size());
        for (const auto& m : *merged) sheet.merged.push_back({m.first_row, m.first_col, m.last_row, m.last_col});
      }
    }
    std::vector<std::string> notes;
    cell_notes(sheet.rows, notes);
    for (auto& note : notes) book.notes.push_back(sheet.name + ": " + note);
    book.sheets.push_back(std::move(sheet));
  }
  if (book.sheets.empty()) return std::unexpected(ReadError::Unreadable);
  return book;
}

ReadResult read_workbook(std::span<const std::uint8_t> bytes) {
  auto reader = ss::open_workbook(bytes);
  if (!reader) return std::unexpected(ReadError::Unreadable);
  return read_workbook(**reader);
}

}  // namespace kestrova
