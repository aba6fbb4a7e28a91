/*
 * Checks the lexicon's word lists and word tests with table-driven cases. It covers word sets
 * built from text documents or plain lists, the embedded first-name and surname tables, and the
 * fixed street, job and unassigned sets. It also covers keyed word lookup and the classifiers for
 * header roles, off kinds, months, parts of day, statuses, places, roles, crews and companies.
 * Most tests loop over small case structs, compare each answer with EXPECT_EQ and print the input
 * on failure; the boolean predicates share expect_all. Two tests instead feed tens of thousands of
 * random texts to a function and to its reference in detail, and require the same answer every
 * time.
 */
#include "core/text/lexicon.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text/keyed_words.h"
#include "core/text/text.h"
#include "embedded/first_names_txt.h"
#include "embedded/surnames_txt.h"
#include "random_texts.h"

namespace kestrova {
namespace {

// ---------------------------------------------------------------------------
// Word sets

TEST(WordSetFromText, SkipsCommentsAndEmptyLinesAndFoldsEntries) {
  // The document mixes CRLF and LF line ends, comment lines, blank and white-space-only lines,
  // padded entries, and an accented and an unaccented spelling of one name.
  const WordSet set = word_set_from_text(
      "# a comment\r\n"
      "#another\r\n"
      "\r\n"
      "   \r\n"
      "  ana  \r\n"
      "Jos\u00e9\r\n"
      "jose\r\n"
      "\tbob\t\n"
      " # indented comment\n"
      "zed");  // last line without a line break still counts
  // Four entries come out of this document. "José" and "jose" fold to the same "jose", and the
  // indented comment line adds nothing.
  EXPECT_EQ(set.size(), 4u);
  for (const char* w : {"ana", "jose", "bob", "zed"}) EXPECT_TRUE(set.contains(w)) << w;
  // Only trimmed, folded forms are stored, so the accented spelling, raw spellings with a carriage
  // return or leading space, and comment text all miss. "z" shows there is no prefix matching
  // against "zed".
  for (const char* w : {"", "#", "# a comment", "Jos\u00e9", "jos\u00e9", "ana\r", " ana", "z"}) {
    EXPECT_FALSE(set.contains(w)) << w;
  }
}

TEST(WordSetFromText, DegenerateDocuments) {
  // An empty document and a document of only line breaks and comments both give an empty set
  // rather than failing.
  EXPECT_EQ(word_set_from_text("").size(), 0u);
  EXPECT_EQ(word_set_from_text("\r\n\n\r\n# only comments\n").size(), 0u);
  // A lone carriage return is not a line break, it is trimmed as white space.
  EXPECT_TRUE(word_set_from_text("ana\r").contains("ana"));
  // A line of nothing but a combining mark folds to nothing and adds no entry.
  const WordSet marks = word_set_from_text("\u0301\nana\n");
  // Only "ana" is stored, and the empty string is not: a line that folds to nothing is dropped
  // rather than stored as "".
  EXPECT_EQ(marks.size(), 1u);
  EXPECT_FALSE(marks.contains(""));
}

TEST(WordSetFromList, InsertsWordsAsGiven) {
  // Unlike word_set_from_text, the list loader stores each word exactly as given. Capitals,
  // accents and inner spaces stay, so "st" and "bano" are not found.
  const WordSet set = word_set_from_list({"St", "b\u00e1no", "no one"});
  EXPECT_TRUE(set.contains("St"));
  EXPECT_TRUE(set.contains("b\u00e1no"));
  EXPECT_TRUE(set.contains("no one"));
  EXPECT_FALSE(set.contains("st"));
  EXPECT_FALSE(set.contains("bano"));
}

// Each of 3000 distinct words is inserted twice, then the empty string once. The count of 3001
// shows that repeats are ignored and that "" can be a member when inserted directly.
TEST(WordSet, KeepsEveryWordThroughGrowthAndIgnoresRepeats) {
  WordSet set;
  EXPECT_FALSE(set.contains(""));
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3000; ++i) set.insert("w" + std::to_string(i));
  }
  set.insert("");
  EXPECT_EQ(set.size(), 3001u);
  for (int i = 0; i < 3000; ++i) EXPECT_TRUE(set.contains("w" + std::to_string(i))) << i;
  // Near misses: one past the range, a negative number, a bare prefix, a capital, a leading zero
  // and a different letter.
  for (const char* w : {"w3000", "w-1", "w", "W1", "w01", "x1"}) EXPECT_FALSE(set.contains(w)) << w;
  EXPECT_TRUE(set.contains(""));
}

// The tables made at build time against the sets the list documents give at
// run time: the same words, every one found, and nothing else.
TEST(EmbeddedNameLists, TablesHoldWhatTheDocumentsGive) {
  // Views the embedded byte arrays as text without copying, so they can be parsed exactly as a
  // document read at run time would be.
  const auto document = [](const unsigned char* bytes, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
  };
  // The reference lets each case check the shared embedded table itself rather than a copy of it.
  struct List {
    std::string_view document;
    const WordSet& table;
  };
  for (const List& list :
       {List{document(embedded::first_names_txt, embedded::first_names_txt_size), *kFirstNames},
        List{document(embedded::surnames_txt, embedded::surnames_txt_size), *kSurnames}}) {
    // Rebuilds each list from its document and requires the same count and byte-identical table
    // text, so the build-time table matches the run-time parser.
    const WordSet built = word_set_from_text(list.document);
    EXPECT_EQ(list.table.size(), built.size());
    EXPECT_EQ(list.table.table_text(), built.table_text());
    std::size_t words = 0;
    // Walks the raw slots of the rebuilt set and skips those marked kEmpty. Each occupied slot
    // names its word by offset and length in table_text, and every such word must be found in the
    // embedded table.
    for (const WordSet::Slot& slot : built.table_slots()) {
      if (slot.length == WordSet::kEmpty) continue;
      ++words;
      const std::string_view word = built.table_text().substr(slot.offset, slot.length);
      EXPECT_TRUE(list.table.contains(word)) << word;
    }
    // Counting the occupied slots and matching the set's size shows the size field agrees with
    // what the slots actually hold.
    EXPECT_EQ(words, built.size());
    // The misses include a capitalized surname, since the tables hold only folded forms, and near
    // misses one letter longer than real names.
    for (const char* w : {"", "smithx", "aaronn", "zz", "Smith"}) {
      EXPECT_FALSE(list.table.contains(w)) << w;
    }
  }
}

TEST(WordSet, SetOverATableTakesInsertsIntoItsOwnCopy) {
  const WordSet built = word_set_from_list({"ana", "bob"});
  // over_table makes a set that reads an existing table's text and slots. The inserts that follow
  // must not write into the borrowed table.
  WordSet set = WordSet::over_table(built.table_text(), built.table_slots(), built.size());
  EXPECT_TRUE(set.contains("ana"));
  EXPECT_FALSE(set.contains("cy"));
  for (int i = 0; i < 100; ++i) set.insert("w" + std::to_string(i));
  set.insert("cy");
  // The 103 entries are the 2 borrowed words, the 100 inserted "w" words and "cy".
  EXPECT_EQ(set.size(), 103u);
  for (const char* w : {"ana", "bob", "cy", "w0", "w99"}) EXPECT_TRUE(set.contains(w)) << w;
  // The table under the first set is untouched.
  EXPECT_FALSE(built.contains("cy"));
  EXPECT_EQ(built.size(), 2u);
}

TEST(EmbeddedNameLists, SizesAfterFolding) {
  // 2,980 first-name entries of which 40 accented ones fold onto an unaccented twin.
  EXPECT_EQ(kFirstNames.size(), 2940u);
  EXPECT_EQ(kSurnames.size(), 4997u);
}

TEST(EmbeddedNameLists, Membership) {
  struct Case {
    const char* word;
    bool first;
    bool surname;
  };
  // Each case states whether the word is expected among the first names and among the surnames; a
  // word can be in both, either or neither.
  for (const Case& c : std::vector<Case>{
           {"aaron", true, true},
           {"zoraida", true, false},
           {"adrian", true, false},
           {"hector", true, false},
           {"maria", true, false},
           {"tono", true, false},          // only the accented spelling stands in the list
           {"adri\u00e1n", false, false},  // the sets hold folded forms only
           {"Aaron", false, false},        // case-sensitive: callers fold first
           {"aaron\r", false, false},
           {"", false, false},
           {"chuy", true, false},
           {"kwame", true, false},
           {"wm", true, false},
           {"smith", false, true},
           {"ng", false, true},
           {"hartwell", false, true},
           {"lee", true, true},
           {"james", true, true},
           {"keller", false, true},
           {"mason", false, true},  // a role word, kept out of the first names
           {"# the 5,000 most common us surnames, lowercase.", false, false},
       }) {
    // Both lookups run on every case, so a name wrongly added to the other list is caught as well.
    EXPECT_EQ(is_first_name(c.word), c.first) << c.word;
    EXPECT_EQ(is_surname(c.word), c.surname) << c.word;
  }
}

TEST(EmbeddedNameLists, ExampleWeekNamesAreKnown) {
  // Every one of these names must be present in the embedded lists.
  for (const char* w : {"richard", "rick", "martin", "carlos", "dan", "elena", "tom"}) {
    EXPECT_TRUE(is_first_name(w)) << w;
  }
  for (const char* w : {"keller", "chavez", "navarro", "lee", "flores", "shah"}) {
    EXPECT_TRUE(is_surname(w)) << w;
  }
}

TEST(FixedWordSets, MembershipIsExact) {
  // The exact counts pin the fixed sets, so adding or dropping a word is caught here.
  EXPECT_EQ(kStreetWords.size(), 37u);
  EXPECT_EQ(kJobWords.size(), 147u);
  EXPECT_EQ(kUnassignedWords.size(), 22u);
  EXPECT_TRUE(kStreetWords.contains("court"));
  // "court" is in both the street set and the job set. The sets are separate and may share words.
  EXPECT_TRUE(kJobWords.contains("court"));
  EXPECT_TRUE(kStreetWords.contains("calle"));
  EXPECT_TRUE(kJobWords.contains("bano"));
  // The fixed sets hold folded spellings without accents, and they match exactly: no case folding,
  // no trailing period, no partial phrase and no doubled space.
  EXPECT_FALSE(kJobWords.contains("ba\u00f1o"));
  EXPECT_FALSE(kStreetWords.contains("St"));
  EXPECT_FALSE(kStreetWords.contains("st."));
  EXPECT_TRUE(kUnassignedWords.contains("no one"));
  EXPECT_TRUE(kUnassignedWords.contains("por asignar"));
  EXPECT_TRUE(kUnassignedWords.contains("t.b.d."));
  EXPECT_FALSE(kUnassignedWords.contains("no"));
  EXPECT_FALSE(kUnassignedWords.contains("por"));
  EXPECT_FALSE(kUnassignedWords.contains("no  one"));
}

// ---------------------------------------------------------------------------
// Word tests

TEST(KeyedWords, TheFirstEntryOfExactlyTheWord) {
  // Two entries share the key "mar". longest_word is evaluated at compile time and gives 5, the
  // length of "march".
  static constexpr KeyedWord<int> kTable[] = {{"mar", 3}, {"march", 3}, {"mar", 9}, {"may", 5}};
  static_assert(longest_word(kTable) == 5);
  // look_up_word returns the value of the first entry whose key equals the word, so "mar" gives 3
  // from the first entry and never 9.
  EXPECT_EQ(look_up_word("mar", kTable, 5), 3);  // the first of two entries
  EXPECT_EQ(look_up_word("may", kTable, 5), 5);
  EXPECT_EQ(look_up_word("Mar", kTable, 5), std::nullopt);  // no folding here
  EXPECT_EQ(look_up_word("marc", kTable, 5), std::nullopt);
  EXPECT_EQ(look_up_word("", kTable, 5), std::nullopt);
  // The third argument is an upper bound on the word's length. A five-letter word checked with a
  // bound of 4 misses even though the table holds it.
  EXPECT_EQ(look_up_word("march", kTable, 4), std::nullopt);  // longer than `longest`
}

TEST(HeaderRole, Cases) {
  using R = HeaderRole;
  struct Case {
    const char* text;
    std::optional<HeaderRole> role;
  };
  // Trailing colons, periods, "#" and spaces are dropped for plain headers, while a "#" or "no."
  // on its own or after "job", "wo", "po" or "project" marks a job number. Input must already be
  // lowercase and unaccented: "Name" and "día" give no role.
  for (const Case& c : std::vector<Case>{
           {"name", R::Person},
           {"name:", R::Person},
           {"name :", R::Person},
           {"name#", R::Person},
           {"name.", R::Person},
           {"name.:# ", R::Person},
           {"employee name", R::Person},
           {"assigned to", R::Person},
           {"crew 1", R::Person},
           {"job", R::Job},
           {"job / site", R::Job},
           {"ubicacion", R::Job},
           {"job #", R::JobNumber},
           {"job#", R::JobNumber},
           {"job # :", R::JobNumber},
           {"#", R::JobNumber},
           {"wo #", R::JobNumber},
           {"po #:", R::JobNumber},
           {"work order #", R::JobNumber},
           {"work order", R::JobNumber},
           {"no.", R::JobNumber},
           {"job no.", R::JobNumber},
           {"job number", R::JobNumber},
           {"job code", R::JobNumber},
           {"project #", R::JobNumber},
           {"project no.", R::JobNumber},
           {"project", R::Job},
           {"po", R::JobNumber},
           {"date", R::Date},
           {"day/date", R::Date},
           {"dia", R::Day},
           {"day of week", R::Day},
           {"hours (time):", R::Time},
           {"start - end", R::Time},
           {"time in", R::Start},
           {"in", R::Start},
           {"hora de salida", R::End},
           {"to", R::End},
           {"leave", R::End},
           {"off?", R::Status},
           {"work", R::Note},
           {"crew", R::Crew},
           {"cuadrilla", R::Crew},
           {"hours", R::Hours},
           {"total hours", R::Hours},
           {"no", std::nullopt},
           {"off", std::nullopt},
           {"Name", std::nullopt},
           {"d\u00eda", std::nullopt},
           {"", std::nullopt},
           {":::", std::nullopt},
           {" name", R::Person},  // trimmed at both ends in the lookup step
           {"names list", std::nullopt},
           {"job  #", R::Job},  // not a number header; the lookup step drops "#" and spaces
       }) {
    // The text is quoted in the failure message so that leading and trailing spaces can be seen.
    EXPECT_EQ(header_role(c.text), c.role) << '"' << c.text << '"';
  }
}

// header_role looks its words up in an index; random texts of header words,
// their parts, marks and spaces (Unicode too) and other words must get the role
// the scan of the table in its order gives, and reach every role.
TEST(HeaderRoles, IndexKeepsTheTablesAnswer) {
  // The pieces mix header words, near misses such as "names", joiners, marks, tabs and Unicode
  // spaces, a capitalized word, an accented word and a byte that is never valid UTF-8.
  const std::vector<std::string> pieces = {
      "name",   "names",    "job",   "site", "no",     "no.",     "#",      " #",     "wo",
      "po",     "work",     "order", "date", "day",    "time",    "start",  "end",    "in",
      "to",     "off?",     "hours", "crew", "team",   "note",    "status", "total",  "employee",
      "worker", "1",        "2",     "of",   "week",   "hora",    "de",     "/",      " / ",
      "-",      " - ",      ":",     ".",    " ",      "  ",      "\t",     "\u00a0", "\u3000",
      "Name",   "d\u00eda", "x",     "\xff", "salida", "entrada", "number", "num",    "clock"};
  testing::RandomTexts texts(pieces, 4);
  // One flag per header role, indexed by the role's underlying value. After the loop every flag
  // must be set, so the random texts reach all twelve roles.
  std::vector<bool> seen(12, false);
  for (int i = 0; i < 60000; ++i) {
    const std::string text = texts.next();
    // The reference scans the table in order; header_role must agree with it on every text,
    // including texts that get no role.
    const std::optional<HeaderRole> expected = detail::header_role_by_table(text);
    // ASSERT stops at the first mismatch, so one bad text does not flood the log with thousands of
    // failures.
    ASSERT_EQ(header_role(text), expected) << '"' << text << '"';
    if (expected) seen[static_cast<std::size_t>(*expected)] = true;
  }
  for (std::size_t role = 0; role < seen.size(); ++role) EXPECT_TRUE(seen[role]) << role;
}

TEST(OffKind, Cases) {
  using K = OffKind;
  struct Case {
    const char* text;
    std::optional<OffKind> kind;
  };
  // The text is matched exactly, with no trimming or case folding. Marks around a word, as in
  // "!off!" and "...vac...", are accepted, but a space between a mark and the word is not. A word
  // or phrase in matching brackets counts, even with spaces inside them. An unclosed bracket,
  // empty brackets, a non-off word in brackets or extra words after the phrase give no kind.
  for (const Case& c : std::vector<Case>{
           {"off", K::Off},
           {"!off!", K::Off},
           {"day off", K::Off},
           {"x", K::Off},
           {"\u2013", K::Off},
           {"\u2014", K::Off},
           {"n/a", K::Off},
           {"pto", K::PTO},
           {"p.t.o.", K::PTO},
           {"personal", K::PTO},
           {"...vac...", K::Vacation},
           {"vacaciones", K::Vacation},
           {"*sick*", K::Sick},
           {"enferma", K::Sick},
           {"hol", K::Holiday},
           {"dia festivo", K::Holiday},
           {"leave", K::Out},
           {"jury duty", K::Out},
           {"off ", std::nullopt},
           {" off", std::nullopt},
           {"!!!", std::nullopt},
           {"", std::nullopt},
           {"Off", std::nullopt},
           {"offf", std::nullopt},
           {"! off", std::nullopt},
           // The phrases written after a name, and a word set apart in brackets.
           {"out sick", K::Sick},
           {"on vacation", K::Vacation},
           {"on pto", K::PTO},
           {"on leave", K::Out},
           {"dr appt", K::Out},
           {"christmas day", K::Holiday},
           {"(pto)", K::PTO},
           {"[out sick]", K::Sick},
           {"( vac )", K::Vacation},
           {"(pto", std::nullopt},
           {"()", std::nullopt},
           {"(oak st)", std::nullopt},
           {"out sick today", std::nullopt},
       }) {
    EXPECT_EQ(off_kind(c.text), c.kind) << '"' << c.text << '"';
  }
}

TEST(OffKind, Labels) {
  // Each kind has a fixed display label.
  EXPECT_EQ(off_kind_label(OffKind::Off), "Off");
  EXPECT_EQ(off_kind_label(OffKind::PTO), "PTO");
  EXPECT_EQ(off_kind_label(OffKind::Vacation), "Vacation");
  EXPECT_EQ(off_kind_label(OffKind::Sick), "Sick");
  EXPECT_EQ(off_kind_label(OffKind::Holiday), "Holiday");
  EXPECT_EQ(off_kind_label(OffKind::Out), "Out");
}

TEST(PartOfDay, Labels) {
  // Morning and afternoon label as "AM" and "PM"; a half day spells its label out.
  EXPECT_EQ(part_of_day_label(PartOfDay::Morning), "AM");
  EXPECT_EQ(part_of_day_label(PartOfDay::Afternoon), "PM");
  EXPECT_EQ(part_of_day_label(PartOfDay::HalfDay), "half day");
}

TEST(MonthNumber, Cases) {
  struct Case {
    const char* text;
    std::optional<int> month;
  };
  // Abbreviations and full Spanish names both map to the month number. Trailing periods are
  // accepted, but leading periods, a trailing space, capitals and abbreviations not in the table
  // ("ja", "janu") are not.
  for (const Case& c : std::vector<Case>{
           {"jan", 1},
           {"jan..", 1},
           {"enero", 1},
           {"feb", 2},
           {"marzo", 3},
           {"abr", 4},
           {"may", 5},
           {"junio", 6},
           {"jul", 7},
           {"ago", 8},
           {"sept.", 9},
           {"setiembre", 9},
           {"octubre", 10},
           {"nov", 11},
           {"dic", 12},
           {"diciembre", 12},
           {".jan", std::nullopt},
           {"", std::nullopt},
           {"...", std::nullopt},
           {"Jan", std::nullopt},
           {"ja", std::nullopt},
           {"janu", std::nullopt},
           {"jan ", std::nullopt},
       }) {
    EXPECT_EQ(month_number(c.text), c.month) << '"' << c.text << '"';
  }
}

TEST(PartOfDayWord, Cases) {
  using P = PartOfDay;
  struct Case {
    const char* text;
    std::optional<PartOfDay> part;
  };
  // Phrases such as "pm only" and Spanish forms count, and the half-day sign, "1/2" and "half-day"
  // all mean HalfDay. A trailing period, a leading space, capitals or "halfday" written as one
  // word give nothing.
  for (const Case& c : std::vector<Case>{
           {"am", P::Morning},
           {"a.m.", P::Morning},
           {"por la manana", P::Morning},
           {"pm", P::Afternoon},
           {"pm only", P::Afternoon},
           {"por la tarde", P::Afternoon},
           {"\u00bd", P::HalfDay},
           {"\u00bd day", P::HalfDay},
           {"1/2", P::HalfDay},
           {"half-day", P::HalfDay},
           {"medio dia", P::HalfDay},
           {"am.", std::nullopt},
           {" am", std::nullopt},
           {"AM", std::nullopt},
           {"", std::nullopt},
           {"a", std::nullopt},
           {"halfday", std::nullopt},
       }) {
    EXPECT_EQ(part_of_day_word(c.text), c.part) << '"' << c.text << '"';
  }
}

// One input for a boolean word test and the answer expected from it.
struct BoolCase {
  const char* text;
  bool expected;
};

// Takes a plain function pointer, so each predicate checked this way must be a free function
// taking a std::string_view and returning bool. The name goes only into the failure message.
void expect_all(bool (*test)(std::string_view), const std::vector<BoolCase>& cases,
                const char* name) {
  for (const BoolCase& c : cases) {
    EXPECT_EQ(test(c.text), c.expected) << name << "(\"" << c.text << "\")";
  }
}

TEST(WordTests, IsJobStatusWord) {
  // "--" and the dash character count as statuses, but "---" does not; a trailing space, capitals
  // and reversed word order all fail.
  expect_all(is_job_status_word,
             {{"done", true},
              {"on hold", true},
              {"rain day", true},
              {"no", true},
              {"n/a", true},
              {"\u2014", true},
              {"--", true},
              {"cerrado", true},
              {"done ", false},
              {"Done", false},
              {"hold on", false},
              {"---", false},
              {"", false}},
             "is_job_status_word");
}

TEST(WordTests, IsUnassigned) {
  // "need" or "needs" alone is not enough; the word must be followed by a count, "help" or "more".
  // A trailing word, a trailing space or a spelled-out count such as "four" fails, while a
  // non-breaking space between words is accepted.
  expect_all(is_unassigned,
             {{"tbd", true},
              {"t.b.d.", true},
              {"???", true},
              {"no one", true},
              {"por asignar", true},
              {"need a guy", true},
              {"needs 3 guys", true},
              {"need 2 guys", true},
              {"needs help", true},
              {"need one more", true},
              {"need 12", true},
              {"needs\u00a0two men", true},
              {"needs", false},
              {"need", false},
              {"TBD", false},
              {"no", false},
              {"need 2 guys today", false},
              {"needs four", false},
              {"need  ", false},
              {"tbd ", false},
              {"", false}},
             "is_unassigned");
}

TEST(WordTests, IsTotalsLabel) {
  // "# of" alone fails, but "# of " with a trailing space passes, so the trailing space changes
  // the answer. "totalx", "subtotals" and "grand totals" show that no partial or plural match is
  // accepted.
  expect_all(is_totals_label,
             {{"total", true},
              {"grand total", true},
              {"headcount", true},
              {"total:", true},
              {"total hours", true},
              {"totals by day", true},
              {"# of guys", true},
              {"number of men", true},
              {"# of", false},
              {"# of ", true},
              {"totalx", false},
              {"subtotals", false},
              {"grand totals", false},
              {" total", false},
              {"number of", false},
              {"", false}},
             "is_totals_label");
}

TEST(WordTests, IsRosterTitle) {
  // Colons written straight after the title are accepted, but a colon after a space or an extra
  // word is not.
  expect_all(is_roster_title,
             {{"roster", true},
              {"roster::", true},
              {"lista de empleados", true},
              {"our crew:", true},
              {"roster list", false},
              {"roster :", false},
              {"crews", false},
              {"", false}},
             "is_roster_title");
}

TEST(WordTests, IsCrewHeader) {
  // Plural "crews" is a crew header, while singular "crew" and a space before the colon are not.
  expect_all(is_crew_header,
             {{"crews", true},
              {"crew list:", true},
              {"who is on each crew", true},
              {"cuadrillas::", true},
              {"crew", false},
              {"roster", false},
              {"crews :", false},
              {"", false}},
             "is_crew_header");
}

// ---------------------------------------------------------------------------
// Place, role, crew and company words

TEST(PlaceWords, IsShop) {
  // "the" may come first, and two places may be joined by a slash with or without spaces. Three
  // places, a place mixed with a street, a doubled space, a missing space, a repeated "the", a
  // trailing space or capitals all fail.
  expect_all(is_shop,
             {{"shop", true},
              {"yard", true},
              {"the yard", true},
              {"bodega", true},
              {"the home office", true},
              {"the main office", true},
              {"shop/yard", true},
              {"shop / yard", true},
              {"yard / office", true},
              {"shop / oak st", false},
              {"shop / yard / office", false},
              {"the  shop", false},
              {"theshop", false},
              {"the the shop", false},
              {"shop ", false},
              {"Shop", false},
              {"the", false},
              {"the ", false},
              {"", false}},
             "is_shop");
}

TEST(PlaceWords, IsTravel) {
  // "driving", "travel" and "drive" may be followed by "to" and a place. A bare "travel to", other
  // words after "driving", an extra suffix, capitals or a bare "drive" do not count.
  expect_all(is_travel,
             {{"travel", true},
              {"travel day", true},
              {"driving", true},
              {"en route", true},
              {"driving to x", true},
              {"travel to shop", true},
              {"drive to site", true},
              {"viaje", true},
              {"viajes", true},
              {"travel to", false},
              {"driving x", false},
              {"traveling", false},
              {"drive", false},
              {"Travel", false},
              {"", false}},
             "is_travel");
}

TEST(RoleWords, IsRoleWord) {
  // A role word may be followed by a number in digits, optionally with "#", with or without
  // spaces. A spelled-out number, a plural, "#" without digits, capitals, a doubled space inside
  // the role or a trailing space all fail.
  expect_all(is_role_word,
             {{"helper", true},
              {"helper 2", true},
              {"helper #2", true},
              {"helper#2", true},
              {"helper  # 12", true},
              {"new guy", true},
              {"temp worker", true},
              {"lead carpenter 3", true},
              {"mason", true},
              {"ayudante 1", true},
              {"helper two", false},
              {"helpers", false},
              {"helper #", false},
              {"Helper 2", false},
              {"new  guy", false},
              {"helper 2 ", false},
              {"", false}},
             "is_role_word");
}

// is_role_word tests the text's opening before the pattern; random texts of
// role words, their parts and longer forms, numbers, marks, spaces and other
// words (Unicode too) must read as the pattern alone reads them, and reach both
// answers often.
TEST(RoleWords, OpeningTestKeepsThePatternsAnswer) {
  // The pieces include an Arabic-Indic digit and a byte that is never valid UTF-8, so the opening
  // test and the pattern must also agree on what counts as a digit and on text that is not valid
  // UTF-8.
  const std::vector<std::string> pieces = {
      "helper",     "help",      "labor",       "laborer",    "laborers",  "foreman",  "apprentice",
      "journeyman", "carpenter", "electrician", "plumber",    "painter",   "operator", "temp",
      "worker",     "new",       "guy",         "hire",       "extra",     "man",      "sub",
      "ayudante",   "peon",      "maestro",     "trabajador", "lead",      "tech",     "technician",
      "installer",  "framer",    "roofer",      "finisher",   "drywaller", "mason",    "Helper",
      "crew",       "maria",     "2",           "12",         "#",         " ",        " ",
      "  ",         "\t",        "\u00a0",      "\u0663",     "s",         "x",        "\xff"};
  testing::RandomTexts texts(pieces, 5);
  int roles = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::string text = texts.next();
    const bool expected = detail::is_role_word_by_pattern(text);
    ASSERT_EQ(is_role_word(text), expected) << '"' << text << '"';
    roles += expected ? 1 : 0;
  }
  // At least 500 of the 60,000 texts must be role words, so the comparison covers accepted texts
  // as well as rejected ones.
  EXPECT_GE(roles, 500);
}

TEST(CrewWords, IsCrewName) {
  // A crew name is "crew", "team" or "cuadrilla" paired with a number, letter or colour, or a
  // single word before "crew" or "team". A label that is too long, an extra leading word, capitals
  // or a hyphen all fail.
  expect_all(is_crew_name,
             {{"crew 2", true},
              {"crew #a", true},
              {"crew b", true},
              {"cuadrilla b", true},
              {"team blue", true},
              {"green team", true},
              {"framing crew", true},
              {"crew12345678", true},
              {"crew", false},
              {"crew abcdefghi", false},
              {"big framing crew", false},
              {"abcdefghijklm crew", false},
              {"Crew 2", false},
              {"crew-2", false},
              {"", false}},
             "is_crew_name");
}

TEST(CompanyWords, TradeSuffixAndCompanyWords) {
  // Trade words and company words are separate lists. "framing" is only a trade word, "supply"
  // only a company word, and "sprinkler" and "sprinklers" fall on opposite sides.
  expect_all(is_trade_word,
             {{"hvac", true},
              {"framing", true},
              {"sprinklers", true},
              {"construction", true},
              {"supply", false},
              {"inc", false},
              {"roof", false},
              {"", false}},
             "is_trade_word");
  // Suffixes are matched exactly, so "inc." with its period, "company" and capitalized "Inc" are
  // not suffixes.
  expect_all(is_company_suffix,
             {{"co", true},
              {"llc", true},
              {"pllc", true},
              {"corporation", true},
              {"inc.", false},
              {"company", false},
              {"Inc", false},
              {"", false}},
             "is_company_suffix");
  expect_all(is_company_word,
             {{"inc", true},
              {"plumbing", true},
              {"supply", true},
              {"services", true},
              {"and sons", true},
              {"sons", true},
              {"framing", false},
              {"glazing", false},
              {"sprinklers", false},
              {"sprinkler", true},
              {"pool", false},
              {"", false}},
             "is_company_word");
}

TEST(CompanyWords, LooksLikeCompany) {
  // Unlike the word tests above, this takes raw text with capitals and punctuation. A lone suffix
  // such as "Inc" is not enough to make a company, while "Smith Bros" and "Inc Smith" both pass.
  expect_all(looks_like_company,
             {{"Acme Inc", true},
              {"Acme, Inc.", true},
              {"O\u2019Brien & Sons, LLC", true},
              {"Smith Plumbing", true},
              {"Inc", false},
              {"Kitchen Remodel Co", true},  // the suffix decides before the job words
              {"ABC Supply", true},
              {"Maria Supply", false},  // a first name before a company word
              {"Pool Service", false},  // "pool" is a job word, not a company word
              {"Roofing", false},
              {"Maria Roofing", true},          // a trade word last decides before the first name
              {"Henry Concrete & Sons", true},  // so does a trade before the closing word
              {"Henry & Sons", false},
              {"Smith Bros", true},
              {"Smith Framing", true},
              {"Smith Glazing", true},
              {"Supply Smith", false},
              {"Inc Smith", true},
              {"Maria Lopez", false},
              {"", false}},
             "looks_like_company");
}

}  // namespace
}  // namespace kestrova
