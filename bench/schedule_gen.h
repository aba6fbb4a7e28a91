#pragma once
// Generated crew schedules for the check benchmarks: a crew grid (people down
// the side, a month of days across the top) and a long one-row-per-assignment
// list, each as the text a user would open and as the reading it stands for.
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/date.h"
#include "base/utf8.h"
#include "core/match/names.h"
#include "core/model/reading.h"
#include "embedded/first_names_txt.h"
#include "embedded/surnames_txt.h"

namespace kestrova::bench {

// One thing a person does on a date: a job (with or without hours) or a day off.
struct GenEntry {
  std::size_t person = 0;
  Date date;
  std::optional<std::string> job;
  std::optional<std::pair<Minutes, Minutes>> hours;
  std::optional<OffKind> off;
};

struct GenSchedule {
  std::vector<std::string> people;
  std::vector<Date> dates;
  std::vector<GenEntry> entries;  // grouped by person, then date, for the grid
};

inline std::vector<std::string> gen_people(std::size_t n) {
  static constexpr std::array<const char*, 40> kFirst = {
      "Ana",   "Ben",  "Carlos", "Dan",   "Elena",  "Frank", "Grace",  "Hector",
      "Irene", "Jose", "Kevin",  "Laura", "Marco",  "Nina",  "Oscar",  "Paula",
      "Raul",  "Sara", "Tom",    "Uma",   "Victor", "Wendy", "Xavier", "Yolanda",
      "Zack",  "Amir", "Bianca", "Chris", "Diego",  "Erin",  "Felix",  "Gina",
      "Hugo",  "Ivy",  "Jorge",  "Karen", "Luis",   "Maya",  "Nate",   "Olga"};
  static constexpr std::array<const char*, 25> kLast = {
      "Alvarez", "Brooks", "Chavez", "Diaz",   "Evans",  "Flores", "Garcia", "Hughes", "Ibarra",
      "Jensen",  "Keller", "Lopez",  "Moreno", "Nguyen", "Ortiz",  "Patel",  "Quinn",  "Reyes",
      "Shah",    "Torres", "Usher",  "Vargas", "Walsh",  "Young",  "Zamora"};
  std::vector<std::string> people;
  for (std::size_t i = 0; i < n; ++i)
    people.push_back(std::string(kFirst[i % kFirst.size()]) + " " +
                     kLast[(i / kFirst.size() + i) % kLast.size()]);
  return people;
}

// The entries of an embedded word list, in file order.
inline std::vector<std::string> list_entries(const unsigned char* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < doc.size()) {
    std::size_t end = doc.find('\n', start);
    if (end == std::string_view::npos) end = doc.size();
    std::string_view line = doc.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

inline std::string capitalised(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
  return word;
}

// The first character of a word, whole: a name's initial may take more than
// one byte.
inline std::string initial(std::string_view word) {
  std::size_t end = 0;
  if (!word.empty()) next_code_point(word, end);
  return std::string(word.substr(0, end));
}

// A fixed pseudo-random sequence, so every run matches the same names.
struct Lcg {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::size_t below(std::size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  }
};

// n distinct person names (distinct keys) from the embedded first-name and
// surname lists, with the initial, surname-initial, reordered and generation
// spellings a real schedule mixes in: four names in `one_in` (ten: four in
// ten) are written so.
inline std::vector<std::string> varied_people(std::size_t n, Lcg& rng, std::size_t one_in = 10) {
  const auto first = list_entries(embedded::first_names_txt, embedded::first_names_txt_size);
  const auto last = list_entries(embedded::surnames_txt, embedded::surnames_txt_size);
  std::vector<std::string> people;
  std::unordered_set<std::string> keys;
  while (people.size() < n) {
    const std::string f = capitalised(first[rng.below(600)]);
    const std::string l = capitalised(last[rng.below(900)]);
    std::string name;
    switch (rng.below(one_in)) {
      case 0:
        name = initial(f) + ". " + l;  // an initial
        break;
      case 1:
        name = f + " " + initial(l);  // a surname initial
        break;
      case 2:
        name = l + ", " + f;  // surname first
        break;
      case 3:
        name = f + " " + l + " Jr";
        break;
      default:
        name = f + " " + l;
    }
    if (keys.insert(person_key(name)).second) people.push_back(std::move(name));
  }
  return people;
}

inline std::vector<std::string> gen_jobs(std::size_t n) {
  static constexpr std::array<const char*, 10> kStreets = {
      "Oak St",   "Elm Ave",  "Johnson St", "Pine Rd", "Maple Dr",
      "Cedar Ln", "Birch Ct", "Lake Blvd",  "Hill Rd", "Park Ave"};
  std::vector<std::string> jobs = {"Shop"};
  for (std::size_t i = 1; i < n; ++i)
    jobs.push_back(std::to_string(100 + 37 * i) + " " + kStreets[i % kStreets.size()]);
  return jobs;
}

inline std::string hours_text(std::pair<Minutes, Minutes> hours) {
  const auto clock = [](Minutes m) {
    const int h = m / 60 % 12 == 0 ? 12 : m / 60 % 12;
    return m % 60 ? std::to_string(h) + ":" + std::to_string(m % 60) : std::to_string(h);
  };
  return clock(hours.first) + "-" + clock(hours.second);
}

// `days` days from `first`, one cell per person and day: mostly one job, some
// with hours, some days off, some blank, some two jobs.
// How a grid's cells are drawn: each cell rolls a number below `range`; below
// `empty` it is left blank, below `off` it is a day off (the first three in
// five of those Off, the rest PTO), below `two_jobs` it holds two jobs, below
// `hours` one job with hours, and otherwise one job alone.
struct GridMix {
  unsigned range = 100;
  unsigned empty = 5;
  unsigned off = 10;
  unsigned two_jobs = 15;
  unsigned hours = 40;
};

// A grid with few problems: about one cell in a hundred is blank, a day off or
// two jobs.
inline constexpr GridMix kQuietGrid{1000, 3, 5, 6, 250};

inline GenSchedule gen_grid(std::vector<std::string> people, Date first, std::size_t days,
                            const GridMix& mix = {}) {
  static constexpr std::array<std::pair<Minutes, Minutes>, 3> kHours = {
      {{420, 900}, {360, 870}, {780, 1020}}};
  GenSchedule s;
  s.people = std::move(people);
  const std::vector<std::string> jobs = gen_jobs(40);
  for (std::size_t d = 0; d < days; ++d) s.dates.push_back(*first.add_days(d));
  std::mt19937 rng(42);
  const unsigned off_first = mix.empty + (mix.off - mix.empty) * 3 / 5;
  for (std::size_t p = 0; p < s.people.size(); ++p) {
    for (Date date : s.dates) {
      const unsigned roll = rng() % mix.range;
      const std::string& job = jobs[rng() % jobs.size()];
      if (roll < mix.empty) continue;
      if (roll < mix.off) {
        s.entries.push_back(
            {p, date, std::nullopt, std::nullopt, roll < off_first ? OffKind::Off : OffKind::PTO});
      } else if (roll < mix.two_jobs) {
        s.entries.push_back({p, date, job, std::nullopt, std::nullopt});
        s.entries.push_back({p, date, jobs[rng() % jobs.size()], std::nullopt, std::nullopt});
      } else if (roll < mix.hours) {
        s.entries.push_back({p, date, job, kHours[roll % kHours.size()], std::nullopt});
      } else {
        s.entries.push_back({p, date, job, std::nullopt, std::nullopt});
      }
    }
  }
  return s;
}

// A month of days from Thursday 2026-10-01 for `people` generated names.
inline GenSchedule gen_grid(std::size_t people, std::size_t days) {
  return gen_grid(gen_people(people), *Date::from_ymd(2026, 10, 1), days);
}

// One row per assignment over the four weeks from Monday 2026-10-05.
inline GenSchedule gen_list(std::size_t rows, std::size_t people) {
  GenSchedule s;
  s.people = gen_people(people);
  const std::vector<std::string> jobs = gen_jobs(120);
  for (int d = 0; d < 28; ++d) s.dates.push_back(*Date::from_ymd(2026, 10, 5)->add_days(d));
  std::mt19937 rng(7);
  for (std::size_t r = 0; r < rows; ++r) {
    GenEntry e;
    e.person = rng() % people;
    e.date = s.dates[rng() % s.dates.size()];
    if (rng() % 20 == 0) {
      e.off = OffKind::Vacation;
    } else {
      e.job = jobs[rng() % jobs.size()];
      const Minutes start = static_cast<Minutes>(360 + 30 * (rng() % 12));
      e.hours = std::pair<Minutes, Minutes>{start, static_cast<Minutes>(start + 240)};
    }
    s.entries.push_back(std::move(e));
  }
  return s;
}

// A list in which each of `people` varied names has `rows_each` rows on random
// days of the four weeks, each at one of 120 jobs.
inline GenSchedule gen_named_list(std::size_t people, std::size_t rows_each) {
  GenSchedule s;
  Lcg names_rng;
  s.people = varied_people(people, names_rng);
  const std::vector<std::string> jobs = gen_jobs(120);
  for (int d = 0; d < 28; ++d) s.dates.push_back(*Date::from_ymd(2026, 10, 5)->add_days(d));
  std::mt19937 rng(11);
  for (std::size_t r = 0; r < people * rows_each; ++r) {
    GenEntry e;
    e.person = r % people;
    e.date = s.dates[rng() % s.dates.size()];
    e.job = jobs[rng() % jobs.size()];
    const Minutes start = static_cast<Minutes>(360 + 30 * (rng() % 12));
    e.hours = std::pair<Minutes, Minutes>{start, static_cast<Minutes>(start + 240)};
    s.entries.push_back(std::move(e));
  }
  return s;
}

// The text of an entry as a cell would hold it.
inline std::string entry_text(const GenEntry& e) {
  if (e.off) return std::string(off_kind_label(*e.off));
  std::string text = *e.job;
  if (e.hours) text += " " + hours_text(*e.hours);
  return text;
}

// "Name,Thu 10/1,..." and a row per person; two entries of a day share a cell.
inline std::string grid_csv(const GenSchedule& s) {
  std::string out = "Name";
  for (Date d : s.dates) out += "," + d.format("%a %-m/%-d");
  out += "\n";
  std::size_t i = 0;
  for (std::size_t p = 0; p < s.people.size(); ++p) {
    out += s.people[p];
    for (Date d : s.dates) {
      out += ",";
      for (bool first = true;
           i < s.entries.size() && s.entries[i].person == p && s.entries[i].date == d;
           ++i, first = false) {
        if (!first) out += " / ";
        out += entry_text(s.entries[i]);
      }
    }
    out += "\n";
  }
  return out;
}

// A CSV field: quoted when it holds a comma ("Reyes, Tom").
inline std::string csv_field(const std::string& text) {
  return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

// "Date,Name,Job,Start,End" and a row per entry.
inline std::string list_csv(const GenSchedule& s) {
  std::string out = "Date,Name,Job,Start,End\n";
  for (const GenEntry& e : s.entries) {
    out += e.date.format("%-m/%-d/%Y") + "," + csv_field(s.people[e.person]) + ",";
    if (e.off) {
      out += std::string(off_kind_label(*e.off)) + ",,\n";
    } else {
      const auto clock = [](Minutes m) {
        return std::to_string(m / 60) + ":" + (m % 60 < 10 ? "0" : "") + std::to_string(m % 60);
      };
      out += *e.job + "," + clock(e.hours->first) + "," + clock(e.hours->second) + "\n";
    }
  }
  return out;
}

// The reading a reader would make of the schedule.
inline Reading reading_of(const GenSchedule& s) {
  Reading r;
  r.dates = s.dates;
  for (const GenEntry& e : s.entries) {
    Assignment a;
    a.person = s.people[e.person];
    a.job = e.job;
    if (e.hours) {
      a.start = e.hours->first;
      a.end = e.hours->second;
    }
    a.status = e.off;
    a.date = e.date;
    r.assignments.push_back(std::move(a));
  }
  return r;
}

}  // namespace kestrova::bench
