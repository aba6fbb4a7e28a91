/*
 * Tests of find_problems and of the labels and texts it writes its records with. Each test builds
 * a Reading by hand through Check, whose matches() makes a MatchResult in which every written name
 * stands for itself unless a group says otherwise. It runs find_problems and compares the records
 * as "Label: message" lines, findings first. The groups of tests cover one person's day, nights
 * running into the next morning, days off, people not booked, unstaffed jobs, days nothing is
 * planned on, chips, and the final order of the records.
 */
#include "core/check/analyze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

// The week of 2026-10-12: Monday 12 to Sunday 18.
Date oct(int d) {
  // The optional is dereferenced without a check, so d must be a day that October has; the tests
  // use days up to 25.
  return *Date::from_ymd(2026, 10, d);
}
// Sunday the 18th and the next week's days are passed as plain numbers (18 to 25) where a test
// needs them.
constexpr int kMon = 12, kTue = 13, kWed = 14, kThu = 15, kFri = 16, kSat = 17;

Minutes at(int hour, int minute = 0) {
  // Minutes since midnight, for example at(14, 30) is 14 * 60 + 30 = 870.
  return static_cast<Minutes>(hour * 60 + minute);
}

// One working entry, as an item of one person's day.
struct Item {
  // The job the person works at; an empty start, end and part make an entry with no hours, which
  // the cases below treat as covering the whole day.
  std::string job;
  std::optional<Minutes> start;
  std::optional<Minutes> end;
  std::optional<PartOfDay> part;
};

// No hours and no part of day: the whole day.
Item whole(std::string job) {
  return {std::move(job), std::nullopt, std::nullopt, std::nullopt};
}
Item timed(std::string job, Minutes start, Minutes end) {
  // Hours only; the part of day stays empty, so only the times decide what the entry covers.
  return {std::move(job), start, end, {}};
}
// A part of day with no hours.
Item part(std::string job, PartOfDay p) {
  return {std::move(job), std::nullopt, std::nullopt, p};
}

// A working entry: the item's job, times and part are copied onto an Assignment dated oct(d), and
// its status is left as Assignment leaves it.
Assignment work(std::string person, const Item& item, int d) {
  Assignment a;
  a.person = std::move(person);
  a.job = item.job;
  a.start = item.start;
  a.end = item.end;
  a.part_of_day = item.part;
  a.date = oct(d);
  return a;
}

// A status entry with no job; with p empty the person is off for the whole day.
Assignment off(std::string person, OffKind kind, int d, std::optional<PartOfDay> p = {}) {
  Assignment a;
  a.person = std::move(person);
  a.status = kind;
  a.part_of_day = p;
  a.date = oct(d);
  return a;
}

// A job that needs someone on date d: it names no person and is marked unstaffed.
Assignment open_slot(std::string job, int d) {
  Assignment a;
  a.job = std::move(job);
  a.unstaffed = true;
  a.date = oct(d);
  return a;
}

// The five trues stand for Monday to Friday, as the Saturday cases below expect (Saturday is no
// working day under these settings).
Settings weekdays_only() {
  Settings s;
  s.workdays = {true, true, true, true, true, false, false};
  return s;
}

// A reading with its names matched by hand: every written name is shown as
// written unless a group says otherwise; a group's target is shown as written.
struct Check {
  // The reading find_problems is given; tests fill its dates, assignments, roster, jobs and
  // job_status_days directly.
  Reading reading;
  Settings settings = weekdays_only();
  std::vector<std::pair<std::string, std::string>> person_groups;  // written -> treated as
  // Like person_groups, for jobs: a written job and the job it is treated as.
  std::vector<std::pair<std::string, std::string>> job_groups;
  // Copied as they are into the MatchResult; their places in this list are the numbers a finding's
  // chips hold.
  std::vector<Chip> chips;
  std::vector<Question> questions;
  // Copied into the MatchResult unchanged; the not-booked test uses it for a pair the matcher
  // counted but did not list as a question.
  std::vector<std::pair<std::string, std::string>> unlisted_people;

  // Appends the dates in the order given, without sorting them or skipping repeats.
  Check& dates(std::initializer_list<int> days) {
    for (int d : days) reading.dates.push_back(oct(d));
    return *this;
  }
  // Returns the check itself, so that calls can be chained.
  Check& add(Assignment a) {
    reading.assignments.push_back(std::move(a));
    return *this;
  }

  // Builds the matches find_problems would get from the matcher, made by hand, with the groups
  // first and the names of the reading after them.
  MatchResult matches() const {
    MatchResult m;
    m.chips = chips;
    m.questions = questions;
    m.unlisted_people = unlisted_people;
    // try_emplace keeps the first name stored under a key, so a later spelling that comes to the
    // same key does not replace the display name already there.
    const auto show_person = [&m](const std::string& written) {
      m.person_names.try_emplace(canonical_person(m, written), written);
    };
    const auto show_job = [&m](const std::string& written) {
      m.site_names.try_emplace(canonical_site(m, written), written);
    };
    // The groups come before the entries: each target's own name is stored under its key before
    // any written spelling that maps to that key is shown, so the target's name is the one the
    // records use ("Bob" is reported as Robert Lee).
    for (const auto& [written, as] : person_groups) {
      show_person(as);
      m.person_keys[canonical_person(m, written)] = canonical_person(m, as);
    }
    for (const auto& [written, as] : job_groups) {
      show_job(as);
      m.site_keys[canonical_site(m, written)] = canonical_site(m, as);
    }
    for (const Assignment& a : reading.assignments) {
      if (a.person) show_person(*a.person);
      if (a.job) show_job(*a.job);
    }
    // Roster names are shown too, so that a person with no entry at all still has a display name
    // for a "Not booked" record.
    if (reading.roster) {
      for (const std::string& name : *reading.roster) show_person(name);
    }
    // Listed jobs likewise, for "Nobody is on" records of jobs that have no entry.
    for (const std::string& job : reading.jobs) show_job(job);
    return m;
  }

  // Uses the overload without a NameIndex; each call builds new matches, so changes made to the
  // check after one run show up in the next.
  Problems run() const { return find_problems(reading, settings, matches()); }
};

// Every record as "Label: message", findings first.
std::vector<std::string> lines(const Problems& p) {
  // The label comes from the record's kind and the message is added unchanged, so the expected
  // texts below hold both.
  std::vector<std::string> out;
  for (const Finding& f : p.findings)
    out.push_back(std::string(finding_label(f.kind)) + ": " + f.message);
  for (const InfoNote& n : p.info)
    out.push_back(std::string(overlap_label(n.kind)) + ": " + n.message);
  return out;
}

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Names, labels and messages

TEST(JoinNames, Cases) {
  // Names are joined with commas and a final "and"; an empty list gives an empty text, and an
  // empty name is kept as it is, which gives " and B".
  const struct {
    std::vector<std::string> names;
    std::string joined;
  } cases[] = {
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "B"}, "A and B"},
      {{"A", "B", "C"}, "A, B and C"},
      {{"A", "B", "C", "D"}, "A, B, C and D"},
      {{"", "B"}, " and B"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_names(c.names), c.joined);
}

TEST(Labels, KindsAndDates) {
  // The label is what a person reads, and the kind name is the enumerator's own spelling.
  EXPECT_EQ(finding_label(FindingKind::DoubleBooked), "Double-booked");
  EXPECT_EQ(finding_label(FindingKind::AssignedWhileOff), "Assigned while off");
  EXPECT_EQ(finding_label(FindingKind::NotBooked), "Not booked");
  EXPECT_EQ(finding_label(FindingKind::Unstaffed), "Unstaffed");
  EXPECT_EQ(finding_kind_name(FindingKind::DoubleBooked), "DoubleBooked");
  EXPECT_EQ(finding_kind_name(FindingKind::AssignedWhileOff), "AssignedWhileOff");
  EXPECT_EQ(finding_kind_name(FindingKind::NotBooked), "NotBooked");
  EXPECT_EQ(finding_kind_name(FindingKind::Unstaffed), "Unstaffed");
  EXPECT_EQ(overlap_label(OverlapKind::DuplicateEntry), "Listed twice");
  EXPECT_EQ(overlap_label(OverlapKind::SplitDay), "Split day");
  EXPECT_EQ(overlap_label(OverlapKind::InternalPlusSite), "Shop and a job");
  EXPECT_EQ(overlap_label(OverlapKind::SubcontractorMultiSite), "Subcontractor at two jobs");
  EXPECT_EQ(overlap_kind_name(OverlapKind::DuplicateEntry), "DuplicateEntry");
  EXPECT_EQ(overlap_kind_name(OverlapKind::SplitDay), "SplitDay");
  EXPECT_EQ(overlap_kind_name(OverlapKind::InternalPlusSite), "InternalPlusSite");
  EXPECT_EQ(overlap_kind_name(OverlapKind::SubcontractorMultiSite), "SubcontractorMultiSite");
}

// ---------------------------------------------------------------------------
// One person's day

TEST(PersonDay, OverlapsDoubleBookingsAndNotes) {
  // Each case is one day of Ana Ruiz on Monday; these short names stand for the parts of day the
  // items use.
  const PartOfDay am = PartOfDay::Morning, pm = PartOfDay::Afternoon, half = PartOfDay::HalfDay;
  // The rules these cases pin down: ends that only touch do not overlap; no hours, or an end
  // without a start, covers the whole day; a start without an end covers nothing; half days are
  // not compared with each other but do meet a whole day; hours win over a part of day; a night
  // such as 22-02 runs on past midnight and is not taken modulo a day; and equal start and end
  // (8-8) run 24 hours from the start.
  const struct {
    const char* what;
    std::vector<Item> items;
    Lines expected;
  } cases[] = {
      {"one job, nothing to say", {timed("Oak St", at(7), at(15))}, {}},
      {"the same job twice, overlapping",
       {timed("Oak St", at(8), at(12)), timed("Oak St", at(10), at(14))},
       {"Listed twice: Ana Ruiz is listed twice at Oak St on Mon 10/12."}},
      {"the same job twice, only touching",
       {timed("Oak St", at(8), at(10)), timed("Oak St", at(10), at(12))},
       {}},
      {"three overlapping entries of one job give one note",
       {whole("Oak St"), whole("Oak St"), whole("Oak St")},
       {"Listed twice: Ana Ruiz is listed twice at Oak St on Mon 10/12."}},
      {"two jobs overlapping",
       {timed("Oak St", at(7), at(15)), timed("Elm Ave", at(12), at(16))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"8-10 and 10-12 at two jobs only touch",
       {timed("Oak St", at(8), at(10)), timed("Elm Ave", at(10), at(12))},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"morning and afternoon",
       {part("Oak St", am), part("Elm Ave", pm)},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"no times covers the whole day",
       {whole("Oak St"), timed("Elm Ave", at(13), at(15))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"an end without a start still covers the whole day",
       {{"Oak St", std::nullopt, at(9), std::nullopt}, timed("Elm Ave", at(13), at(15))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"half days are never compared",
       {part("Oak St", half), part("Elm Ave", half)},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"a half day does overlap a whole day",
       {part("Oak St", half), whole("Elm Ave")},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"a start without an end has no span",
       {{"Oak St", at(9), std::nullopt, std::nullopt}, timed("Elm Ave", at(8), at(12))},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"times win over a part of day",
       {{"Oak St", at(13), at(15), am}, part("Elm Ave", am)},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"22-02 and 23-01 both run past midnight",
       {timed("Oak St", at(22), at(2)), timed("Elm Ave", at(23), at(1))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"22-02 and 01-03 are not taken modulo a day",
       {timed("Oak St", at(22), at(2)), timed("Elm Ave", at(1), at(3))},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"8:00-8:00 is a whole day and overlaps 20-21",
       {timed("Oak St", at(8), at(8)), timed("Elm Ave", at(20), at(21))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"8:00-8:00 does not reach back to 6-7",
       {timed("Oak St", at(8), at(8)), timed("Elm Ave", at(6), at(7))},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"only the overlapping jobs are listed, in first-seen order",
       {timed("Oak St", at(7), at(9)), timed("Elm Ave", at(10), at(12)),
        timed("Pine Rd", at(11), at(13)), timed("Bay Ct", at(16), at(18))},
       {"Double-booked: Ana Ruiz is at Elm Ave and Pine Rd on Mon 10/12."}},
      {"three jobs all overlapping",
       {whole("Oak St"), whole("Elm Ave"), whole("Pine Rd")},
       {"Double-booked: Ana Ruiz is at Oak St, Elm Ave and Pine Rd on Mon 10/12."}},
      {"a job and the shop at overlapping times",
       {timed("Oak St", at(7), at(15)), timed("Shop", at(12), at(16))},
       {"Shop and a job: Ana Ruiz is at Oak St and Shop on Mon 10/12."}},
      {"the shop and a travel day",
       {whole("The Yard"), whole("Travel day")},
       {"Shop and a job: Ana Ruiz is at The Yard and Travel day on Mon 10/12."}},
      {"the shop alone", {whole("Shop")}, {}},
      {"the shop twice is listed twice and nothing more",
       {whole("Shop"), whole("Shop")},
       {"Listed twice: Ana Ruiz is listed twice at Shop on Mon 10/12."}},
      {"two jobs overlapping plus the shop: the shop is left out",
       {whole("Shop"), timed("Oak St", at(7), at(12)), timed("Elm Ave", at(8), at(9))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12."}},
      {"two jobs apart plus the shop: all three, first seen first",
       {timed("Oak St", at(7), at(9)), timed("Shop", at(9), at(10)),
        timed("Elm Ave", at(10), at(12))},
       {"Split day: Ana Ruiz splits Mon 10/12 between Oak St, Shop and Elm Ave at different "
        "times."}},
      {"listed twice at one job and double-booked with another",
       {timed("Oak St", at(8), at(12)), timed("Oak St", at(10), at(14)),
        timed("Elm Ave", at(13), at(15))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Mon 10/12.",
        "Listed twice: Ana Ruiz is listed twice at Oak St on Mon 10/12."}},
  };
  // Each case gets a check of its own with only Monday among the dates; SCOPED_TRACE puts the
  // case's text into any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    check.dates({kMon});
    for (const Item& item : c.items) check.add(work("Ana Ruiz", item, kMon));
    EXPECT_EQ(lines(check.run()), c.expected);
  }
}

// A shift past midnight runs into the next date's morning: it clashes with
// the work of another job there, dated on that morning and naming the night.
TEST(PersonDay, NightsRunIntoTheNextMorning) {
  // mon and tue date the same item on Monday or Tuesday for Ana Ruiz.
  const auto mon = [](const Item& item) { return work("Ana Ruiz", item, kMon); };
  const auto tue = [](const Item& item) { return work("Ana Ruiz", item, kTue); };
  // A clash a night causes is dated on the morning it reaches and ends with this text instead of a
  // plain full stop.
  const std::string kNight = ": the night from Mon 10/12 runs into the morning.";
  // What these cases hold: a night meets the next morning only where it ends after that morning's
  // work starts (ending at 7 against a 7 o'clock start only touches); it meets a later job at the
  // same place or one with no hours nowhere; it reaches the morning but not the afternoon; a day
  // off on that morning, the shop, subcontractors and placeholders give no clash; and a night
  // reaches only the next date, not the one after.
  const struct {
    const char* what;
    std::vector<Assignment> entries;
    Lines expected;
  } cases[] = {
      {"a night and the next morning at another job",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(timed("Oak St", at(6), at(14, 30)))},
       {"Double-booked: Ana Ruiz is at St. Anne's 4N and Oak St on Tue 10/13" + kNight}},
      {"a night ending at 6 before a 7 o'clock start",
       {mon(timed("St. Anne's 4N", at(19), at(6))), tue(timed("Oak St", at(7), at(15)))},
       {}},
      {"a night ending as the morning starts only touches",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(timed("Oak St", at(7), at(15)))},
       {}},
      {"a night before a morning at the same job",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(timed("St. Anne's 4N", at(6), at(14)))},
       {}},
      {"a night before a job with no hours names no hours to meet",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(whole("Oak St"))},
       {}},
      {"a night before the morning",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(part("Oak St", PartOfDay::Morning))},
       {"Double-booked: Ana Ruiz is at St. Anne's 4N and Oak St on Tue 10/13" + kNight}},
      {"a night before the afternoon",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(part("Oak St", PartOfDay::Afternoon))},
       {}},
      {"a night ending on the morning of a day off is no work that day",
       {mon(timed("St. Anne's 4N", at(19), at(7))), off("Ana Ruiz", OffKind::PTO, kTue)},
       {}},
      {"a night ending on the morning of a morning off",
       {mon(timed("St. Anne's 4N", at(19), at(7))),
        off("Ana Ruiz", OffKind::Off, kTue, PartOfDay::Morning)},
       {}},
      {"a night at the shop clashes with nothing",
       {mon(timed("Shop", at(19), at(7))), tue(timed("Oak St", at(6), at(14)))},
       {}},
      {"a 24-hour shift reaches the next morning",
       {mon(timed("Oak St", at(8), at(8))), tue(timed("Elm Ave", at(7), at(15)))},
       {"Double-booked: Ana Ruiz is at Oak St and Elm Ave on Tue 10/13" + kNight}},
      {"two stores the same night still clash that night",
       {mon(timed("St. Anne's 4N", at(19), at(7))), mon(timed("Oak St", at(20), at(4)))},
       {"Double-booked: Ana Ruiz is at St. Anne's 4N and Oak St on Mon 10/12."}},
      {"the night joins the morning's own double booking",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(timed("Oak St", at(6), at(14))),
        tue(timed("Elm Ave", at(10), at(12)))},
       {"Double-booked: Ana Ruiz is at St. Anne's 4N, Oak St and Elm Ave on Tue 10/13" + kNight}},
      {"the night meets one job of a split day, whose note stays",
       {mon(timed("St. Anne's 4N", at(19), at(7))), tue(timed("Oak St", at(6), at(10))),
        tue(timed("Elm Ave", at(11), at(15)))},
       {"Double-booked: Ana Ruiz is at St. Anne's 4N and Oak St on Tue 10/13" + kNight,
        "Split day: Ana Ruiz splits Tue 10/13 between Oak St and Elm Ave at different times."}},
      {"only the nights that meet the morning are named",
       {mon(timed("St. Anne's 4N", at(19), at(5))), mon(timed("Pine Rd", at(22), at(8))),
        tue(timed("Oak St", at(6), at(14)))},
       {"Double-booked: Ana Ruiz is at St. Anne's 4N and Pine Rd on Mon 10/12.",
        "Double-booked: Ana Ruiz is at Pine Rd and Oak St on Tue 10/13" + kNight}},
      {"a subcontractor's night and morning at two jobs are no problem",
       {work("Acme Electric LLC", timed("St. Anne's 4N", at(19), at(7)), kMon),
        work("Acme Electric LLC", timed("Oak St", at(6), at(14)), kTue)},
       {}},
      {"a placeholder's night and morning at two jobs",
       {work("Helper 1", timed("St. Anne's 4N", at(19), at(7)), kMon),
        work("Helper 1", timed("Oak St", at(6), at(14)), kTue)},
       {}},
      {"a night two dates before reaches no morning",
       {mon(timed("St. Anne's 4N", at(19), at(7))),
        work("Ana Ruiz", timed("Oak St", at(6), at(14)), kWed)},
       {}},
  };
  // Three dates, so that Tuesday's morning can be reached from Monday's night and Wednesday lies
  // two dates after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    check.dates({kMon, kTue, kWed});
    for (const Assignment& a : c.entries) check.add(a);
    EXPECT_EQ(lines(check.run()), c.expected);
  }
}

// The Tuesday entries give a note even though only Monday is among the reading's dates, so one
// person's day is checked on the dates of its own entries.
TEST(PersonDay, RecordFields) {
  Check check;
  check.dates({kMon});
  check.add(work("Ana Ruiz", timed("Oak St", at(7), at(15)), kMon))
      .add(work("Ana Ruiz", timed("Elm Ave", at(12), at(16)), kMon))
      .add(work("Ana Ruiz", whole("Shop"), kTue))
      .add(work("Ana Ruiz", whole("Oak St"), kTue));
  const Problems p = check.run();
  ASSERT_EQ(p.findings.size(), 1u);
  const Finding& f = p.findings[0];
  EXPECT_EQ(f.kind, FindingKind::DoubleBooked);
  EXPECT_EQ(f.date, oct(kMon));
  EXPECT_EQ(f.person, "Ana Ruiz");
  // A double booking names its jobs in sites, in the order they were first seen, and leaves the
  // single site empty.
  EXPECT_EQ(f.site, std::nullopt);
  EXPECT_EQ(f.sites, (std::vector<std::string>{"Oak St", "Elm Ave"}));
  ASSERT_EQ(p.info.size(), 1u);
  const InfoNote& n = p.info[0];
  EXPECT_EQ(n.kind, OverlapKind::InternalPlusSite);
  EXPECT_EQ(n.date, oct(kTue));
  EXPECT_EQ(n.person, "Ana Ruiz");
  // The shop, seen first, comes first among the note's sites.
  EXPECT_EQ(n.sites, (std::vector<std::string>{"Shop", "Oak St"}));
}

// Placeholders get no record for overlapping jobs, not even for listing one job twice; a
// subcontractor at two jobs gets an info note instead of a finding, with the repeated Elm Ave
// folded into it; a subcontractor at one job and the shop gets nothing.
TEST(PersonDay, PlaceholdersAndSubcontractors) {
  const struct {
    const char* what;
    const char* person;
    std::vector<Item> items;
    Lines expected;
  } cases[] = {
      {"a placeholder at two overlapping jobs",
       "Helper 1",
       {whole("Oak St"), whole("Elm Ave"), whole("Oak St")},
       {}},
      {"a subcontractor at two overlapping jobs",
       "Acme Electric LLC",
       {whole("Oak St"), whole("Elm Ave"), whole("Elm Ave")},
       {"Subcontractor at two jobs: Acme Electric LLC is at Oak St and Elm Ave on Mon 10/12. "
        "That's normal for a subcontractor."}},
      {"a subcontractor at one job and the shop",
       "Acme Electric LLC",
       {whole("Oak St"), whole("Shop")},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    check.dates({kMon});
    for (const Item& item : c.items) check.add(work(c.person, item, kMon));
    EXPECT_EQ(lines(check.run()), c.expected);
  }
}

TEST(PersonDay, NamesAreSeenAsMatched) {
  Check check;
  check.dates({kMon});
  // Two spellings of one person at two jobs; "Yard" as written would be the
  // yard, but it is matched to "Oak St", so it is a real job; "Oak Street
  // shop" matched to "Shop" is the shop.
  check.person_groups = {{"Bob", "Robert Lee"}};
  check.job_groups = {{"Yard", "Oak St"}, {"Oak Street shop", "Shop"}};
  check.add(work("Bob", whole("Yard"), kMon))
      .add(work("Robert Lee", whole("Elm Ave"), kMon))
      .add(work("Robert Lee", whole("Oak Street shop"), kMon));
  // The shop entry is left out of the record, as where two jobs overlap beside the shop, and both
  // spellings of the person make one day.
  EXPECT_EQ(lines(check.run()),
            (Lines{"Double-booked: Robert Lee is at Oak St and Elm Ave on Mon 10/12."}));
}

// ---------------------------------------------------------------------------
// Days off

TEST(DayOff, WorkAgainstTimeOff) {
  // Each case is one status entry for Ana on Monday (its part given by off_part, empty for the
  // whole day), followed by her items.
  const PartOfDay am = PartOfDay::Morning, pm = PartOfDay::Afternoon, half = PartOfDay::HalfDay;
  const std::string clash = "Assigned while off: Ana Ruiz is off on Mon 10/12 but is also on ";
  // The rules of these cases: a morning off ends at noon, so work from 12:00 on is fine and work
  // ending at 12:30 clashes with an afternoon off; work with no hours, a start without an end, or
  // a half day clashes with a morning off; the night 22-02 clashes with an afternoon off only; the
  // shop counts as work on a whole day off; each job is named once, in reading order; and a half
  // day off clashes with nothing.
  const struct {
    const char* what;
    std::optional<PartOfDay> off_part;
    std::vector<Item> items;
    Lines expected;
  } cases[] = {
      {"morning off, 13-17", am, {timed("Oak St", at(13), at(17))}, {}},
      {"morning off, 9-13", am, {timed("Oak St", at(9), at(13))}, {clash + "Oak St."}},
      {"morning off, from noon exactly", am, {timed("Oak St", at(12), at(17))}, {}},
      {"afternoon off, 7-12", pm, {timed("Oak St", at(7), at(12))}, {}},
      {"afternoon off, 7-12:30", pm, {timed("Oak St", at(7), at(12, 30))}, {clash + "Oak St."}},
      {"morning off, PM work", am, {part("Oak St", pm)}, {}},
      {"morning off, AM work", am, {part("Oak St", am)}, {clash + "Oak St."}},
      {"afternoon off, AM work", pm, {part("Oak St", am)}, {}},
      {"morning off, no times", am, {whole("Oak St")}, {clash + "Oak St."}},
      {"morning off, half-day work", am, {part("Oak St", half)}, {clash + "Oak St."}},
      {"morning off, a start without an end",
       am,
       {{"Oak St", at(13), std::nullopt, std::nullopt}},
       {clash + "Oak St."}},
      {"morning off, night job 22-02", am, {timed("Oak St", at(22), at(2))}, {}},
      {"afternoon off, night job 22-02", pm, {timed("Oak St", at(22), at(2))}, {clash + "Oak St."}},
      {"whole day off, the shop", std::nullopt, {timed("Shop", at(7), at(9))}, {clash + "Shop."}},
      {"whole day off, each job once in reading order",
       std::nullopt,
       {timed("Oak St", at(7), at(8)), timed("Shop", at(8), at(9)), timed("Oak St", at(9), at(10)),
        timed("Elm Ave", at(10), at(11))},
       {clash + "Oak St, Shop and Elm Ave.",
        "Split day: Ana Ruiz splits Mon 10/12 between Oak St, Shop and Elm Ave at different "
        "times."}},
      {"morning off, only the clashing job is named",
       am,
       {timed("Oak St", at(13), at(17)), timed("Elm Ave", at(8), at(10))},
       {clash + "Elm Ave.",
        "Split day: Ana Ruiz splits Mon 10/12 between Oak St and Elm Ave at different times."}},
      {"half day off, any work", half, {whole("Oak St")}, {}},
  };
  // The status entry is added before the work, so the clash is found whichever comes first in the
  // reading.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    check.dates({kMon});
    check.add(off("Ana Ruiz", OffKind::Off, kMon, c.off_part));
    for (const Item& item : c.items) check.add(work("Ana Ruiz", item, kMon));
    EXPECT_EQ(lines(check.run()), c.expected);
  }
}

// Each kind of time off has its own phrase in the message.
TEST(DayOff, PhrasesOfEachKind) {
  const struct {
    OffKind kind;
    const char* phrase;
  } cases[] = {
      {OffKind::Off, "off"},
      {OffKind::PTO, "on PTO"},
      {OffKind::Vacation, "on vacation"},
      {OffKind::Sick, "out sick"},
      {OffKind::Holiday, "off for the holiday"},
      {OffKind::Out, "out"},
  };
  // Here the work comes before the status entry, the opposite of WorkAgainstTimeOff.
  for (const auto& c : cases) {
    Check check;
    check.dates({kWed});
    check.add(work("Ana Ruiz", whole("Oak St"), kWed)).add(off("Ana Ruiz", c.kind, kWed));
    EXPECT_EQ(lines(check.run()), (Lines{std::string("Assigned while off: Ana Ruiz is ") +
                                         c.phrase + " on Wed 10/14 but is also on Oak St."}));
  }
}

TEST(DayOff, FirstClashingEntryGivesTheOnlyFinding) {
  Check check;
  check.dates({kMon, kTue});
  // Sick, then vacation, on Monday: one finding, from the first entry.
  check.add(off("Ana Ruiz", OffKind::Sick, kMon))
      .add(off("Ana Ruiz", OffKind::Vacation, kMon))
      .add(work("Ana Ruiz", whole("Oak St"), kMon));
  // On Tuesday a half day off does not clash, the PTO after it does.
  check.add(off("Ana Ruiz", OffKind::Off, kTue, PartOfDay::HalfDay))
      .add(off("Ana Ruiz", OffKind::PTO, kTue))
      .add(work("Ana Ruiz", whole("Oak St"), kTue));
  const Problems p = check.run();
  EXPECT_EQ(lines(p),
            (Lines{"Assigned while off: Ana Ruiz is out sick on Mon 10/12 but is also on Oak St.",
                   "Assigned while off: Ana Ruiz is on PTO on Tue 10/13 but is also on Oak St."}));
  // As with a double booking, the job goes into sites and the single site stays empty.
  ASSERT_EQ(p.findings.size(), 2u);
  EXPECT_EQ(p.findings[0].sites, std::vector<std::string>{"Oak St"});
  EXPECT_EQ(p.findings[0].site, std::nullopt);
}

// A placeholder and a subcontractor, off and working on the same day, give no finding, and nothing
// is said of them on the Tuesday, which has no entry.
TEST(DayOff, OnlyEmployees) {
  for (const char* person : {"Helper 1", "Acme Electric LLC"}) {
    SCOPED_TRACE(person);
    Check check;
    check.dates({kMon, kTue});
    check.add(off(person, OffKind::Off, kMon)).add(work(person, whole("Oak St"), kMon));
    EXPECT_EQ(lines(check.run()), Lines{});
  }
}

// ---------------------------------------------------------------------------
// Not booked

TEST(NotBooked, RosterPeopleOnEveryWorkingDate) {
  // Ana works every date, so she is never reported. Wednesday is a day off in the settings and
  // Saturday is no working day, so Cy Diaz is reported on Monday and Tuesday only. Ben's status
  // entry on Tuesday counts as being booked.
  Check check;
  check.dates({kMon, kTue, kWed, kSat});
  check.reading.roster = std::vector<std::string>{"Ana Ruiz", "Ben Cole", "Cy Diaz"};
  check.settings.days_off = {oct(kWed)};
  for (int d : {kMon, kTue, kWed, kSat}) check.add(work("Ana Ruiz", whole("Oak St"), d));
  check.add(work("Ben Cole", whole("Oak St"), kMon)).add(off("Ben Cole", OffKind::Off, kTue));
  // Not on the roster: never reported as not booked.
  check.add(work("Dee Fox", whole("Oak St"), kTue));
  EXPECT_EQ(lines(check.run()), (Lines{"Not booked: Cy Diaz has nothing on Mon 10/12.",
                                       "Not booked: Cy Diaz has nothing on Tue 10/13."}));
}

// Without a roster, the people looked at are those with a job or a status: Ana's half day off on
// Wednesday books her, and Ben, sick on Tuesday, is reported on the two other dates.
TEST(NotBooked, WithoutARosterEveryoneSeenIsLookedAt) {
  Check check;
  check.dates({kMon, kTue, kWed});
  check.add(work("Ana Ruiz", whole("Oak St"), kMon))
      .add(work("Ana Ruiz", whole("Shop"), kTue))
      .add(off("Ana Ruiz", OffKind::Off, kWed, PartOfDay::HalfDay))
      .add(off("Ben Cole", OffKind::Sick, kTue));
  // An open slot that names someone, and a person with neither job nor
  // status, do not make that person looked at.
  Assignment slot = open_slot("Oak St", kMon);
  slot.person = "Cy Diaz";
  Assignment nothing;
  nothing.person = "Dee Fox";
  nothing.date = oct(kMon);
  check.add(slot).add(nothing);
  // The Monday records keep the findings' order: not booked first, then unstaffed.
  EXPECT_EQ(lines(check.run()), (Lines{"Not booked: Ben Cole has nothing on Mon 10/12.",
                                       "Unstaffed: Oak St still needs someone on Mon 10/12.",
                                       "Not booked: Ben Cole has nothing on Wed 10/14."}));
}

// Past kListedNotBooked days someone is not booked, the first in the findings'
// order (by date, then name) are listed and the rest counted: 400 people on
// the roster and 260 dates, with someone else on each, make 104,000 such
// days, of which the first 250 dates' are listed.
TEST(NotBooked, PastTheListedOnesTheRestAreCounted) {
  // Twenty first names by twenty last names make a roster of 400 people.
  const std::vector<std::string> firsts = {"Ana", "Ben", "Cy",   "Dee", "Eli", "Fay", "Gus",
                                           "Hal", "Ida", "Jon",  "Kim", "Lou", "Max", "Ned",
                                           "Ola", "Pat", "Quin", "Rex", "Sal", "Tia"};
  const std::vector<std::string> lasts = {"Ames", "Bell", "Cole", "Diaz", "Egan", "Ford", "Gray",
                                          "Hunt", "Ivey", "Judd", "Kerr", "Lamb", "Moss", "Nash",
                                          "Owen", "Pike", "Quay", "Ruiz", "Shaw", "Tate"};
  Check check;
  check.settings.workdays.fill(true);
  check.reading.roster.emplace();
  // Last names form the outer loop, so the roster ends with "Tia Tate"; in byte order it also
  // sorts last, and "Ana Ames" sorts first.
  for (const std::string& last : lasts) {
    for (const std::string& first : firsts) check.reading.roster->push_back(first + " " + last);
  }
  constexpr int kDates = 260;
  for (int d = 0; d < kDates; ++d) {
    const Date date = *oct(1).add_days(d);
    check.reading.dates.push_back(date);
    // Zed Young, who is not on the roster, works every date, so every date is planned and each
    // roster person is missed on each date.
    Assignment a = work("Zed Young", whole("Oak St"), 1);
    a.date = date;
    check.add(std::move(a));
  }
  const Problems problems = check.run();
  // Exactly kListedNotBooked findings are kept; every one of them is a not-booked finding, since
  // nothing else is wrong in the reading.
  ASSERT_EQ(problems.findings.size(), kListedNotBooked);
  const std::size_t people = check.reading.roster->size();
  // The listed count is taken as whole dates of 400 people each, so the last listed date is oct(1)
  // moved by that many dates minus one, and its last finding is the last name by byte order.
  const Date last_listed = *oct(1).add_days(kListedNotBooked / people - 1);
  // Only the message is compared here, without the label that lines() would add.
  EXPECT_EQ(problems.findings.front().message, "Ana Ames has nothing on Thu 10/1.");
  EXPECT_EQ(problems.findings.back().date, last_listed);
  EXPECT_EQ(*problems.findings.back().person, "Tia Tate");
  EXPECT_TRUE(std::ranges::is_sorted(problems.findings, {}, &Finding::date));
  // Each counted day is one person on one date, and every roster person is among them.
  ASSERT_EQ(problems.not_booked_more.days.size(), people * kDates - kListedNotBooked);
  EXPECT_EQ(problems.not_booked_more.people.size(), people);
  // Counted days hold a person's number, below the roster's size, and a date after the last listed
  // one.
  for (const auto& [person, date] : problems.not_booked_more.days) {
    ASSERT_LT(person, people);
    ASSERT_GT(date, last_listed);
  }
}

// Either name of an open same-person question may have the other's days, the
// question listed or only counted beyond the listed ones: on a day the other
// has an entry, neither is said to have nothing. A same-site question leaves
// its people looked at.
TEST(NotBooked, NamesOfOpenQuestionsListedOrNotAreUndecided) {
  // On Monday Cy Dias (in a listed question) and Dee Foxx (only counted) work, so neither Cy Diaz
  // nor Dee Fox is reported that day. On Tuesday nobody but Ana works, so all three are reported.
  // Eve Park's same-site question does not spare her on either day.
  Check check;
  check.dates({kMon, kTue});
  check.reading.roster = std::vector<std::string>{"Ana Ruiz", "Cy Diaz", "Dee Fox", "Eve Park"};
  check.add(work("Cy Dias", whole("Oak St"), kMon)).add(work("Dee Foxx", whole("Oak St"), kMon));
  check.add(work("Ana Ruiz", whole("Oak St"), kMon)).add(work("Ana Ruiz", whole("Oak St"), kTue));
  check.questions = {SamePerson{"Cy Diaz", "Cy Dias"}, SameSite{"Eve Park", "Oak St"}};
  check.unlisted_people = {{"Dee Fox", "Dee Foxx"}};
  EXPECT_EQ(lines(check.run()), (Lines{"Not booked: Eve Park has nothing on Mon 10/12.",
                                       "Not booked: Cy Diaz has nothing on Tue 10/13.",
                                       "Not booked: Dee Fox has nothing on Tue 10/13.",
                                       "Not booked: Eve Park has nothing on Tue 10/13."}));
}

// Helper 2, a placeholder on the roster, is never reported; Cy Diaz, named on an open slot, is
// reported as having nothing.
TEST(NotBooked, AnOpenSlotDoesNotBookItsPerson) {
  Check check;
  check.dates({kMon});
  check.reading.roster = std::vector<std::string>{"Cy Diaz", "Helper 2"};
  Assignment slot = open_slot("Oak St", kMon);
  slot.person = "Cy Diaz";
  check.add(slot);
  EXPECT_EQ(lines(check.run()), (Lines{"Not booked: Cy Diaz has nothing on Mon 10/12.",
                                       "Unstaffed: Oak St still needs someone on Mon 10/12."}));
}

// ---------------------------------------------------------------------------
// Unstaffed

TEST(Unstaffed, ListedJobs) {
  // Oak St is staffed both days. Elm Ave is missed on Monday, has a job status on Tuesday, and on
  // Saturday, no working day, is reported only for its open slot. "the shop" and "Travel" are
  // listed but never reported.
  Check check;
  check.dates({kMon, kTue, kSat});
  check.reading.jobs = {"Oak St", "Elm Ave", "the shop", "Travel"};
  check.reading.job_status_days = {{"Elm Ave", oct(kTue)}};
  check.add(work("Ana Ruiz", whole("Oak St"), kMon))
      .add(work("Ana Ruiz", whole("Oak St"), kTue))
      .add(open_slot("Elm Ave", kSat));
  EXPECT_EQ(lines(check.run()), (Lines{"Unstaffed: Nobody is on Elm Ave on Mon 10/12.",
                                       "Unstaffed: Elm Ave still needs someone on Sat 10/17."}));
}

// Without a list, a job is expected on the working days between its first and last date inside one
// week: Monday and Thursday leave Tuesday and Wednesday missed, while a single day, dates in two
// different weeks, or a Saturday expect nothing more.
TEST(Unstaffed, WithoutAJobListWithinEachWeek) {
  const struct {
    const char* what;
    std::vector<int> worked;
    Lines expected;
  } cases[] = {
      {"Monday and Thursday",
       {kMon, kThu},
       {"Unstaffed: Nobody is on Oak St on Tue 10/13.",
        "Unstaffed: Nobody is on Oak St on Wed 10/14."}},
      {"Monday only", {kMon}, {}},
      {"Friday and the next Monday", {kFri, 19}, {}},
      {"Monday and Saturday: Saturday is not a working day", {kMon, kSat}, {}},
      {"Monday and next Wednesday", {kMon, 21}, {}},  // one date in each week
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    // Two weeks of dates: Monday 12 to Wednesday 21, the weekend of 17 and 18 among them.
    check.dates({kMon, kTue, kWed, kThu, kFri, kSat, 18, 19, 20, 21});
    for (int d : c.worked) check.add(work("Ana Ruiz", whole("Oak St"), d));
    // Ana is busy elsewhere on the other days.
    for (int d : {kMon, kTue, kWed, kThu, kFri, 19, 20, 21}) {
      // Only the weekdays she is not at Oak St get the shop, so every weekday is planned and she
      // is never reported as not booked.
      if (std::find(c.worked.begin(), c.worked.end(), d) == c.worked.end())
        check.add(work("Ana Ruiz", whole("Shop"), d));
    }
    EXPECT_EQ(lines(check.run()), c.expected);
  }
}

// Tuesday is a day off for everyone, yet its open slot is still reported. Wednesday has only open
// slots, which plan the day, so Ana and Ben are reported as having nothing and Oak St gives no
// "Nobody is on" record. The shop's gap on Tuesday and Wednesday is never reported, and Elm Ave
// appears only once, so it expects no other day.
TEST(Unstaffed, DaysOffOpenSlotsAndShops) {
  Check check;
  check.dates({kMon, kTue, kWed, kThu});
  check.settings.days_off = {oct(kTue)};
  check.add(work("Ana Ruiz", whole("Oak St"), kMon))
      .add(work("Ana Ruiz", whole("Oak St"), kThu))
      // Wednesday: an open slot and nobody on it gives only the open slot; the
      // day off for everyone still shows its open slot.
      .add(open_slot("Oak St", kWed))
      .add(open_slot("Oak St", kTue))
      // The shop with gaps is never "nobody on"; an open slot there is.
      .add(work("Ben Cole", whole("Shop"), kMon))
      .add(work("Ben Cole", whole("Shop"), kThu))
      .add(open_slot("Shop", kWed))
      .add(work("Ben Cole", whole("Elm Ave"), kTue));
  EXPECT_EQ(lines(check.run()), (Lines{"Unstaffed: Oak St still needs someone on Tue 10/13.",
                                       "Not booked: Ana Ruiz has nothing on Wed 10/14.",
                                       "Not booked: Ben Cole has nothing on Wed 10/14.",
                                       "Unstaffed: Oak St still needs someone on Wed 10/14.",
                                       "Unstaffed: Shop still needs someone on Wed 10/14."}));
}

// A date on which every employee is off for the whole day is closed: no job is expected on it.
// Subcontractors neither keep a day open nor are needed to close it. A morning off, or a single
// person off, leaves the day open.
TEST(Unstaffed, AClosedDayIsNoWorkingDayForTheJobs) {
  const struct {
    const char* what;
    std::vector<Assignment> tuesday;  // beside Ana on Oak St and Ben on Elm Ave Mon and Wed
    Lines expected;
  } cases[] = {
      {"everyone off for the holiday: closed",
       {off("Ana Ruiz", OffKind::Holiday, kTue), off("Ben Cole", OffKind::Holiday, kTue)},
       {}},
      {"everyone off, one of them working all the same: closed, and the clash is said",
       {off("Ana Ruiz", OffKind::Off, kTue), off("Ben Cole", OffKind::Off, kTue),
        work("Ana Ruiz", whole("Oak St"), kTue)},
       {"Assigned while off: Ana Ruiz is off on Tue 10/13 but is also on Oak St."}},
      {"everyone off, a subcontractor at one of the jobs: closed all the same",
       {off("Ana Ruiz", OffKind::Holiday, kTue), off("Ben Cole", OffKind::Holiday, kTue),
        work("Apex Electric LLC", whole("Oak St"), kTue)},
       {}},
      {"everyone off, the subcontractor too: closed",
       {off("Ana Ruiz", OffKind::Holiday, kTue), off("Ben Cole", OffKind::Holiday, kTue),
        off("Apex Electric LLC", OffKind::Holiday, kTue)},
       {}},
      {"only one person off: the jobs are still expected",
       {off("Ana Ruiz", OffKind::Holiday, kTue), work("Ben Cole", whole("Elm Ave"), kTue)},
       {"Unstaffed: Nobody is on Oak St on Tue 10/13."}},
      {"everyone off for a morning only: the jobs are still expected",
       {off("Ana Ruiz", OffKind::Off, kTue, PartOfDay::Morning),
        off("Ben Cole", OffKind::Off, kTue, PartOfDay::Morning)},
       {"Unstaffed: Nobody is on Elm Ave on Tue 10/13.",
        "Unstaffed: Nobody is on Oak St on Tue 10/13."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is run with a job list and without one and must give the same records.
    for (const bool listed : {false, true}) {
      Check check;
      check.dates({kMon, kTue, kWed});
      if (listed) check.reading.jobs = {"Oak St", "Elm Ave"};
      for (int d : {kMon, kWed}) {
        check.add(work("Ana Ruiz", whole("Oak St"), d)).add(work("Ben Cole", whole("Elm Ave"), d));
      }
      for (const Assignment& a : c.tuesday) check.add(a);
      EXPECT_EQ(lines(check.run()), c.expected);
    }
  }
  // A schedule of one person: their day off is no closed day.
  Check alone;
  alone.dates({kMon, kTue, kWed});
  alone.reading.jobs = {"Oak St"};
  alone.add(work("Ana Ruiz", whole("Oak St"), kMon))
      .add(off("Ana Ruiz", OffKind::Holiday, kTue))
      .add(work("Ana Ruiz", whole("Oak St"), kWed));
  EXPECT_EQ(lines(alone.run()), Lines{"Unstaffed: Nobody is on Oak St on Tue 10/13."});
  // Nor is it beside a subcontractor: one employee still.
  Check with_firm = alone;
  with_firm.add(work("Apex Electric LLC", whole("Elm Ave"), kTue));
  EXPECT_EQ(lines(with_firm.run()), Lines{"Unstaffed: Nobody is on Oak St on Tue 10/13."});
}

// ---------------------------------------------------------------------------
// Collection, chips and order

TEST(FindProblems, AnEmptyReadingReportsRosterAndJobs) {
  // Monday has no entry of anyone here, and Saturday is no working day.
  Check check;
  check.dates({kMon, kSat});
  check.reading.roster = std::vector<std::string>{"Ana Ruiz"};
  check.reading.jobs = {"Oak St"};
  // Monday is planned by one entry of anyone; without one it is not a planned
  // day and says so in a note instead.
  Check planned = check;
  planned.add(work("Ben Cole", whole("Shop"), kMon));
  EXPECT_EQ(lines(planned.run()), (Lines{"Not booked: Ana Ruiz has nothing on Mon 10/12.",
                                         "Unstaffed: Nobody is on Oak St on Mon 10/12."}));
  EXPECT_EQ(lines(check.run()), Lines{});
  EXPECT_EQ(unplanned_notes(check.reading, check.settings),
            Lines{"Nothing is planned on Mon 10/12."});
  // A check with nothing at all in it gives no records.
  EXPECT_EQ(lines(Check{}.run()), Lines{});
}

// Ana and Ben both work Monday 12 in every case; the dates run to Sunday 25, and each case adds
// entries or settings days off and gives the findings and unplanned_notes' notes it expects.
TEST(FindProblems, DaysWithNoEntryAtAllAreNotPlanned) {
  const struct {
    const char* what;
    std::vector<Assignment> extra;  // beside Ana and Ben at work on Mon 10/12
    std::set<Date> days_off;
    Lines findings;
    Lines notes;
  } cases[] = {
      {"the weeks after the filled one: one range over the weekend",
       {},
       {},
       {},
       {"Nothing is planned from Tue 10/13 to Fri 10/23."}},
      {"one booking breaks the range and the others are missed on that day only",
       {work("Ana Ruiz", whole("Oak St"), 19)},
       {},
       {"Not booked: Ben Cole has nothing on Mon 10/19."},
       {"Nothing is planned from Tue 10/13 to Fri 10/16.",
        "Nothing is planned from Tue 10/20 to Fri 10/23."}},
      {"a day off or an open slot plans the day; a day off in the settings is no gap",
       {off("Ana Ruiz", OffKind::Vacation, kTue), open_slot("Elm Ave", 22)},
       {oct(kWed)},
       {"Not booked: Ben Cole has nothing on Tue 10/13.",
        "Not booked: Ana Ruiz has nothing on Thu 10/22.",
        "Not booked: Ben Cole has nothing on Thu 10/22.",
        "Unstaffed: Elm Ave still needs someone on Thu 10/22."},
       {"Nothing is planned from Thu 10/15 to Wed 10/21.", "Nothing is planned on Fri 10/23."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    // The dates are appended one by one, Monday 12 to Sunday 25, weekends included.
    for (int d = kMon; d <= 25; ++d) check.dates({d});
    check.settings.days_off = c.days_off;
    check.add(work("Ana Ruiz", whole("Oak St"), kMon))
        .add(work("Ben Cole", whole("Elm Ave"), kMon));
    for (const Assignment& a : c.extra) check.add(a);
    EXPECT_EQ(lines(check.run()), c.findings);
    EXPECT_EQ(unplanned_notes(check.reading, check.settings), c.notes);
  }
}

// A job status on Tuesday plans the date, so unplanned_notes says nothing of it and Ana is still
// reported as not booked.
TEST(FindProblems, AJobStatusPlansTheDay) {
  // Everything rained out on Tuesday: the day was planned, so nobody on it is
  // still missed.
  Check check;
  check.dates({kMon, kTue});
  check.reading.job_status_days = {{"Oak St", oct(kTue)}};
  check.add(work("Ana Ruiz", whole("Oak St"), kMon));
  EXPECT_EQ(lines(check.run()), Lines{"Not booked: Ana Ruiz has nothing on Tue 10/13."});
  EXPECT_EQ(unplanned_notes(check.reading, check.settings), Lines{});
}

// The vacation entry names a job too, but only its time off counts: Elm Ave gains no staffed day,
// and Ana's status books her on Tuesday.
TEST(FindProblems, ADayOffWithAJobRecordsOnlyTheDayOff) {
  Check check;
  check.dates({kMon, kTue});
  check.add(work("Ana Ruiz", whole("Oak St"), kMon));
  Assignment a = off("Ana Ruiz", OffKind::Vacation, kTue);
  a.job = "Elm Ave";
  check.add(a);
  // Elm Ave gets no staffed day and no date: no "nobody on", no clash.
  EXPECT_EQ(lines(check.run()), Lines{});
}

// A chip's number is put on each finding whose person (for a person chip) or job (for a job chip)
// is the chip's second name, whether or not its first name is written in the reading. A job chip
// whose second name is a person, or a person chip whose second name is a job, touches nothing.
TEST(FindProblems, ChipsTouchTheirFindings) {
  Check check;
  check.dates({kMon});
  check.person_groups = {{"Bob", "Robert Lee"}};
  check.job_groups = {{"Oak Street", "Oak St"}};
  check.chips = {
      {"Bob", "Robert Lee", ChipKind::Person, MatchReason::Nickname},
      {"Oak Street", "Oak St", ChipKind::Job, MatchReason::Address},
      {"Oak St", "Robert Lee", ChipKind::Job, MatchReason::Spelling},  // a job chip by name only
      {"Bobby", "Robert Lee", ChipKind::Person, MatchReason::Nickname},
      {"Elm", "Elm Ave", ChipKind::Job, MatchReason::OnlyMatch},
      {"Ana", "Oak St", ChipKind::Person, MatchReason::Spelling},
  };
  check.add(work("Bob", whole("Oak Street"), kMon))
      .add(work("Robert Lee", whole("Pine Rd"), kMon))
      .add(open_slot("Elm Ave", kMon))
      .add(open_slot("Oak St", kMon));
  const Problems p = check.run();
  ASSERT_EQ(lines(p), (Lines{"Double-booked: Robert Lee is at Oak St and Pine Rd on Mon 10/12.",
                             "Unstaffed: Elm Ave still needs someone on Mon 10/12.",
                             "Unstaffed: Oak St still needs someone on Mon 10/12."}));
  // The double booking gets Bob's and Bobby's person chips and Oak Street's job chip, in chip
  // order.
  EXPECT_EQ(p.findings[0].chips, (std::vector<std::uint64_t>{0, 1, 3}));
  EXPECT_EQ(p.findings[1].chips, (std::vector<std::uint64_t>{4}));
  // The open slot at Oak St has no person, so only the job chip touches it.
  EXPECT_EQ(p.findings[2].chips, (std::vector<std::uint64_t>{1}));  // no person chip
}

TEST(FindProblems, FinalOrder) {
  Check check;
  check.dates({kMon, kTue});
  // Lower-case names sort after upper-case ones in byte order, which puts "ann Lee" after "Zed
  // Young".
  check.reading.roster = std::vector<std::string>{"ann Lee", "Zed Young", "Al Bee"};
  check.reading.jobs = {"b Yard St", "A Yard St"};
  check.add(open_slot("Zulu Rd", kTue))
      .add(open_slot("a Road", kTue))
      .add(work("Al Bee", whole("Oak St"), kTue))
      .add(work("Al Bee", whole("Elm Ave"), kTue))
      .add(work("Al Bee", part("Elm Ave", PartOfDay::Morning), kMon))
      .add(work("Al Bee", part("Oak St", PartOfDay::Afternoon), kMon))
      .add(work("ann Lee", whole("Shop"), kMon))
      .add(work("ann Lee", whole("Oak St"), kMon));
  const Problems p = check.run();
  EXPECT_EQ(lines(p),
            (Lines{
                // Monday: not booked, then unstaffed by job name (upper case first).
                "Not booked: Zed Young has nothing on Mon 10/12.",
                "Unstaffed: Nobody is on A Yard St on Mon 10/12.",
                "Unstaffed: Nobody is on b Yard St on Mon 10/12.",
                // Tuesday: double-booked, not booked by name bytes, then every
                // unstaffed finding by job name, open slots and nobody-on mixed.
                "Double-booked: Al Bee is at Oak St and Elm Ave on Tue 10/13.",
                "Not booked: Zed Young has nothing on Tue 10/13.",
                "Not booked: ann Lee has nothing on Tue 10/13.",
                "Unstaffed: Nobody is on A Yard St on Tue 10/13.",
                "Unstaffed: Zulu Rd still needs someone on Tue 10/13.",
                "Unstaffed: a Road still needs someone on Tue 10/13.",
                "Unstaffed: Nobody is on b Yard St on Tue 10/13.",
                // Notes by date, kind, person.
                "Split day: Al Bee splits Mon 10/12 between Elm Ave and Oak St at different "
                "times.",
                "Shop and a job: ann Lee is at Shop and Oak St on Mon 10/12.",
            }));
  // A second run over the same input gives equal records, in the same order.
  EXPECT_EQ(check.run(), p);  // the same input, the same lists
}

}  // namespace
}  // namespace kestrova
