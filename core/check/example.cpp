#include "core/check/example.h"

#include <array>
#include <string_view>

namespace kestrova {

namespace {

constexpr std::array<std::array<std::string_view, 6>, 8> kRows{{
    {"Richard Keller", "1420 Johnson St", "1420 Johnson St", "1420 Johnson St / Smith remodel",
     "Smith remodel", "1420 Johnson Street"},
    {"Rick K", "", "", "", "Parker kitchen", ""},
    {"Mart\u00EDn Ch\u00E1vez", "Oak Ridge Apts", "Oak Ridge Apts", "PTO", "PTO / Oak Ridge Apts",
     "Oak Ridge Apts"},
    {"Carlos Navarro", "Smith remodel", "Smith remodel", "Smith remodel", "", "Smith remodel"},
    {"Dan Lee", "Parker kitchen", "Parker kitchen", "Parker kitchen", "Parker kitchen",
     "Parker kitchen"},
    {"Elena Flores", "Oak Ridge Apts", "Oak Ridge Apts", "Shop", "Oak Ridge Apts",
     "Oak Ridge Apts"},
    {"Tom Shah", "1420 Johnson St", "Johnson job", "1420 Johnson St", "1420 Johnson St",
     "1420 Johnson St"},
    {"Helper 1", "1420 Johnson St", "1420 Johnson St", "", "", ""},
}};

// Monday to Friday of the week to show. A weekend date looks ahead to the next
// week. At the very ends of the calendar, where that week cannot be formed, the
// neighbouring week is used instead.
std::array<Date, 5> example_days(Date date) {
  const int64_t monday = date.days() - date.weekday();
  const int64_t preferred = date.weekday() >= 5 ? monday + 7 : monday;
  for (const int64_t start : {preferred, preferred - 7, preferred + 7}) {
    std::array<Date, 5> days;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
      const auto day = Date::from_days(start + i);
      if (day) {
        days[i] = *day;
      } else {
        ok = false;
      }
    }
    if (ok) return days;
  }
  return {date, date, date, date,
          date};  // unreachable: the calendar spans far more than three weeks
}

}  // namespace

std::string example_schedule_text(Date date) {
  std::string out = "Crew";
  for (const Date& day : example_days(date)) {
    out += '\t';
    out += date_label(day);
  }
  out += '\n';
  for (const auto& row : kRows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      out += row[c];
    }
    out += '\n';
  }
  return out;
}

Session example_session(const Settings& settings) {
  Session session;
  session.version = kSessionVersion;
  session.source =
      TableSource{std::string(kExampleWeekName), example_schedule_text(settings.today)};
  session.settings = settings;
  return session;
}

}  // namespace kestrova
