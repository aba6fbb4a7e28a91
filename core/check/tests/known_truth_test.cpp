// Every reading checked against a known week: one truth drawn from a seed,
// written in every layout, spelling and file format of the generator's
// tables, must give the findings worked out from the truth itself. Where a
// spelling leaves a real doubt (a first name two people have), the check may
// ask, and each answer as the truth says leads to the truth's findings; no
// other question may be asked.
//
// The fixed seeds below run in CI and leave out the forms the tables mark as
// read wrong today. The long run takes its seeds from the environment:
//   KESTROVA_TRUTH_SEEDS=1-500    seeds 1 to 500 ("1-" runs until stopped)
//   KESTROVA_TRUTH_ALL=1          also the forms marked as read wrong, and on
//                                 each seed one of the marked truth features
// and writes every form in every file format; it prints each failing form
// once in full and a count per form every 20 seeds and at the end.
#include "known_truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/check/analysis.h"
#include "core/check/analyze.h"
#include "core/check/pipeline.h"
#include "core/model/matcher.h"
#include "test_values.h"

namespace kestrova {
namespace {

using namespace testing::truth;

constexpr unsigned kCiSeeds[] = {1, 2, 3, 4, 5, 6};
// How often an answered check may raise new questions before it counts as
// asking for ever.
constexpr int kMostRounds = 6;

struct Mode {
  unsigned first = 0;
  unsigned last = 0;  // 0: until stopped
  bool long_run = false;
  bool everything = false;  // also the forms marked as read wrong today
};

Mode mode_from_environment() {
  Mode mode;
  const char* seeds = std::getenv("KESTROVA_TRUTH_SEEDS");
  const char* all = std::getenv("KESTROVA_TRUTH_ALL");
  mode.everything = all && std::string(all) == "1";
  if (!seeds) return mode;
  mode.long_run = true;
  const std::string text = seeds;
  const std::size_t dash = text.find('-');
  mode.first = static_cast<unsigned>(std::stoul(text.substr(0, dash)));
  mode.last = dash == std::string::npos ? mode.first
              : dash + 1 < text.size()  ? static_cast<unsigned>(std::stoul(text.substr(dash + 1)))
                                        : 0;
  return mode;
}

// What one rendering's check gave, in the truth's terms.
struct Outcome {
  std::vector<std::string> lines;     // finding_line of each finding and note
  std::vector<std::string> problems;  // read errors and questions that should not be
};

class Reader {
 public:
  Reader(const Truth& t, const Written& w) : t_(t), w_(w) {}

  std::string person(const std::string& text) const {
    const auto found = w_.people.find(normal_form(text));
    return found != w_.people.end() ? t_.people[static_cast<std::size_t>(found->second)].full()
                                    : "?" + text;
  }
  std::string job(const std::string& text) const {
    const auto found = w_.jobs.find(normal_form(text));
    return found != w_.jobs.end() ? t_.jobs[static_cast<std::size_t>(found->second)].name
                                  : "?" + text;
  }
  std::vector<std::string> jobs(const std::vector<std::string>& texts) const {
    std::vector<std::string> out;
    for (const std::string& text : texts) out.push_back(job(text));
    return out;
  }
  bool doubtful(const std::string& text) const { return w_.doubtful.contains(normal_form(text)); }

 private:
  const Truth& t_;
  const Written& w_;
};

Outcome check(const Truth& t, const Rendering& r, const SourceInput& input) {
  Outcome out;
  const Reader names(t, r.written);
  Answers answers;
  for (int round = 0; round < kMostRounds; ++round) {
    const Analysis a = run_check(input, t.settings, answers, NoModel{});
    if (a.error) {
      out.problems.push_back("read error: " + a.error->detail);
      return out;
    }
    bool asked = false;
    for (const Question& q : a.questions) {
      if (find_answer(answers, q)) continue;
      asked = true;
      Answer answer = AnswerNo{};
      if (const auto* same = std::get_if<SamePerson>(&q)) {
        const std::string x = names.person(same->a);
        const std::string y = names.person(same->b);
        if (x == y) answer = AnswerYes{};
        if (!names.doubtful(same->a) && !names.doubtful(same->b))
          out.problems.push_back("asked: " + question_wording(q).text);
      } else if (const auto* site = std::get_if<SameSite>(&q)) {
        if (names.job(site->a) == names.job(site->b)) answer = AnswerYes{};
        out.problems.push_back("asked: " + question_wording(q).text);
      } else {
        out.problems.push_back("asked: " + question_wording(q).text);
        return out;
      }
      answers.items.push_back(AnswerItem{clone_question(q), answer});
    }
    if (asked) continue;
    for (const Finding& f : a.findings) {
      const std::string who = f.kind == FindingKind::Unstaffed
                                  ? names.job(f.site.value_or(""))
                                  : names.person(f.person.value_or(""));
      out.lines.push_back(finding_line(
          f.date, finding_kind_name(f.kind), who,
          f.kind == FindingKind::Unstaffed ? std::vector<std::string>{} : names.jobs(f.sites)));
    }
    for (const InfoNote& n : a.info)
      out.lines.push_back(finding_line(n.date, overlap_kind_name(n.kind), names.person(n.person),
                                       names.jobs(n.sites)));
    std::ranges::sort(out.lines);
    return out;
  }
  out.problems.push_back("still asking after " + std::to_string(kMostRounds) +
                         " rounds of answers");
  return out;
}

// The lines of `a` that are not in `b`, as a multiset difference.
std::vector<std::string> minus(const std::vector<std::string>& a,
                               const std::vector<std::string>& b) {
  std::vector<std::string> out;
  std::ranges::set_difference(a, b, std::back_inserter(out));
  return out;
}

std::string report(const Truth& t, const std::string& form, const Rendering& r,
                   const std::vector<std::string>& want, const Outcome& got) {
  std::ostringstream s;
  s << "seed " << t.seed << ", " << form << " (today " << t.settings.today.format("%Y-%m-%d")
    << ", workdays Mon-Fri)\n"
    << delimited(r.rows, ',');
  for (const std::string& line : minus(want, got.lines)) s << "  missing: " << line << "\n";
  for (const std::string& line : minus(got.lines, want)) s << "  extra:   " << line << "\n";
  for (const std::string& line : got.problems) s << "  " << line << "\n";
  return s.str();
}

struct Tally {
  std::map<std::string, std::pair<int, unsigned>> failures;  // form: count, first seed
  int checks = 0;
};

// Checks every form of one seed; returns the failure reports.
std::vector<std::string> run_seed(unsigned seed, const Mode& mode, Tally& tally) {
  std::vector<std::string> reports;
  // Everything tried: each seed adds at most one of the truth's features the
  // engine reads wrong, so that a failure names its cause.
  Features features;
  std::string with;
  const std::size_t kinds = std::size(kFeatures);
  for (std::size_t i = 0; i < kinds; ++i) {
    const FeatureForm& f = kFeatures[i];
    features.*f.feature = !f.fails || (mode.everything && seed % (kinds + 1) == i + 1);
    if (f.fails && features.*f.feature) with = std::string(" + ") + f.name;
  }
  const Truth t = make_truth(seed, features);
  const std::vector<std::string> want = expected(t);
  std::set<std::string> done;
  std::size_t turn = seed;
  for (const LayoutForm& layout : kLayouts) {
    if (layout.fails && !mode.everything) continue;
    if (layout.layout == Layout::CrewBoard && t.crews.empty()) continue;
    const bool firm = std::ranges::any_of(t.people, &Person::is_firm);
    if (layout.fails_with_firm && firm && !mode.everything) continue;
    for (const SpellingForm& spelling : kSpellings) {
      if ((spelling.fails || pair_fails(layout, spelling.spelling) ||
           (spelling.fails_with_shared_first && t.shared_first >= 0)) &&
          !mode.everything)
        continue;
      const Rendering r = render(t, layout, spelling.spelling);
      const std::string text = delimited(r.rows, ',');
      // A spelling that changes nothing in this truth was checked already.
      if (!done.insert(text).second) continue;
      std::vector<const EncodingForm*> encodings;
      for (const EncodingForm& e : kEncodings) {
        if (!e.fails || mode.everything) encodings.push_back(&e);
      }
      if (!mode.long_run) encodings = {encodings[turn++ % encodings.size()]};
      for (const EncodingForm* encoding : encodings) {
        const std::string form =
            std::string(layout.name) + " / " + spelling.name + " / " + encoding->name + with;
        const Outcome got = check(t, r, encode(r.rows, encoding->encoding));
        ++tally.checks;
        if (got.lines == want && got.problems.empty()) continue;
        auto& [count, first] = tally.failures[form];
        if (count++ == 0) first = seed;
        if (!mode.long_run || count == 1) reports.push_back(report(t, form, r, want, got));
      }
    }
  }
  return reports;
}

void print_tally(const Tally& tally, unsigned seeds) {
  std::cout << "known truth: " << seeds << " seeds, " << tally.checks << " checks, "
            << tally.failures.size() << " failing forms\n";
  for (const auto& [form, count] : tally.failures)
    std::cout << "  " << count.first << "x (first seed " << count.second << "): " << form << "\n";
  std::cout.flush();
}

TEST(KnownTruth, EveryFormGivesTheTruthsFindings) {
  const Mode mode = mode_from_environment();
  Tally tally;
  if (!mode.long_run) {
    for (const unsigned seed : kCiSeeds) {
      for (const std::string& failure : run_seed(seed, mode, tally)) ADD_FAILURE() << failure;
    }
    return;
  }
  unsigned seeds = 0;
  for (unsigned seed = mode.first; mode.last == 0 || seed <= mode.last; ++seed) {
    for (const std::string& failure : run_seed(seed, mode, tally)) std::cout << failure << "\n";
    if (++seeds % 20 == 0) print_tally(tally, seeds);
  }
  print_tally(tally, seeds);
  EXPECT_TRUE(tally.failures.empty());
}

// The truth's own findings are worked out right on a week small enough to
// follow by hand: a guard for the oracle the test above leans on.
TEST(KnownTruth, OracleOnAWeekByHand) {
  Truth t;
  t.days = {testing::ymd(2026, 10, 12), testing::ymd(2026, 10, 13), testing::ymd(2026, 10, 14)};
  const auto person = [](const char* first, const char* last) {
    Person p;
    p.first = p.plain_first = first;
    p.last = p.plain_last = last;
    return p;
  };
  Person firm;
  firm.firm = "Apex Electric LLC";
  t.people = {person("Ann", "Lee"), person("Bo", "Diaz"), person("Cy", "Ray"), firm};
  t.jobs = {Job{"Oak St", "1", false}, Job{"Elm St", "2", false}, Job{"Shop", "", true}};
  const auto hours = [](int from, int to) { return std::pair{from * 60, to * 60}; };
  t.bookings = {
      {0, 0, 0, {}, {}, -1},
      {0, 0, 1, {}, hours(7, 9), -1},  // two jobs, one of them all day: double-booked
      {1, 0, 1, {}, {}, -1},
      {3, 0, 0, {}, {}, -1},
      {3, 0, 1, {}, {}, -1},           // a firm at two jobs: normal
      {0, 1, 2, {}, hours(7, 8), -1},  // the shop, then a job
      {0, 1, 0, {}, hours(8, 15), -1},
      {1, 1, -1, Off::PTO, {}, -1},
      {1, 1, 0, {}, hours(19, 5), -1},  // a night on a day off
      {2, 1, 0, {}, hours(19, 5), -1},
      {2, 2, 1, {}, hours(4, 12), -1},  // starts before the night ends: double-booked
      {1, 2, 1, {}, hours(7, 15), -1},  // starts after the night ends: no clash
  };
  EXPECT_EQ(expected(t),
            (std::vector<std::string>{
                "Mon 10/12 | DoubleBooked | Ann Lee | Elm St, Oak St",
                "Mon 10/12 | NotBooked | Cy Ray",
                "Mon 10/12 | SubcontractorMultiSite | Apex Electric LLC | Elm St, Oak St",
                "Tue 10/13 | AssignedWhileOff | Bo Diaz | Oak St",
                "Tue 10/13 | InternalPlusSite | Ann Lee | Oak St, Shop",
                "Tue 10/13 | Unstaffed | Elm St",
                "Wed 10/14 | DoubleBooked | Cy Ray | Elm St, Oak St",
                "Wed 10/14 | NotBooked | Ann Lee",
                "Wed 10/14 | Unstaffed | Oak St",
            }));
}

}  // namespace
}  // namespace kestrova
