// Group resolution, the person pass, the site pass and the whole matching run.
#include "core/match/matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/check/example.h"
#include "core/layout/cells.h"
#include "core/text/classify.h"
#include "fake_matcher.h"
#include "test_support/random_texts.h"

namespace kestrova {

// Readable failure messages.
void PrintTo(const Chip& c, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(c.written) << " -> " << ::testing::PrintToString(c.treated)
      << (c.kind == ChipKind::Job ? ", job, " : ", person, ") << match_reason_name(c.reason) << "}";
}
// gtest looks for a PrintTo overload in the value's own namespace, so failed EXPECT_EQ checks on
// chips and questions show both quoted texts instead of raw bytes. This overload and the SameSite
// one differ only in their label, so a failure shows which kind of question was expected.
void PrintTo(const SamePerson& q, std::ostream* os) {
  *os << "SamePerson{" << ::testing::PrintToString(q.a) << ", " << ::testing::PrintToString(q.b)
      << "}";
}
// Same shape as the SamePerson printer. The label matters because one Questions vector may hold
// both kinds, as the whole-run tests below expect.
void PrintTo(const SameSite& q, std::ostream* os) {
  *os << "SameSite{" << ::testing::PrintToString(q.a) << ", " << ::testing::PrintToString(q.b)
      << "}";
}

namespace {

using Names = std::vector<std::string>;
using Chips = std::vector<Chip>;
using Questions = std::vector<Question>;

// Short aliases for the two chip kinds keep the many Chip literals below on one line each.
constexpr auto kPerson = ChipKind::Person;
constexpr auto kJob = ChipKind::Job;

using testing::FakeMatcher;

// A NoModel passed to match_names. The last tests show that the questions and groups it leaves
// equal those of a matcher with no opinion on any pair.
const NoModel kNoModel;

// A judge that never decides. resolve_groups then falls through to asking a question for every
// unsure pair that no answer settles. Being a real callable, it also makes resolve_groups remember
// each pair, which the Judge{} test compares against.
Verdict no_opinion(std::string_view, std::string_view) {
  return Verdict::NoOpinion;
}

// Keeps the order given, which matters: for one subject a later answer replaces an earlier one, as
// the No-then-Yes check below relies on. The pairs are moved out of the by-value vector.
Answers answers_of(std::vector<std::pair<Question, Answer>> items) {
  Answers answers;
  for (auto& [q, a] : items) answers.items.push_back({std::move(q), std::move(a)});
  return answers;
}

// Every name in a cell of its own.
Reading people_reading(const Names& people) {
  // One assignment per name, all on the same job text, so the site pass sees a single job and adds
  // no chips of its own.
  Reading reading;
  // Rows count up from 0 in column 1, so no two names share a cell; names from one cell are never
  // compared.
  std::uint32_t row = 0;
  for (const std::string& p : people) {
    Assignment a;
    a.person = p;
    a.job = "Job";
    // Cell fields are row, column and a third index held at 0.
    a.cell = {row++, 1, 0};
    reading.assignments.push_back(std::move(a));
  }
  return reading;
}

// Every job written in a cell of its own, with nobody on it.
Reading jobs_reading(const Names& jobs) {
  // One unstaffed assignment per job text, with no person, so only the site pass has anything to
  // group.
  Reading reading;
  std::uint32_t row = 0;
  for (const std::string& j : jobs) {
    Assignment a;
    a.job = j;
    a.unstaffed = true;
    // Distinct rows keep every job text in a cell of its own, as in people_reading.
    a.cell = {row++, 1, 0};
    reading.assignments.push_back(std::move(a));
  }
  return reading;
}

// ---------------------------------------------------------------------------
// Group resolution

TEST(ResolveGroups, NothingToGroup) {
  // An empty name list gives no roots, chips or questions, even with no pairs at all.
  const GroupResult none = resolve_groups(kPerson, Names{}, {}, {}, no_opinion);
  EXPECT_TRUE(none.roots.empty());
  EXPECT_TRUE(none.chips.empty());
  EXPECT_TRUE(none.questions.empty());

  const Names names = {"Ann", "Bo"};
  // Two names and no pairs: each is its own root, keeps its own text as display name, and nothing
  // is chipped or asked.
  const GroupResult alone = resolve_groups(kPerson, names, {}, {}, no_opinion);
  EXPECT_EQ(alone.roots, (std::vector<NameId>{0, 1}));
  EXPECT_EQ(alone.display, names);
  EXPECT_TRUE(alone.chips.empty());
  EXPECT_TRUE(alone.questions.empty());
}

// Checks that an answered No removes a sure match, and how that answer's subject is matched.
TEST(ResolveGroups, NoToAChipUndoesItsSureMatch) {
  const Names names = {"A", "BB"};
  PairLists pairs;
  // A sure pair joins without a question; its reason is the one copied into the chip.
  pairs.sure = {{0, 1, MatchReason::Nickname}};
  const GroupResult joined = resolve_groups(kPerson, names, pairs, {}, no_opinion);
  // Both ids show the longer text, so the chip runs from the shorter written form to it.
  EXPECT_EQ(joined.display, (Names{"BB", "BB"}));
  EXPECT_EQ(joined.chips, (Chips{{"A", "BB", kPerson, MatchReason::Nickname}}));

  // The chip's two texts answered No: apart, no chip, and nothing asked, since
  // the pair is not in the work list.
  const Answers no = answers_of({{SamePerson{"A", "BB"}, AnswerNo{}}});
  // The No is checked before the sure edge joins, so ids 0 and 1 stay roots of their own.
  const GroupResult apart = resolve_groups(kPerson, names, pairs, no, no_opinion);
  EXPECT_EQ(apart.roots, (std::vector<NameId>{0, 1}));
  EXPECT_EQ(apart.display, names);
  EXPECT_TRUE(apart.chips.empty());
  EXPECT_TRUE(apart.questions.empty());

  // A No between a name and the display name of its trial group also vetoes,
  // and the subject ignores order and case; a later Yes replaces the No.
  const Answers no_reversed = answers_of({{SamePerson{"bb", " a "}, AnswerNo{}}});
  // The subject " a "/"bb" still names the pair A/BB: spaces, case and the order of the two texts
  // do not matter.
  EXPECT_TRUE(resolve_groups(kPerson, names, pairs, no_reversed, no_opinion).chips.empty());
  // Two answers on one subject: the later Yes wins, so the sure match and its one chip come back.
  const Answers yes_after =
      answers_of({{SamePerson{"A", "BB"}, AnswerNo{}}, {SamePerson{"A", "BB"}, AnswerYes{}}});
  EXPECT_EQ(resolve_groups(kPerson, names, pairs, yes_after, no_opinion).chips.size(), 1u);
}

// Three sure edges in a fixed order. The third links two ids already in one group, yet it still
// decides a chip's reason.
TEST(ResolveGroups, SurePairsAndChips) {
  // 0-2 then 1-2 then 0-1 (already together): every edge is recorded, but each
  // written text gets one chip, with the reason of the edge that joins it to
  // the name shown, or else of the first edge touching it.
  const Names names = {"Bob R", "Robert Reyes", "Rob Reyes"};
  PairLists pairs;
  pairs.sure = {
      {0, 2, MatchReason::Spelling}, {1, 2, MatchReason::Nickname}, {0, 1, MatchReason::Nickname}};
  const GroupResult r = resolve_groups(kPerson, names, pairs, {}, no_opinion);
  // All three ids share one root.
  EXPECT_EQ(r.roots, (std::vector<NameId>{1, 1, 1}));  // a union keeps its first root
  EXPECT_EQ(r.display, (Names{"Robert Reyes", "Robert Reyes", "Robert Reyes"}));
  // One chip per written text that differs from the display name. Id 0 takes Nickname from edge
  // 0-1, which joins it straight to the shown name, not Spelling from 0-2. Id 2 takes Nickname
  // from 1-2.
  EXPECT_EQ(r.chips, (Chips{{"Bob R", "Robert Reyes", kPerson, MatchReason::Nickname},
                            {"Rob Reyes", "Robert Reyes", kPerson, MatchReason::Nickname}}));

  // No edge to the name shown: the first edge's reason.
  PairLists chain;
  // Without the 0-1 edge, id 0 touches the shown name only through id 2, so its chip takes
  // Spelling from the first edge touching it.
  chain.sure = {{0, 2, MatchReason::Spelling}, {1, 2, MatchReason::Nickname}};
  EXPECT_EQ(resolve_groups(kPerson, names, chain, {}, no_opinion).chips,
            (Chips{{"Bob R", "Robert Reyes", kPerson, MatchReason::Spelling},
                   {"Rob Reyes", "Robert Reyes", kPerson, MatchReason::Nickname}}));
}

// Each case joins exactly two names and checks that both ids show the same display name.
TEST(ResolveGroups, DisplayNameTies) {
  struct Case {
    Names names;
    std::string display;
  };
  // The pairs come in both orders, so only the full-tie cases let position decide.
  for (const Case& c : std::vector<Case>{
           {{"Zoe Park", "Zo\u00EB Park"}, "Zo\u00EB Park"},  // accented wins on equal length
           {{"Zo\u00EB Park", "Zoe Park"}, "Zo\u00EB Park"},
           {{"Zoe Park", "Zoe Parks"}, "Zoe Parks"},  // longer wins, whatever its place
           {{"Ann Lee", "Ann Lea"}, "Ann Lee"},       // full tie: the lower id
           {{"Ann Lea", "Ann Lee"}, "Ann Lea"},
       }) {
    PairLists pairs;
    // The pair is listed high id first, so the lower id in a full tie is chosen by the rule, not
    // by the pair's order.
    pairs.sure = {{1, 0, MatchReason::Spelling}};
    const GroupResult r = resolve_groups(kPerson, c.names, pairs, {}, no_opinion);
    EXPECT_EQ(r.display[0], c.display) << c.names[0] << " / " << c.names[1];
    EXPECT_EQ(r.display[1], c.display) << c.names[0] << " / " << c.names[1];
  }
}

// Checks that unsure pairs never join and that questions are per group pair, using display names.
TEST(ResolveGroups, UnsurePairsBecomeOneQuestionPerTwoGroups) {
  // 0 and 1 are one group (display "Thomas Reyes"); both look like 2.
  const Names names = {"Tom Reyes", "Thomas Reyes", "Tomas Reyes", "Ann Lee", "Anne Lee"};
  PairLists pairs;
  pairs.sure = {{0, 1, MatchReason::Nickname}};
  // Pairs 0-2 and 1-2 link the same two groups and give one question; 2-0 repeats 0-2 reversed and
  // adds none. 3-4 gives the second question.
  pairs.unsure = {{0, 2}, {1, 2}, {3, 4}, {2, 0}};
  const GroupResult r = resolve_groups(kPerson, names, pairs, {}, no_opinion);
  // The questions show the display name of each group, so the first uses id 1's text rather than
  // id 0's.
  EXPECT_EQ(r.questions, (Questions{SamePerson{"Thomas Reyes", "Tomas Reyes"},
                                    SamePerson{"Ann Lee", "Anne Lee"}}));
  // Unsure pairs only ask: ids 2, 3 and 4 keep their own roots, and only the sure pair joins ids 0
  // and 1.
  EXPECT_EQ(r.roots, (std::vector<NameId>{0, 0, 2, 3, 4}));

  // Two names written alike are two groups, but one question: the texts are
  // asked about once, in the order they were first met.
  const Names twice = {"Ann Lee", "Anne Lee", "Ann Lee"};
  PairLists alike;
  // (0,1) and (2,1) are different group pairs with the texts in the same order, so they share one
  // question; (1,2) repeats the groups of (2,1).
  alike.unsure = {{0, 1}, {2, 1}, {1, 2}};
  EXPECT_EQ(resolve_groups(kPerson, twice, alike, {}, no_opinion).questions,
            (Questions{SamePerson{"Ann Lee", "Anne Lee"}}));
  // Here the first pair meets the texts in the reverse order, so (1,0) and (2,1) give two
  // questions, one per order.
  alike.unsure = {{1, 0}, {2, 1}};
  EXPECT_EQ(resolve_groups(kPerson, twice, alike, {}, no_opinion).questions,
            (Questions{SamePerson{"Anne Lee", "Ann Lee"}, SamePerson{"Ann Lee", "Anne Lee"}}));
}

// A pass lists its first questions only; the rest are counted, once each, and
// their names kept, while every pair is still weighed: an answer to a pair past
// the listed ones still joins it.
TEST(ResolveGroups, QuestionsPastTheListedOnesAreCountedWithTheirNames) {
  // Ten pairs more than a pass lists. Pair k is names 2k and 2k+1, each pair alone in its groups.
  const std::size_t pairs = kMaxPassQuestions + 10;
  Names names;
  PairLists lists;
  for (std::size_t k = 0; k < pairs; ++k) {
    names.push_back("Ann Lee " + std::to_string(k));
    names.push_back("Anne Lee " + std::to_string(k));
    // Every pair is unsure, so each would be a question if nothing settled it.
    lists.unsure.emplace_back(2 * k, 2 * k + 1);
  }
  // The last pair again, reversed, to show that a repeat is neither counted nor listed a second
  // time.
  lists.unsure.emplace_back(2 * pairs - 1, 2 * pairs - 2);  // asked already
  // Pair kMaxPassQuestions+5 lies past the listed ones and is the only one answered.
  const std::size_t answered = kMaxPassQuestions + 5;
  const Answers answers =
      answers_of({{SamePerson{names[2 * answered], names[2 * answered + 1]}, AnswerYes{}}});
  const GroupResult r = resolve_groups(kPerson, names, lists, answers, no_opinion);
  // The list stops at kMaxPassQuestions, with pair 0 first and pair kMaxPassQuestions-1 last, in
  // the order of the unsure list.
  ASSERT_EQ(r.questions.size(), kMaxPassQuestions);
  EXPECT_EQ(r.questions.front(), (Question{SamePerson{"Ann Lee 0", "Anne Lee 0"}}));
  const std::string last = std::to_string(kMaxPassQuestions - 1);
  EXPECT_EQ(r.questions.back(), (Question{SamePerson{"Ann Lee " + last, "Anne Lee " + last}}));
  // Ten pairs past the list, less the one answered Yes, leaves 9; the reversed repeat adds
  // nothing.
  EXPECT_EQ(r.questions_more, 9u);
  std::vector<IdPair> unlisted;  // each name a question not listed links, with its link
  // The expected entries are one per unlisted, unanswered pair, each written higher id first.
  for (std::size_t k = kMaxPassQuestions; k < pairs; ++k) {
    if (k == answered) continue;
    unlisted.emplace_back(static_cast<NameId>(2 * k + 1), static_cast<NameId>(2 * k));
  }
  EXPECT_EQ(r.unlisted, unlisted);
  // A Yes joins a pair that was never listed.
  EXPECT_EQ(r.roots[2 * answered], r.roots[2 * answered + 1]);
  // The next unlisted pair, left unanswered, stays apart.
  EXPECT_NE(r.roots[2 * answered + 2], r.roots[2 * answered + 3]);
}

// Without a judge, the pairs past the listed questions between two names
// alone in their groups are counted without being remembered. What that path
// gives must be what weighing every pair gives (a judge with no opinion takes
// the path that remembers each pair), and its first questions and count must
// be the plain ones: here every two names are asked about, in the passes'
// order.
TEST(ResolveGroups, WithoutAJudgeQuestionsPastTheListAreCountedAsEveryPairIsWeighed) {
  // 80 names give 80*79/2 = 3,160 unsure pairs, all distinct texts, each name alone.
  constexpr NameId kCount = 80;  // 3,160 pairs: past the list
  Names names;
  for (NameId k = 0; k < kCount; ++k) names.push_back("Ann Lee " + std::to_string(k));
  PairLists every_pair;
  // Pairs go in (i, j) order with i < j; the listed questions must follow exactly this order.
  for (NameId i = 0; i < kCount; ++i) {
    for (NameId j = i + 1; j < kCount; ++j) every_pair.unsure.emplace_back(i, j);
  }
  const std::size_t total = every_pair.unsure.size();
  ASSERT_GT(total, kMaxPassQuestions);

  // An empty Judge{} takes the counting path that does not remember each pair past the list.
  const GroupResult plain = resolve_groups(kPerson, names, every_pair, {}, Judge{});
  ASSERT_EQ(plain.questions.size(), kMaxPassQuestions);
  // Question q must be pair q of the unsure list, with its texts in the order the pair gives them.
  for (std::size_t q = 0; q < kMaxPassQuestions; ++q) {
    const auto [i, j] = every_pair.unsure[q];
    ASSERT_EQ(plain.questions[q], (Question{SamePerson{names[i], names[j]}})) << q;
  }
  // Every pair is distinct and alone, so the count past the list is 3,160 less the listed ones.
  EXPECT_EQ(plain.questions_more, total - kMaxPassQuestions);

  struct Case {
    const char* what;
    Names names;
    PairLists pairs;
    Answers answers;
  };
  // Copies the full pair list and applies the case's change to the copy, so each case starts from
  // every pair.
  const auto with = [&](auto change) {
    PairLists pairs = every_pair;
    change(pairs);
    return pairs;
  };
  Names twice = names;
  // Ids 70 and 71 now have the same text, which tests text-based question merging on the counting
  // path.
  twice[70] = names[71];
  const std::vector<Case> cases = {
      {"every name alone", names, every_pair, {}},
      {"some names in groups",
       names,
       with([](PairLists& p) {
         // Two sure edges put ids 60-61 and 75-3 into groups, so some pairs past the list now
         // involve grouped names.
         p.sure = {{60, 61, MatchReason::Spelling}, {75, 3, MatchReason::Nickname}};
       }),
       {}},
      {"answers to pairs past the list", names, every_pair,
       answers_of({{SamePerson{names[70], names[72]}, AnswerYes{}},
                   {SamePerson{names[72], names[79]}, AnswerYes{}},
                   {SamePerson{names[71], names[78]}, AnswerNo{}},
                   {SamePerson{names[73], names[74]}, AnswerPick{"x"}}})},
      {"a No to a sure match past the list", names, with([](PairLists& p) {
         // The pair leaves the unsure list before it is made sure, so it is not held both ways;
         // the No then undoes it.
         std::erase(p.unsure, IdPair{76, 77});
         p.sure = {{76, 77, MatchReason::Spelling}};
       }),
       answers_of({{SamePerson{names[76], names[77]}, AnswerNo{}}})},
      {"two names written alike", twice, every_pair, {}},
      {"names held apart",
       names,
       with([](PairLists& p) {
         // 74-75 and 75-76 are sure, but 74 and 76 are held apart, so the later edge cannot
         // complete the chain.
         std::erase(p.unsure, IdPair{74, 75});
         p.sure = {{74, 75, MatchReason::Address}, {75, 76, MatchReason::Address}};
         p.apart = {{74, 76}};
       }),
       {}},
      {"short names past the list",
       names,
       with([](PairLists& p) {
         // Those two unsure pairs are replaced by a fit of id 77 to ids 78 and 79.
         std::erase(p.unsure, IdPair{77, 78});
         std::erase(p.unsure, IdPair{77, 79});
         p.fits = {{77, {78, 79}}};
       }),
       {}},
  };
  // Each case runs without a judge and with the no-opinion judge, and every output field must
  // match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GroupResult fast = resolve_groups(kPerson, c.names, c.pairs, c.answers, Judge{});
    const GroupResult weighed = resolve_groups(kPerson, c.names, c.pairs, c.answers, no_opinion);
    EXPECT_EQ(fast.questions, weighed.questions);
    EXPECT_EQ(fast.questions_more, weighed.questions_more);
    EXPECT_EQ(fast.unlisted, weighed.unlisted);
    EXPECT_EQ(fast.roots, weighed.roots);
    EXPECT_EQ(fast.display, weighed.display);
    EXPECT_EQ(fast.chips, weighed.chips);
  }
}

TEST(ResolveGroups, AnswersThenJudgeThenQuestion) {
  // Four unsure pairs, one per kind of outcome: answered Yes, answered No, a picked value, and
  // left to the judge.
  const Names names = {"John Reyes", "Jhon Reyes", "Ann Lee", "Anne Lee",
                       "Dan Fox",    "Dann Fox",   "Bo Diaz", "Bo Dias"};
  PairLists pairs;
  // All four pairs are unsure, so none joins unless an answer or the judge decides it.
  pairs.unsure = {{0, 1}, {2, 3}, {4, 5}, {6, 7}};
  // Yes on the display names, No on the written names; the judge would join
  // both, but is asked only about the pairs no answer settles.
  const Answers answers = answers_of({{SamePerson{"John Reyes", "Jhon Reyes"}, AnswerYes{}},
                                      {SamePerson{"anne lee", "ann lee"}, AnswerNo{}},
                                      {SamePerson{"Dan Fox", "Dann Fox"}, AnswerPick{"x"}}});
  // The fake records each pair it is asked about in fake.asked and replies from its verdict table.
  FakeMatcher fake;
  fake.verdicts = {{{"John Reyes", "Jhon Reyes"}, Verdict::Same},
                   {{"Ann Lee", "Anne Lee"}, Verdict::Same},
                   {{"Dan Fox", "Dann Fox"}, Verdict::Same},
                   {{"Bo Diaz", "Bo Dias"}, Verdict::NoOpinion}};
  // judge_same_person_call turns the matcher into a judge over these names, so the judge asks
  // about texts rather than ids.
  const GroupResult r =
      resolve_groups(kPerson, names, pairs, answers, judge_same_person_call(fake, names));
  // A picked value counts as no answer, so the judge decides Dan Fox.
  EXPECT_EQ(fake.asked, (std::vector<std::pair<std::string, std::string>>{{"Dan Fox", "Dann Fox"},
                                                                          {"Bo Diaz", "Bo Dias"}}));
  // A Yes gives reason Answered; the Same verdict gives Model. The first chip points to id 0's
  // text because, at equal length, the lower id is shown; the second points to the longer text.
  EXPECT_EQ(r.chips, (Chips{{"Jhon Reyes", "John Reyes", kPerson, MatchReason::Answered},
                            {"Dan Fox", "Dann Fox", kPerson, MatchReason::Model}}));
  // A NoOpinion verdict leaves the pair as a question.
  EXPECT_EQ(r.questions, (Questions{SamePerson{"Bo Diaz", "Bo Dias"}}));
  // The No keeps ids 2 and 3 apart, even though the judge would have said Same.
  EXPECT_NE(r.roots[2], r.roots[3]);
}

// A Different verdict settles the pair: there is no chip and no question, and the matcher is asked
// once.
TEST(ResolveGroups, DifferentKeepsApartWithoutQuestion) {
  const Names names = {"Ann Lee", "Anne Lee"};
  PairLists pairs;
  pairs.unsure = {{0, 1}};
  FakeMatcher fake;
  fake.verdicts = {{{"Ann Lee", "Anne Lee"}, Verdict::Different}};
  // The site judge and kJob are used here, so the pair is judged as sites.
  const GroupResult r = resolve_groups(kJob, names, pairs, {}, judge_same_site_call(fake, names));
  EXPECT_TRUE(r.chips.empty());
  EXPECT_TRUE(r.questions.empty());
  EXPECT_EQ(fake.asked.size(), 1u);
}

// Checks short names that fit names in more than one group.
TEST(ResolveGroups, ShortNameFits) {
  // "T Reyes" fits both Tom Reyes and Tim Reyes, which lie in two groups.
  const Names names = {"T Reyes", "Tom Reyes", "Tim Reyes", "Thomas Reyes"};
  PairLists pairs;
  // Ids 1 and 3 form one group, shown by the longer text, id 3.
  pairs.sure = {{1, 3, MatchReason::Nickname}};
  // Id 0 fits ids 1 and 2, which lie in two groups, so it cannot join either alone.
  pairs.fits = {{0, {1, 2}}};
  const GroupResult asked = resolve_groups(kPerson, names, pairs, {}, no_opinion);
  // One question per candidate group, each against that group's display name: first id 3's text,
  // then id 2's.
  EXPECT_EQ(asked.questions,
            (Questions{SamePerson{"T Reyes", "Thomas Reyes"}, SamePerson{"T Reyes", "Tim Reyes"}}));

  // A Yes to the first joins it; the second pair is still examined, now
  // between the joined group and the second candidate: asked about when the
  // pass finds the two full names alike, not when it tells them apart.
  const Answers yes = answers_of({{SamePerson{"T Reyes", "Thomas Reyes"}, AnswerYes{}}});
  // After the Yes, id 0 is in the group of ids 1 and 3, and that group is weighed against id 2.
  const GroupResult joined = resolve_groups(kPerson, names, pairs, yes, no_opinion);
  // The remaining question is between the two full names, because the pass finds them alike.
  EXPECT_EQ(joined.questions, (Questions{SamePerson{"Thomas Reyes", "Tim Reyes"}}));
  EXPECT_EQ(joined.chips, (Chips{{"Tom Reyes", "Thomas Reyes", kPerson, MatchReason::Nickname},
                                 {"T Reyes", "Thomas Reyes", kPerson, MatchReason::Answered}}));
  PairLists told_apart = pairs;
  std::vector<IdPair> unlike_asked;
  // This predicate records each pair it is asked about and reports only ids 2 and 3 as unlike.
  told_apart.unlike = [&](NameId x, NameId y) {
    unlike_asked.emplace_back(x, y);
    return std::min(x, y) == 2 && std::max(x, y) == 3;  // Tim Reyes, Thomas Reyes
  };
  const GroupResult settled = resolve_groups(kPerson, names, told_apart, yes, no_opinion);
  EXPECT_TRUE(settled.questions.empty());
  EXPECT_EQ(settled.chips, joined.chips);
  // unlike is asked once, with the joined group's display id 3 first and the candidate id 2
  // second.
  EXPECT_EQ(unlike_asked, (std::vector<IdPair>{{3, 2}}));  // only the groups shown by others
  // Before the answer the short name is asked about against each full name.
  EXPECT_EQ(resolve_groups(kPerson, names, told_apart, {}, no_opinion).questions, asked.questions);

  // One candidate group: the only name it fits.
  PairLists one;
  // Both ids the short name fits are in one group, so there is one candidate.
  one.sure = {{1, 3, MatchReason::Nickname}};
  one.fits = {{0, {1, 3}}};
  // A single candidate group joins without a question, with reason OnlyMatch.
  const GroupResult only = resolve_groups(kPerson, names, one, {}, no_opinion);
  EXPECT_TRUE(only.questions.empty());
  EXPECT_EQ(only.chips, (Chips{{"Tom Reyes", "Thomas Reyes", kPerson, MatchReason::Nickname},
                               {"T Reyes", "Thomas Reyes", kPerson, MatchReason::OnlyMatch}}));

  // Its match undone by a No: the fit is asked again (here answered by the No).
  const Answers no = answers_of({{SamePerson{"T Reyes", "Thomas Reyes"}, AnswerNo{}}});
  // The No vetoes the OnlyMatch join. The fit is weighed again, and the same No settles it, so
  // nothing is asked.
  const GroupResult vetoed = resolve_groups(kPerson, names, one, no, no_opinion);
  EXPECT_EQ(vetoed.chips, (Chips{{"Tom Reyes", "Thomas Reyes", kPerson, MatchReason::Nickname}}));
  EXPECT_TRUE(vetoed.questions.empty());
  // Id 0 stays apart from the group of ids 1 and 3.
  EXPECT_NE(vetoed.roots[0], vetoed.roots[1]);
}

TEST(ResolveGroups, ApartPairsNeverEndInOneGroup) {
  // Three spellings of one address. The first is the longest and becomes the display name once
  // joined.
  const Names names = {"12 Main Street", "12 main st", "12 Main St."};
  PairLists pairs;
  // Both sure edges start at id 0, in this order; the first one to reach a group is taken.
  pairs.sure = {{0, 1, MatchReason::Address}, {0, 2, MatchReason::Address}};
  pairs.unsure = {{1, 2}};
  // Ids 1 and 2 are held apart, so after 0-1 joins, the 0-2 edge cannot join id 2.
  pairs.apart = {{1, 2}};
  FakeMatcher fake;
  fake.verdicts = {{{"12 Main Street", "12 Main St."}, Verdict::Same}};
  // The judge would say Same for id 0 and id 2's pair, but the pair is never weighed.
  const GroupResult r = resolve_groups(kJob, names, pairs, {}, judge_same_site_call(fake, names));
  // Id 2 keeps its own root, and no question is left.
  EXPECT_EQ(r.roots, (std::vector<NameId>{0, 0, 2}));
  EXPECT_EQ(r.chips, (Chips{{"12 main st", "12 Main Street", kJob, MatchReason::Address}}));
  // An apart pair is settled before the judge, so the matcher is never asked.
  EXPECT_TRUE(fake.asked.empty());
  EXPECT_TRUE(r.questions.empty());
}

// ---------------------------------------------------------------------------
// The person pass

struct PassCase {
  // The case label, printed on failure.
  const char* what;
  // The texts written, one per cell.
  Names written;
  // The expected chips of this pass's kind only.
  Chips chips;
  // The expected questions of the whole run, since these are not filtered.
  Questions questions;
};

// sites picks jobs_reading or people_reading. Either reading gives the other pass a single text,
// so the questions come from this pass alone.
void expect_pass(const PassCase& c, bool sites) {
  const Reading reading = sites ? jobs_reading(c.written) : people_reading(c.written);
  // No answers and no model: every result comes from the pair rules.
  const MatchResult r = match_names(reading, {}, kNoModel);
  std::vector<Chip> chips;
  for (const Chip& chip : r.chips) {
    // Keeps only chips whose kind matches the pass being tested.
    if ((chip.kind == kJob) == sites) chips.push_back(chip);
  }
  EXPECT_EQ(chips, c.chips) << c.what;
  EXPECT_EQ(r.questions, c.questions) << c.what;
}

// Each case feeds its written names through the person pass with no answers. A chip runs from a
// written text to its group's display name, which may be the longer or accented form, or a form
// written with a comma.
TEST(PersonPass, PairRules) {
  using R = MatchReason;
  for (const PassCase& c : std::vector<PassCase>{
           {"reordered after a comma",
            {"Reyes, Tom", "Tom Reyes"},
            {{"Tom Reyes", "Reyes, Tom", kPerson, R::Spelling}},
            {}},
           {"two words before the comma stay as written", {"Reyes Jr, Tom", "Tom Reyes"}, {}, {}},
           {"nickname, same surname",
            {"Tom Reyes", "Thomas Reyes"},
            {{"Tom Reyes", "Thomas Reyes", kPerson, R::Nickname}},
            {}},
           {"nickname alone is unsure",
            {"Tom", "Thomas Reyes"},
            {},
            {SamePerson{"Tom", "Thomas Reyes"}}},
           {"nickname and an initial fit",
            {"Tom R", "Thomas Reyes"},
            {{"Tom R", "Thomas Reyes", kPerson, R::OnlyMatch}},
            {}},
           {"initial and surname fit",
            {"T Reyes", "Tom Reyes"},
            {{"T Reyes", "Tom Reyes", kPerson, R::OnlyMatch}},
            {}},
           {"surname alone fits",
            {"Reyes", "Tom Reyes"},
            {{"Reyes", "Tom Reyes", kPerson, R::OnlyMatch}},
            {}},
           {"a surname alone that is a first name too is unsure",
            {"Moses", "Tyree Moses"},
            {},
            {SamePerson{"Moses", "Tyree Moses"}}},
           {"first name alone is unsure",
            {"John", "John Reyes"},
            {},
            {SamePerson{"John", "John Reyes"}}},
           {"misspelt first name",
            {"Jhon Reyes", "John Reyes"},
            {},
            {SamePerson{"Jhon Reyes", "John Reyes"}}},
           {"nearly the same first name",
            {"Ann Lee", "Anne Lee"},
            {},
            {SamePerson{"Ann Lee", "Anne Lee"}}},
           {"surnames one letter apart",
            {"John Smyth", "John Smith"},
            {},
            {SamePerson{"John Smyth", "John Smith"}}},
           {"one letter more",
            {"Carla Dias", "Carla Diaz", "Carla Diass"},
            {},
            {SamePerson{"Carla Dias", "Carla Diaz"}, SamePerson{"Carla Dias", "Carla Diass"}}},
           {"short surnames one letter apart", {"Ann Lee", "Ann Lea"}, {}, {}},
           {"numbers one digit apart", {"555 201 0101", "555 201 0102"}, {}, {}},
           {"different surnames", {"John Smith", "John Smalls"}, {}, {}},
           {"one letter apart, other first names", {"John Smyth", "Jane Smith"}, {}, {}},
           {"a middle initial",
            {"Maria L. Gomez", "Maria Gomez"},
            {{"Maria Gomez", "Maria L. Gomez", kPerson, R::MiddleInitial}},
            {}},
           {"a middle initial and a nickname",
            {"Robert J. Smith", "Robert Smith", "Bob Smith"},
            {{"Robert Smith", "Robert J. Smith", kPerson, R::MiddleInitial},
             {"Bob Smith", "Robert J. Smith", kPerson, R::MiddleInitial}},
            {}},
           {"two middle initials: asked which",
            {"Maria L. Gomez", "Maria T. Gomez", "Maria Gomez"},
            {},
            {SamePerson{"Maria Gomez", "Maria L. Gomez"},
             SamePerson{"Maria Gomez", "Maria T. Gomez"}}},
           {"a middle initial, a nickname of two names",
            {"Samantha J. Ortiz", "Sam Ortiz"},
            {},
            {SamePerson{"Samantha J. Ortiz", "Sam Ortiz"}}},
           {"a surname initial is no middle initial", {"Maria L", "Maria Gomez"}, {}, {}},
           {"a middle name",
            {"Maria Elena Gomez", "Maria Gomez", "John Paul Dunn", "John Dunn"},
            {{"Maria Gomez", "Maria Elena Gomez", kPerson, R::MiddleInitial},
             {"John Dunn", "John Paul Dunn", kPerson, R::MiddleInitial}},
            {}},
           {"two middle names: asked which",
            {"Maria Elena Gomez", "Maria Luisa Gomez", "Maria Gomez"},
            {},
            {SamePerson{"Maria Gomez", "Maria Elena Gomez"},
             SamePerson{"Maria Gomez", "Maria Luisa Gomez"}}},
           {"a first initial before the name gone by",
            {"J. Carlos Rivera", "Carlos Rivera"},
            {{"Carlos Rivera", "J. Carlos Rivera", kPerson, R::MiddleInitial}},
            {}},
           {"a first initial before another name", {"J. Carlos Rivera", "Carlos Rios"}, {}, {}},
           {"a surname split otherwise",
            {"Sean Mc Donald", "Sean McDonald", "Pat O Neil", "Pat O'Neil", "Ana de la Cruz",
             "Ana Delacruz", "Le Roy Hart", "LeRoy Hart"},
            {{"Sean McDonald", "Sean Mc Donald", kPerson, R::Spelling},
             {"Pat O'Neil", "Pat O Neil", kPerson, R::Spelling},
             {"Ana Delacruz", "Ana de la Cruz", kPerson, R::Spelling},
             {"LeRoy Hart", "Le Roy Hart", kPerson, R::Spelling}},
            {}},
           {"Mc and Mac are two spellings: asked",
            {"Sean McDonald", "Sean MacDonald"},
            {},
            {SamePerson{"Sean McDonald", "Sean MacDonald"}}},
           {"the start of a surname is no middle name", {"Sean Mc Donald", "Sean Donald"}, {}, {}},
           {"the name known by, quoted or bracketed",
            {"Robert \"Bobby\" Smith", "Bob Smith", "Bobby (Robert) Smith"},
            {{"Bob Smith", "Robert \"Bobby\" Smith", kPerson, R::Nickname},
             {"Bobby (Robert) Smith", "Robert \"Bobby\" Smith", kPerson, R::Nickname}},
            {}},
           {"a bracketed word that is no name known by",
            {"Ann (Lee) Park", "Ann Park"},
            {{"Ann Park", "Ann (Lee) Park", kPerson, R::MiddleInitial}},
            {}},
           {"initials alone: asked",
            {"TR", "Tom Reyes", "Ann Lee"},
            {},
            {SamePerson{"TR", "Tom Reyes"}}},
           {"initials in small letters, or of another name", {"tr", "Tom Reyes", "TL"}, {}, {}},
           {"a short form of one name spelt two ways",
            {"Geoff Baxter", "Jeffrey Baxter"},
            {{"Geoff Baxter", "Jeffrey Baxter", kPerson, R::Nickname}},
            {}},
           {"a short form of two names: asked",
            {"Ted Lund", "Edward Lund"},
            {},
            {SamePerson{"Ted Lund", "Edward Lund"}}},
           {"different generations", {"Tom Reyes Jr", "Tom Reyes Sr"}, {}, {}},
           {"one generation",
            {"Tom Reyes Jr", "Tom Reyes"},
            {{"Tom Reyes", "Tom Reyes Jr", kPerson, R::Spelling}},
            {}},
           {"company word dropped",
            {"Reyes Roofing LLC", "Reyes Roofing"},
            {{"Reyes Roofing", "Reyes Roofing LLC", kPerson, R::Spelling}},
            {}},
           {"firms with other words", {"Reyes Roofing", "Reyes Roof Co"}, {}, {}},
           {"placeholders", {"Helper 1", "Helper 2"}, {}, {}},
           {"no words at all", {"?", "!"}, {{"!", "?", kPerson, R::Spelling}}, {}},
           {"accented spelling shown",
            {"Zoe Park", "Zo\u00EB Park"},
            {{"Zoe Park", "Zo\u00EB Park", kPerson, R::Spelling}},
            {}},
           {"one person key", {"Dan Lee", "dan lee.", "DAN  LEE"}, {}, {}},
           {"nothing in common", {"Dan Lee", "Elena Flores"}, {}, {}},
       }) {
    // false selects the person pass.
    expect_pass(c, false);
  }
}

// Checks the maps from written text to key and from key to display name, with a roster added.
TEST(PersonPass, MapsAndDisplayNames) {
  Reading reading = people_reading({"Zoe Park", "Rick K", "Richard Keller"});
  // Roster names join the pass as names of their own, though no assignment uses them.
  reading.roster = Names{"Zo\u00EB Park", "Ann Lee"};
  const MatchResult r = match_names(reading, {}, kNoModel);
  // The key is the lowercase text of the group's display name; a trailing dot on the looked-up
  // text still finds the group.
  EXPECT_EQ(canonical_person(r, "Rick K"), "richard keller");
  EXPECT_EQ(canonical_person(r, "Richard Keller."), "richard keller");
  EXPECT_EQ(display_name(r.person_names, canonical_person(r, "Rick K")), "Richard Keller");
  // The roster joins in: its accented spelling is shown, and a roster-only
  // person has a group of its own.
  EXPECT_EQ(display_name(r.person_names, canonical_person(r, "zoe park")), "Zo\u00EB Park");
  EXPECT_EQ(display_name(r.person_names, canonical_person(r, "Ann Lee")), "Ann Lee");
  // Five keys: three written names and two roster names, one key per distinct text even when texts
  // share a group.
  EXPECT_EQ(r.person_keys.size(), 5u);
}

// The kinds the pass hands on must be what classifying each group's display
// name gives, for every group, whether the name was read as written or
// reordered at its comma.
TEST(PersonPass, KindsOfDisplayNamesAreThoseOfTheNames) {
  // Pieces that join into names, firms, helpers and comma forms, so display names of many kinds
  // appear.
  const std::vector<std::string> pieces = {
      "Tom", "Reyes",    "Tommy", " ",       ", ",   "Helper", "Lead ",     "Inc",  "Plumbing",
      "Jr",  "Zo\u00EB", "2",     "NEW GUY", "Acme", " LLC",   "Carpenter", "Smith"};
  testing::RandomTexts random(pieces, 4);
  // 20 rounds of 60 random names plus 2 roster names.
  for (int round = 0; round < 20; ++round) {
    Names people;
    for (int n = 0; n < 60; ++n) people.push_back(random.next());
    Reading reading = people_reading(people);
    reading.roster = Names{random.next(), random.next()};
    const MatchResult r = match_names(reading, {}, kNoModel);
    std::size_t roots = 0;
    // A key that maps to itself is a group root; only roots must carry a kind.
    for (const auto& [key, root] : r.person_keys) {
      if (key != root) continue;
      ++roots;
      const auto kind = r.person_kinds.find(root);
      ASSERT_NE(kind, r.person_kinds.end()) << root;
      // The kind must equal person_kind of the display name, not of the key or of any written
      // text.
      EXPECT_EQ(kind->second, person_kind(display_name(r.person_names, root))) << root;
    }
    // person_kinds holds nothing but roots: one entry per root.
    EXPECT_EQ(r.person_kinds.size(), roots);
  }
}

// Checks that names written in one cell are never compared.
TEST(PersonPass, NamesFromOneCellAreNeverCompared) {
  Reading reading = people_reading({"Tom Reyes", "Thomas Reyes"});
  // Both names now share a cell, so the pass has no pair to weigh and gives no chip.
  reading.assignments[1].cell = reading.assignments[0].cell;
  EXPECT_TRUE(match_names(reading, {}, kNoModel).chips.empty());

  // Each can still join a spelling elsewhere, and so end in one group.
  reading.assignments.push_back(people_reading({"Tommy Reyes"}).assignments[0]);
  // Row 9 is past the two rows in use, so this cell is its own.
  reading.assignments.back().cell.row = 9;
  const MatchResult r = match_names(reading, {}, kNoModel);
  // The joins through the third name put both first names in one group.
  EXPECT_EQ(canonical_person(r, "Tom Reyes"), canonical_person(r, "Thomas Reyes"));
}

// Two names that only look alike, each written on two days or more and both
// on one day, are two people; written once, or never on one day, they may be
// one name spelt two ways, and are asked about. Two rows of a people grid
// joined by a nickname are still asked about, though every row stands on the
// same days.
TEST(PersonPass, NamesWrittenApartAreTwoPeople) {
  // Builds a reading with one assignment per (name, day) entry. Each entry gets its own row, so
  // the only link between entries is the day.
  const auto on_days = [](const std::vector<std::pair<const char*, int>>& written, bool grid) {
    Reading reading;
    // PersonByDay marks the reading as a people grid, where each row stands on the same days.
    if (grid) reading.layout = LayoutKind::PersonByDay;
    std::uint32_t row = 0;
    for (const auto& [name, day] : written) {
      Assignment a;
      a.person = name;
      a.job = "Job";
      // The day number is an offset from a fixed base date, so equal numbers mean the same day.
      a.date = *Date::from_ymd(2026, 10, 12 + day);
      a.cell = {row++, 1, 0};
      reading.assignments.push_back(std::move(a));
    }
    return reading;
  };
  // Each case gives the entries written, the questions expected and whether the reading is a grid.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int>> written;
    Questions questions;
    bool grid = false;
  };
  // The guard cases expect exactly this question.
  const Questions chung{SamePerson{"Chung", "Hung"}};
  const Questions rhea{SamePerson{"Rhea Wiley", "Reva Wiley"}};
  const Questions rosa{SamePerson{"Rosa Reyna", "Rosalind"}};
  for (const Case& c : std::vector<Case>{
           {"one-word names, each on two days, both on one",
            {{"Chung", 0}, {"Hung", 0}, {"Chung", 1}, {"Hung", 2}},
            {}},
           {"the guard: one written once", {{"Chung", 0}, {"Hung", 0}, {"Chung", 1}}, chung},
           {"the guard: never on one day",
            {{"Chung", 0}, {"Chung", 1}, {"Hung", 2}, {"Hung", 3}},
            chung},
           {"full names one letter apart, each on two days, both on one",
            {{"Rhea Wiley", 0}, {"Reva Wiley", 0}, {"Rhea Wiley", 1}, {"Reva Wiley", 1}},
            {}},
           {"the guard: a full name written once beside one written often",
            {{"Rhea Wiley", 0}, {"Reva Wiley", 0}, {"Reva Wiley", 1}, {"Reva Wiley", 2}},
            rhea},
           {"the guard: full names never on one day",
            {{"Rhea Wiley", 0}, {"Rhea Wiley", 1}, {"Reva Wiley", 2}, {"Reva Wiley", 3}},
            rhea},
           {"a one-word name that begins with a full name's first name",
            {{"Rosa Reyna", 0}, {"Rosalind", 0}, {"Rosa Reyna", 1}, {"Rosalind", 1}},
            {}},
           {"the guard: the one-word name written once",
            {{"Rosa Reyna", 0}, {"Rosalind", 0}, {"Rosa Reyna", 1}},
            rosa},
           {"full names one letter apart, each on two days in its spellings, both on one",
            {{"Gary López", 0}, {"Garry López", 0}, {"Gary Lopez", 1}, {"Garry Lopez", 2}},
            {}},
           {"the guard: one written once in any spelling",
            {{"Gary López", 0}, {"Garry López", 0}, {"Garry Lopez", 1}},
            {SamePerson{"Gary López", "Garry López"}}},
           {"grid rows that only look alike",
            {{"Viet Hart", 0}, {"Vicente Hart", 0}, {"Viet Hart", 1}, {"Vicente Hart", 1}},
            {},
            true},
           {"the guard: grid rows a nickname joins",
            {{"Joe Cook", 0}, {"Joseph Cook", 0}, {"Joe Cook", 1}, {"Joseph Cook", 1}},
            {SamePerson{"Joe Cook", "Joseph Cook"}},
            true},
       }) {
    // No answers and no model, so each case's questions come from the day rules alone.
    EXPECT_EQ(match_names(on_days(c.written, c.grid), {}, kNoModel).questions, c.questions)
        << c.what;
  }
}

// Checks that an empty reading gives no chips, questions or maps.
TEST(PersonPass, EmptyReading) {
  const MatchResult r = match_names(Reading{}, {}, kNoModel);
  EXPECT_TRUE(r.chips.empty());
  EXPECT_TRUE(r.questions.empty());
  EXPECT_TRUE(r.person_keys.empty() && r.person_names.empty() && r.site_keys.empty() &&
              r.site_texts.empty() && r.site_names.empty());
  // A text that is in no group still gets a key: lowercase, with the trailing dot gone.
  EXPECT_EQ(canonical_person(r, "Bob Smith."), "bob smith");
  // For a key missing from the map, display_name returns the key itself.
  EXPECT_EQ(display_name(r.person_names, "bob smith"), "bob smith");
}

// ---------------------------------------------------------------------------
// The site pass

TEST(SitePass, PairRules) {
  using R = MatchReason;
  // Each case feeds its job texts through the site pass. The chip reasons show which rule joined:
  // Address, JobNumber, or a question when no rule is sure.
  for (const PassCase& c : std::vector<PassCase>{
           {"one address, two spellings",
            {"12 Main St", "12 Main Street"},
            {{"12 Main St", "12 Main Street", kJob, R::Address}},
            {}},
           {"one job number present",
            {"Smith Kitchen", "Smith Kitchen 4411"},
            {{"Smith Kitchen", "Smith Kitchen 4411", kJob, R::JobNumber}},
            {}},
           {"same house, other job numbers",
            {"12 Main St job 44", "12 Main St job 55"},
            {{"12 Main St job 55", "12 Main St job 44", kJob, R::Address}},
            {}},
           {"other job numbers, no house", {"Smith job 44", "Smith job 55"}, {}, {}},
           {"a lot and a phase of it",
            {"Lot 12", "Lot 12 Phase 2"},
            {},
            {SameSite{"Lot 12", "Lot 12 Phase 2"}}},
           {"two phases of a lot", {"Lot 12 Phase 2", "Lot 12 Phase 3"}, {}, {}},
           {"two lots", {"Lot 12", "Lot 13 Phase 2", "Lot 13 Phase 3"}, {}, {}},
           {"same job number is no sure match",
            {"Parker kitchen job 7", "Parker remodel job 7"},
            {},
            {SameSite{"Parker kitchen job 7", "Parker remodel job 7"}}},
           {"other house numbers",
            {"12 Oak Ridge Rd", "14 Oak Ridge Rd"},
            {},
            {SameSite{"12 Oak Ridge Rd", "14 Oak Ridge Rd"}}},
           {"house numbers one slip apart",
            {"412 Oak St", "421 Oak St"},
            {},
            {SameSite{"412 Oak St", "421 Oak St"}}},
           {"two houses far apart on one street", {"412 Oak St", "88 Oak St"}, {}, {}},
           {"two types of street of one name", {"412 Oak St", "88 Oak Ave"}, {}, {}},
           {"two types of street, no houses", {"Oak St", "Oak Ave"}, {}, {}},
           {"two kinds of building at one place", {"Westgate Clinic", "Westgate Library"}, {}, {}},
           {"a place and a building there",
            {"Westgate", "Westgate Clinic"},
            {},
            {SameSite{"Westgate", "Westgate Clinic"}}},
           {"two works at one house",
            {"Reyes kitchen", "Reyes deck"},
            {},
            {SameSite{"Reyes kitchen", "Reyes deck"}}},
           {"alike keys",
            {"Walgreen remodel", "Walgreens remodel"},
            {},
            {SameSite{"Walgreen remodel", "Walgreens remodel"}}},
           {"a shop never pairs with a job site", {"Shop", "Shops"}, {}, {}},
           {"two places may pair",
            {"Travel day", "Travel"},
            {},
            {SameSite{"Travel day", "Travel"}}},
           {"street words are not distinctive", {"Oak St", "Elm St"}, {}, {}},
           {"one job written twice", {"Parker kitchen", "Parker kitchen"}, {}, {}},
           {"one question for two pairs on the same groups",
            {"Parker kitchen", "Parker kitchen 12", "Parker remodel"},
            {{"Parker kitchen", "Parker kitchen 12", kJob, R::JobNumber}},
            {SameSite{"Parker kitchen 12", "Parker remodel"}}},
       }) {
    // true selects the site pass.
    expect_pass(c, true);
  }
}

// Checks that a variant of a site is chipped to the name of the group that site joins.
TEST(SitePass, VariantChipsCarryTheGroupName) {
  // "12 Main St" is a variant of the site "12 Main Street", which joins
  // "12 Main Street job 7" by its address; the variant is chipped to the
  // group's name, the site's own name with the reason of the join.
  const Reading reading = jobs_reading({"12 Main St", "12 Main Street", "12 Main Street job 7"});
  // Two chips, both to the job-numbered text, which is the group's display name: the variant and
  // the site's own name each carry Address, the reason of the join.
  const MatchResult r = match_names(reading, {}, kNoModel);
  EXPECT_EQ(r.chips,
            (Chips{{"12 Main St", "12 Main Street job 7", kJob, MatchReason::Address},
                   {"12 Main Street", "12 Main Street job 7", kJob, MatchReason::Address}}));
  // Both lookups reach one group although the texts differ in case, trailing dot and job number.
  EXPECT_EQ(canonical_site(r, "12 main st."), canonical_site(r, "12 Main Street Job 7"));
  EXPECT_EQ(display_name(r.site_names, canonical_site(r, "12 Main St")), "12 Main Street job 7");
}

// A form with a character that could not be read is treated as the form read
// whole, never the other way round, whichever comes first; a person's name
// too.
TEST(SitePass, AFormWithALostCharacterIsTreatedAsTheWholeForm) {
  // Both orders of the written pair must give the same single chip, from the form with the lost
  // character to the whole form.
  for (const auto& jobs : {Names{"Elm Rd", "Elm Rd\uFFFD"}, Names{"Elm Rd\uFFFD", "Elm Rd"}}) {
    const MatchResult r = match_names(jobs_reading(jobs), {}, kNoModel);
    EXPECT_EQ(r.chips, (Chips{{"Elm Rd\uFFFD", "Elm Rd", kJob, MatchReason::Address}}));
  }
  // The same holds in the person pass: the whole name is shown for the form with the lost
  // character.
  const MatchResult people =
      match_names(people_reading({"Ray Diaz\uFFFD", "Ray Diaz"}), {}, kNoModel);
  EXPECT_EQ(display_name(people.person_names, canonical_person(people, "Ray Diaz\uFFFD")),
            "Ray Diaz");
}

// Checks that a No splits a minor spelling from its address's main form.
TEST(SitePass, NoSeparatesAFormFromItsAddress) {
  const Reading reading = jobs_reading({"12 Main St", "12 Main Street"});
  // The subject differs from the written texts in case only, and still names the pair.
  const Answers no = answers_of({{SameSite{"12 main st", "12 MAIN STREET"}, AnswerNo{}}});
  const MatchResult r = match_names(reading, no, kNoModel);
  // The No leaves no chip and nothing asked.
  EXPECT_TRUE(r.chips.empty());
  EXPECT_TRUE(r.questions.empty());
  // site_texts gains one entry, for the form answered No, keyed by its written text.
  EXPECT_EQ(r.site_texts, (TextMap{{"12 Main St",
                                    "12 main st\x01"
                                    "12 Main St"}}));
  // That form now has a site of its own, whose display name is its own text.
  EXPECT_NE(canonical_site(r, "12 Main St"), canonical_site(r, "12 Main Street"));
  EXPECT_EQ(display_name(r.site_names, canonical_site(r, "12 Main St")), "12 Main St");
  // Another spelling of the address still goes with the main one.
  EXPECT_EQ(canonical_site(r, "12 main street"), canonical_site(r, "12 Main Street"));

  // A Yes separates nothing.
  const Answers yes = answers_of({{SameSite{"12 Main St", "12 Main Street"}, AnswerYes{}}});
  // A Yes adds nothing to site_texts.
  EXPECT_TRUE(match_names(reading, yes, kNoModel).site_texts.empty());
}

TEST(SitePass, NoBetweenTwoMinorFormsKeepsThemApart) {
  // Neither form answered No is the address's main spelling. Each gets a site
  // of its own; both are sure matches for the main one, but only the first of
  // them may join it, so the two never end in one group.
  const Reading reading = jobs_reading({"12 Main Street", "12 main st", "12 Main St."});
  // The No joins neither minor form to the main spelling, id 0.
  const Answers no = answers_of({{SameSite{"12 main st", "12 Main St."}, AnswerNo{}}});
  const MatchResult r = match_names(reading, no, kNoModel);
  // The two minor forms end in different groups, and the first of them joins the main one.
  EXPECT_NE(canonical_site(r, "12 main st"), canonical_site(r, "12 Main St."));
  EXPECT_EQ(canonical_site(r, "12 main st"), canonical_site(r, "12 Main Street"));
  // Only the first minor form is chipped; the second stays alone without a question.
  EXPECT_EQ(r.chips, (Chips{{"12 main st", "12 Main Street", kJob, MatchReason::Address}}));
  EXPECT_TRUE(r.questions.empty());
}

// ---------------------------------------------------------------------------
// The whole run

// The example week as the grid reader reads it: one assignment per name in a
// body cell, a day off for "PTO".
Reading example_reading() {
  // The example text is tab-separated: a header line, then one line per person, whose first cell
  // is the name and whose later cells are days.
  const std::string text = example_schedule_text(Date());
  Reading reading;
  std::uint32_t row = 0;
  // Skipping past the first newline leaves out the header.
  std::size_t start = text.find('\n') + 1;  // past the header
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::vector<std::string> cells;
    // Splits a line on tabs. Each cell runs to the next tab, or to the line's end when no tab
    // comes before it.
    for (std::size_t s = start;;) {
      const std::size_t tab = text.find('\t', s);
      cells.push_back(text.substr(s, (tab < end ? tab : end) - s));
      if (tab >= end) break;
      s = tab + 1;
    }
    // The row is counted before use, so the first body line is row 1.
    ++row;
    // Column 0 holds the person, so the day cells start at column 1.
    for (std::uint32_t col = 1; col < cells.size(); ++col) {
      const CellParse parse = parse_cell(cells[col], true);
      // Each job entry the cell parser finds becomes one assignment on that person, row and
      // column.
      for (const CellEntry& entry : parse.entries) {
        Assignment a;
        a.person = cells[0];
        a.job = entry.text;
        a.cell = {row, col, 0};
        reading.assignments.push_back(std::move(a));
      }
      // A status such as a day off becomes its own assignment in the same cell, with no job.
      if (parse.status) {
        Assignment a;
        a.person = cells[0];
        a.status = parse.status->kind;
        a.cell = {row, col, 0};
        reading.assignments.push_back(std::move(a));
      }
    }
    // The next line starts just past this line's newline.
    start = end + 1;
  }
  return reading;
}

TEST(MatchNames, ExampleWeek) {
  const Reading reading = example_reading();
  // Guards that the parsing loop actually produced the week, before results are checked.
  ASSERT_GT(reading.assignments.size(), 20u);
  // With no answers, the week gives one person chip, one address chip and one site question.
  const MatchResult r = match_names(reading, {}, kNoModel);
  EXPECT_EQ(r.chips,
            (Chips{{"Rick K", "Richard Keller", kPerson, MatchReason::OnlyMatch},
                   {"1420 Johnson St", "1420 Johnson Street", kJob, MatchReason::Address}}));
  // The question pairs the address group's display name with the job text it may be.
  EXPECT_EQ(r.questions, (Questions{SameSite{"1420 Johnson Street", "Johnson job"}}));
  EXPECT_EQ(canonical_person(r, "Rick K"), canonical_person(r, "Richard Keller"));
  EXPECT_EQ(canonical_site(r, "1420 Johnson St"), canonical_site(r, "1420 Johnson Street"));
  // Unanswered, the job stays in a group of its own.
  EXPECT_NE(canonical_site(r, "Johnson job"), canonical_site(r, "1420 Johnson St"));

  // Answered Yes, the question goes and the job joins with its reason.
  const Answers yes = answers_of({{SameSite{"1420 Johnson Street", "Johnson job"}, AnswerYes{}}});
  const MatchResult answered = match_names(reading, yes, kNoModel);
  EXPECT_TRUE(answered.questions.empty());
  // The new chip is last, with reason Answered.
  EXPECT_EQ(answered.chips.back(),
            (Chip{"Johnson job", "1420 Johnson Street", kJob, MatchReason::Answered}));
  EXPECT_EQ(canonical_site(answered, "Johnson job"), canonical_site(answered, "1420 Johnson St"));

  // Undoing the nickname chip keeps Rick K apart on the next run.
  const Answers undo = answers_of({{chip_question(r.chips[0]), AnswerNo{}}});
  const MatchResult undone = match_names(reading, undo, kNoModel);
  EXPECT_NE(canonical_person(undone, "Rick K"), canonical_person(undone, "Richard Keller"));
  // Only the address chip is left.
  EXPECT_EQ(undone.chips.size(), 1u);
}

// A matcher that cannot answer is not asked: a small crew's questions and
// groups are those a matcher with no opinion on any pair leaves.
TEST(MatchNames, AMatcherWithoutAModelLeavesWhatNoOpinionLeaves) {
  // A mix of unsure, sure, fitting and answered names, plus four job texts, in one reading.
  Reading reading = people_reading({"Ann Lee", "Anne Lee", "Tom Reyes", "Thomas Reyes", "T Reyes",
                                    "Tim Reyes", "Dan Fox", "Dann Fox", "Bo Diaz"});
  const Reading jobs = jobs_reading({"12 Oak Rd", "14 Oak Rd", "12 Main St", "12 Main Street"});
  reading.assignments.insert(reading.assignments.end(), jobs.assignments.begin(),
                             jobs.assignments.end());
  // The No settles the pair that would otherwise be asked.
  const Answers answers = answers_of({{SamePerson{"Dan Fox", "Dann Fox"}, AnswerNo{}}});
  // A fake with no verdicts, so the run goes through the path that asks a matcher.
  FakeMatcher no_opinions;
  const MatchResult asked = match_names(reading, answers, no_opinions);
  const MatchResult r = match_names(reading, answers, kNoModel);
  // The matcher was asked, so that path really ran and is what the two runs compare.
  EXPECT_FALSE(no_opinions.asked.empty());
  // Person questions come before the site question, each in the order its pairs were met.
  EXPECT_EQ(r.questions,
            (Questions{SamePerson{"Ann Lee", "Anne Lee"}, SamePerson{"T Reyes", "Thomas Reyes"},
                       SamePerson{"T Reyes", "Tim Reyes"}, SameSite{"12 Oak Rd", "14 Oak Rd"}}));
  EXPECT_EQ(r.questions, asked.questions);
  EXPECT_EQ(r.chips, asked.chips);
  EXPECT_EQ(r.person_keys, asked.person_keys);
  EXPECT_EQ(r.person_names, asked.person_names);
  EXPECT_EQ(r.site_keys, asked.site_keys);
  // A small crew's questions all fit in the list, so nothing is counted past it.
  EXPECT_EQ(r.questions_more, 0u);
}

TEST(MatchNames, PersonPassComesFirst) {
  Reading reading = people_reading({"Ann Lee", "Anne Lee", "Tom Reyes", "Thomas Reyes"});
  const Reading jobs = jobs_reading({"12 Oak Rd", "14 Oak Rd", "12 Main St", "12 Main Street"});
  reading.assignments.insert(reading.assignments.end(), jobs.assignments.begin(),
                             jobs.assignments.end());
  FakeMatcher fake;
  // The fake is asked only about unsure pairs, since the sure ones join without it.
  const MatchResult r = match_names(reading, {}, fake);
  // The person pair is asked before the site pair, showing that the person pass runs first.
  EXPECT_EQ(fake.asked, (std::vector<std::pair<std::string, std::string>>{
                            {"Ann Lee", "Anne Lee"}, {"12 Oak Rd", "14 Oak Rd"}}));
  // The sure pairs join with their reasons, person chip before site chip.
  EXPECT_EQ(r.chips, (Chips{{"Tom Reyes", "Thomas Reyes", kPerson, MatchReason::Nickname},
                            {"12 Main St", "12 Main Street", kJob, MatchReason::Address}}));
  // Unanswered, the matcher's pairs remain questions, in pass order.
  EXPECT_EQ(r.questions,
            (Questions{SamePerson{"Ann Lee", "Anne Lee"}, SameSite{"12 Oak Rd", "14 Oak Rd"}}));
}

}  // namespace
}  // namespace kestrova
