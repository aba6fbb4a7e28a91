#include <array>
#include <charconv>
#include <cmath>

#include "base/date.h"
#include "base/number_text.h"
#include "core/read/read_workbook_reader.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

namespace ss = spreadsheet;

// Serials from this day on lie after 9999-12-31.
constexpr double kFirstSerialPastCalendar = 2958466.0;
constexpr double kSecondsPerDay = 86400.0;

// "%Y-%m-%d" for the years 1899 to 9999 that serials reach.
std::string serial_date_text(Date d) {
  const unsigned y = static_cast<unsigned>(d.year()), m = d.month(), day = d.day();
  const char text[10] = {static_cast<char>('0' + y / 1000),
                         static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),
                         static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),
                         static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + day / 10),
                         static_cast<char>('0' + day % 10)};
  return std::string(text, 10);
}

std::string error_text(std::uint8_t code) {
  static constexpr std::array<const char*, 8> kTexts = {"#DIV/0!", "#N/A",  "#NAME?",  "#NULL!",
                                                        "#NUM!",   "#REF!", "#VALUE!", "#DATA!"};
  return code < kTexts.size() ? kTexts[code] : "#VALUE!";
}

Cell time_cell(std::uint16_t minutes) {
  Cell c;
  c.kind = CellKind::Time;
  c.minutes = minutes;
  c.text = clock_text(minutes);
  return c;
}

// A Date cell, or a DateTime cell when there are minutes past midnight: the
// date's text, then the time's.
Cell calendar_cell(Date date, std::uint16_t minutes, std::string text) {
  Cell c;
  c.date = date;
  if (minutes == 0) {
    c.kind = CellKind::Date;
  } else {
    c.kind = CellKind::DateTime;
    c.minutes = minutes;
    text += ' ';
    append_clock_text(text, minutes);
  }
  c.text = text;
  return c;
}

Cell number_cell(double v) {
  Cell c;
  c.kind = CellKind::Number;
  c.number = v;
  if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::trunc(v)) {
    // number_text's integral form, written in place.
    char digits[24];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(v));
    c.text = std::string_view(digits, static_cast<std::size_t>(end - digits));
  } else {
    c.text = shortest_decimal(v);
  }
  return c;
}

// Minutes of the day from seconds, halves away from zero, folded into one day
// (a time that rounds to a full day is midnight; the day does not advance).
std::uint16_t minutes_of_day(double seconds) {
  long long m = std::llround(seconds / 60.0) % 1440;
  if (m < 0) m += 1440;
  return static_cast<std::uint16_t>(m);
}

// Digits with an optional fraction at s[i], as a number; i moves past them.
std::optional<double> iso_number(std::string_view s, std::size_t& i, bool fraction) {
  const std::size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == start || i - start > 15) return std::nullopt;
  if (fraction && i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return std::nullopt;
  }
  std::string text(s.substr(start, i - start));
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return decimal_number(text);
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff", then optionally a zone ("Z",
// "+hh:mm", "-hh:mm"), which is ignored: a time of day is read as written.
std::optional<double> iso_time_seconds(std::string_view s) {
  std::size_t i = 0;
  const auto h = iso_number(s, i, false);
  if (!h || i != 2 || i >= s.size() || s[i] != ':') return std::nullopt;
  ++i;
  const std::size_t m_at = i;
  const auto m = iso_number(s, i, false);
  if (!m || i - m_at != 2 || *h > 24 || *m > 59) return std::nullopt;
  double seconds = *h * 3600 + *m * 60;
  if (i < s.size() && s[i] == ':') {
    ++i;
    const std::size_t s_at = i;
    const auto sec = iso_number(s, i, true);
    const bool two_digits = i - s_at >= 2 && s[s_at + 1] >= '0' && s[s_at + 1] <= '9';
    if (!sec || !two_digits || *sec >= 61) return std::nullopt;
    seconds += *sec;
  }
  const std::string_view zone = s.substr(i);
  if (zone.empty() || zone == "Z") return seconds;
  if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 6 && zone[3] == ':') return seconds;
  return std::nullopt;
}

// An ISO 8601 duration of days, hours, minutes and seconds ("PT07H30M00S",
// "P1DT2H", "-PT1H"), in seconds. Years, months and weeks are not read.
std::optional<double> iso_duration_seconds(std::string_view s) {
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  if (i >= s.size() || s[i] != 'P') return std::nullopt;
  ++i;
  double seconds = 0;
  bool any = false;
  bool in_time = false;
  char last = 0;  // the designators must come in order
  static constexpr std::string_view kOrder = "DHMS";
  while (i < s.size()) {
    if (s[i] == 'T') {
      if (in_time) return std::nullopt;
      in_time = true;
      ++i;
      continue;
    }
    // Only hours, minutes and seconds take a fraction: half a day is no
    // time of day a schedule writes.
    const auto n = iso_number(s, i, in_time);
    if (!n || i >= s.size()) return std::nullopt;
    const char unit = s[i++];
    const bool date_unit = unit == 'D';
    if (date_unit == in_time || kOrder.find(unit) == std::string_view::npos) return std::nullopt;
    if (last && kOrder.find(unit) <= kOrder.find(last)) return std::nullopt;
    last = unit;
    any = true;
    seconds += *n * (unit == 'D' ? kSecondsPerDay : unit == 'H' ? 3600 : unit == 'M' ? 60 : 1);
  }
  if (!any) return std::nullopt;
  return negative ? -seconds : seconds;
}

}  // namespace

Cell serial_cell(double v, bool duration) {
  if (!std::isfinite(v) || (!duration && v >= kFirstSerialPastCalendar)) return number_cell(v);
  // The time of day: the fraction in whole minutes, halves away from zero,
  // folded into one day so negative serials count back from midnight.
  long long m = std::llround((v - std::trunc(v)) * 1440.0) % 1440;
  if (m < 0) m += 1440;
  const auto minutes = static_cast<std::uint16_t>(m);
  if (v < 1 || duration) return time_cell(minutes);
  static const Date kEpoch = *Date::from_ymd(1899, 12, 30);
  const auto date = kEpoch.add_days(static_cast<std::int64_t>(std::floor(v)));
  if (!date) return number_cell(v);  // cannot happen below kFirstSerialPastCalendar
  return calendar_cell(*date, minutes, serial_date_text(*date));
}

Cell iso_date_time_cell(std::string_view text) {
  if (const auto date = Date::parse_iso(text.substr(0, 10))) {
    const std::string_view rest = text.size() > 10 ? text.substr(10) : std::string_view{};
    std::uint16_t minutes = 0;
    if (rest.size() > 1 && rest[0] == 'T') {
      if (const auto seconds = iso_time_seconds(rest.substr(1))) minutes = minutes_of_day(*seconds);
    }
    return calendar_cell(*date, minutes, iso(*date));
  }
  // Rounded from the seconds themselves, not from a day fraction, so a half
  // minute written exactly rounds up.
  if (const auto seconds = iso_time_seconds(text)) return time_cell(minutes_of_day(*seconds));
  if (const auto seconds = iso_duration_seconds(text)) return time_cell(minutes_of_day(*seconds));
  return Cell::from_text(text);
}

Cell value_cell(const ss::Value& value, const ss::StringTable& strings) {
  struct Visitor {
    const ss::StringTable& strings;
    Cell operator()(const ss::Empty&) const { return Cell::empty(); }
    Cell operator()(const ss::Integer& v) const {
      Cell c;
      c.kind = CellKind::Number;
      c.number = static_cast<double>(v.value);
      c.text = std::to_string(v.value);
      return c;
    }
    Cell operator()(const ss::Float& v) const { return number_cell(v.value); }
    Cell operator()(const ss::Text& v) const { return Cell::from_text(v.value); }
    Cell operator()(const ss::SharedText& v) const {
      return v.index < strings.size() ? Cell::from_text(strings.at(v.index)) : Cell::empty();
    }
    Cell operator()(const ss::Boolean& v) const {
      Cell c;
      c.kind = CellKind::Bool;
      c.text = v.value ? "true" : "false";
      return c;
    }
    Cell operator()(const ss::DateTimeSerial& v) const { return serial_cell(v.value, v.duration); }
    Cell operator()(const ss::IsoDateTime& v) const { return iso_date_time_cell(v.value); }
    Cell operator()(const ss::IsoDuration& v) const { return iso_date_time_cell(v.value); }
    Cell operator()(const ss::ErrorValue& v) const {
      Cell c;
      c.kind = CellKind::Error;
      c.text = error_text(v.code);
      return c;
    }
  };
  return std::visit(Visitor{strings}, value);
}

bool CellCollector::fail(std::string why, bool too_large) {
  if (!failure_) {
    failure_ = std::move(why);
    too_large_ = too_large;
  }
  return false;
}

bool CellCollector::take(std::uint64_t units) {
  if (failure_) return false;
  if (kept_ + units > kMaxSheetCells) return fail("sheet keeps too many cells", true);
  // Making a cell is work too, kept or not: a sheet read again and again, or
  // dropped at its cap again and again, stays bounded in time.
  if (!budget_.cells(units) || !budget_.work(units * sizeof(Cell))) {
    return fail(std::string(budget_.reason()), true);
  }
  kept_ += units;
  return true;
}

Cell CellCollector::shared_cell(std::uint32_t index) {
  // A shared string becomes a cell once; every cell showing it copies that
  // cell, and with it shares the text.
  const std::string_view text = strings_.at(index);
  if (text.size() <= CellText::kInline) return Cell::from_text(text);
  const auto [made, fresh] = shared_cells_.try_emplace(index);
  if (fresh) made->second = Cell::from_text(text);
  return made->second;
}

bool CellCollector::value(std::uint32_t row, std::uint32_t col, const ss::Value& value) {
  if (failure_) return false;
  if (std::holds_alternative<ss::Empty>(value)) return true;
  // The used range first: it is what a far corner cell blows up.
  if (!any_) {
    top_ = bottom_ = row;
    left_ = right_ = col;
    any_ = true;
  } else {
    top_ = std::min(top_, row);
    bottom_ = std::max(bottom_, row);
    left_ = std::min(left_, col);
    right_ = std::max(right_, col);
  }
  if ((std::uint64_t{bottom_} - top_ + 1) * (std::uint64_t{right_} - left_ + 1) > kMaxRangeCells) {
    return fail("used range too large", true);
  }
  const auto* shared = std::get_if<ss::SharedText>(&value);
  if (shared && shared->index >= strings_.size()) return fail("shared string index out of range");
  // Made in place, not made blank and then assigned.
  Cell cell = shared ? shared_cell(shared->index) : value_cell(value, strings_);
  if (!budget_.text(cell.text.size())) return fail(std::string(budget_.reason()), true);
  text_ += cell.text.size();
  if (row >= rows_.size()) {
    if (!take(std::uint64_t{row} + 1 - rows_.size())) return false;
    rows_.resize(std::size_t{row} + 1);
  }
  Row& r = rows_[row];
  if (col >= r.size()) {
    if (!take(std::uint64_t{col} + 1 - r.size())) return false;
    // Rows of a sheet are mostly as wide as the widest so far: room for that
    // at once, rather than growing each row cell by cell. A row that widens
    // cell by cell (the widest so far) grows by half again, so one very wide
    // row costs linear time, not quadratic.
    width_ = std::max(width_, std::size_t{col} + 1);
    if (r.capacity() <= col) r.reserve(std::max(width_, r.capacity() + r.capacity() / 2));
    // Cells mostly come left to right: the new one goes straight to the end,
    // not made blank first and then overwritten.
    r.resize(col);
    r.push_back(std::move(cell));
    return true;
  }
  r[col] = std::move(cell);
  return true;
}

bool CellCollector::merged(const ss::MergedRegion& region) {
  if (!take(1)) return false;
  merged_.push_back({region.first_row, region.first_col, region.last_row, region.last_col});
  return true;
}

std::vector<Row> CellCollector::take_rows() {
  // A trailing cell that is blank (kind Empty: no text, or only white space)
  // goes; a blank row stays, so row indexes stay the sheet's.
  for (Row& row : rows_) {
    while (!row.empty() && row.back().kind == CellKind::Empty) row.pop_back();
  }
  std::vector<Row> rows = std::move(rows_);
  rows_ = {};
  shared_cells_ = {};
  kept_ = 0;
  text_ = 0;
  width_ = 0;
  any_ = false;
  failure_.reset();
  too_large_ = false;
  return rows;
}

void CellCollector::drop() {
  budget_.release(kept_, text_);
  take_rows();
  take_merged();
}

std::vector<MergedRange> CellCollector::take_merged() {
  std::vector<MergedRange> merged = std::move(merged_);
  merged_ = {};
  return merged;
}

namespace {

std::string sheet_note(const std::string& name) {
  return "Sheet \u201C" + name + "\u201D couldn't be read and was skipped.";
}

// Builds the workbook sheet by sheet as the reader delivers them.
class WorkbookBuilder final : public ss::WorkbookSink {
 public:
  WorkbookBuilder(ReadBudget& budget, const ss::StringTable& strings) : cells_(budget, strings) {
    book_.format = SourceFormat::Spreadsheet;
  }

  ss::SheetSink& begin_sheet(const ss::SheetInfo& info) override {
    name_ = info.name;
    cells_.begin();
    return cells_;
  }

  void end_sheet(const ss::Status& read) override {
    const std::optional<std::string> why =
        cells_.failure() ? cells_.failure()
                         : (read ? std::nullopt : std::optional<std::string>(read.error()));
    const bool too_large = cells_.failure() && cells_.too_large();
    Sheet sheet;
    sheet.name = std::move(name_);
    if (why) {
      // What the sheet kept goes, and is given back to the budget.
      cells_.drop();
      if (!first_failure_) {
        first_failure_ = "sheet \u201C" + sheet.name + "\u201D: " + *why;
        first_too_large_ = too_large;
      }
      book_.notes.push_back(sheet_note(sheet.name));
      book_.skipped_sheets.push_back(std::move(sheet.name));
      return;
    }
    sheet.rows = cells_.take_rows();
    sheet.merged = cells_.take_merged();
    std::vector<std::string> notes;
    cell_notes(sheet.rows, notes);
    for (auto& note : notes) book_.notes.push_back(sheet.name + ": " + note);
    book_.sheets.push_back(std::move(sheet));
  }

  Workbook& book() { return book_; }
  const std::optional<std::string>& first_failure() const { return first_failure_; }
  // Whether the first sheet that failed failed at a size limit.
  bool first_too_large() const { return first_too_large_; }

 private:
  CellCollector cells_;
  Workbook book_;
  std::string name_;
  std::optional<std::string> first_failure_;
  bool first_too_large_ = false;
};

ReadFailure unreadable(std::string detail) {
  return {ReadError::Unreadable, std::move(detail)};
}

// A workbook that did not open: too large when what it lists (its sheet
// names, its shared strings) spent the budget, otherwise damaged.
ReadFailure open_failure(std::string detail, const ReadBudget& budget) {
  if (budget.exhausted()) return {ReadError::TooLarge, std::move(detail)};
  return unreadable(std::move(detail));
}

}  // namespace

ReadResult read_workbook(ss::WorkbookReader& reader, ReadBudget& budget) {
  WorkbookBuilder builder(budget, reader.strings());
  const auto done = reader.read(builder);
  if (budget.exhausted()) {
    return std::unexpected(ReadFailure(ReadError::TooLarge, std::string(budget.reason())));
  }
  if (!done) return std::unexpected(unreadable(done.error()));
  if (builder.book().sheets.empty()) {
    // No sheet read because each was past a size limit: the workbook is too
    // large, not damaged.
    return std::unexpected(
        ReadFailure(builder.first_too_large() ? ReadError::TooLarge : ReadError::Unreadable,
                    builder.first_failure().value_or("the workbook has no sheet")));
  }
  return std::move(builder.book());
}

ReadResult read_workbook(std::span<const std::uint8_t> bytes) {
  ReadBudget budget;
  auto reader = ss::open_workbook(bytes, budget);
  if (!reader) return std::unexpected(open_failure(reader.error(), budget));
  return read_workbook(**reader, budget);
}

ReadResult read_workbook_package(ZipPackage package, ReadBudget& budget) {
  const auto kind = ss::package_kind(package.archive.names());
  if (!kind) return std::unexpected(unreadable("not a workbook package"));
  auto reader = ss::open_package(std::move(package.archive), *kind, budget);
  if (!reader) return std::unexpected(open_failure(reader.error(), budget));
  return read_workbook(**reader, budget);
}

}  // namespace kestrova
