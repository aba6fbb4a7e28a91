#pragma once
// A known week for whole-check tests. A seed draws a truth: people (names
// from the lexicon's own lists, with accents, apostrophes, hyphens and
// generational words), jobs (addresses, named sites, numbered jobs, the
// shop), subcontractor firms, crews and one or two weeks of bookings with
// and without times, days off of each kind and whole-crew days. expected()
// works out the findings a foreman expects from the bookings alone, plainly,
// without the check's code. render() writes the truth in one layout and one
// spelling and records every name it wrote; encode() makes the file (or the
// pasted text) of those rows. The tables of layouts, spellings and file
// formats say which of them the engine does not read right yet.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/date.h"
#include "core/match/names.h"
#include "core/model/session.h"
#include "core/read/read.h"
#include "docx_writer.h"
#include "xls_writer.h"
#include "zip_packages.h"

namespace kestrova::testing::truth {

using Rows = std::vector<std::vector<std::string>>;

// ---------------------------------------------------------------------------
// The truth

enum class Off : std::uint8_t { Off, PTO, Vacation, Sick, Holiday };

inline const char* off_word(Off off) {
  switch (off) {
    case Off::Off:
      return "Off";
    case Off::PTO:
      return "PTO";
    case Off::Vacation:
      return "Vacation";
    case Off::Sick:
      return "Sick";
    case Off::Holiday:
      return "Holiday";
  }
  return "Off";
}

struct Person {
  std::string first;
  std::string last;
  std::string middle;       // one letter
  std::string suffix;       // "Jr." or "Sr." or ""
  std::string plain_first;  // the first name without accents
  std::string plain_last;
  std::string nickname;  // a nickname the table says is surely this first name, or ""
  std::string firm;      // a subcontractor firm's name; the other fields are empty
  std::string role;      // "Lead", "Carpenter", ...
  bool is_firm() const { return !firm.empty(); }
  std::string full() const {
    if (is_firm()) return firm;
    return first + " " + last + (suffix.empty() ? "" : " " + suffix);
  }
};

struct Job {
  std::string name;
  std::string number;  // the job's number, for the Job # column
  bool shop = false;
};

// One thing on one person's day: work at a job (the whole day, or from start
// to end, an end at or before the start ending the next morning) or a day off.
struct Booking {
  int person = 0;
  int day = 0;  // index into Truth::days
  int job = -1;
  std::optional<Off> off;
  std::optional<std::pair<int, int>> hours;  // minutes
  int crew = -1;                             // booked as a member of this crew
};

struct Crew {
  std::string name;
  std::vector<int> members;
};

struct Truth {
  unsigned seed = 0;
  std::vector<Date> days;  // the working days, Monday to Friday, one or two weeks
  Settings settings;
  std::vector<Person> people;
  std::vector<Job> jobs;
  std::vector<Crew> crews;
  std::vector<Booking> bookings;
  int holiday = -1;       // a day everyone has off, written as one whole-crew row
  int shared_first = -1;  // a person whose first name another person has too
};

// What a truth may hold beyond what today's engine reads right.
struct Features {
  bool night_clash = false;        // a night shift running into the next day's early start
  bool holiday_with_firm = false;  // a whole-crew day off in a week with a firm booked
  bool one_street = false;         // two jobs on one street, or at one named place
  bool ampersand_firm = false;     // a firm named "... & Sons"
  bool date_like_first = false;    // a first name read as a date word (Monica, Easter)
  bool alike_first_names = false;  // two first names that begin alike (Martín, Marita)
};

namespace detail {

inline std::vector<std::string> words_of(const char* file) {
  std::vector<std::string> out;
  std::ifstream in(std::string(KESTROVA_NAME_LISTS) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 3 || line.size() > 9 || line[0] == '#') continue;
    if (std::ranges::all_of(line, [](char c) { return c >= 'a' && c <= 'z'; })) out.push_back(line);
  }
  return out;
}

struct Lists {
  std::vector<std::string> first;
  std::vector<std::string> last;
  std::vector<std::string> both;  // words in both lists
};

inline const Lists& lists() {
  static const Lists l = [] {
    Lists l;
    l.first = words_of("first_names.txt");
    l.last = words_of("surnames.txt");
    const std::set<std::string> surnames(l.last.begin(), l.last.end());
    for (const std::string& w : l.first) {
      if (surnames.contains(w)) l.both.push_back(w);
    }
    return l;
  }();
  return l;
}

// "o'neil" -> "O'Neil", "ruiz-soto" -> "Ruiz-Soto".
inline std::string capitalised(std::string w) {
  bool start = true;
  for (char& c : w) {
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    start = c == '\'' || c == '-' || c == ' ';
  }
  return w;
}

// Upper case, also of the accented letters of Latin-1 written in UTF-8.
inline std::string upper(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      const auto d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
  return out;
}

struct Accented {
  const char* plain;
  const char* accented;
};
inline constexpr Accented kAccentedFirst[] = {
    {"Jose", "José"},   {"Martin", "Martín"}, {"Ines", "Inés"},     {"Sofia", "Sofía"},
    {"Raul", "Raúl"},   {"Ramon", "Ramón"},   {"Andres", "Andrés"}, {"Hector", "Héctor"},
    {"Angel", "Ángel"}, {"Monica", "Mónica"},
};
inline constexpr Accented kAccentedLast[] = {
    {"Chavez", "Chávez"}, {"Munoz", "Muñoz"},   {"Pena", "Peña"},           {"Nunez", "Núñez"},
    {"Gomez", "Gómez"},   {"Garcia", "García"}, {"Hernandez", "Hernández"}, {"Lopez", "López"},
};
inline constexpr const char* kApostropheSurnames[] = {"O'Neil", "O'Brien", "D'Angelo", "O'Connor",
                                                      "O'Hara"};
inline constexpr const char* kTrees[] = {"Oak",   "Elm",    "Pine",   "Maple", "Cedar",
                                         "Birch", "Walnut", "Willow", "Aspen", "Hickory"};
inline constexpr const char* kStreetTypes[] = {"St", "Ave", "Rd", "Ln", "Dr", "Ct", "Blvd"};
inline constexpr const char* kPlaces[] = {"Westgate",  "Riverside", "Hillside",   "Lakeview",
                                          "Northgate", "Harbor",    "Stonebrook", "Fairview"};
inline constexpr const char* kSiteKinds[] = {"Clinic", "Plaza",  "Elementary", "Library",
                                             "Dental", "Church", "Apartments", "Medical Center"};
inline constexpr const char* kTrades[] = {"Electric", "Plumbing", "Drywall", "Roofing",
                                          "Concrete", "Painting", "HVAC"};
inline constexpr const char* kFirmEnds[] = {"LLC", "Inc", "Co", "& Sons"};
inline constexpr const char* kRoles[] = {"Lead", "Carpenter", "Laborer", "Operator", "Foreman"};
// How weekday and month words begin.
inline constexpr std::string_view kDateStarts[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun",
                                                   "jan", "feb", "mar", "apr", "may", "jun", "jul",
                                                   "aug", "sep", "oct", "nov", "dec"};
// First names that are also the names of holidays.
inline constexpr std::string_view kHolidayWords[] = {"easter", "christmas", "noel", "holiday"};
inline constexpr const char* kCrewNames[] = {"Crew A", "Crew B", "Framing crew", "Crew 2",
                                             "Blue team"};

// A nickname the project's table gives for the first name and that stands
// for that name alone, or "".
inline std::string sure_nickname(std::string_view first) {
  std::string folded;
  for (const char c : first)
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::span<const std::string_view> none;
  for (const NicknameRow& row : nickname_table()) {
    if (row.nickname.size() < 3 || row.nickname == folded) continue;
    if (std::ranges::find(row.full_names, std::string_view(folded)) == row.full_names.end())
      continue;
    if (nickname_sure(row.nickname, nickname_variants(row.nickname), folded, none))
      return capitalised(std::string(row.nickname));
  }
  return "";
}

// Whether the project's table gives one upper-case first name as a nickname
// of another ("JACK" of "JOHN").
inline bool nickname_of(std::string_view nickname, std::string_view first) {
  const auto folded = [](std::string_view word) {
    std::string out;
    for (const char c : word) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string nick = folded(nickname);
  const std::string full = folded(first);
  return std::ranges::any_of(nickname_table(), [&](const NicknameRow& row) {
    return row.nickname == nick &&
           std::ranges::find(row.full_names, std::string_view(full)) != row.full_names.end();
  });
}

// Whether two house numbers may be one number written with one slip, which a
// foreman asks about: a digit changed, two neighbouring digits swapped, or a
// digit added ("412" and "414", "9777" and "7977", "412" and "4412").
inline bool one_slip_apart(const std::string& a, const std::string& b) {
  if (a.size() == b.size()) {
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) differ.push_back(i);
    }
    return differ.size() == 1 || (differ.size() == 2 && differ[1] == differ[0] + 1 &&
                                  a[differ[0]] == b[differ[1]] && a[differ[1]] == b[differ[0]]);
  }
  const std::string& shorter = a.size() < b.size() ? a : b;
  const std::string& longer = a.size() < b.size() ? b : a;
  if (longer.size() != shorter.size() + 1) return false;
  for (std::size_t i = 0; i < longer.size(); ++i) {
    if (std::string(longer).erase(i, 1) == shorter) return true;
  }
  return false;
}

}  // namespace detail

class Draw {
 public:
  explicit Draw(unsigned seed) : random_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  template <typename List>
  const auto& pick(const List& list) {
    return list[static_cast<std::size_t>(below(static_cast<int>(std::size(list))))];
  }
  std::mt19937& engine() { return random_; }

 private:
  std::mt19937 random_;
};

// The truth of a seed.
inline Truth make_truth(unsigned seed, Features features = {}) {
  using namespace detail;
  Draw draw(seed);
  Truth t;
  t.seed = seed;
  // Mondays whose two weeks stay in one month, so a month calendar holds them.
  const Date mondays[] = {*Date::from_ymd(2026, 10, 5), *Date::from_ymd(2026, 11, 9),
                          *Date::from_ymd(2027, 2, 1),  *Date::from_ymd(2027, 3, 8),
                          *Date::from_ymd(2026, 6, 15), *Date::from_ymd(2027, 1, 11)};
  const Date monday = draw.pick(mondays);
  const int weeks = draw.chance(0.3) ? 2 : 1;
  for (int w = 0; w < weeks; ++w) {
    for (int d = 0; d < 5; ++d) t.days.push_back(*monday.add_days(7 * w + d));
  }
  t.settings.workdays = {true, true, true, true, true, false, false};
  t.settings.today = *monday.add_days(-2);

  // People.
  const Lists& l = lists();
  const int employees = 6 + draw.below(3);
  std::set<std::string> full_names;
  while (static_cast<int>(t.people.size()) < employees) {
    Person p;
    p.first = capitalised(draw.chance(0.4) ? draw.pick(l.both) : draw.pick(l.first));
    p.last = capitalised(draw.chance(0.3) ? draw.pick(l.both) : draw.pick(l.last));
    if (draw.chance(0.15)) {
      const Accented& a = draw.pick(kAccentedFirst);
      p.first = a.accented;
      p.plain_first = a.plain;
    }
    if (draw.chance(0.15)) {
      const Accented& a = draw.pick(kAccentedLast);
      p.last = a.accented;
      p.plain_last = a.plain;
    } else if (draw.chance(0.1)) {
      p.last = draw.pick(kApostropheSurnames);
    } else if (draw.chance(0.1)) {
      p.last += "-" + capitalised(draw.pick(l.last));
    }
    if (draw.chance(0.1)) p.suffix = draw.chance(0.5) ? "Jr." : "Sr.";
    if (p.plain_first.empty()) p.plain_first = p.first;
    if (p.plain_last.empty()) p.plain_last = p.last;
    p.middle = std::string(1, static_cast<char>('A' + draw.below(26)));
    p.nickname = sure_nickname(p.plain_first);
    p.role = draw.pick(kRoles);
    std::string start = p.plain_first.substr(0, 3);
    for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string folded = p.plain_first;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!features.date_like_first &&
        (std::ranges::find(kDateStarts, start) != std::end(kDateStarts) ||
         std::ranges::find(kHolidayWords, folded) != std::end(kHolidayWords)))
      continue;
    if (!features.alike_first_names && std::ranges::any_of(t.people, [&](const Person& q) {
          return upper(q.plain_first.substr(0, 2)) == upper(start.substr(0, 2));
        }))
      continue;
    // Two people are never written alike, accents dropped or not.
    if (!full_names.insert(upper(p.plain_first + " " + p.plain_last)).second) continue;
    t.people.push_back(p);
  }
  // Two people with one first name.
  if (draw.chance(0.5)) {
    Person& a = t.people[0];
    Person& b = t.people[1];
    b.first = a.first;
    b.plain_first = a.plain_first;
    b.nickname = a.nickname;
    // The new name is nobody else's either, accents dropped or not.
    const auto taken = [&] {
      return std::ranges::any_of(t.people, [&](const Person& q) {
        return &q != &b && upper(q.plain_first + " " + q.plain_last) ==
                               upper(b.plain_first + " " + b.plain_last);
      });
    };
    while (upper(a.last) == upper(b.last) || taken()) {
      b.last = capitalised(draw.pick(l.last));
      b.plain_last = b.last;
    }
    t.shared_first = 0;
  }
  const int days = static_cast<int>(t.days.size());
  if (draw.chance(0.25)) t.holiday = 1 + draw.below(3);
  const int firms = draw.chance(0.5) && (t.holiday < 0 || features.holiday_with_firm) ? 1 : 0;
  for (int i = 0; i < firms; ++i) {
    Person f;
    std::string end = draw.pick(kFirmEnds);
    if (end == "& Sons" && !features.ampersand_firm) end = "LLC";
    f.firm = capitalised(draw.pick(l.last)) + " " + draw.pick(kTrades) + " " + end;
    t.people.push_back(f);
  }

  // Jobs: the first real ones, then perhaps the shop.
  const int real_jobs = 3 + draw.below(2);
  std::set<std::string> job_names;
  // A client names one job at most: "Gabriel Residence" or "Gabriel remodel".
  std::set<std::string> clients;
  // The house numbers of each street ("Oak St"): two on one street are not one
  // slip apart, so that "9777 Oak St" and "7977 Oak St" are surely two jobs.
  std::map<std::string, std::vector<std::string>> houses;
  while (static_cast<int>(t.jobs.size()) < real_jobs) {
    Job j;
    std::string key;  // what must differ from one job to the next
    std::string client;
    std::string street;
    std::string house;
    // The words are drawn in the order the seeds have always drawn them.
    switch (draw.below(4)) {
      case 0:
      case 1: {
        street = draw.pick(kTrees);
        const std::string type = draw.pick(kStreetTypes);
        house = std::to_string(100 + draw.below(9800));
        j.name = house + " " + street + " " + type;
        key = features.one_street ? j.name : street;
        street += " " + type;
        break;
      }
      case 2: {
        const std::string place = draw.pick(kPlaces);
        j.name = place + " " + draw.pick(kSiteKinds);
        key = features.one_street ? j.name : place;
        break;
      }
      default: {
        const char* const kind = draw.chance(0.5) ? " Residence" : " remodel";
        client = capitalised(draw.pick(l.last));
        j.name = client + kind;
        break;
      }
    }
    j.number = std::to_string(2000 + draw.below(7000));
    if (key.empty()) key = j.name.substr(j.name.find(' ') + 1);
    if (!client.empty() && clients.contains(upper(client))) continue;
    if (std::ranges::any_of(houses[street],
                            [&](const std::string& h) { return one_slip_apart(h, house); }))
      continue;
    if (!job_names.insert(upper(key)).second) continue;
    if (!client.empty()) clients.insert(upper(client));
    if (!house.empty()) houses[street].push_back(house);
    t.jobs.push_back(j);
  }
  if (draw.chance(0.5)) t.jobs.push_back(Job{"Shop", "", true});
  const int shop = t.jobs.back().shop ? static_cast<int>(t.jobs.size()) - 1 : -1;

  // A crew of two or three, booked together on a day or two.
  std::map<std::pair<int, int>, bool> crew_day;  // (person, day)
  if (draw.chance(0.5)) {
    Crew c;
    c.name = draw.pick(kCrewNames);
    std::vector<int> pool;
    for (int p = 2; p < employees; ++p) pool.push_back(p);
    std::ranges::shuffle(pool, draw.engine());
    pool.resize(2 + draw.below(2));
    std::ranges::sort(pool);
    c.members = pool;
    t.crews.push_back(c);
    for (int n = 1 + draw.below(2); n > 0; --n) {
      const int day = 1 + draw.below(3);
      if (day == t.holiday || crew_day.contains({c.members[0], day})) continue;
      const int job = draw.below(real_jobs);
      for (const int m : c.members) {
        crew_day[{m, day}] = true;
        t.bookings.push_back(Booking{m, day, job, std::nullopt, std::nullopt, 0});
      }
    }
  }

  const auto book = [&](int person, int day, int job,
                        std::optional<std::pair<int, int>> hours = std::nullopt) {
    t.bookings.push_back(Booking{person, day, job, std::nullopt, hours, -1});
  };
  const auto off = [&](int person, int day, Off kind) {
    t.bookings.push_back(Booking{person, day, -1, kind, std::nullopt, -1});
  };
  const Off kinds[] = {Off::Off, Off::PTO, Off::Vacation, Off::Sick};
  for (int day = 0; day < days; ++day) {
    if (day == t.holiday) {
      for (int p = 0; p < static_cast<int>(t.people.size()); ++p) off(p, day, Off::Holiday);
      continue;
    }
    const bool week_end = day % 5 == 0 || day % 5 == 4;
    std::vector<int> free;
    for (int p = 0; p < employees; ++p) {
      if (!crew_day.contains({p, day})) free.push_back(p);
    }
    std::ranges::shuffle(free, draw.engine());
    // One person on each job, on the first and last day of the week always,
    // between them now and then nobody.
    std::size_t next = 0;
    for (int job = 0; job < real_jobs && next < free.size(); ++job) {
      if (!week_end && draw.chance(0.15)) continue;
      const int p = free[next++];
      if (draw.chance(0.25))
        book(p, day, job, std::pair{7 * 60, 15 * 60 + 30});
      else
        book(p, day, job);
    }
    for (; next < free.size(); ++next) {
      const int p = free[next];
      const int a = draw.below(real_jobs);
      const int b = (a + 1 + draw.below(real_jobs - 1)) % real_jobs;
      const int roll = draw.below(100);
      if (roll < 8) {
        // nothing: not booked
      } else if (roll < 40) {
        book(p, day, a);
      } else if (roll < 48) {
        book(p, day, a, std::pair{6 * 60 + 30, 15 * 60});
      } else if (roll < 56) {
        book(p, day, a, std::pair{7 * 60, 11 * 60});
        book(p, day, b, std::pair{12 * 60, 16 * 60});
      } else if (roll < 62) {
        book(p, day, a);
        book(p, day, b);
      } else if (roll < 67) {
        book(p, day, a, std::pair{7 * 60, 12 * 60});
        book(p, day, b, std::pair{11 * 60, 15 * 60});
      } else if (roll < 79) {
        off(p, day, draw.pick(kinds));
      } else if (roll < 84) {
        off(p, day, draw.pick(kinds));
        book(p, day, a);
      } else if (roll < 90 && shop >= 0) {
        book(p, day, shop, std::pair{7 * 60, 8 * 60});
        book(p, day, a, std::pair{8 * 60, 15 * 60 + 30});
      } else if (roll < 94) {
        book(p, day, a, std::pair{19 * 60, 5 * 60});
        if (features.night_clash && day + 1 < days && day + 1 != t.holiday &&
            t.days[static_cast<std::size_t>(day + 1)].days() -
                    t.days[static_cast<std::size_t>(day)].days() ==
                1 &&
            !crew_day.contains({p, day + 1})) {
          crew_day[{p, day + 1}] = true;  // nothing else that day
          book(p, day + 1, b, std::pair{4 * 60, 12 * 60 + 30});
        }
      } else {
        book(p, day, a);
      }
    }
    // The firm: at one job, or at two.
    for (int f = employees; f < static_cast<int>(t.people.size()); ++f) {
      if (draw.chance(0.3)) continue;
      const int a = draw.below(real_jobs);
      book(f, day, a);
      if (draw.chance(0.3)) book(f, day, (a + 1) % real_jobs);
    }
  }
  // Everyone is written somewhere with work.
  for (int p = 0; p < static_cast<int>(t.people.size()); ++p) {
    if (std::ranges::any_of(t.bookings,
                            [&](const Booking& b) { return b.person == p && b.job >= 0; }))
      continue;
    const int day = t.holiday == 0 ? 1 : 0;
    std::erase_if(t.bookings, [&](const Booking& b) { return b.person == p && b.day == day; });
    book(p, day, 0);
  }
  // By day and person, each person's bookings of a day in the order drawn.
  std::vector<std::size_t> order(t.bookings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    return std::tuple(t.bookings[a].day, t.bookings[a].person, a) <
           std::tuple(t.bookings[b].day, t.bookings[b].person, b);
  });
  std::vector<Booking> sorted;
  for (const std::size_t i : order) sorted.push_back(t.bookings[i]);
  t.bookings = std::move(sorted);
  return t;
}

// ---------------------------------------------------------------------------
// What a foreman expects: one line per finding or note, "Mon 10/12 | kind |
// who | jobs", the jobs in name order.

inline std::string date_text(Date date) {
  return date.format("%a %-m/%-d");
}

inline std::string finding_line(Date date, std::string_view kind, std::string_view who,
                                std::vector<std::string> jobs) {
  std::ranges::sort(jobs);
  jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
  std::string line = date_text(date) + " | " + std::string(kind) + " | " + std::string(who);
  for (std::size_t i = 0; i < jobs.size(); ++i) line += (i == 0 ? " | " : ", ") + jobs[i];
  return line;
}

// Whether two bookings of one day overlap in time: a whole day meets every
// other booking; two spans meet when each starts before the other ends.
inline bool overlap(const Booking& a, const Booking& b) {
  if (!a.hours || !b.hours) return true;
  const auto span = [](std::pair<int, int> h) {
    return std::pair(h.first, h.second <= h.first ? h.second + 24 * 60 : h.second);
  };
  const auto [a1, a2] = span(*a.hours);
  const auto [b1, b2] = span(*b.hours);
  return a1 < b2 && b1 < a2;
}

inline std::vector<std::string> expected(const Truth& t) {
  std::vector<std::string> out;
  const int days = static_cast<int>(t.days.size());
  const auto on = [&](int person, int day) {
    std::vector<Booking> got;
    for (const Booking& b : t.bookings) {
      if (b.person == person && b.day == day) got.push_back(b);
    }
    return got;
  };
  const auto job_name = [&](int job) { return t.jobs[static_cast<std::size_t>(job)].name; };
  for (int day = 0; day < days; ++day) {
    const Date date = t.days[static_cast<std::size_t>(day)];
    // A day everyone has off is closed: nobody is missed, no job is empty.
    bool closed = true;
    for (int p = 0; p < static_cast<int>(t.people.size()); ++p) {
      const auto b = on(p, day);
      closed = closed && !b.empty() &&
               std::ranges::all_of(b, [](const Booking& x) { return x.off.has_value(); });
    }
    for (int p = 0; p < static_cast<int>(t.people.size()); ++p) {
      const Person& person = t.people[static_cast<std::size_t>(p)];
      const std::vector<Booking> today = on(p, day);
      std::vector<Booking> work, offs;
      for (const Booking& b : today) (b.off ? offs : work).push_back(b);
      std::vector<Booking> real;
      std::vector<std::string> all_jobs;
      for (const Booking& b : work) {
        all_jobs.push_back(job_name(b.job));
        if (!t.jobs[static_cast<std::size_t>(b.job)].shop) real.push_back(b);
      }
      std::set<int> real_jobs;
      for (const Booking& b : real) real_jobs.insert(b.job);
      if (person.is_firm()) {
        if (real_jobs.size() >= 2)
          out.push_back(finding_line(date, "SubcontractorMultiSite", person.full(), all_jobs));
        continue;
      }
      if (!closed && work.empty() && offs.empty())
        out.push_back(finding_line(date, "NotBooked", person.full(), {}));
      if (!offs.empty() && !work.empty())
        out.push_back(finding_line(date, "AssignedWhileOff", person.full(), all_jobs));
      // A night shift of the day before runs into this morning.
      std::vector<Booking> mornings;
      if (day > 0 && date.days() - t.days[static_cast<std::size_t>(day - 1)].days() == 1) {
        for (const Booking& b : on(p, day - 1)) {
          if (b.job >= 0 && b.hours && b.hours->second <= b.hours->first)
            mornings.push_back(
                Booking{p, day, b.job, std::nullopt, std::pair{0, b.hours->second}, -1});
        }
      }
      std::vector<std::string> clashing;
      for (const Booking& a : real) {
        for (const Booking& b : real) {
          if (a.job != b.job && overlap(a, b)) clashing.push_back(job_name(a.job));
        }
        for (const Booking& m : mornings) {
          if (a.hours && m.job != a.job && overlap(a, m)) {
            clashing.push_back(job_name(a.job));
            clashing.push_back(job_name(m.job));
          }
        }
      }
      if (!clashing.empty()) {
        out.push_back(finding_line(date, "DoubleBooked", person.full(), clashing));
      } else if (real_jobs.size() >= 2) {
        out.push_back(finding_line(date, "SplitDay", person.full(), all_jobs));
      } else if (work.size() > real.size() && !real.empty()) {
        out.push_back(finding_line(date, "InternalPlusSite", person.full(), all_jobs));
      }
    }
    // A job is expected every working day: each is staffed on the first and
    // last open day of each week.
    for (int j = 0; j < static_cast<int>(t.jobs.size()); ++j) {
      if (closed || t.jobs[static_cast<std::size_t>(j)].shop) continue;
      if (std::ranges::none_of(t.bookings,
                               [&](const Booking& b) { return b.day == day && b.job == j; }))
        out.push_back(finding_line(date, "Unstaffed", job_name(j), {}));
    }
  }
  std::ranges::sort(out);
  return out;
}

// ---------------------------------------------------------------------------
// Renderings

enum class Spelling : std::uint8_t {
  Full,
  FirstOnly,    // a first name alone where one person has it
  LastFirst,    // "Last, First", the column's header saying so where it has one
  Middle,       // "First M. Last" for half the people
  MiddleMixed,  // with the initial on some days and without on others
  Nickname,     // the nickname on some days, the full first name on others
  Upper,        // "ANN LEE"
  NoAccents,    // accents dropped on some days
  SharedFirst,  // of two people with one first name, one written by it alone on some days
};

enum class Layout : std::uint8_t {
  List,          // Date | Name | Job | Start | End
  ListHours,     // Employee | Day | Job Site | Hours
  ListNumber,    // Name | Date | Job # | Job | Time
  ListStatus,    // Worker | Date | Project | Status | Start | End
  People,        // Name | Mon 10/12 | ...
  PeopleRoles,   // section rows, a role column and an hours column
  PeopleBlocks,  // each week under its own header row
  Jobs,          // Job | Mon 10/12 | ..., the people joined in a cell
  CrewBoard,     // crew lines, then a jobs grid naming the crews
  Calendar,      // a month calendar of "Name @ Job" lines
  Marks,         // Name | Job | Mon ... with X or the hours, a row per person and job
  Banners,       // a people grid under job banner rows, X or the hours where they work
};

enum class Encoding : std::uint8_t { Csv, Tsv, Paste, Xlsx, Ods, Xls, Docx };

struct LayoutForm {
  Layout layout;
  // The form's variant: how a jobs grid joins the people of a cell; "number"
  // for a people grid writing each job with its number; "off first" for a
  // calendar writing the day-off word before the name.
  const char* join;
  const char* name;
  const char* fails;                      // why today's engine reads it wrong, or null
  const char* fails_with_firm = nullptr;  // the same, only where a firm is booked
};
struct SpellingForm {
  Spelling spelling;
  const char* name;
  const char* fails;
  const char* fails_with_shared_first = nullptr;  // the same, only where two share a first name
};
struct EncodingForm {
  Encoding encoding;
  const char* name;
  const char* fails;
};

// What a rendering wrote: each name's comparison form (normal_form) and the
// person or job it stands for, and the forms two people could fit.
struct Written {
  std::map<std::string, int> people;
  std::map<std::string, int> jobs;
  std::set<std::string> doubtful;
};

struct Rendering {
  Rows rows;
  Written written;
};

namespace detail {

// Whether two words differ by one letter changed, added or dropped
// ("MILTON", "MINTON").
inline bool one_letter_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (i == a.size()) return a.size() != b.size();
  const std::size_t skip = a.size() == b.size() ? 1 : 0;
  return a.substr(i + skip) == b.substr(i + 1);
}

// Writes each person's name in one spelling, day by day.
class NameWriter {
 public:
  NameWriter(const Truth& t, Spelling s, Written& w) : t_(t), s_(s), w_(w) {
    for (std::size_t p = 0; p < t.people.size(); ++p) {
      const Person& person = t.people[p];
      int same = 0;
      bool alike = false;
      for (const Person& q : t.people) {
        if (q.is_firm()) continue;
        const bool same_first = upper(q.plain_first) == upper(person.plain_first);
        same += same_first;
        // "Martin Milton" beside "Martin Minton" may be one name misspelt.
        alike = alike ||
                (same_first && one_letter_apart(upper(q.plain_last), upper(person.plain_last)));
      }
      unique_first_.push_back(same == 1);
      alike_.push_back(alike);
    }
  }

  // The name as written on the day (by index; crew lists count as the first
  // day). The mixed spellings change from one day to the next, never within one.
  std::string operator()(int p, int day) {
    const Person& person = t_.people[static_cast<std::size_t>(p)];
    const bool odd = day % 2 == 1;
    std::string text = spelt(person, p, odd);
    w_.people[normal_form(text)] = p;
    if (alike_[static_cast<std::size_t>(p)]) w_.doubtful.insert(normal_form(text));
    return text;
  }

  // Whether the spelling writes surname first throughout.
  bool surname_first() const { return s_ == Spelling::LastFirst; }

 private:
  std::string spelt(const Person& person, int p, bool odd) {
    if (person.is_firm()) return s_ == Spelling::Upper ? upper(person.firm) : person.firm;
    const std::string suffix = person.suffix.empty() ? "" : " " + person.suffix;
    const std::string full = person.first + " " + person.last + suffix;
    switch (s_) {
      case Spelling::Full:
        return full;
      case Spelling::FirstOnly:
        if (unique_first_[static_cast<std::size_t>(p)]) {
          // A first name that is someone's surname, or half of a double
          // one, could be either, with or without its accents ("José"
          // beside "Carson Jose", "Hubert" beside "Lelia Hodgson-Hubert");
          // one that opens another's first name, or is a nickname of it,
          // could be short for it ("Sam" beside "Samuel Strain", "Jack"
          // beside "John Muñoz").
          for (const Person& q : t_.people) {
            const std::string last = upper(q.plain_last);
            const std::string first = upper(person.plain_first);
            const std::string other_first = upper(q.plain_first);
            const std::size_t hyphen = last.find('-');
            if (last == first ||
                (hyphen != std::string::npos &&
                 (last.substr(0, hyphen) == first || last.substr(hyphen + 1) == first)) ||
                (other_first != first &&
                 (other_first.starts_with(first) || nickname_of(first, other_first))))
              w_.doubtful.insert(normal_form(person.first));
          }
          return person.first;
        }
        return full;
      case Spelling::LastFirst:
        return person.last + suffix + ", " + person.first;
      case Spelling::Middle:
        return p % 2 == 0 ? person.first + " " + person.middle + ". " + person.last + suffix : full;
      case Spelling::MiddleMixed:
        return p % 2 == 0 && odd ? person.first + " " + person.middle + ". " + person.last + suffix
                                 : full;
      case Spelling::Nickname:
        return odd && !person.nickname.empty() ? person.nickname + " " + person.last + suffix
                                               : full;
      case Spelling::Upper:
        return upper(full);
      case Spelling::NoAccents:
        return odd ? person.plain_first + " " + person.plain_last + suffix : full;
      case Spelling::SharedFirst:
        if (p == t_.shared_first && odd) {
          w_.doubtful.insert(normal_form(person.first));
          return person.first;
        }
        return full;
    }
    return full;
  }

  const Truth& t_;
  Spelling s_;
  Written& w_;
  std::vector<bool> unique_first_;
  std::vector<bool> alike_;  // one first name, surnames one letter apart
};

inline std::string clock(int minutes, bool ampm) {
  const int h = minutes / 60 % 24;
  const int m = minutes % 60;
  char buf[16];
  if (ampm) {
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h % 12 == 0 ? 12 : h % 12, m,
                  h < 12 ? "AM" : "PM");
  } else {
    std::snprintf(buf, sizeof buf, "%d:%02d", h, m);
  }
  return buf;
}

// "7a-3:30p" style times, short where the minutes are round.
inline std::string short_time(int minutes) {
  const int h = minutes / 60 % 24;
  const int m = minutes % 60;
  std::string s = std::to_string(h % 12 == 0 ? 12 : h % 12);
  if (m != 0) s += ":" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  return s + (h < 12 ? "a" : "p");
}

inline std::string span_text(std::pair<int, int> hours) {
  return short_time(hours.first) + "-" + short_time(hours.second);
}

}  // namespace detail

inline std::vector<int> people_of(const Truth& t) {
  std::vector<int> out;
  for (int p = 0; p < static_cast<int>(t.people.size()); ++p) out.push_back(p);
  return out;
}

// The truth in one layout and spelling.
inline Rendering render(const Truth& t, const LayoutForm& form, Spelling spelling) {
  using namespace detail;
  Rendering r;
  NameWriter name(t, spelling, r.written);
  const auto job = [&](int j) {
    const std::string& text = t.jobs[static_cast<std::size_t>(j)].name;
    r.written.jobs[normal_form(text)] = j;
    return text;
  };
  const int days = static_cast<int>(t.days.size());
  const auto bookings = [&](int p, int day) {
    std::vector<Booking> got;
    for (const Booking& b : t.bookings) {
      if (b.person == p && b.day == day) got.push_back(b);
    }
    return got;
  };
  const bool holiday_row = t.holiday >= 0;
  Rows& rows = r.rows;
  const auto date_numeric = [](Date d) { return d.format("%-m/%-d/%Y"); };

  switch (form.layout) {
    case Layout::List:
    case Layout::ListHours:
    case Layout::ListNumber:
    case Layout::ListStatus: {
      const std::string person_header = name.surname_first() ? "Name (Last, First)" : "Name";
      switch (form.layout) {
        case Layout::List:
          rows.push_back({"Date", person_header, "Job", "Start", "End"});
          break;
        case Layout::ListHours:
          rows.push_back({name.surname_first() ? "Employee (Last, First)" : "Employee", "Day",
                          "Job Site", "Hours"});
          break;
        case Layout::ListNumber:
          rows.push_back({person_header, "Date", "Job #", "Job", "Time"});
          break;
        default:
          rows.push_back({name.surname_first() ? "Worker (Last, First)" : "Worker", "Date",
                          "Project", "Status", "Start", "End"});
          break;
      }
      for (int day = 0; day < days; ++day) {
        const Date date = t.days[static_cast<std::size_t>(day)];
        if (day == t.holiday) {
          switch (form.layout) {
            case Layout::List:
              rows.push_back({date_numeric(date), "ALL", "Holiday", "", ""});
              break;
            case Layout::ListHours:
              rows.push_back({"Everyone", date_text(date), "Holiday", ""});
              break;
            case Layout::ListNumber:
              rows.push_back({"All", date.format("%Y-%m-%d"), "", "Holiday", ""});
              break;
            default:
              rows.push_back({"ALL", date.format("%b %-d"), "", "Holiday", "", ""});
              break;
          }
          continue;
        }
        for (const Booking& b : t.bookings) {
          if (b.day != day) continue;
          const std::string who = name(b.person, day);
          const std::string what = b.off ? off_word(*b.off) : job(b.job);
          const std::string start = b.hours ? clock(b.hours->first, false) : "";
          const std::string end = b.hours ? clock(b.hours->second, false) : "";
          switch (form.layout) {
            case Layout::List:
              rows.push_back({date_numeric(date), who, what, start, end});
              break;
            case Layout::ListHours:
              rows.push_back({who, date_text(date), what, b.hours ? span_text(*b.hours) : ""});
              break;
            case Layout::ListNumber:
              rows.push_back(
                  {who, date.format("%Y-%m-%d"),
                   b.off ? "" : t.jobs[static_cast<std::size_t>(b.job)].number, what,
                   b.hours ? clock(b.hours->first, true) + " - " + clock(b.hours->second, true)
                           : ""});
              break;
            default:
              rows.push_back({who, date.format("%b %-d"), b.off ? "" : what,
                              b.off ? off_word(*b.off) : "", start, end});
              break;
          }
        }
      }
      break;
    }
    case Layout::People:
    case Layout::PeopleRoles:
    case Layout::PeopleBlocks: {
      const bool roles = form.layout == Layout::PeopleRoles;
      const bool blocks = form.layout == Layout::PeopleBlocks;
      const std::string person_header = name.surname_first() ? "Last, First" : "Name";
      const auto header = [&](int from, int to) {
        std::vector<std::string> h{person_header};
        if (roles) h.push_back("Role");
        for (int d = from; d < to; ++d) h.push_back(date_text(t.days[static_cast<std::size_t>(d)]));
        if (roles) h.push_back("Total Hrs");
        return h;
      };
      const auto cell = [&](int p, int day) {
        std::string text;
        for (const Booking& b : bookings(p, day)) {
          if (!text.empty()) text += " / ";
          if (b.off) {
            text += off_word(*b.off);
          } else if (std::string_view(form.join) == "number") {
            const Job& j = t.jobs[static_cast<std::size_t>(b.job)];
            const std::string written = j.shop ? j.name : j.number + " - " + j.name;
            r.written.jobs[normal_form(written)] = b.job;
            text += written;
          } else {
            text += job(b.job);
          }
          if (b.hours) text += " " + span_text(*b.hours);
        }
        return text;
      };
      const auto block = [&](int from, int to) {
        rows.push_back(header(from, to));
        if (holiday_row && t.holiday >= from && t.holiday < to) {
          std::vector<std::string> all{"ALL"};
          if (roles) all.push_back("");
          for (int d = from; d < to; ++d) all.push_back(d == t.holiday ? "Holiday" : "");
          rows.push_back(all);
        }
        // With sections, the firms apart from the crew.
        for (const bool firms : {false, true}) {
          bool titled = false;
          for (const int p : people_of(t)) {
            if (t.people[static_cast<std::size_t>(p)].is_firm() != firms) continue;
            if (roles && !titled) {
              rows.push_back({firms ? "SUBCONTRACTORS" : "FIELD CREW"});
              titled = true;
            }
            std::vector<std::string> row{name(p, from)};
            if (roles) row.push_back(t.people[static_cast<std::size_t>(p)].role);
            int hours = 0;
            for (int d = from; d < to; ++d) {
              std::string text = d == t.holiday ? "" : cell(p, d);
              row.push_back(text);
              hours += text.empty() ? 0 : 8;
            }
            if (roles) row.push_back(std::to_string(hours));
            rows.push_back(row);
          }
        }
      };
      if (blocks) {
        for (int from = 0; from < days; from += 5) {
          if (from > 0) rows.push_back({});
          block(from, from + 5);
        }
      } else {
        block(0, days);
      }
      break;
    }
    case Layout::Jobs:
    case Layout::CrewBoard: {
      const bool crews = form.layout == Layout::CrewBoard;
      // Surname-first names joined by ", " could not be told apart.
      const std::string join =
          name.surname_first() && std::string_view(form.join) == ", " ? " / " : form.join;
      if (crews) {
        for (const Crew& c : t.crews) {
          std::string line = c.name + ": ";
          for (std::size_t i = 0; i < c.members.size(); ++i)
            line += (i == 0 ? "" : ", ") + name(c.members[i], 0);
          rows.push_back({line});
        }
        if (!t.crews.empty()) rows.push_back({});
      }
      std::vector<std::string> h{"Job"};
      for (const Date d : t.days) h.push_back(date_text(d));
      rows.push_back(h);
      // A time after the last name of a cell would read as the whole cell's,
      // so the names with times come first.
      const auto people_cell = [&](int day, auto wanted) {
        std::vector<std::string> names;
        std::set<int> crews_named;
        std::vector<Booking> in_cell;
        for (const bool timed : {true, false}) {
          for (const Booking& b : t.bookings) {
            if (b.day == day && wanted(b) && b.hours.has_value() == timed) in_cell.push_back(b);
          }
        }
        for (const Booking& b : in_cell) {
          if (crews && b.crew >= 0) {
            if (crews_named.insert(b.crew).second)
              names.push_back(t.crews[static_cast<std::size_t>(b.crew)].name);
            continue;
          }
          names.push_back(name(b.person, day) + (b.hours ? " " + span_text(*b.hours) : ""));
        }
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : join) + names[i];
        return text;
      };
      for (int j = 0; j < static_cast<int>(t.jobs.size()); ++j) {
        std::vector<std::string> row{job(j)};
        for (int day = 0; day < days; ++day)
          row.push_back(people_cell(day, [&](const Booking& b) { return !b.off && b.job == j; }));
        rows.push_back(row);
      }
      for (const Off kind : {Off::Off, Off::PTO, Off::Vacation, Off::Sick, Off::Holiday}) {
        std::vector<std::string> row{off_word(kind)};
        bool any = false;
        for (int day = 0; day < days; ++day) {
          if (kind == Off::Holiday) {
            row.push_back(day == t.holiday ? "Everyone" : "");
            any = any || day == t.holiday;
            continue;
          }
          std::string text =
              people_cell(day, [&](const Booking& b) { return b.off == kind && day != t.holiday; });
          any = any || !text.empty();
          row.push_back(text);
        }
        if (any) rows.push_back(row);
      }
      break;
    }
    case Layout::Marks:
    case Layout::Banners: {
      // A day's mark: X for the whole day, else the hours.
      const auto mark = [&](const Booking& b) { return b.hours ? span_text(*b.hours) : "X"; };
      const bool banners = form.layout == Layout::Banners;
      std::vector<std::string> h{banners ? "NAME" : "Name"};
      if (!banners) h.push_back("Job");
      for (const Date d : t.days) h.push_back(banners ? upper(date_text(d)) : date_text(d));
      rows.push_back(h);
      if (holiday_row) {
        std::vector<std::string> all{"ALL"};
        if (!banners) all.push_back("Holiday");
        for (int d = 0; d < days; ++d)
          all.push_back(d == t.holiday ? (banners ? "Holiday" : "X") : "");
        rows.push_back(all);
      }
      // The people on each job, a row each, then each person's days off.
      for (int j = 0; j < static_cast<int>(t.jobs.size()); ++j) {
        bool titled = false;
        for (const int p : people_of(t)) {
          std::vector<std::string> row(h.size());
          bool any = false;
          for (const Booking& b : t.bookings) {
            if (b.person != p || b.job != j) continue;
            row[static_cast<std::size_t>(b.day + (banners ? 1 : 2))] = mark(b);
            any = true;
          }
          if (!any) continue;
          if (banners && !titled) {
            rows.push_back({upper(job(j))});
            titled = true;
          }
          row[0] = name(p, 0);
          if (!banners) row[1] = job(j);
          rows.push_back(row);
        }
      }
      bool titled = false;
      for (const int p : people_of(t)) {
        std::vector<std::string> row(h.size());
        bool any = false;
        for (const Booking& b : t.bookings) {
          if (b.person != p || !b.off || b.day == t.holiday) continue;
          row[static_cast<std::size_t>(b.day + (banners ? 1 : 2))] = off_word(*b.off);
          any = true;
        }
        if (!any) continue;
        if (banners && !titled) {
          rows.push_back({"TIME OFF"});
          titled = true;
        }
        row[0] = name(p, 0);
        rows.push_back(row);
      }
      break;
    }
    case Layout::Calendar: {
      const Date first = t.days.front();
      rows.push_back({first.format("%B %Y")});
      rows.push_back({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
      for (int from = 0; from < days; from += 5) {
        // Sunday to Saturday; a day of another month is left blank.
        std::vector<std::string> numbers;
        for (int d = -1; d < 6; ++d) {
          const Date date = *t.days[static_cast<std::size_t>(from)].add_days(d);
          numbers.push_back(date.month() == first.month() ? std::to_string(date.day()) : "");
        }
        rows.push_back(numbers);
        std::vector<std::string> box{""};
        for (int d = from; d < from + 5; ++d) {
          std::string text;
          const auto line = [&](const std::string& l) { text += (text.empty() ? "" : "\n") + l; };
          if (d == t.holiday) {
            line("Everyone - Holiday");
          } else {
            for (const Booking& b : t.bookings) {
              if (b.day != d) continue;
              if (b.off && std::string_view(form.join) == "off first") {
                line(std::string(off_word(*b.off)) + " - " + name(b.person, d));
              } else if (b.off) {
                line(name(b.person, d) + " - " + off_word(*b.off));
              } else {
                line(name(b.person, d) + " @ " + job(b.job) +
                     (b.hours ? " " + span_text(*b.hours) : ""));
              }
            }
          }
          box.push_back(text);
        }
        box.push_back("");
        rows.push_back(box);
      }
      break;
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Files

// The rows as comma-separated text, quoted where a cell needs it: also the
// form a failure prints.
inline std::string delimited(const Rows& rows, char separator) {
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += separator;
      const std::string& c = row[i];
      if (c.find_first_of(std::string{separator, '"', '\n'}) != std::string::npos) {
        out += '"';
        for (const char ch : c) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        out += '"';
      } else {
        out += c;
      }
    }
    out += '\n';
  }
  return out;
}

namespace detail {

// UTF-8 text as Latin-1 bytes (the 8-bit strings of an xls file).
inline std::string latin1(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      out +=
          static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
    } else {
      out += '?';
    }
  }
  return out;
}

inline std::vector<std::uint8_t> xls_of(const Rows& rows) {
  std::vector<std::string> strings;
  std::vector<xls::Bytes> cells;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].empty()) continue;
      cells.push_back(xls::label_sst(static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c),
                                     static_cast<std::uint32_t>(strings.size())));
      strings.push_back(latin1(rows[r][c]));
    }
  }
  return xls::compound_file(
      xls::workbook_stream({xls::shared_strings(strings)}, {{"Week", cells}}));
}

inline std::vector<std::uint8_t> ods_of(const Rows& rows) {
  std::string table = "<table:table table:name=\"Week\">";
  for (const auto& row : rows) {
    table += "<table:table-row>";
    for (const std::string& text : row) {
      if (text.empty()) {
        table += "<table:table-cell/>";
        continue;
      }
      table += "<table:table-cell office:value-type=\"string\">";
      std::size_t from = 0;
      do {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        table +=
            "<text:p>" + xml_text(std::string_view(text).substr(from, end - from)) + "</text:p>";
        from = end + 1;
      } while (from <= text.size());
      table += "</table:table-cell>";
    }
    table += "</table:table-row>";
  }
  return make_ods(table + "</table:table>");
}

}  // namespace detail

inline SourceInput encode(const Rows& rows, Encoding encoding) {
  const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  switch (encoding) {
    case Encoding::Csv:
      return SourceFile{"week.csv", bytes(delimited(rows, ','))};
    case Encoding::Tsv:
      return SourceFile{"week.tsv", bytes(delimited(rows, '\t'))};
    case Encoding::Paste:
      return SourceText{delimited(rows, '\t')};
    case Encoding::Xlsx:
      return SourceFile{"week.xlsx", make_xlsx({{"Week", "", sheet_xml(text_rows_xml(rows))}})};
    case Encoding::Ods:
      return SourceFile{"week.ods", detail::ods_of(rows)};
    case Encoding::Xls:
      return SourceFile{"week.xls", detail::xls_of(rows)};
    case Encoding::Docx:
      return SourceFile{"week.docx", make_docx_table(rows)};
  }
  return SourceText{};
}

// ---------------------------------------------------------------------------
// The forms every truth is written in. A form with a reason is one today's
// engine reads wrong; the fixed seeds leave it out, the long run tries it.

inline constexpr LayoutForm kLayouts[] = {
    {Layout::List, "", "list: Date | Name | Job | Start | End", nullptr},
    {Layout::ListHours, "", "list: Employee | Day | Job Site | Hours", nullptr},
    {Layout::ListNumber, "", "list: Name | Date | Job # | Job | Time", nullptr},
    {Layout::ListStatus, "", "list: Worker | Date | Project | Status | Start | End", nullptr},
    {Layout::People, "", "people grid", nullptr},
    {Layout::PeopleRoles, "", "people grid: sections, roles, hours", nullptr},
    {Layout::PeopleBlocks, "", "people grid: a block a week", nullptr},
    {Layout::Jobs, ", ", "jobs grid: names joined by \", \"", nullptr},
    {Layout::Jobs, " & ", "jobs grid: names joined by \" & \"", nullptr},
    {Layout::Jobs, " / ", "jobs grid: names joined by \" / \"", nullptr},
    {Layout::Jobs, "\n", "jobs grid: a name a line", nullptr},
    {Layout::CrewBoard, "\n", "crew board", nullptr},
    {Layout::Calendar, "", "month calendar", nullptr},
    {Layout::People, "number", "people grid: jobs as \"3105 - Westgate Clinic\"", nullptr},
    {Layout::Calendar, "off first", "month calendar: \"PTO - Ann Lee\"", nullptr},
    {Layout::Marks, "", "Name | Job | Mon ... with X or hours", nullptr},
    {Layout::Banners, "", "people grid under job banner rows", nullptr},
};

inline constexpr SpellingForm kSpellings[] = {
    {Spelling::Full, "full names", nullptr},
    {Spelling::FirstOnly, "first names alone", nullptr},
    {Spelling::LastFirst, "Last, First", nullptr},
    {Spelling::Middle, "middle initials", nullptr},
    {Spelling::MiddleMixed, "middle initials on some days", nullptr},
    {Spelling::Nickname, "nicknames on some days", nullptr},
    {Spelling::Upper, "upper case", nullptr},
    {Spelling::NoAccents, "accents dropped on some days", nullptr},
    {Spelling::SharedFirst, "a shared first name alone on some days", nullptr},
};

inline constexpr EncodingForm kEncodings[] = {
    {Encoding::Csv, "csv", nullptr},      {Encoding::Tsv, "tsv", nullptr},
    {Encoding::Paste, "pasted", nullptr}, {Encoding::Xlsx, "xlsx", nullptr},
    {Encoding::Ods, "ods", nullptr},      {Encoding::Xls, "xls", nullptr},
    {Encoding::Docx, "docx", nullptr},
};

// What a truth may hold, each with why today's engine reads it wrong.
struct FeatureForm {
  bool Features::*feature;
  const char* name;
  const char* fails;
};
inline constexpr FeatureForm kFeatures[] = {
    {&Features::night_clash, "a night shift running into the next day's early start", nullptr},
    {&Features::holiday_with_firm, "a whole-crew holiday in a week with a firm", nullptr},
    {&Features::one_street,
     "two jobs on streets of one name or at one place (412 Oak St, 88 Oak Ave; Westgate Clinic, "
     "Westgate Library)",
     nullptr},
    {&Features::ampersand_firm, "a firm named \"... & Sons\"", nullptr},
    {&Features::date_like_first,
     "a first name that begins like a weekday or a month, or names a holiday (Monica, Easter)",
     nullptr},
    {&Features::alike_first_names,
     "two first names that begin alike (Martín, Marita; Damian, Darin)", nullptr},
};

// Spellings a layout does not read right today, where it reads the spelling
// in other layouts.
struct PairForm {
  Layout layout;
  Spelling spelling;
  const char* join;  // for a jobs grid, the join it fails with; "" for every join
  const char* fails;
};
// None today: a mark is a PairForm in this list.
inline constexpr std::span<const PairForm> kFailingPairs{};

inline const char* pair_fails(const LayoutForm& layout, Spelling spelling) {
  for (const PairForm& p : kFailingPairs) {
    if (p.layout == layout.layout && p.spelling == spelling &&
        (std::string_view(p.join).empty() || std::string_view(p.join) == layout.join))
      return p.fails;
  }
  return nullptr;
}

}  // namespace kestrova::testing::truth
