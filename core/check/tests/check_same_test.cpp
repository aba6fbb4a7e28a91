// The find and week steps number the people and jobs and work on sorted lists;
// their findings, notes and week equal those of the plain steps (ordered maps
// keyed by name text) on random readings: names grouped at random under keys
// whose display names often coincide, several entries of one person on one
// date, days off, open slots, rosters, job lists, dates outside the columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/check/analyze.h"
#include "core/check/name_index.h"
#include "core/check/tests/check_plain.h"
#include "core/check/view.h"
#include "core/match/matching.h"
#include "core/match/names.h"
#include "core/match/sites.h"
#include "core/model/matcher.h"
#include "core/text/text.h"
#include "random_texts.h"

namespace kestrova {
namespace {

// Few people and jobs, so that they meet often; spellings that share a key,
// a firm, role words, and the company's own places.
const std::vector<std::string> kPeople = {
    "Ana Diaz",          "ana diaz",          "ANA  DIAZ",  "Ben Lee",    "B. Lee",
    "Carl Ortiz",        "Dana Wu",           "Eve Park",   "Helper 2",   "Helper",
    "Reyes Roofing LLC", "Moss Electric Inc", "Frank Moss", "frank moss", "Gus"};
const std::vector<std::string> kJobs = {"12 Oak St", "12 oak street", "40 Elm Ave", "Smith Remodel",
                                        "Job #2231", "7 Pine Rd",     "Shop",       "the shop",
                                        "Yard",      "Travel",        "Lee Kitchen"};
// Display names, few, so that groups of different keys often show alike.
const std::vector<std::string> kShownPeople = {"Ana Diaz", "Ben Lee", "Helper", "Reyes Roofing LLC",
                                               ""};
const std::vector<std::string> kShownJobs = {"12 Oak St", "Smith Remodel", "Shop"};

Date base_day() {
  return *Date::from_ymd(2026, 10, 5);  // a Monday
}

template <typename T>
const T& pick(const std::vector<T>& list, std::mt19937& rng) {
  return list[rng() % list.size()];
}

bool chance(std::mt19937& rng, unsigned percent) {
  return rng() % 100 < percent;
}

// Names grouped at random: some keys joined under another, some groups shown
// by a name of the small list, some by their key; chips and open questions.
MatchResult random_matches(std::mt19937& rng) {
  MatchResult m;
  std::vector<std::string> person_keys, site_keys;
  for (const std::string& p : kPeople) person_keys.push_back(person_key(p));
  for (const std::string& j : kJobs) site_keys.push_back(address_key(j));
  for (const std::string& key : person_keys) {
    const std::string& root = chance(rng, 30) ? pick(person_keys, rng) : key;
    m.person_keys[key] = root;
    if (chance(rng, 70)) m.person_names[root] = pick(kShownPeople, rng);
  }
  for (const std::string& j : kJobs) {
    if (chance(rng, 15)) m.site_texts[collapse_spaces(j)] = pick(site_keys, rng);
  }
  for (const std::string& key : site_keys) {
    const std::string& root = chance(rng, 30) ? pick(site_keys, rng) : key;
    m.site_keys[key] = root;
    if (chance(rng, 70)) m.site_names[root] = pick(kShownJobs, rng);
  }
  for (unsigned n = rng() % 6; n > 0; --n) {
    const bool job = chance(rng, 50);
    m.chips.push_back(Chip{job ? pick(kJobs, rng) : pick(kPeople, rng),
                           job ? pick(kShownJobs, rng) : pick(kShownPeople, rng),
                           job ? ChipKind::Job : ChipKind::Person, MatchReason::Spelling});
  }
  for (unsigned n = rng() % 3; n > 0; --n) {
    if (chance(rng, 70)) {
      m.questions.emplace_back(SamePerson{pick(kPeople, rng), pick(kPeople, rng)});
    } else {
      m.questions.emplace_back(SameSite{pick(kJobs, rng), pick(kJobs, rng)});
    }
  }
  return m;
}

Minutes random_minutes(std::mt19937& rng) {
  // Now and then past the end of the day, as a shift into the night is kept.
  return static_cast<Minutes>(chance(rng, 5) ? rng() % 3000 : (rng() % 48) * 30);
}

Assignment random_assignment(std::mt19937& rng, int span) {
  Assignment a;
  a.date = *base_day().add_days(static_cast<int>(rng() % (span + 4)) - 2);
  const unsigned shape = rng() % 100;
  if (shape < 60) {  // work
    a.person = pick(kPeople, rng);
    a.job = pick(kJobs, rng);
    const unsigned when = rng() % 4;
    if (when == 0) {
      a.start = random_minutes(rng);
      a.end = chance(rng, 10) ? *a.start : random_minutes(rng);
    } else if (when == 1) {
      a.part_of_day = static_cast<PartOfDay>(rng() % 3);
    }
  } else if (shape < 80) {  // time off
    a.person = pick(kPeople, rng);
    a.status = static_cast<OffKind>(rng() % 6);
    if (chance(rng, 40)) a.part_of_day = static_cast<PartOfDay>(rng() % 3);
  } else if (shape < 92) {  // an open slot, now and then naming someone too
    a.job = pick(kJobs, rng);
    a.unstaffed = true;
    if (chance(rng, 30)) a.person = pick(kPeople, rng);
  } else if (shape < 95) {
    a.person = pick(kPeople, rng);  // a person alone, now and then at hours with no job
    if (chance(rng, 50)) {
      a.start = random_minutes(rng);
      a.end = random_minutes(rng);
    }
  } else if (shape < 98) {
    a.job = pick(kJobs, rng);  // a job alone
  } else {
    a.unstaffed = true;  // an open slot without a job
  }
  return a;
}

struct Case {
  Reading reading;
  Settings settings;
  MatchResult matches;
};

Case random_case(std::mt19937& rng) {
  Case c;
  const int span = 1 + static_cast<int>(rng() % 21);
  for (int d = 0; d < span; ++d) {
    if (chance(rng, 85)) c.reading.dates.push_back(*base_day().add_days(d));
  }
  if (chance(rng, 3)) {
    // Out of order and twice, though a reader never hands them so.
    if (!c.reading.dates.empty()) c.reading.dates.push_back(c.reading.dates.front());
    std::shuffle(c.reading.dates.begin(), c.reading.dates.end(), rng);
  }
  for (unsigned n = rng() % 80; n > 0; --n)
    c.reading.assignments.push_back(random_assignment(rng, span));
  if (chance(rng, 5)) {
    // A column two centuries on (a date typed wrong), now and then with work on it.
    const Date far = *base_day().add_days(70000);
    c.reading.dates.push_back(far);
    if (chance(rng, 50)) {
      Assignment a = random_assignment(rng, span);
      a.date = far;
      c.reading.assignments.push_back(std::move(a));
    }
  }
  if (chance(rng, 10)) {
    // A closed day: everyone off, now and then one of them missed.
    const Date closed = *base_day().add_days(static_cast<int>(rng() % span));
    for (const std::string& p : kPeople) {
      if (chance(rng, 95)) {
        Assignment a;
        a.person = p;
        a.status = OffKind::Holiday;
        a.date = closed;
        c.reading.assignments.push_back(std::move(a));
      }
    }
  }
  if (chance(rng, 30)) {
    c.reading.roster.emplace();
    for (const std::string& p : kPeople) {
      if (chance(rng, 50)) c.reading.roster->push_back(p);
    }
    c.reading.roster->push_back("Zoe Hart");  // on the roster only
  }
  if (chance(rng, 30)) {
    for (const std::string& j : kJobs) {
      if (chance(rng, 50)) c.reading.jobs.push_back(j);
    }
  }
  for (unsigned n = rng() % 3; n > 0; --n) {
    c.reading.job_status_days.push_back(
        JobDay{pick(kJobs, rng), *base_day().add_days(static_cast<int>(rng() % span))});
  }
  for (bool& day : c.settings.workdays) day = chance(rng, 75);
  for (unsigned n = rng() % 3; n > 0; --n)
    c.settings.days_off.insert(*base_day().add_days(static_cast<int>(rng() % span)));
  c.matches = random_matches(rng);
  return c;
}

TEST(CheckSame, RandomReadingsGiveThePlainStepsFindingsNotesAndWeek) {
  std::array<int, 4> finding_kinds{};
  std::array<int, 4> note_kinds{};
  int marked_weeks = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    const Case c = random_case(rng);
    const Problems plain = find_problems_plainly(c.reading, c.settings, c.matches);
    const Problems fast = find_problems(c.reading, c.settings, c.matches);
    ASSERT_EQ(fast, plain) << "seed " << seed;
    const WeekView week = build_week_view(c.reading, c.settings, c.matches, plain.findings);
    ASSERT_EQ(week, build_week_view_plainly(c.reading, c.settings, c.matches, plain.findings))
        << "seed " << seed;
    for (const Finding& f : plain.findings) ++finding_kinds[static_cast<int>(f.kind)];
    for (const InfoNote& n : plain.info) ++note_kinds[static_cast<int>(n.kind)];
    if (!plain.findings.empty() && !week.people.empty()) ++marked_weeks;
  }
  // The readings reach every kind of finding and note.
  for (int count : finding_kinds) EXPECT_GT(count, 20);
  for (int count : note_kinds) EXPECT_GT(count, 20);
  EXPECT_GT(marked_weeks, 300);
}

// One person's many entries on one date: the day's clashes, the entries listed
// twice and the work on a day off are those of comparing every pair of
// entries, on days of a few entries and of hundreds, with whole days, parts of
// days, starts without an end, shifts into the night, hours with no job, days
// off, the company's own places and a subcontractor.
TEST(CheckSame, CrowdedDaysGiveThePairwiseClashesAndRepeats) {
  const std::vector<std::string> people = {"Ana Diaz", "Ben Lee", "Reyes Roofing LLC"};
  std::array<int, 4> note_kinds{};
  int double_booked = 0;
  int while_off = 0;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    std::mt19937 rng(seed);
    Case c;
    c.settings.workdays.fill(true);
    c.reading.dates = {base_day(), *base_day().add_days(1)};
    // Mostly a few entries, where a day is as often split as clashing; now
    // and then hundreds.
    const unsigned entries = chance(rng, 10) ? 100 + rng() % 300 : 2 + rng() % 6;
    for (unsigned n = 0; n < entries; ++n) {
      Assignment a;
      a.person = pick(people, rng);
      a.date = c.reading.dates[rng() % 2];
      const unsigned when = rng() % 100;
      if (when < 6) {  // time off, of the day or part of it
        a.status = static_cast<OffKind>(rng() % 6);
        if (chance(rng, 60)) a.part_of_day = static_cast<PartOfDay>(rng() % 3);
        c.reading.assignments.push_back(std::move(a));
        continue;
      }
      if (when < 12) {  // hours with no job, a shift of their own
        a.start = static_cast<Minutes>((rng() % 48) * 30);
        a.end = static_cast<Minutes>((*a.start + 30 * (1 + rng() % 8)) % 1440);
        c.reading.assignments.push_back(std::move(a));
        continue;
      }
      a.job = pick(kJobs, rng);
      if (when < 20) {
        // the whole day
      } else if (when < 26) {
        a.part_of_day = static_cast<PartOfDay>(rng() % 3);
      } else if (when < 31) {
        a.start = random_minutes(rng);
      } else if (when < 34) {
        a.start = random_minutes(rng);
        a.end = a.start;
      } else {
        a.start = static_cast<Minutes>((rng() % 48) * 30);
        a.end = static_cast<Minutes>((*a.start + 30 * (1 + rng() % 4)) % 1440);
      }
      c.reading.assignments.push_back(std::move(a));
    }
    if (chance(rng, 30)) c.matches = random_matches(rng);
    const Problems plain = find_problems_plainly(c.reading, c.settings, c.matches);
    ASSERT_EQ(find_problems(c.reading, c.settings, c.matches), plain) << "seed " << seed;
    for (const Finding& f : plain.findings) {
      double_booked += f.kind == FindingKind::DoubleBooked;
      while_off += f.kind == FindingKind::AssignedWhileOff;
    }
    for (const InfoNote& n : plain.info) ++note_kinds[static_cast<int>(n.kind)];
  }
  EXPECT_GT(double_booked, 100);
  EXPECT_GT(while_off, 100);
  for (int count : note_kinds) EXPECT_GT(count, 20);
}

// The index numbers each written name by its group's key, the key that
// canonical_person and canonical_site give: on thousands of names, so that its
// table grows many times, with names that differ only in case or spacing, the
// empty text, and runs of one name (a grid's row) that take the shortcut.
TEST(CheckSame, NameIndexNumbersEachWrittenNameByItsGroupsKey) {
  const std::vector<std::string> pieces = {"Ana",    "ana", " ", "  ", "Lee", "O'", "Ortiz",
                                           "\u00d1", "b",   "7", "-",  "St",  "Q"};
  testing::RandomTexts texts(pieces, 6);
  std::mt19937 rng(36);
  Reading reading;
  for (int i = 0; i < 6000; ++i) {
    Assignment a;
    a.date = base_day();
    const Assignment* before = reading.assignments.empty() ? nullptr : &reading.assignments.back();
    if (!chance(rng, 5))
      a.person = before && before->person && chance(rng, 40) ? *before->person : texts.next();
    if (!chance(rng, 5))
      a.job = before && before->job && chance(rng, 40) ? *before->job : texts.next();
    reading.assignments.push_back(std::move(a));
  }
  // Some groups joined under the key of another name.
  MatchResult matches;
  for (std::size_t i = 0; i + 1 < reading.assignments.size(); i += 7) {
    const Assignment& a = reading.assignments[i];
    const Assignment& b = reading.assignments[i + 1];
    if (a.person && b.person) matches.person_keys[person_key(*a.person)] = person_key(*b.person);
    if (a.job && b.job) matches.site_keys[address_key(*a.job)] = address_key(*b.job);
  }

  NameIndex names(reading, matches);
  std::map<std::string, NameIndex::Id> person_ids, job_ids;  // by key
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    const Assignment& a = reading.assignments[i];
    SCOPED_TRACE(i);
    if (a.person) {
      const std::string key = canonical_person(matches, *a.person);
      EXPECT_EQ(names.person_key(names.entry_person(i)), key);
      EXPECT_EQ(person_ids.try_emplace(key, names.entry_person(i)).first->second,
                names.entry_person(i));
      EXPECT_EQ(names.person(*a.person), names.entry_person(i));
    } else {
      EXPECT_EQ(names.entry_person(i), NameIndex::kNone);
    }
    if (a.job) {
      const std::string key = canonical_site(matches, *a.job);
      EXPECT_EQ(names.job_key(names.entry_job(i)), key);
      EXPECT_EQ(job_ids.try_emplace(key, names.entry_job(i)).first->second, names.entry_job(i));
      EXPECT_EQ(names.job(*a.job), names.entry_job(i));
    } else {
      EXPECT_EQ(names.entry_job(i), NameIndex::kNone);
    }
  }
  // One number per key, and the readings reached thousands of them.
  EXPECT_EQ(names.people(), person_ids.size());
  EXPECT_EQ(names.jobs(), job_ids.size());
  EXPECT_GT(person_ids.size(), 1000u);
  // A name not written anywhere gets the next number, and keeps it.
  const NameIndex::Id zoe = names.person("Zoe Hart");
  EXPECT_EQ(zoe, person_ids.size());
  EXPECT_EQ(names.person("Zoe Hart"), zoe);
}

// The matching numbers each assignment's written texts, and the index keys
// each distinct text once by those numbers: it gives every assignment, and
// every text asked later, the number it gives without them. With missing and
// empty texts, repeats, and roster names and listed jobs not on any row.
TEST(CheckSame, NameIndexGivesTheSameNumbersByTheMatchingsTextNumbers) {
  const std::vector<std::string> pieces = {"Ana", "ana", " ", "Lee", "O'", "7", "St", "Oak"};
  testing::RandomTexts texts(pieces, 4);
  std::mt19937 rng(17);
  Reading reading;
  const auto text_of = [&](const std::vector<std::string>& known) {
    if (chance(rng, 3)) return std::string();
    return chance(rng, 60) ? pick(known, rng) : texts.next();
  };
  for (int i = 0; i < 3000; ++i) {
    Assignment a;
    a.date = base_day();
    if (!chance(rng, 5)) a.person = text_of(kPeople);
    if (!chance(rng, 5)) a.job = text_of(kJobs);
    reading.assignments.push_back(std::move(a));
  }
  reading.roster.emplace();
  for (int i = 0; i < 40; ++i) reading.roster->push_back(text_of(kPeople));
  for (int i = 0; i < 40; ++i) reading.jobs.push_back(text_of(kJobs));

  const MatchResult matches = match_names(reading, {}, NoModel{});
  ASSERT_EQ(matches.person_texts.size(), reading.assignments.size());
  ASSERT_EQ(matches.job_texts.size(), reading.assignments.size());
  MatchResult unnumbered = matches;
  unnumbered.person_texts.clear();
  unnumbered.job_texts.clear();
  NameIndex numbered(reading, matches);
  NameIndex plain(reading, unnumbered);
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(numbered.entry_person(i), plain.entry_person(i));
    EXPECT_EQ(numbered.entry_job(i), plain.entry_job(i));
  }
  ASSERT_EQ(numbered.people(), plain.people());
  ASSERT_EQ(numbered.jobs(), plain.jobs());
  for (NameIndex::Id id = 0; id < plain.people(); ++id) {
    EXPECT_EQ(numbered.person_key(id), plain.person_key(id));
    EXPECT_EQ(numbered.person_name(id), plain.person_name(id));
  }
  for (NameIndex::Id id = 0; id < plain.jobs(); ++id) {
    EXPECT_EQ(numbered.job_key(id), plain.job_key(id));
    EXPECT_EQ(numbered.job_name(id), plain.job_name(id));
  }
  for (const std::string& name : *reading.roster)
    EXPECT_EQ(numbered.person(name), plain.person(name));
  for (const std::string& job : reading.jobs) EXPECT_EQ(numbered.job(job), plain.job(job));
  EXPECT_GT(plain.people(), 100u);
}

// The places of the keys and display names are those of comparing the texts
// byte by byte (as unsigned bytes), equal texts sharing one: on texts with
// long shared beginnings, zero bytes, bytes above 0x7F and prefixes of one
// another, where a faster comparison could go wrong.
TEST(CheckSame, NameIndexRanksTextsByTheirBytes) {
  using namespace std::string_literals;
  const std::vector<std::string> pieces = {"abcdefgh", "abcdefg", "a", "b", "\0"s, "\xff",
                                           "\xc3\xa9", "A",       " ", "z", ""};
  testing::RandomTexts texts(pieces, 4, 7);
  Reading reading;
  MatchResult matches;
  for (int i = 0; i < 1500; ++i) {
    Assignment a;
    a.date = base_day();
    a.person = "Person " + std::to_string(i);
    a.job = "Job " + std::to_string(i % 300);
    // Display names drawn from the pieces; many groups show alike.
    matches.person_names[person_key(*a.person)] = texts.next();
    matches.site_names[address_key(*a.job)] = texts.next();
    reading.assignments.push_back(std::move(a));
  }
  NameIndex names(reading, matches);
  // A place is the number of texts ordered before the text.
  const auto plain_ranks = [](std::size_t n, const auto& text_of) {
    std::vector<std::uint32_t> rank(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) rank[i] += text_of(j) < text_of(i) ? 1 : 0;
    }
    return rank;
  };
  const auto person_name = [&](std::size_t id) {
    return names.person_name(static_cast<NameIndex::Id>(id));
  };
  const auto person_key_of = [&](std::size_t id) {
    return names.person_key(static_cast<NameIndex::Id>(id));
  };
  const auto job_name = [&](std::size_t id) {
    return names.job_name(static_cast<NameIndex::Id>(id));
  };
  const auto job_key_of = [&](std::size_t id) {
    return names.job_key(static_cast<NameIndex::Id>(id));
  };
  EXPECT_EQ(names.person_name_ranks(), plain_ranks(names.people(), person_name));
  EXPECT_EQ(names.person_key_ranks(), plain_ranks(names.people(), person_key_of));
  EXPECT_EQ(names.job_name_ranks(), plain_ranks(names.jobs(), job_name));
  EXPECT_EQ(names.job_key_ranks(), plain_ranks(names.jobs(), job_key_of));
  // Texts longer than eight bytes and alike in the first eight were met.
  std::set<std::string> shown;
  for (NameIndex::Id id = 0; id < names.people(); ++id) shown.insert(names.person_name(id));
  EXPECT_TRUE(shown.contains("abcdefghabcdefgh"));
  EXPECT_GT(shown.size(), 500u);
}

}  // namespace
}  // namespace kestrova
