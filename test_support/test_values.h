#pragma once
// Small builders and printers of engine values shared by the tests.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date.h"
#include "core/model/reading.h"
#include "core/model/session.h"
#include "core/read/read.h"
#include "core/text/lexicon.h"
#include "core/text/times.h"

namespace kestrova::testing {

// A date that exists; the tests name only real dates.
inline Date ymd(int y, int m, int d) {
  return *Date::from_ymd(y, m, d);
}

// Settings with every day a workday and the given today (by default a
// Saturday, 2026-10-10, so that the working week checked is the one after it).
inline Settings every_day_settings(Date today = ymd(2026, 10, 10)) {
  Settings s;
  s.workdays.fill(true);
  s.today = today;
  return s;
}

// A work assignment: the person at the job on the date, nothing else set.
inline Assignment work(std::string person, std::string job, Date date) {
  Assignment a;
  a.person = std::move(person);
  a.job = std::move(job);
  a.date = date;
  return a;
}

// A sheet named "Week" of text cells, row by row; "" is an Empty cell.
inline Sheet sheet_of(const std::vector<std::vector<std::string>>& rows,
                      std::vector<MergedRange> merged = {}) {
  Sheet sheet;
  sheet.name = "Week";
  for (const auto& texts : rows) {
    Row row;
    for (const auto& t : texts) row.push_back(Cell::from_text(t));
    sheet.rows.push_back(std::move(row));
  }
  sheet.merged = std::move(merged);
  return sheet;
}

// The rows of a plain delimited text (no quoting), split at line feeds and at
// the separator; a final line feed ends the last row.
inline std::vector<std::vector<std::string>> split_rows(std::string_view text, char separator) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string> row;
    for (std::size_t from = start;;) {
      const std::size_t cut = std::min(text.find(separator, from), end);
      row.emplace_back(text.substr(from, cut - from));
      if (cut == end) break;
      from = cut + 1;
    }
    rows.push_back(std::move(row));
    start = end + 1;
  }
  return rows;
}

// "07:30".
inline std::string hhmm(Minutes m) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u:%02u", m / 60u, m % 60u);
  return buf;
}

// "07:00-15:30".
inline std::string show_time(const TimePair& t) {
  return hhmm(t.first) + "-" + hhmm(t.second);
}

inline std::string part_name(PartOfDay p) {
  switch (p) {
    case PartOfDay::Morning:
      return "Morning";
    case PartOfDay::Afternoon:
      return "Afternoon";
    case PartOfDay::HalfDay:
      return "HalfDay";
  }
  return "?";
}

}  // namespace kestrova::testing
