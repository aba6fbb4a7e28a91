// Whole checks of small lists written the way crews write them: surname-first
// names, nicknames, jobs by their number alone, numbered streets and units,
// and what the findings, chips and saved week make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/check/pipeline.h"
#include "core/save/export.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::every_day_settings;
using testing::ymd;

// Checked with every day working on Saturday 2026-10-10, so the lists' dates
// are Monday 10/12 to Wednesday 10/14.
Analysis check_form(const std::string& name, const Answers& answers = {}) {
  return run_check(SourceFile{name, testing::fixture_bytes("forms/" + name)}, every_day_settings(),
                   answers, NoModel{});
}

// The findings and notes as "Label: message", then the questions' subjects.
std::vector<std::string> lines(const Analysis& a) {
  std::vector<std::string> out;
  for (const Finding& f : a.findings)
    out.push_back(std::string(finding_label(f.kind)) + ": " + f.message);
  for (const InfoNote& n : a.info)
    out.push_back(std::string(overlap_label(n.kind)) + ": " + n.message);
  for (const Question& q : a.questions) out.push_back("Question: " + subject_key(q));
  return out;
}

// The chips as "written -> treated (reason)".
std::vector<std::string> chips(const Analysis& a) {
  std::vector<std::string> out;
  for (const Chip& c : a.chips) {
    out.push_back(c.written + " -> " + c.treated + " (" + std::string(match_reason_name(c.reason)) +
                  ")");
  }
  return out;
}

// The people of the check's entries: a whole-crew row's are its crew's.
std::set<std::string> people_written(const Analysis& a) {
  std::set<std::string> out;
  for_each_entry(a, [&](const Assignment& x, const std::string* crew_person) {
    if (crew_person)
      out.insert(*crew_person);
    else if (x.person)
      out.insert(*x.person);
  });
  return out;
}

std::set<std::string> jobs_written(const Analysis& a) {
  std::set<std::string> out;
  for_each_entry(a, [&](const Assignment& x, const std::string*) {
    if (x.job) out.insert(*x.job);
  });
  return out;
}

Answers answered(Question question, Answer answer) {
  Answers answers;
  answers.items.push_back({std::move(question), std::move(answer)});
  return answers;
}

// A column mostly written "Last, First" is read that way throughout, also
// where the surname is a first name too ("Harris", "Lee") or holds an
// apostrophe; a lone such cell among "First Last" names keeps the cell rule,
// and so does a column of first names paired by commas, also where those
// names are surnames too.
TEST(CheckForms, SurnameFirstColumns) {
  const Analysis most = check_form("last-first.csv");
  EXPECT_EQ(people_written(most),
            (std::set<std::string>{"Bill Harris", "Harris, William", "Lee, Ann", "O'Neil, Pat"}));
  EXPECT_EQ(lines(most), std::vector<std::string>{});
  EXPECT_EQ(chips(most), std::vector<std::string>{"Bill Harris -> Harris, William (Nickname)"});

  const Analysis lone = check_form("last-first-lone.csv");
  EXPECT_EQ(people_written(lone), (std::set<std::string>{"Ann Lee", "Bo Diaz", "John", "Taylor"}));

  // Commas between first names are two people, however many cells have them.
  const Analysis pairs = check_form("first-names-pairs.csv");
  EXPECT_EQ(people_written(pairs), (std::set<std::string>{"Dave", "Mike", "Ray", "Tom"}));
  // The same pairs on several days say nothing of order: in a jobs grid
  // where Steve and Ben stand alone, each comma parts two people.
  const Analysis repeated = check_form("first-names-repeated-pairs.csv");
  EXPECT_EQ(people_written(repeated),
            (std::set<std::string>{"Ben", "Dan", "Gabe", "Joe", "Mark", "Mike", "Steve"}));
  EXPECT_EQ(lines(repeated), (std::vector<std::string>{
                                 "Double-booked: Steve is at Elm St and Cedar Ave on Mon 10/12.",
                                 "Not booked: Dan has nothing on Mon 10/12."}));

  // Within a surname-first column, a cell of two known first names or with a
  // surname where the first name goes still names two people.
  const Analysis mixed = check_form("last-first-pairs.csv");
  EXPECT_EQ(people_written(mixed),
            (std::set<std::string>{"Dave", "Harris, William", "Jones", "Lee, Ann", "Mike",
                                   "Nguyen, Katherine", "Smith"}));
  EXPECT_EQ(lines(mixed), std::vector<std::string>{
                              "Double-booked: Jones is at Cedar Ct and Oak St on Mon 10/12."});

  // Words that are first names and surnames alike ("Tom, Ray", "James, Luis")
  // are no sign of surname first: the pairs stay two people each, and Tom is
  // at two jobs.
  const Analysis either = check_form("first-names-either.csv");
  EXPECT_EQ(people_written(either),
            (std::set<std::string>{"Dan", "James", "Luis", "Mike", "Ray", "Tom"}));
  EXPECT_EQ(lines(either),
            (std::vector<std::string>{"Double-booked: Tom is at Oak St and Elm St on Mon 10/12.",
                                      "Not booked: Luis has nothing on Mon 10/12."}));

  // A header that says so makes a column surname first whatever its words.
  const Analysis headed = check_form("last-first-header.csv");
  EXPECT_EQ(people_written(headed), (std::set<std::string>{"James, Tom", "Tom, Ray"}));
  EXPECT_EQ(lines(headed), std::vector<std::string>{});

  // A generational word after the surname keeps the one person.
  const Analysis suffix = check_form("last-first-suffix.csv");
  EXPECT_EQ(people_written(suffix),
            (std::set<std::string>{"Cruz Jr., Bob", "Harris, William", "Nguyen, Katherine"}));

  // In a grid's cells "O'Neil, Pat" is one person: a surname that is no
  // first name, then a first name. "Lee, Ann" and "Cruz, Bob" begin with a
  // first name, and nothing the sheet writes says otherwise: two people each.
  const Analysis cells = check_form("surname-first-cells.csv");
  EXPECT_EQ(people_written(cells), (std::set<std::string>{"Ann", "Bo Diaz", "Bob", "Cruz",
                                                          "Dan Ross", "Lee", "O'Neil, Pat"}));
}

// Names written "Last, First" whose words are first names and surnames alike
// ("Lee, Grant", "Tyree, George"): a header that says so makes the column
// the names, beside a role column too; under job banner rows the names are
// the people; a jobs grid that writes every pair surname first reads each
// pair as one person, also among other names in a cell, and so does a month
// calendar's line.
TEST(CheckForms, SurnameFirstNamesInEveryLayout) {
  const Analysis list = check_form("last-first-header-list.csv");
  EXPECT_EQ(people_written(list),
            (std::set<std::string>{"Jones, Bob", "Lee, Grant", "Smith, Keisha"}));
  EXPECT_EQ(lines(list), (std::vector<std::string>{
                             "Double-booked: Lee, Grant is at Oak St and Elm St on Tue 10/13.",
                             "Not booked: Jones, Bob has nothing on Wed 10/14.",
                         }));

  const Analysis roles = check_form("last-first-roles.csv");
  ASSERT_FALSE(roles.error);
  EXPECT_EQ(people_written(roles).size(), 8u);
  EXPECT_TRUE(people_written(roles).contains("Tyree, George"));
  EXPECT_EQ(jobs_written(roles).count("Foreman"), 0u);

  const Analysis banners = check_form("last-first-banners.csv");
  EXPECT_EQ(jobs_written(banners),
            (std::set<std::string>{"2679 CEDAR RD", "6677 HICKORY ST", "BASHAM REMODEL"}));
  EXPECT_TRUE(people_written(banners).contains("Mcdonough, Penelope"));

  const Analysis cells = check_form("last-first-cells.csv");
  EXPECT_EQ(people_written(cells), (std::set<std::string>{"Lee, Grant", "Nguyen, Katherine",
                                                          "Serrano, Luis", "Tyree, George"}));
  EXPECT_EQ(lines(cells),
            (std::vector<std::string>{
                "Double-booked: Lee, Grant is at Oak St and Elm St on Tue 10/13.",
                "Not booked: Serrano, Luis has nothing on Tue 10/13.",
                "Split day: Lee, Grant splits Mon 10/12 between Oak St and Elm St at different "
                "times.",
            }));

  // Pairs whose words are first names and surnames alike ("Jeffrey, Reed")
  // take the order of the sheet's pairs a generational word makes sure
  // ("Peña Sr., Orlando"): one person each, at two jobs on Wednesday.
  const Analysis undecided = check_form("last-first-undecided.csv");
  EXPECT_EQ(people_written(undecided),
            (std::set<std::string>{"Jeffrey, Reed", "Peña Sr., Orlando", "Thomas, Austin",
                                   "Thurman-Busby Sr., Mohamed"}));
  EXPECT_EQ(lines(undecided),
            (std::vector<std::string>{
                "Double-booked: Jeffrey, Reed is at Oak St and Pine St on Wed 10/14."}));

  // Pairs whose words are first names and surnames alike, each written in
  // several cells and always in one order, beside one surely surname first
  // ("O'Hara, Rosa"): one person each, and Chang on both sides of one cell
  // is a name two people share. The job named after someone is no person.
  const Analysis repeated_pairs = check_form("last-first-repeated.csv");
  EXPECT_EQ(people_written(repeated_pairs),
            (std::set<std::string>{"Chang, Andrés", "Johnson, Ellis", "Lazaro, Sylvester",
                                   "Moses, Chang", "O'Hara, Rosa"}));
  EXPECT_EQ(lines(repeated_pairs), (std::vector<std::string>{
                                       "Not booked: Chang, Andrés has nothing on Mon 10/12.",
                                       "Not booked: Johnson, Ellis has nothing on Tue 10/13.",
                                       "Not booked: Moses, Chang has nothing on Tue 10/13.",
                                       "Not booked: O'Hara, Rosa has nothing on Wed 10/14.",
                                   }));

  // A crew line joins its "Last, First" members by commas as well: read
  // against the grid's pairs, it names two people, not four, and Becker,
  // Damian is the crew's and at Pine St on Tuesday.
  const Analysis crew = check_form("last-first-crew-line.csv");
  EXPECT_EQ(people_written(crew),
            (std::set<std::string>{"Becker, Damian", "Browne, Weston", "Kenyon, Dalton",
                                   "Lafferty, Keisha", "Templeton, Maurice"}));
  EXPECT_EQ(lines(crew), (std::vector<std::string>{
                             "Double-booked: Becker, Damian is at Elm St and Pine St on Tue 10/13.",
                             "Not booked: Browne, Weston has nothing on Tue 10/13.",
                             "Not booked: Templeton, Maurice has nothing on Wed 10/14.",
                             "Unstaffed: Nobody is on Pine St on Wed 10/14.",
                         }));

  // A month calendar of "Last, First @ Job" lines, and "Last, First - PTO".
  const Analysis calendar = check_form("last-first-calendar.csv");
  const std::set<std::string> on_calendar = people_written(calendar);
  EXPECT_EQ(on_calendar.size(), 8u);
  for (const char* name : {"Otis, Artie", "Holly, Kristen", "Tyree, George", "Colvin, Jamaal"})
    EXPECT_TRUE(on_calendar.contains(name)) << name;
}

// A grid's cells read against the whole sheet: pairs of first names are two
// people, also where each stands alone on another day; "Last, First" is one
// where the sheet writes the name first name first, or with a middle
// initial; a note in brackets, a line of work, a day off written first and a
// time after one name each read as a foreman means them.
TEST(CheckForms, GridCellsReadAgainstTheSheet) {
  const Analysis a = check_form("cells-against-sheet.csv");
  EXPECT_EQ(people_written(a),
            (std::set<std::string>{"Ben Okafor", "Bob", "Carl", "Dwayne", "Hugo Lind", "Ivy Chen",
                                   "Kowalczyk, Piotr", "Mark", "Okafor, Ben", "Piotr Kowalczyk",
                                   "Rosa", "Serrano, Luis A.", "Steve", "Tony Reyes"}));
  const std::vector<std::string> got = lines(a);
  for (const char* want : {
           "Double-booked: Carl is at Maple St and Oak Ave on Mon 10/12.",
           "Double-booked: Dwayne is at Oak St and Birch Ln on Tue 10/13.",
           "Assigned while off: Hugo Lind is off on Tue 10/13 but is also on Oak Ave.",
           "Assigned while off: Ivy Chen is on PTO on Wed 10/14 but is also on Oak Ave.",
       })
    EXPECT_NE(std::ranges::find(got, std::string(want)), got.end()) << want;
  for (const std::string& line : got) {
    EXPECT_EQ(line.find("Split day"), std::string::npos) << line;
    EXPECT_EQ(line.find("insp"), std::string::npos) << line;
  }
  // Where neither the sheet nor the word lists say whether "X, Y" is one
  // person or two, the cell is asked about, not guessed; "Walsh, Erin", a
  // surname that is no first name before a first name, is one person.
  const Analysis doubtful = check_form("doubtful-pair.csv");
  EXPECT_EQ(people_written(doubtful), (std::set<std::string>{"Dan Ross", "Walsh, Erin"}));
  const std::vector<std::string> asked = lines(doubtful);
  EXPECT_NE(std::ranges::find(asked, std::string("Question: cell_meaning:wrzesniak, ben")),
            asked.end());

  // One "Ortiz Jr., Hector" row is one person and says nothing of the
  // column's pairs of first names: Ray is at two jobs, and nobody is made of
  // "Jose, Dan". "Walsh, Erin M." is one person.
  const Analysis suffix = check_form("suffix-among-pairs.csv");
  EXPECT_EQ(
      people_written(suffix),
      (std::set<std::string>{"Dan", "Jose", "Luis", "Ortiz Jr., Hector", "Ray", "Walsh, Erin M."}));
  const std::vector<std::string> suffix_lines = lines(suffix);
  EXPECT_NE(
      std::ranges::find(suffix_lines,
                        std::string("Double-booked: Ray is at Oak St and Elm St on Mon 10/12.")),
      suffix_lines.end());

  // The guard: one time after both names covers both.
  const Analysis both = check_form("time-after-names.csv");
  std::size_t timed = 0;
  for (const Assignment& x : both.reading.assignments) {
    if (x.job == "Maple St" && x.start == 7 * 60 && x.end == 15 * 60) ++timed;
  }
  EXPECT_EQ(timed, 4u);
}

// While the same-person question is open neither name is "not booked" on a
// day the other name has something; the answer then decides as before. Other
// people's findings stay.
TEST(CheckForms, OpenSamePersonQuestionHoldsBackNotBooked) {
  const SamePerson question{"Kate Nguyen", "Nguyen, Katherine"};
  struct Case {
    const char* what;
    Answers answers;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"open",
       {},
       {"Not booked: Bo Diaz has nothing on Wed 10/14.",
        "Question: same_person:kate nguyen|nguyen, katherine"}},
      {"answered yes: one person, booked every day",
       answered(question, AnswerYes{}),
       {"Not booked: Bo Diaz has nothing on Wed 10/14."}},
      {"answered no: two people, each with days off the list",
       answered(question, AnswerNo{}),
       {"Not booked: Kate Nguyen has nothing on Tue 10/13.",
        "Not booked: Nguyen, Katherine has nothing on Mon 10/12.",
        "Not booked: Nguyen, Katherine has nothing on Wed 10/14.",
        "Not booked: Bo Diaz has nothing on Wed 10/14."}},
  };
  for (const Case& c : cases) {
    const Analysis a = check_form("open-question.csv", c.answers);
    std::vector<std::string> got = lines(a);
    std::vector<std::string> want = c.lines;
    std::ranges::sort(got);
    std::ranges::sort(want);
    EXPECT_EQ(got, want) << c.what;
  }
}

// An open question holds back only the findings its answer decides: a day
// one name (or job) has nothing while the other of the pair has something.
// On a day neither has anything, the finding holds whichever way it is
// answered, and is made.
TEST(CheckForms, OpenQuestionsHoldBackOnlyTheDaysTheyDecide) {
  const SamePerson person{"Kate Nguyen", "Nguyen, Katherine"};
  const SameSite job{"Walgreens remodel", "Walgreen remodel"};
  struct Case {
    const char* what;
    const char* form;
    Answers answers;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"same person, open: each name's own day is held back, Wednesday is not",
       "open-question-days.csv",
       {},
       {"Not booked: Kate Nguyen has nothing on Wed 10/14.",
        "Not booked: Nguyen, Katherine has nothing on Wed 10/14.",
        "Question: same_person:kate nguyen|nguyen, katherine"}},
      {"same person, answered yes",
       "open-question-days.csv",
       answered(person, AnswerYes{}),
       {"Not booked: Nguyen, Katherine has nothing on Wed 10/14."}},
      {"same person, answered no",
       "open-question-days.csv",
       answered(person, AnswerNo{}),
       {"Not booked: Kate Nguyen has nothing on Tue 10/13.",
        "Not booked: Kate Nguyen has nothing on Wed 10/14.",
        "Not booked: Nguyen, Katherine has nothing on Mon 10/12.",
        "Not booked: Nguyen, Katherine has nothing on Wed 10/14."}},
      {"same job, open: the day the other job is staffed is held back",
       "open-job-question.csv",
       {},
       {"Unstaffed: Nobody is on Walgreens remodel on Wed 10/14.",
        "Question: same_site:walgreen remodel|walgreens remodel"}},
      {"same job, answered yes",
       "open-job-question.csv",
       answered(job, AnswerYes{}),
       {"Unstaffed: Nobody is on Walgreens remodel on Wed 10/14."}},
      {"same job, answered no",
       "open-job-question.csv",
       answered(job, AnswerNo{}),
       {"Unstaffed: Nobody is on Walgreens remodel on Tue 10/13.",
        "Unstaffed: Nobody is on Walgreens remodel on Wed 10/14."}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = lines(check_form(c.form, c.answers));
    std::vector<std::string> want = c.lines;
    std::ranges::sort(got);
    std::ranges::sort(want);
    EXPECT_EQ(got, want) << c.what;
  }
}

// Women's nicknames are matched like men's; a nickname of several names
// (Sam: Samuel or Samantha) is asked about instead.
TEST(CheckForms, WomensNicknames) {
  const Analysis a = check_form("nicknames.csv");
  EXPECT_EQ(chips(a), (std::vector<std::string>{"Liz Park -> Elizabeth Park (Nickname)",
                                                "Peggy Moss -> Margaret Moss (Nickname)"}));
  EXPECT_EQ(lines(a), std::vector<std::string>{"Question: same_person:sam ortiz|samantha ortiz"});
}

// A nickname of one name, however that name is spelt (Steve: Stephen or
// Steven; Phil: Phillip or Philip; Jeff: Jeffrey or Geoffrey), is that person
// for sure: the double bookings are found, nothing is asked.
TEST(CheckForms, NicknamesOfOneNameSpeltTwoWays) {
  const Analysis a = check_form("nickname-spellings.csv");
  EXPECT_EQ(lines(a),
            (std::vector<std::string>{
                "Double-booked: Stephen Smith is at Oak St and Elm St on Mon 10/12.",
                "Double-booked: Phillip Ng is at Pine Rd and Elm St on Tue 10/13.",
                "Double-booked: Geoffrey Ross is at Birch Ln and Cedar Ct on Wed 10/14."}));
  EXPECT_EQ(chips(a),
            (std::vector<std::string>{
                "Steve Smith -> Stephen Smith (Nickname)", "Phil Ng -> Phillip Ng (Nickname)",
                "Philip Ng -> Phillip Ng (Nickname)", "Jeff Ross -> Geoffrey Ross (Nickname)"}));

  // A nickname of different names is asked about, never booked twice.
  const Analysis names = check_form("nickname-names.csv");
  EXPECT_EQ(lines(names),
            (std::vector<std::string>{"Question: same_person:kathleen moss|kathy moss",
                                      "Question: same_person:alex cho|alexandra cho",
                                      "Question: same_person:chris ortiz|christine ortiz"}));
}

// A middle initial on one spelling only is the same person when one person of
// that first and last name has it, nicknames included; where two could be
// meant, both are asked about, and two different initials stay two people.
TEST(CheckForms, MiddleInitials) {
  const Analysis one = check_form("middle-initials.csv");
  EXPECT_EQ(chips(one),
            (std::vector<std::string>{"Robert Smith -> Robert J. Smith (MiddleInitial)",
                                      "Bob Smith -> Robert J. Smith (MiddleInitial)",
                                      "Maria Gomez -> Maria L. Gomez (MiddleInitial)"}));
  EXPECT_EQ(lines(one),
            std::vector<std::string>{
                "Double-booked: Robert J. Smith is at Elm St and Pine Rd on Wed 10/14."});

  const Analysis two = check_form("middle-initials-two.csv");
  EXPECT_EQ(chips(two), std::vector<std::string>{});
  EXPECT_EQ(people_written(two),
            (std::set<std::string>{"Maria Gomez", "Maria L. Gomez", "Maria T. Gomez"}));
  EXPECT_EQ(lines(two), (std::vector<std::string>{
                            "Double-booked: Maria L. Gomez is at Oak St and Elm St on Mon 10/12.",
                            "Unstaffed: Nobody is on Elm St on Tue 10/13.",
                            "Question: same_person:maria gomez|maria l. gomez",
                            "Question: same_person:maria gomez|maria t. gomez"}));
}

// Spellings of one person: a short form of one name, a middle name, a first
// initial before the name gone by, the name known by in quotes, a surname
// split otherwise. Each is one person, booked twice on Monday; a short form
// of two names (Ted: Edward or Theodore) is asked about.
TEST(CheckForms, SpellingsOfOnePerson) {
  const Analysis a = check_form("name-spellings.csv");
  EXPECT_EQ(lines(a),
            (std::vector<std::string>{
                "Double-booked: Ana de la Cruz is at Bay St and Fir Ln on Mon 10/12.",
                "Double-booked: J. Carlos Rivera is at Birch Ln and Cedar Ct on Mon 10/12.",
                "Double-booked: Jeffrey Baxter is at Oak St and Elm St on Mon 10/12.",
                "Double-booked: Maria Elena Gomez is at Pine Rd and Ash Ave on Mon 10/12.",
                "Double-booked: Robert \"Bobby\" Smith is at Maple Dr and Main St on Mon 10/12.",
                "Double-booked: Sean Mc Donald is at Lake Rd and Hill Rd on Mon 10/12.",
                "Question: same_person:edward lund|ted lund"}));
}

// A job number alone in a people grid's cell that nothing names is asked
// about, not left out unsaid; a small number (hours) is asked about as
// before: not at all.
TEST(CheckForms, GridJobNumberAlone) {
  EXPECT_EQ(lines(check_form("grid-job-numbers.csv")),
            std::vector<std::string>{"Question: cell_meaning:3105"});
}

// Initials alone in a job grid are asked about against each booked person
// they fit, not left a person of their own who is never booked.
TEST(CheckForms, InitialsAlone) {
  EXPECT_EQ(
      lines(check_form("initials-grid.csv")),
      (std::vector<std::string>{
          "Not booked: AL has nothing on Mon 10/12.",
          "Not booked: Ann Lopez has nothing on Mon 10/12.", "Question: same_person:tom reyes|tr",
          "Question: same_person:ted ross|tr", "Question: same_person:al|ann lopez"}));
}

// Each row of a people grid is one employee: two rows joined only by a
// nickname are asked about, never merged into one person booked twice, and
// two rows one letter apart are asked about too. Rows of the same name
// reordered stay one person, and in a list the nickname still joins.
TEST(CheckForms, PeopleGridRowsAreEmployees) {
  const Analysis grid = check_form("grid-rows.csv");
  EXPECT_EQ(chips(grid), std::vector<std::string>{"Ann Lee -> Lee, Ann (Spelling)"});
  EXPECT_EQ(lines(grid), (std::vector<std::string>{"Question: same_person:joe cook|joseph cook",
                                                   "Question: same_person:carla dias|carla diaz"}));

  const Analysis list = check_form("list-rows.csv");
  EXPECT_EQ(chips(list), std::vector<std::string>{"Joe Cook -> Joseph Cook (Nickname)"});
  EXPECT_EQ(lines(list),
            (std::vector<std::string>{"Not booked: Carla Dias has nothing on Wed 10/14.",
                                      "Not booked: Carla Diaz has nothing on Wed 10/14.",
                                      "Question: same_person:carla dias|carla diaz"}));
}

// A firm's name joined by "&" is one firm, and a subcontractor label before
// it names no other firm; "&" between two people's names still parts them,
// and a surname alone is still a person.
TEST(CheckForms, FirmsAreFirms) {
  const Analysis a = check_form("firms.csv");
  EXPECT_EQ(people_written(a),
            (std::set<std::string>{"ABC Plumbing", "Ann", "Bob", "Smith", "Smith & Sons Plumbing",
                                   "Sub: ABC Plumbing"}));
  EXPECT_EQ(chips(a), std::vector<std::string>{"ABC Plumbing -> Sub: ABC Plumbing (Spelling)"});
  EXPECT_EQ(lines(a), std::vector<std::string>{});
}

// "All employees" over a people grid's days, first row or last, is the
// whole crew's row, not a roster's title: everyone is off on its holiday.
TEST(CheckForms, WholeCrewRowOfARosterWord) {
  for (const char* form : {"whole-crew-grid-first.csv", "whole-crew-grid-last.csv"}) {
    const Analysis a = check_form(form);
    EXPECT_EQ(lines(a), (std::vector<std::string>{
                            "Assigned while off: Bo Diaz is off for the holiday on Mon 10/12 but "
                            "is also on Pine Rd.",
                            "Not booked: Bo Diaz has nothing on Wed 10/14."}))
        << form;
    EXPECT_EQ(people_written(a), (std::set<std::string>{"Ann Lee", "Bo Diaz"})) << form;
  }
}

// A whole-crew row is every person's: off on its day off (named by the row),
// at its meeting for the meeting's hours, and nobody's row of its own.
TEST(CheckForms, WholeCrewRows) {
  struct Case {
    const char* what;
    const char* form;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a list's holiday and meeting",
       "whole-crew.csv",
       {"Double-booked: Ann Lee is at Safety meeting at shop and Oak St on Thu 10/15.",
        "Split day: Bo Diaz splits Thu 10/15 between Safety meeting at shop and Elm St at "
        "different times."}},
      {"a people grid's holiday row",
       "whole-crew-grid.csv",
       {"Not booked: Bo Diaz has nothing on Wed 10/14."}},
  };
  for (const Case& c : cases) {
    const Analysis a = check_form(c.form);
    EXPECT_EQ(lines(a), c.lines) << c.what;
    EXPECT_EQ(people_written(a), (std::set<std::string>{"Ann Lee", "Bo Diaz"})) << c.what;
    for (const Assignment& x : a.reading.assignments) {
      if (x.date != *Date::from_ymd(2026, 10, 12)) continue;
      EXPECT_TRUE(x.status && !x.job) << c.what << ": " << x.person.value_or("");
      EXPECT_EQ(x.note, "Columbus Day") << c.what;
    }
  }
}

// The saved schedule gives each person a whole-crew row stands for a row of
// their own, in the row's place, named by their display name also where it
// says what was written: the row itself names no one.
TEST(CheckForms, WholeCrewRowsSavedAPersonARow) {
  const Analysis a = check_form("whole-crew.csv");
  std::vector<std::string> rows;
  const ExportSheet cleaned = export_sheets(Session{}, a)[2];
  for (const std::vector<ExportCell>& row : cleaned.rows) {
    // Date, person, job, status, start, note and person as written.
    rows.push_back(row[0].text + " " + row[2].text + " | " + row[3].text + " | " + row[4].text +
                   " | " + row[6].text + " | " + row[8].text + " | " + row[10].text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Date Person | Job | Status | Start | Note | Person as written",
                      "2026-10-12 Ann Lee |  | Off |  | Columbus Day | Ann Lee",
                      "2026-10-12 Bo Diaz |  | Off |  | Columbus Day | Bo Diaz",
                      "2026-10-13 Ann Lee | Oak St |  | 07:00 |  | Ann Lee",
                      "2026-10-13 Bo Diaz | Elm St |  | 07:00 |  | Bo Diaz",
                      "2026-10-14 Ann Lee | Oak St |  | 09:00 |  | Ann Lee",
                      "2026-10-14 Bo Diaz | Elm St |  | 06:00 |  | Bo Diaz",
                      "2026-10-15 Ann Lee | Safety meeting at shop |  | 07:00 |  | Ann Lee",
                      "2026-10-15 Bo Diaz | Safety meeting at shop |  | 07:00 |  | Bo Diaz",
                      "2026-10-15 Ann Lee | Oak St |  | 07:30 |  | Ann Lee",
                      "2026-10-15 Bo Diaz | Elm St |  | 08:00 |  | Bo Diaz"}));
}

// A job written by its number alone is the job a Job # column gives that
// number on other rows: no double booking, a chip that says why.
TEST(CheckForms, JobByItsNumberAlone) {
  const Analysis a = check_form("job-numbers.csv");
  EXPECT_EQ(chips(a), (std::vector<std::string>{"Job 2231 -> 1412 Oak St (JobNumber)",
                                                "#2231 -> 1412 Oak St (JobNumber)"}));
  EXPECT_EQ(lines(a), std::vector<std::string>{
                          "Listed twice: Ann Lee is listed twice at 1412 Oak St on Mon 10/12."});
  ASSERT_EQ(a.reading.job_numbers.size(), 2u);
  EXPECT_EQ(a.reading.job_numbers[0], (JobNumberPair{"2231", "1412 Oak St"}));
  EXPECT_EQ(a.reading.job_numbers[1], (JobNumberPair{"2240", "88 Elm St"}));
}

// A row's own job number names its job: a blank Job under another job's row
// takes the job of its number, not the job above, also when the fill-down is
// refused; a bare number in the Job column is the job a Job # or another job
// names. A blank Job with a blank Job # still repeats the job above, and a
// number no row names is said to be left out, never dropped unsaid.
TEST(CheckForms, JobNumbersOnTheirRows) {
  const auto jobs_on = [](const Analysis& a, const std::string& day) {
    std::vector<std::string> out;
    for (const Assignment& x : a.reading.assignments) {
      if (x.date.format("%a") == day)
        out.push_back(x.person.value_or("") + " @ " + x.job.value_or(""));
    }
    return out;
  };
  const Question fill = FillDown{"Job", 1};
  struct Case {
    const char* what;
    Answers answers;
    std::vector<std::string> monday;
  };
  const std::vector<Case> cases = {
      {"blanks filled",
       {},
       {"Ann Lee @ 1412 Oak St", "Dan Wu @ 1412 Oak St", "Bob Cruz @ Hillside Dental",
        "Bob Cruz @ Hillside Dental", "Eve Moss @ Elm St"}},
      {"fill-down refused: the number still names the job",
       answered(fill, AnswerNo{}),
       {"Ann Lee @ 1412 Oak St", "Bob Cruz @ Hillside Dental", "Bob Cruz @ Hillside Dental",
        "Eve Moss @ Elm St"}},
  };
  for (const Case& c : cases) {
    const Analysis a = check_form("job-number-rows.csv", c.answers);
    EXPECT_EQ(jobs_on(a, "Mon"), c.monday) << c.what;
  }

  const Analysis a = check_form("job-number-rows.csv");
  EXPECT_EQ(lines(a), (std::vector<std::string>{
                          "Not booked: Eve Moss has nothing on Wed 10/14.",
                          "Listed twice: Bob Cruz is listed twice at Hillside Dental on Mon 10/12.",
                          "Question: fill_down:job:1", "Question: cell_meaning:7781"}));
  EXPECT_EQ(chips(a), std::vector<std::string>{"2240 -> Hillside Dental (JobNumber)"});
  EXPECT_EQ(jobs_on(a, "Wed"),
            (std::vector<std::string>{"Ann Lee @ 1412 Oak St", "Dan Wu @ 1412 Oak St",
                                      "Bob Cruz @ 2240"}));
}

// A job's number written before a dash or in brackets is part of the job's
// name and names the job where it is written alone; a column of job numbers
// alone lists the jobs; a Job Code column names its row's job as a Job #
// column does. A lot and a phase of it may be one job or two: asked.
TEST(CheckForms, JobNumbersBesideTheirNames) {
  struct Case {
    const char* what;
    const char* form;
    std::vector<std::string> lines;
    std::vector<std::string> chips;
  };
  const std::vector<Case> cases = {
      {"number, dash, name",
       "job-number-dash.csv",
       {"Unstaffed: Nobody is on 2240 - Hillside Dental on Tue 10/13."},
       {"3105 -> 3105 - Westgate Clinic (JobNumber)",
        "2240 -> 2240 - Hillside Dental (JobNumber)"}},
      {"name, number in brackets",
       "job-number-brackets.csv",
       {},
       {"3105 -> Westgate Clinic (3105) (JobNumber)",
        "2240 -> Hillside Dental (2240) (JobNumber)"}},
      {"numbers alone under Job #",
       "job-numbers-alone.csv",
       {"Double-booked: Ann Lee is at 3105 and 2240 on Mon 10/12.",
        "Not booked: Bo Diaz has nothing on Mon 10/12."},
       {}},
      {"a Job Code column", "job-code-rows.csv", {}, {}},
      {"a lot and a phase of it: asked, nobody missing meanwhile",
       "lot-phases.csv",
       {"Question: same_site:lot 12|lot 12 phase 2"},
       {}},
  };
  for (const Case& c : cases) {
    const Analysis a = check_form(c.form);
    EXPECT_EQ(lines(a), c.lines) << c.what;
    EXPECT_EQ(chips(a), c.chips) << c.what;
  }
  const Analysis code = check_form("job-code-rows.csv");
  const auto bo = std::ranges::find(code.reading.assignments, std::optional<std::string>("Bo Diaz"),
                                    &Assignment::person);
  ASSERT_NE(bo, code.reading.assignments.end());
  EXPECT_EQ(bo->job, std::optional<std::string>("Hillside Dental"));
}

// A job written by its number alone with no Job # column is the job whose
// name ends in that number on other rows.
TEST(CheckForms, JobByTheNumberItsNameEndsIn) {
  const Analysis a = check_form("job-number-in-name.csv");
  EXPECT_EQ(lines(a), std::vector<std::string>{});
  EXPECT_EQ(chips(a), std::vector<std::string>{"2240 -> Hillside Dental 2240 (JobNumber)"});
}

// Numbered streets are streets: 1st and 2nd Ave at one house number are two
// jobs, while "Ave" and "Avenue" of one numbered street are still one.
TEST(CheckForms, NumberedStreets) {
  const Analysis a = check_form("numbered-streets.csv");
  EXPECT_EQ(lines(a),
            (std::vector<std::string>{
                "Double-booked: Ann Lee is at 100 1st Ave and 100 2nd Ave on Mon 10/12.",
                "Listed twice: Ann Lee is listed twice at 100 21st Avenue on Tue 10/13."}));
  EXPECT_EQ(chips(a), std::vector<std::string>{"100 21st Ave -> 100 21st Avenue (Address)"});
}

// An ordinal spelled out is the numbered street's ordinal: "12 First St" and
// "12 1st St" are one job, "12 2nd St" another; a house number still keys its
// address.
TEST(CheckForms, OrdinalsSpelledOut) {
  const Analysis a = check_form("ordinal-streets.csv");
  EXPECT_EQ(chips(a), (std::vector<std::string>{"12 1st St -> 12 First St (Address)",
                                                "1412 Oak St -> 1412 Oak Street (Address)",
                                                "55 3rd Ave -> 55 Third Ave (Address)"}));
  EXPECT_EQ(lines(a), std::vector<std::string>{});
}

// Two jobs in one cell, each named on its own elsewhere (however spelt
// there), are both booked; a dash part that names a part of the site stays
// in the job's name, also before a second job, and two wings are two jobs. A
// dash note stays a note, and "and" inside one description joins nothing.
TEST(CheckForms, JobsJoinedInOneCell) {
  const Analysis a = check_form("joined-jobs.csv");
  EXPECT_EQ(jobs_written(a),
            (std::set<std::string>{
                "Baker Residence", "Baker residence", "Elm St", "Hillside Dental",
                "Hillside Dental.", "Oak St", "Riverside Hospital \u2013 East Wing",
                "Riverside Hospital \u2013 West Wing", "Roof and HVAC replacement project"}));
  EXPECT_EQ(
      lines(a),
      (std::vector<std::string>{
          "Double-booked: Ann Lee is at Baker Residence and Hillside Dental. on Mon 10/12.",
          "Double-booked: Bo Diaz is at Riverside Hospital \u2013 East Wing and Oak St on Mon "
          "10/12.",
          "Double-booked: Bo Diaz is at Oak St and Riverside Hospital \u2013 East Wing on Tue "
          "10/13.",
          "Unstaffed: Nobody is on Hillside Dental. on Tue 10/13."}));
  const auto ladder = std::ranges::find(a.reading.assignments, std::optional<std::string>("Elm St"),
                                        &Assignment::job);
  ASSERT_NE(ladder, a.reading.assignments.end());
  EXPECT_EQ(ladder->note, "bring ladder");
}

// A telephone number is no address: two numbers are two jobs, with no chip
// and no question, while a house number still joins its address; another
// house number on the street ("14 Oak St") is another house, not asked about.
TEST(CheckForms, PhoneNumbersAreNoAddresses) {
  const Analysis a = check_form("phone-numbers.csv");
  EXPECT_EQ(chips(a), std::vector<std::string>{"1412 Oak St -> 1412 Oak Street (Address)"});
  EXPECT_EQ(lines(a), std::vector<std::string>{});
}

// An address with its unit after a comma is one job.
TEST(CheckForms, AddressWithItsUnit) {
  const Analysis a = check_form("units.csv");
  EXPECT_EQ(jobs_written(a),
            (std::set<std::string>{"12 Elm St, Apt 3B", "Main St, Unit 4", "Pine Rd, Suite 200"}));
  EXPECT_EQ(lines(a), std::vector<std::string>{});

  // Two units of one address are two jobs, with or without the comma.
  const Analysis apart = check_form("units-apart.csv");
  EXPECT_EQ(
      lines(apart),
      (std::vector<std::string>{
          "Double-booked: Ann Lee is at 12 1st St, Apt 4B and 12 1st St, Apt 5 on Mon 10/12.",
          "Not booked: Bo Diaz has nothing on Mon 10/12.",
          "Double-booked: Bo Diaz is at 12 Oak St Suite 7 and 12 Oak St Suite 9 on Tue 10/13.",
          "Not booked: Ann Lee has nothing on Tue 10/13."}));
  EXPECT_EQ(chips(apart), std::vector<std::string>{});
}

// A site joined by its job number says so on every chip, also on a spelling
// of its name, and the No that undoing such a chip records takes the job apart
// from the numbered one.
TEST(CheckForms, JobNumberChipsSayWhyAndUndo) {
  const Analysis joined = check_form("job-chip.csv");
  EXPECT_EQ(chips(joined),
            (std::vector<std::string>{"Smith Kitchen -> Smith Kitchen 4411 (JobNumber)",
                                      "Smith Kitchen. -> Smith Kitchen 4411 (JobNumber)"}));
  for (const Chip& chip : joined.chips) {
    SCOPED_TRACE(chip.written);
    const Analysis undone = check_form("job-chip.csv", answered(chip_question(chip), AnswerNo{}));
    const std::vector<std::string> left = chips(undone);
    EXPECT_TRUE(std::ranges::none_of(left, [](const std::string& c) {
      return c.find("4411 (") != std::string::npos;
    })) << ::testing::PrintToString(left);
  }
}

// A day-off phrase written after a name in a job's day cell or a list's name
// cell, with or without brackets or a dash, is that person's day off: work
// elsewhere that day is "assigned while off", not a double booking or a
// same-person question. A name beside it on another line stays at work (no
// one is missing at Oak St on Monday), and a bracket that is no day off stays
// the person's note.
TEST(CheckForms, DayOffPhraseAfterAName) {
  const Analysis grid = check_form("day-off-phrases.csv");
  EXPECT_EQ(lines(grid),
            (std::vector<std::string>{
                "Assigned while off: Lena Ortiz is out sick on Mon 10/12 but is also on Pine Rd.",
                "Assigned while off: Ray Diaz is off on Mon 10/12 but is also on Cedar Ct.",
                "Unstaffed: Nobody is on Elm St on Mon 10/12.",
                "Assigned while off: Omar Quinn is on vacation on Tue 10/13 but is also on Oak St.",
                "Unstaffed: Nobody is on Cedar Ct on Tue 10/13.",
                "Unstaffed: Nobody is on Pine Rd on Tue 10/13.",
                "Assigned while off: Ray Diaz is on PTO on Wed 10/14 but is also on Cedar Ct.",
                "Unstaffed: Nobody is on Oak St on Wed 10/14."}));
  EXPECT_EQ(people_written(grid), (std::set<std::string>{"Lena Ortiz", "Omar Quinn", "Ray Diaz"}));
  const auto noted = std::ranges::find_if(grid.reading.assignments, [](const Assignment& a) {
    return a.note == std::optional<std::string>("call first");
  });
  ASSERT_NE(noted, grid.reading.assignments.end());
  EXPECT_EQ(noted->job, std::optional<std::string>("Elm St"));
  EXPECT_FALSE(noted->status);

  const Analysis list = check_form("day-off-phrases-list.csv");
  EXPECT_EQ(lines(list),
            (std::vector<std::string>{
                "Assigned while off: Lena Ortiz is out sick on Mon 10/12 but is also on Pine Rd.",
                "Assigned while off: Omar Quinn is on PTO on Tue 10/13 but is also on Oak St."}));
  EXPECT_EQ(people_written(list), (std::set<std::string>{"Lena Ortiz", "Omar Quinn"}));
}

// A bracketed name on a line of its own under a person is that person when
// the schedule books them elsewhere, so a double booking shows; a bracketed
// text that names nobody booked stays the person's note.
TEST(CheckForms, BracketedNameOfABookedPerson) {
  for (const char* form : {"bracketed-names.csv", "bracketed-names-list.csv"}) {
    const Analysis a = check_form(form);
    EXPECT_EQ(lines(a),
              std::vector<std::string>{
                  "Double-booked: Lena Ortiz is at Elm St and Pine Rd on Mon 10/12."})
        << form;
    EXPECT_EQ(people_written(a), (std::set<std::string>{"Lena Ortiz", "Omar Quinn"})) << form;
  }
  std::set<std::string> notes;
  for (const Assignment& x : check_form("bracketed-names.csv").reading.assignments) {
    if (x.note) notes.insert(*x.person + ": " + *x.note);
  }
  EXPECT_EQ(notes, (std::set<std::string>{"Omar Quinn: call first", "Omar Quinn: gate code 1234"}));
}

// The saved week names who is on a job that still needs someone.
TEST(CheckForms, WeekGridJobWithPeopleThatNeedsMore) {
  const Analysis a = check_form("needs-someone.csv");
  const ExportSheet week = export_sheets(Session{}, a)[1];
  const auto row = std::ranges::find_if(week.rows, [](const std::vector<ExportCell>& r) {
    return !r.empty() && r[0].text == "Elm St";
  });
  ASSERT_NE(row, week.rows.end());
  ASSERT_EQ(row->size(), 3u);
  EXPECT_EQ((*row)[1].text, "Ann Lee (needs someone)");
  EXPECT_EQ((*row)[2].text, "Ann Lee");
}

// Hours alone in a person's day: at the row's one job, else a shift of no
// job that is named by its hours where a finding speaks of it, shows its
// hours alone in the week and gives no job row.
TEST(CheckForms, HoursAloneAreAShift) {
  const Analysis a = check_form("hours-alone.csv");
  EXPECT_EQ(lines(a), (std::vector<std::string>{
                          "Double-booked: Cy Dunn is at Oak St and Elm St on Mon 10/12.",
                          "Double-booked: Cy Dunn is at a 7a\u20133:30p shift and Elm St on Tue "
                          "10/13."}));
  const auto items = [&](const std::string& person, std::size_t day) {
    const auto row =
        std::ranges::find_if(a.week.people, [&](const PersonRow& r) { return r.name == person; });
    return row == a.week.people.end() ? std::vector<std::string>{}
                                      : row->cells.at(day).items.texts();
  };
  EXPECT_EQ(items("Ann Lee", 1), std::vector<std::string>{"Oak St 7a\u20133p"});
  EXPECT_EQ(items("Bo Park", 1), std::vector<std::string>{"6:30a\u20133p"});
  EXPECT_EQ(items("Cy Dunn", 1), (std::vector<std::string>{"7a\u20133:30p", "Elm St 8a\u201312p"}));
  std::set<std::string> job_rows;
  for (const JobRow& r : a.week.jobs) job_rows.insert(r.name);
  EXPECT_EQ(job_rows, (std::set<std::string>{"Oak St", "Elm St"}));
}

// Time lines under their jobs make a split day, overlapping times on two jobs
// stay a double booking, and "all day" is no job.
TEST(CheckForms, TimeLinesAndAllDay) {
  const Analysis a = check_form("time-lines.csv");
  EXPECT_EQ(
      lines(a),
      (std::vector<std::string>{
          "Double-booked: Ann Lee is at Oak St and Elm St on Tue 10/13.",
          "Split day: Ann Lee splits Mon 10/12 between Oak St and Elm St at different times."}));
  EXPECT_EQ(jobs_written(a), (std::set<std::string>{"Oak St", "Elm St", "All Saints Church"}));
}

// A column of a holiday, or a calendar's day of the yard or office closed,
// closes the day for the jobs; one person's day off closes nothing.
TEST(CheckForms, ClosedDaysAreNoWorkingDays) {
  EXPECT_EQ(lines(check_form("holiday-column.csv")),
            std::vector<std::string>{"Unstaffed: Nobody is on Pine Rd on Wed 10/14."});
  EXPECT_EQ(lines(check_form("calendar-closed.csv")),
            std::vector<std::string>{"Unstaffed: Nobody is on Oak St on Thu 10/15."});
}

// The dates headers and lists name in other words: a week-ending label with
// its date cell beside it, a week by its number, a month title over days
// without their month, a date row over the weekday row, a holiday heading a
// day of the run, a column of hours beside a day column, and a range of days
// in start and end date columns. Each finds its double-booking on the day
// written, and nothing else.
TEST(CheckForms, HeaderDatesInOtherWords) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {"week-ending-label.gnumeric.xlsx",
            {"Double-booked: Bo Park is at Oak St and Pine Rd on Wed 10/14.",
             "Unstaffed: Nobody is on Elm St on Wed 10/14."}},
           {"week-number.csv", {"Double-booked: Bo Park is at Elm St and Pine Rd on Wed 10/21."}},
           {"month-title.csv", {"Double-booked: Bo Park is at Elm St and Pine Rd on Wed 3/3."}},
           {"date-row-over-weekdays.gnumeric.xls",
            {"Double-booked: Bo Park is at Oak St and Pine Rd on Wed 10/14.",
             "Unstaffed: Nobody is on Elm St on Wed 10/14."}},
           {"holiday-header.csv",
            {"Double-booked: Bo Park is at Elm St and Pine Rd on Fri 11/27."}},
           // Hours that do not overlap split the day.
           {"hours-column.csv",
            {"Double-booked: Ana Ruiz is at Oak St and Elm St on Mon 10/12.",
             "Split day: Ana Ruiz splits Tue 10/13 between Oak St and Elm St at different times."}},
           {"date-range.gnumeric.ods",
            {"Double-booked: Ann Lee is at Oak St and Elm St on Wed 10/14."}},
           {"date-range-cell.csv",
            {"Double-booked: Ann Lee is at Oak St and Elm St on Wed 10/14."}},
       }) {
    EXPECT_EQ(lines(check_form(c.file)), c.lines) << c.file;
  }
  // The holiday is a day of the week, closed: nobody is missed on it.
  const Analysis holiday = check_form("holiday-header.csv");
  EXPECT_EQ(holiday.reading.dates.size(), 5u);
  // Each day of the range is booked, and the week's days only.
  const Analysis range = check_form("date-range.gnumeric.ods");
  EXPECT_EQ(range.reading.assignments.size(), 11u);
}

// Crews defined in other words above a job grid book their members, and a
// crew called after its lead is found where the grid names it.
TEST(CheckForms, CrewsDefinedInOtherWords) {
  const Analysis a = check_form("crews-in-words.csv");
  EXPECT_EQ(people_written(a), (std::set<std::string>{"Ann Lee", "Bob Cruz", "Cy Dunn", "Di Eng",
                                                      "Ed Fox", "Flo Gee"}));
  EXPECT_EQ(lines(a), (std::vector<std::string>{
                          "Double-booked: Ann Lee is at Elm St and Pine Rd on Wed 10/14.",
                          "Not booked: Cy Dunn has nothing on Wed 10/14.",
                          "Not booked: Di Eng has nothing on Wed 10/14."}));
}

// A short name answered as one of the full names it fits is that person: the
// other full name, a different person on the same days, is not then asked
// about against it. Two alike full names, one written in full only once, are
// still asked about, also once a short name is joined to one of them.
TEST(CheckForms, ShortNameAnsweredAsks) {
  const SamePerson dan{"Dan P.", "Dan Pruitt"};
  struct Case {
    const char* what;
    Answers answers;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"open: the short name against each full name",
       {},
       {"Question: same_person:tom ruis|tom ruiz", "Question: same_person:dan p.|dan pruitt",
        "Question: same_person:dan p.|dan perez"}},
      {"answered yes: nothing more to ask about Dan",
       answered(dan, AnswerYes{}),
       {"Question: same_person:tom ruis|tom ruiz"}},
      {"answered no: still asked against the other",
       answered(dan, AnswerNo{}),
       {"Not booked: Dan Pruitt has nothing on Tue 10/13.",
        "Question: same_person:tom ruis|tom ruiz", "Question: same_person:dan p.|dan perez"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(check_form("short-name-answered.csv", c.answers)), c.lines) << c.what;
  }
}

// The days off read, as "person kind m/d", in reading order.
std::vector<std::string> days_off(const Analysis& a) {
  std::vector<std::string> out;
  for (const Assignment& x : a.reading.assignments) {
    if (x.person && x.status) {
      out.push_back(*x.person + " " + std::string(off_kind_label(*x.status)) + " " +
                    x.date.format("%-m/%-d"));
    }
  }
  return out;
}

// Banner rows over a people grid name the job of the rows under them, which
// their marks, hours and time spans book; a person under two banners is on
// both. A banner of a section of people ("CARPENTERS", "Crew A") names no
// job.
TEST(CheckForms, JobBannersOverPeople) {
  const Analysis banners = check_form("job-banners.csv");
  EXPECT_EQ(lines(banners),
            (std::vector<std::string>{
                "Double-booked: Joe Park is at RIVERBEND PLAZA - 200 Canal St and ELM ST GARAGE "
                "on Tue 10/13.",
                "Not booked: Lena Ortiz has nothing on Wed 10/14.",
                "Double-booked: Sam Ito is at RIVERBEND PLAZA - 200 Canal St and ELM ST GARAGE "
                "on Fri 10/16."}));
  EXPECT_EQ(people_written(banners),
            (std::set<std::string>{"Joe Park", "Kim Vo", "Lena Ortiz", "Sam Ito"}));

  // Check marks, "1", hours and a time span under a job; X marks under a
  // section of people are work at no named job.
  const Analysis marks = check_form("job-banner-marks.csv");
  EXPECT_EQ(lines(marks),
            (std::vector<std::string>{"Not booked: Lena Ortiz has nothing on Tue 10/13.",
                                      "Not booked: Sam Ito has nothing on Wed 10/14."}));
  EXPECT_EQ(jobs_written(marks), std::set<std::string>{"OAK ST REMODEL"});
  EXPECT_EQ(days_off(marks), std::vector<std::string>{});

  const Analysis sections = check_form("section-banners.csv");
  EXPECT_EQ(lines(sections), std::vector<std::string>{});
  EXPECT_EQ(people_written(sections),
            (std::set<std::string>{"Joe Park", "Kim Vo", "Lena Ortiz", "Sam Ito"}));
  EXPECT_EQ(jobs_written(sections), (std::set<std::string>{"Elm St", "Oak St"}));
}

// A key box says what the marks mean, and no line of it is a person; without
// one, a mark that fills the grid is work. A key beside a grid without marks
// changes nothing.
TEST(CheckForms, KeyBoxesAndWorkMarks) {
  const Analysis key = check_form("key-box.csv");
  EXPECT_EQ(lines(key), std::vector<std::string>{});
  EXPECT_EQ(people_written(key), (std::set<std::string>{"Joe Park", "Lena Ortiz", "Sam Ito"}));
  EXPECT_EQ(days_off(key),
            (std::vector<std::string>{"Joe Park Vacation 10/14", "Joe Park Vacation 10/15",
                                      "Lena Ortiz Sick 10/13", "Sam Ito Holiday 10/16"}));

  const Analysis marks = check_form("work-marks.csv");
  EXPECT_EQ(lines(marks),
            (std::vector<std::string>{"Not booked: Sam Ito has nothing on Tue 10/13.",
                                      "Not booked: Joe Park has nothing on Wed 10/14."}));
  EXPECT_EQ(days_off(marks), std::vector<std::string>{});

  const Analysis unmarked = check_form("key-box-unmarked.csv");
  EXPECT_EQ(lines(unmarked), std::vector<std::string>{});
  EXPECT_EQ(people_written(unmarked), (std::set<std::string>{"Ann Lee", "Bo Diaz"}));
  EXPECT_EQ(days_off(unmarked), std::vector<std::string>{"Ann Lee Off 10/14"});
}

// A crew table one member a row and a time-off table under a list are the
// crews' members and the days off; a crew no table lists leaves its job open.
TEST(CheckForms, CrewTablesAndTimeOff) {
  for (const char* name : {"crew-members.csv", "crew-members.xlsx"}) {
    const Analysis a = check_form(name);
    EXPECT_EQ(lines(a), (std::vector<std::string>{
                            "Double-booked: Bo Diaz is at Oak St and Elm St on Mon 10/12.",
                            "Double-booked: Bo Diaz is at Oak St and Pine Ct on Tue 10/13.",
                            "Assigned while off: Ann Lee is on vacation on Tue 10/13 but is also "
                            "on Oak St.",
                            "Unstaffed: Cedar Ave still needs someone on Tue 10/13."}))
        << name;
    EXPECT_EQ(people_written(a), (std::set<std::string>{"Ann Lee", "Bo Diaz", "Cy Moss"})) << name;
  }

  // The same tables on sheets of their own beside the schedule's.
  const Analysis sheets = check_form("crew-sheets.xlsx");
  EXPECT_EQ(sheets.reading.sheet, "Schedule.csv");
  EXPECT_EQ(lines(sheets), (std::vector<std::string>{
                               "Double-booked: Bo Diaz is at Oak St and Elm St on Mon 10/12.",
                               "Assigned while off: Ann Lee is on vacation on Tue 10/13 but is "
                               "also on Oak St.",
                               "Not booked: Cy Moss has nothing on Tue 10/13.",
                               "Unstaffed: Cedar Ave still needs someone on Tue 10/13."}));

  // A crew called "Marco's guys" is a crew like "Marco's crew".
  const Analysis guys = check_form("crew-guys.csv");
  EXPECT_EQ(lines(guys), std::vector<std::string>{});
  EXPECT_EQ(people_written(guys), (std::set<std::string>{"Ann Lee", "Lou Hart", "Pete Sims"}));
}

// Tables of other kinds after a blank row are not schedule; a second week
// under the list's own header and a phone column beside names are.
TEST(CheckForms, SideTablesAreNoSchedule) {
  const Analysis list = check_form("list-side-tables.csv");
  EXPECT_EQ(lines(list), std::vector<std::string>{});
  EXPECT_EQ(people_written(list), (std::set<std::string>{"Ann Lee", "Bo Diaz"}));
  EXPECT_EQ(jobs_written(list), (std::set<std::string>{"Elm St", "Oak St"}));

  const Analysis grid = check_form("grid-side-tables.csv");
  EXPECT_EQ(lines(grid), std::vector<std::string>{});
  EXPECT_EQ(people_written(grid), (std::set<std::string>{"Ann Lee", "Marco Silva"}));
  EXPECT_EQ(jobs_written(grid), (std::set<std::string>{"Oak St", "Pine Ct"}));

  const Analysis weeks = check_form("list-second-week.csv");
  EXPECT_EQ(weeks.reading.dates, (std::vector<Date>{ymd(2026, 10, 12), ymd(2026, 10, 13)}));
  EXPECT_EQ(jobs_written(weeks), (std::set<std::string>{"Elm St", "Oak St"}));

  const Analysis phone = check_form("grid-phone-column.csv");
  EXPECT_EQ(people_written(phone), (std::set<std::string>{"Ann Lee", "Bo Diaz"}));
  EXPECT_EQ(jobs_written(phone), (std::set<std::string>{"Elm St", "Oak St"}));
}

// A holiday row closes its day for everyone and is no person; AM and PM rows
// are the halves of one day; a job column books each row's marks and hours;
// a board of four days is read.
TEST(CheckForms, RowsBesideTheNames) {
  const Analysis holiday = check_form("holiday-row.csv");
  EXPECT_EQ(lines(holiday), std::vector<std::string>{});
  EXPECT_EQ(people_written(holiday), (std::set<std::string>{"Ann Lee", "Bo Diaz"}));

  EXPECT_EQ(lines(check_form("am-pm-rows.csv")),
            (std::vector<std::string>{
                "Split day: Ann Lee splits Mon 10/12 between Oak St and Elm St at different times.",
                "Split day: Ann Lee splits Tue 10/13 between Oak St and Elm St at different times.",
                "Split day: Bo Diaz splits Tue 10/13 between Pine Ct and Cedar Ave at different "
                "times."}));

  for (const char* name : {"name-job-marks.csv", "name-job-hours.csv"}) {
    const Analysis a = check_form(name);
    EXPECT_EQ(
        lines(a),
        std::vector<std::string>{"Double-booked: Ann Lee is at Oak St and Elm St on Tue 10/13."})
        << name;
    EXPECT_EQ(jobs_written(a), (std::set<std::string>{"Elm St", "Oak St", "Pine Ct"})) << name;
  }

  const Analysis four = check_form("four-day-board.csv");
  EXPECT_EQ(four.reading.dates.size(), 4u);
  EXPECT_EQ(days_off(four), std::vector<std::string>{"Bo Diaz Off 10/15"});
}

}  // namespace
}  // namespace kestrova
