#pragma once
// Small schedules whose entries multiply in the check: rows for the whole crew
// over a large crew, a crew named in many job cells, people each on a date of
// their own (every other person's date a day they are not booked), a long run
// of dates over a crew, names of punctuation alone, and a grid of two months
// over a crew as large as a read keeps. Each is a CSV text at the size that
// was found to cost gigabytes or many seconds; `scale` below 1 shrinks the
// crews and rows alike. A text is built when asked for, not before: the names
// come from word lists that are ready only once the program has started.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/date.h"
#include "schedule_gen.h"

namespace kestrova::bench {

struct MultiplyInput {
  std::string name;                    // the file name it is read under
  std::function<std::string()> build;  // the file's text
};

// n distinct plain names ("First Last"), the same on every call.
inline std::vector<std::string> plain_people(std::size_t n) {
  Lcg rng;
  return varied_people(n, rng, 1'000'000);
}

// The date `day` days after Monday 2026-10-05 as a list writes it: "10/5/2026".
inline std::string list_date(std::size_t day) {
  return Date::from_ymd(2026, 10, 5)
      ->add_days(static_cast<std::int64_t>(day))
      ->format("%-m/%-d/%Y");
}

inline std::vector<MultiplyInput> multiply_inputs(double scale = 1.0) {
  const auto n = [scale](std::size_t full) {
    return std::max<std::size_t>(2, static_cast<std::size_t>(static_cast<double>(full) * scale));
  };
  std::vector<MultiplyInput> out;
  // 4,000 people and 7,000 rows for everyone over a week.
  out.push_back({"everyone-rows.csv", [n] {
                   std::string list = "Name,Date,Job\n";
                   for (const std::string& person : plain_people(n(4000)))
                     list += person + ",10/5/2026,Oak St\n";
                   for (std::size_t k = 0; k < n(7000); ++k)
                     list += "Everyone," + list_date(k % 5) + ",Safety meeting\n";
                   return list;
                 }});
  // 4,000 people and 1,000 rows for everyone over a week: as many entries as
  // the check keeps.
  out.push_back({"everyone-rows-kept.csv", [n] {
                   std::string list = "Name,Date,Job\n";
                   for (const std::string& person : plain_people(n(4000)))
                     list += person + ",10/5/2026,Oak St\n";
                   for (std::size_t k = 0; k < n(1000); ++k)
                     list += "Everyone," + list_date(k % 5) + ",Safety meeting\n";
                   return list;
                 }});
  // A crew of 1,000 named in 1,000 job cells.
  out.push_back({"crew-cells.csv", [n] {
                   std::string list = "Crew,Date,Job,Start,End\n";
                   for (std::size_t k = 0; k < n(1000); ++k) {
                     list += "Crew A," + list_date(k % 5) + ",Job " + std::to_string(k) +
                             ",7:00,15:00\n";
                   }
                   list += ",,,,\nCREW MEMBERS,,,,\nCrew,Employee,Role,,\n";
                   for (const std::string& person : plain_people(n(1000)))
                     list += "Crew A," + person + ",Laborer,,\n";
                   return list;
                 }});
  // 4,000 people, each on one date of their own.
  out.push_back({"own-dates.csv", [n] {
                   const auto people = plain_people(n(4000));
                   std::string list = "Name,Date,Job\n";
                   for (std::size_t k = 0; k < people.size(); ++k)
                     list += people[k] + "," + list_date(k) + ",Oak St\n";
                   return list;
                 }});
  // 200 people taking turns over forty years of dates.
  out.push_back({"forty-years.csv", [n] {
                   const auto people = plain_people(n(200));
                   std::string list = "Name,Date,Job\n";
                   for (std::size_t k = 0; k < n(14'600); ++k)
                     list += people[k % people.size()] + "," + list_date(k) + ",Oak St\n";
                   return list;
                 }});
  // Thousands of names of punctuation alone ("!#", "!$", ...): nothing of
  // them is compared, so every two are alike.
  out.push_back({"punctuation-names.csv", [n] {
                   const std::string marks = "!#$%&*+;<=>?@^_|~";
                   std::string list = "Name,Date,Job\n";
                   for (std::size_t k = 0; k < n(18'000); ++k) {
                     std::string name;
                     for (std::size_t i = k + marks.size(); i > 0; i /= marks.size())
                       name += marks[i % marks.size()];
                     list += name + ",10/" + std::to_string(5 + k % 5) + "/2026,Oak St\n";
                   }
                   return list;
                 }});
  // 60,000 people over 62 dates, each cell a job.
  out.push_back({"crew-grid.csv", [n] {
                   const auto people = plain_people(n(60'000));
                   std::string grid = "Name";
                   for (std::size_t d = 0; d < 62; ++d) grid += "," + list_date(d);
                   grid += "\n";
                   for (std::size_t k = 0; k < people.size(); ++k) {
                     grid += people[k];
                     const std::string job = ",Job " + std::to_string(k % 300);
                     for (std::size_t d = 0; d < 62; ++d) grid += job;
                     grid += "\n";
                   }
                   return grid;
                 }});
  return out;
}

}  // namespace kestrova::bench
