#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "base/date.h"
#include "base/error.h"
#include "base/file_name.h"
#include "base/join.h"
#include "base/number_text.h"
#include "base/radix_sort.h"
#include "base/regex.h"
#include "base/text_memo.h"
#include "base/text_numbering.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "random_texts.h"

namespace kestrova {
namespace {

TEST(FileName, ComponentExtensionAndStem) {
  const struct {
    const char* name;
    std::optional<std::string_view> component;
    std::optional<std::string_view> extension;
  } cases[] = {
      {"/d/Week 42.XLSX", "Week 42.XLSX", "XLSX"},
      {"notes", "notes", std::nullopt},
      {"/d/.csv", ".csv", std::nullopt},
      {"/d/..csv", "..csv", "csv"},
      {"week.", "week.", ""},
      {"a.b.c", "a.b.c", "c"},
      {"/d/e/", "e", std::nullopt},
      {"/d/e/.", "e", std::nullopt},
      {"/d/..", std::nullopt, std::nullopt},
      {"/", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto component = last_path_component(c.name);
    EXPECT_EQ(component, c.component);
    EXPECT_EQ(component ? component_extension(*component) : std::nullopt, c.extension);
  }
  EXPECT_EQ(component_stem("Week 42.XLSX"), "Week 42");
  EXPECT_EQ(component_stem(".csv"), ".csv");
  EXPECT_EQ(component_stem("notes"), "notes");
}

TEST(Regex, AnchorsAreTheEndsOfTheTextOnly) {
  const Regex re("^ab$");
  EXPECT_TRUE(re.is_match("ab"));
  EXPECT_FALSE(re.is_match("ab\n"));
  EXPECT_FALSE(re.is_match("x\nab"));
}

TEST(Regex, ClassesAreUnicodeAware) {
  EXPECT_TRUE(Regex(R"(^\d$)").is_match("\u0663"));      // Arabic-Indic three
  EXPECT_TRUE(Regex(R"(^a\sb$)").is_match("a\u00A0b"));  // no-break space
  EXPECT_TRUE(Regex(R"(^\w+$)").is_match("Peña"));
  EXPECT_TRUE(Regex(R"((?i)^inés$)").is_match("INÉS"));
  EXPECT_TRUE(Regex(R"(\bjuan\b)").is_match("señor juan"));
  EXPECT_FALSE(Regex(R"(\bña\b)").is_match("peña"));
}

TEST(Regex, NamedGroupsAndByteSpans) {
  const Regex re(R"((?P<h>\d{1,2}):(?P<m>\d\d)(?P<ap>[ap])?)");
  const auto c = re.captures("Inés 7:30");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->span(), (Span{6, 10}));  // "é" is two bytes
  EXPECT_EQ(c->text("h"), "7");
  EXPECT_EQ(c->text("m"), "30");
  EXPECT_FALSE(c->get("ap"));
  EXPECT_EQ(c->text("ap"), "");
  EXPECT_FALSE(c->get("nope"));
}

TEST(Regex, LeftmostFirstAlternation) {
  const auto m = Regex("a|ab").find("ab");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->end, 1u);
}

TEST(Regex, VerboseModeIgnoresSpacesAndComments) {
  EXPECT_TRUE(Regex("(?x) ^ a   b # comment\n $").is_match("ab"));
}

TEST(Regex, NonOverlappingMatches) {
  EXPECT_EQ(Regex(R"(\d+)").find_all("7-15, 9"), (std::vector<Span>{{0, 1}, {2, 4}, {6, 7}}));
  // An empty match right after a match is skipped.
  EXPECT_EQ(Regex("a*").find_all("aab"), (std::vector<Span>{{0, 2}, {3, 3}}));
  EXPECT_EQ(Regex("x*").find_all("é").size(), 2u);  // at 0 and at 2, never inside "é"
}

TEST(Regex, InvalidUtf8NeverMatches) {
  EXPECT_FALSE(Regex("a").is_match(std::string("a\xff", 2)));
  EXPECT_TRUE(Regex("a").find_all(std::string("a\xff", 2)).empty());
}

// A pattern matched often is compiled to machine code part way through; the
// matches stay the same before and after, also with threads matching the one
// pattern while it is compiled, and for a pattern moved.
TEST(Regex, MatchesTheSameWhenCompiledAfterManyUses) {
  const std::string pattern = R"((?i)(?P<h>\d{1,2}):(?P<m>\d\d)\s*(?P<ap>[ap])?|\bjuan\b)";
  const std::vector<std::string> texts = {"Inés 7:30p", "7-15",     "señor Juan",
                                          "12:05 A",    "peñajuan", std::string("1:00\xff", 5)};
  const auto outcome = [](const Regex& re, const std::string& text) {
    const auto c = re.captures(text);
    return c ? std::string(c->str()) + "|" + std::string(c->text("ap")) : std::string("none");
  };
  const Regex reference(pattern);
  std::vector<std::string> expected;
  for (const std::string& t : texts) expected.push_back(outcome(reference, t));
  EXPECT_EQ(expected,
            (std::vector<std::string>{"7:30p|p", "none", "Juan|", "12:05 A|A", "none", "none"}));

  Regex one(pattern);
  for (int round = 0; round < 200; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(outcome(one, texts[i]), expected[i]) << "round " << round;
    }
  }
  const Regex moved(std::move(one));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(outcome(moved, texts[i]), expected[i]);

  const Regex shared(pattern);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 100; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (outcome(shared, texts[i]) != expected[i]) ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(Regex, BadPatternIsAProgrammingError) {
  try {
    Regex re("(unclosed", "valid regex");
    FAIL() << "expected an InternalError";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "valid regex");
  }
  EXPECT_THROW(Regex("[z-a]"), InternalError);
}

TEST(Unicode, Properties) {
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_FALSE(is_white_space(U'\uFEFF'));
  EXPECT_TRUE(is_mark(U'\u0301'));
  EXPECT_TRUE(is_word_char(U'\u00BD'));
  EXPECT_TRUE(is_word_char(U'\u00B2'));
  EXPECT_TRUE(is_word_char(U'ß'));
  EXPECT_FALSE(is_word_char(U'_'));
  EXPECT_FALSE(is_word_char(U'\u2019'));
}

TEST(Unicode, LowerCaseIsFullWithFinalSigma) {
  EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(to_lower("ΣΑ"), "σα");
  EXPECT_EQ(to_lower("İ"), "i\u0307");  // full mapping: two characters
  EXPECT_EQ(to_lower("Straße ABC"), "straße abc");
}

// Only the 26 letters change: the bytes beside them in the table ('@', '[',
// '`', '{') and UTF-8 stay, where to_lower would lower "Ä" as well.
TEST(Ascii, LowerCaseIsTheLettersOnly) {
  EXPECT_EQ(ascii_lower("XL/Styles.XML"), "xl/styles.xml");
  EXPECT_EQ(ascii_lower("@AZ[`az{"), "@az[`az{");
  EXPECT_EQ(ascii_lower("\u00C4B\u0130"), "\u00C4b\u0130");
  EXPECT_EQ(ascii_lower(""), "");
  struct Case {
    const char* what;
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"letters in either case", "CSV", "csv", true},
      {"the same bytes", "7z", "7z", true},
      {"different lengths", "csv", "csvx", false},
      {"the bytes before 'A' and 'a'", "@", "`", false},
      {"a letter outside ASCII", "\u00C4", "\u00E4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal);
  }
}

TEST(Unicode, LowerCaseMappedBackToTheSource) {
  using Offsets = std::vector<std::optional<std::size_t>>;
  const auto none = std::nullopt;
  const struct {
    std::string_view what;
    std::string_view text;
    std::string_view lowered;
    Offsets source;
  } cases[] = {
      {"empty", "", "", {0}},
      {"ascii", "aB", "ab", {0, 1, 2}},
      {"same length", "\u00C9a", "\u00E9a", {0, none, 2, 3}},
      {"longer", "\u0130x", "i\u0307x", {0, none, none, 2, 3}},
      {"shorter", "\u1E9Ex", "\u00DFx", {0, none, 3, 4}},  // capital sharp s: 3 bytes to 2
      {"final sigma", "\u039F\u03A3", "\u03BF\u03C2", {0, none, 2, none, 4}},
      {"invalid byte kept", "A\xFF", "a\xFF", {0, 1, 2}},
      {"pieces between spaces",
       "\u03A3A \u0130 \u039F\u03A3\tB",
       "\u03C3a i\u0307 \u03BF\u03C2\tb",
       {0, none, 2, 3, 4, none, none, 6, 7, none, 9, none, 11, 12, 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LoweredText lowered = to_lower_mapped(c.text);
    EXPECT_EQ(lowered.text, c.lowered);
    EXPECT_EQ(lowered.text, to_lower(c.text));
    EXPECT_EQ(lowered.source, c.source);
  }
}

TEST(Date, CalendarArithmetic) {
  const auto d = Date::from_ymd(2026, 10, 10);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->weekday(), 5u);  // Saturday
  EXPECT_EQ(d->add_days(3)->format("%Y-%m-%d"), "2026-10-13");
  EXPECT_EQ(Date::from_ymd(2026, 12, 31)->add_days(1), Date::from_ymd(2027, 1, 1));
  EXPECT_TRUE(Date::from_ymd(2024, 2, 29));
  EXPECT_FALSE(Date::from_ymd(2026, 2, 29));
  EXPECT_FALSE(Date::from_ymd(2100, 2, 29));
  EXPECT_TRUE(Date::from_ymd(2000, 2, 29));
  EXPECT_FALSE(Date::from_ymd(2026, 13, 1));
  EXPECT_FALSE(Date::from_ymd(2026, 4, 31));
  EXPECT_EQ(days_between(*Date::from_ymd(1899, 12, 30), *Date::from_ymd(9999, 12, 31)), 2958465);
}

TEST(Date, EndsOfTheCalendarNeverOverflow) {
  const auto last = Date::from_ymd(Date::kMaxYear, 12, 31);
  const auto first = Date::from_ymd(Date::kMinYear, 1, 1);
  ASSERT_TRUE(last && first);
  EXPECT_FALSE(last->add_days(1));
  EXPECT_FALSE(first->add_days(-1));
  EXPECT_FALSE(last->add_days(std::numeric_limits<int64_t>::max()));
  EXPECT_FALSE(first->add_days(std::numeric_limits<int64_t>::min()));
  EXPECT_FALSE(Date::from_ymd(Date::kMaxYear + 1, 1, 1));
  EXPECT_FALSE(Date::from_days(std::numeric_limits<int64_t>::max()));
}

TEST(Date, EnglishFormats) {
  const auto d = *Date::from_ymd(2026, 3, 5);
  EXPECT_EQ(d.format("%a %-m/%-d"), "Thu 3/5");
  EXPECT_EQ(d.format("%-m/%-d/%Y"), "3/5/2026");
  EXPECT_EQ(d.format("%Y-%m-%d"), "2026-03-05");
  EXPECT_EQ(d.format("%A"), "Thursday");
  EXPECT_EQ(d.format("%b %B %%"), "Mar March %");
  EXPECT_EQ(Date::from_ymd(12345, 1, 2)->format("%Y-%m-%d"), "+12345-01-02");
  EXPECT_EQ(Date::from_ymd(-1, 1, 2)->format("%Y-%m-%d"), "-0001-01-02");
}

TEST(Date, LabelIsTheShortWeekdayMonthAndDay) {
  EXPECT_EQ(date_label(*Date::from_ymd(2026, 10, 10)), "Sat 10/10");
  EXPECT_EQ(date_label(*Date::from_ymd(2025, 3, 4)), "Tue 3/4");
}

TEST(Date, IsoRoundTrip) {
  for (const char* s : {"2026-10-10", "0001-01-01", "9999-12-31", "+12345-01-02", "-0001-01-02"}) {
    const auto d = Date::parse_iso(s);
    ASSERT_TRUE(d) << s;
    EXPECT_EQ(iso(*d), s);
  }
  for (const char* s : {"", "2026-1-10", "2026-10-10x", "2026/10/10", "2026-02-30", "26-10-10"}) {
    EXPECT_FALSE(Date::parse_iso(s)) << s;
  }
}

// iso writes the common years directly; it must stay what format writes, on
// every day of the years around the edges of the four-digit ones and far out.
TEST(Date, IsoIsTheIsoFormat) {
  for (const int year : {Date::kMinYear, -10000, -1, 0, 1, 999, 1000, 1969, 1970, 2026, 9999, 10000,
                         Date::kMaxYear}) {
    const Date first = *Date::from_ymd(year, 1, 1);
    for (int day = 0; day < 366; ++day) {
      const auto date = first.add_days(day);
      if (!date) break;
      ASSERT_EQ(iso(*date), date->format("%Y-%m-%d")) << year << " day " << day;
    }
  }
}

// format as it was first written, one append per piece, on the public
// accessors: the oracle for the one that writes into a buffer.
std::string format_by_appends(Date date, std::string_view pattern) {
  const auto number = [](std::string& out, int64_t v, int width) {
    const std::string digits = std::to_string(v < 0 ? -v : v);
    if (v < 0) out.push_back('-');
    for (auto i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
    out += digits;
  };
  const int64_t y = date.year();
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out.push_back(pattern[i]);
      continue;
    }
    char f = pattern[++i];
    bool no_pad = false;
    if (f == '-' && i + 1 < pattern.size()) {
      no_pad = true;
      f = pattern[++i];
    }
    switch (f) {
      case 'Y':
        if (y > 9999) out.push_back('+');
        number(out, y, 4);
        break;
      case 'y':
        number(out, ((y % 100) + 100) % 100, no_pad ? 1 : 2);
        break;
      case 'm':
        number(out, date.month(), no_pad ? 1 : 2);
        break;
      case 'd':
        number(out, date.day(), no_pad ? 1 : 2);
        break;
      case 'e':
        if (!no_pad && date.day() < 10) out.push_back(' ');
        number(out, date.day(), 1);
        break;
      case 'j':
        number(out, days_between(*Date::from_ymd(y, 1, 1), date) + 1, no_pad ? 1 : 3);
        break;
      case 'b':
        out += month_short_name(date.month());
        break;
      case 'B':
        out += month_name(date.month());
        break;
      case 'a':
        out += weekday_short_name(date.weekday());
        break;
      case 'A':
        out += weekday_name(date.weekday());
        break;
      case '%':
        out.push_back('%');
        break;
      default:
        out.push_back('%');
        if (no_pad) out.push_back('-');
        out.push_back(f);
    }
  }
  return out;
}

TEST(Date, FormatIsTheOneAppendAtATimeFormat) {
  // Patterns of every directive, padded and not, unknown ones, a lone % at
  // the end, and long ones whose text does not fit the stack buffer.
  const char* const pieces[] = {"%Y",  "%y",  "%m", "%-m", "%d", "%-d", "%e", "%-e",
                                "%j",  "%-j", "%b", "%B",  "%a", "%A",  "%%", "%q",
                                "%-q", "%-",  "%",  "x",   " ",  "/",   "-"};
  std::mt19937 rng(36);
  const int64_t first = Date::from_ymd(Date::kMinYear, 1, 1)->days();
  const int64_t last = Date::from_ymd(Date::kMaxYear, 12, 31)->days();
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    const std::size_t count = rng() % (round % 10 == 0 ? 60 : 8);
    for (std::size_t i = 0; i < count; ++i) pattern += pieces[rng() % std::size(pieces)];
    const int64_t days = round % 2 == 0
                             ? std::int64_t(rng() % 40000) - 20000
                             : first + std::int64_t(rng() % std::uint64_t(last - first + 1));
    const Date date = *Date::from_days(days);
    ASSERT_EQ(date.format(pattern), format_by_appends(date, pattern)) << pattern << " " << days;
  }
}

TEST(Date, ClockText) {
  EXPECT_EQ(clock_text(0), "00:00");
  EXPECT_EQ(clock_text(7 * 60 + 5), "07:05");
  EXPECT_EQ(clock_text(23 * 60 + 59), "23:59");
  EXPECT_EQ(clock_text(24 * 60), "24:00");
  EXPECT_EQ(clock_text(125 * 60 + 30), "25:30");  // always five characters
  std::string text = "2026-03-05 ";
  append_clock_text(text, 13 * 60 + 30);
  EXPECT_EQ(text, "2026-03-05 13:30");
}

TEST(Join, SeparatorBetweenEachTwo) {
  EXPECT_EQ(join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(join(std::vector<std::string>{"a", "", "c"}, "; "), "a; ; c");
}

TEST(NumberText, ShortestPositional) {
  struct Case {
    double v;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{42, "42"},
                                         {0.1, "0.1"},
                                         {-3.5, "-3.5"},
                                         {1e15, "1000000000000000"},
                                         {1e21, "1000000000000000000000"},
                                         {1.5e-7, "0.00000015"},
                                         {123.456, "123.456"},
                                         {0.30000000000000004, "0.30000000000000004"},
                                         {-0.0, "-0"},
                                         {std::nan(""), "NaN"},
                                         {-INFINITY, "-inf"}}) {
    EXPECT_EQ(shortest_decimal(c.v), c.text) << c.text;
  }
  EXPECT_EQ(shortest_decimal(8.5f), "8.5");
  EXPECT_EQ(shortest_decimal(20.0f), "20");
  EXPECT_EQ(shortest_decimal(0.1f), "0.1");
}

TEST(NumberText, DecimalNumberAcceptsOnlyPlainDecimalText) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  for (const Case& c : std::vector<Case>{{"12", 12},
                                         {"3.5", 3.5},
                                         {".5", 0.5},
                                         {"12.", 12},
                                         {"+4", 4},
                                         {"-2.25", -2.25},
                                         {"1e3", 1000},
                                         {"1E+2", 100},
                                         {"5e-1", 0.5},
                                         {"", std::nullopt},
                                         {".", std::nullopt},
                                         {"+", std::nullopt},
                                         {"1e", std::nullopt},
                                         {"e5", std::nullopt},
                                         {" 12", std::nullopt},
                                         {"12 ", std::nullopt},
                                         {"0x1A", std::nullopt},
                                         {"nan", std::nullopt},
                                         {"Nan", std::nullopt},
                                         {"inf", std::nullopt},
                                         {"infinity", std::nullopt},
                                         {"#12", std::nullopt},
                                         {"12b", std::nullopt},
                                         {"1,000", std::nullopt}}) {
    EXPECT_EQ(decimal_number(c.text), c.value) << "'" << c.text << "'";
  }
  // Out of a double's range: still a number, with no finite value.
  const auto huge = decimal_number("1e999");
  ASSERT_TRUE(huge.has_value());
  EXPECT_TRUE(std::isnan(*huge));
}

// Texts of every length up to a few blocks, each differing from another of
// its length in one byte only (the first, a middle or the last), all kept
// apart.
TEST(TextMemo, KeepsTextsOfEveryLengthApart) {
  TextMemo<std::string> memo;
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string base(n, 'a');
    texts.push_back(base);
    for (const std::size_t at : {std::size_t{0}, n / 2, n == 0 ? 0 : n - 1}) {
      if (at >= n) continue;
      std::string one = base;
      one[at] = '\xC3';
      texts.push_back(one);
      one[at] = '\0';
      texts.push_back(std::move(one));
    }
  }
  const auto copy = [](std::string_view t) { return std::string(t); };
  for (const std::string& t : texts) EXPECT_EQ(memo.get(t, copy), t);
  for (const std::string& t : texts) EXPECT_EQ(memo.get(t, copy), t);
  std::vector<std::string> distinct = texts;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(memo.size(), distinct.size());
}

// Texts of every length up to a few words, each differing from the text of
// its length in one byte, at every place: each gets a number of its own, the
// same one each time, and the empty text is 0.
TEST(TextNumbering, OneNumberForEachTextOfEveryLength) {
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= 40; ++n) {
    texts.emplace_back(n, 'a');
    for (std::size_t at = 0; at < n; ++at) {
      std::string one(n, 'a');
      one[at] = 'b';
      texts.push_back(std::move(one));
    }
  }
  TextNumbering numbering;
  std::vector<std::uint32_t> numbers;
  for (const std::string& t : texts) numbers.push_back(numbering.number(t).first);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(numbering.number(texts[i]), std::pair(numbers[i], false)) << texts[i];
  }
  EXPECT_EQ(numbers[0], 0u);
  std::vector<std::uint32_t> distinct = numbers;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(numbering.count(), texts.size());
}

// The empty text is seen once like any other, though it has no number of its own.
TEST(FirstSeen, EachTextOnceTheEmptyOneToo) {
  FirstSeen first;
  std::vector<std::string_view> seen;
  for (const std::string_view t : {"Ann", "", "Bo", "Ann", "", "Bo", "Cy"}) {
    if (first(t)) seen.push_back(t);
  }
  EXPECT_EQ(seen, (std::vector<std::string_view>{"Ann", "", "Bo", "Cy"}));
}

// The radix sort gives std::stable_sort's order on records of two words, with
// words that differ in every byte, in a few bytes only (the high ones, with
// equal low ones), in none, and on lists of no record, one, and a few.
TEST(RadixSort, GivesTheStableSortsOrder) {
  struct Record {
    std::array<std::uint64_t, 2> words;
    std::size_t made;  // the record's place before the sort
  };
  const std::uint64_t kAll = ~std::uint64_t{0};
  struct Shape {
    std::size_t count;
    std::uint64_t first_mask;
    std::uint64_t second_mask;
  };
  const Shape shapes[] = {
      {0, kAll, kAll},
      {1, kAll, kAll},
      {5, kAll, kAll},
      {3000, kAll, kAll},
      {3000, 0xFF00'0000'0000'0000, 0x3},               // few values: many equal words
      {3000, 0x0000'00FF'0000'0000, 0xFFFF'0000},       // high bytes only
      {3000, 0, 0},                                     // all equal
      {3000, 0x8000'0000'0000'0001, 0x0001'0000'0000},  // single bits
  };
  std::mt19937_64 random(11);
  for (const Shape& shape : shapes) {
    std::vector<Record> records;
    const std::uint64_t base = random();  // bits every record shares
    for (std::size_t i = 0; i < shape.count; ++i) {
      records.push_back({{(base & ~shape.first_mask) | (random() & shape.first_mask),
                          (base & ~shape.second_mask) | (random() & shape.second_mask)},
                         i});
    }
    std::vector<Record> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Record& a, const Record& b) { return a.words < b.words; });
    radix_sort(records, [](const Record& r) { return r.words; });
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].words, expected[i].words) << "count " << shape.count << " at " << i;
      EXPECT_EQ(records[i].made, expected[i].made) << "count " << shape.count << " at " << i;
    }
  }
}

// Short numbers take a quicker way than long ones; both must give the double
// the standard conversion gives, to the last bit, sign of zero included.
TEST(NumberText, DecimalNumberShortAndLongAgreeWithTheStandardConversion) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string text = n % 3 == 0 ? "-" : "";
    const std::size_t length = 1 + random() % 18;  // shorter and longer than 15 digits
    const std::size_t point = random() % (length + 2);
    for (std::size_t i = 0; i < length; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    const auto got = decimal_number(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(want)) << text;
  }
  for (const char* zero : {"-0", "-0.000", "0", ".0"}) {
    double want = 0;
    std::from_chars(zero, zero + std::strlen(zero), want);
    EXPECT_EQ(std::signbit(*decimal_number(zero)), std::signbit(want)) << zero;
  }
}

TEST(TextMemo, ComputesEachTextOnceUpToItsLimit) {
  TextMemo<std::size_t> memo;
  std::size_t calls = 0;
  const auto length = [&](std::string_view t) {
    ++calls;
    return t.size();
  };
  EXPECT_EQ(memo.get("Ann Lee", length), 7u);
  EXPECT_EQ(memo.get(std::string("Ann Lee"), length), 7u);
  EXPECT_EQ(memo.get("", length), 0u);
  EXPECT_EQ(calls, 2u);

  // Past the limit values are still right, only no longer kept.
  for (std::size_t i = 0; memo.size() < TextMemo<std::size_t>::kLimit; ++i)
    memo.get("text " + std::to_string(i), length);
  calls = 0;
  EXPECT_EQ(memo.get("a new text", length), 10u);
  EXPECT_EQ(memo.get("a new text", length), 10u);
  EXPECT_EQ(memo.get("Ann Lee", length), 7u);
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(memo.size(), TextMemo<std::size_t>::kLimit);
}

// The decoder as it was written first, one byte at a time (the WHATWG state
// machine): the test oracle for the one that copies well-formed runs whole.
std::string utf8_lossy_by_byte(std::string_view bytes) {
  std::string out;
  std::size_t needed = 0;
  std::size_t seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (b <= 0x7F) {
        out.push_back(static_cast<char>(b));
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        append_utf8(out, 0xFFFD);
      }
      continue;
    }
    if (b < lower || b > upper) {
      needed = seen = 0;
      cp = 0;
      lower = 0x80;
      upper = 0xBF;
      append_utf8(out, 0xFFFD);
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      append_utf8(out, cp);
      needed = seen = 0;
      cp = 0;
    }
  }
  if (needed != 0) append_utf8(out, 0xFFFD);
  return out;
}

TEST(Utf8, LossyReplacesEachMaximalInvalidSubsequence) {
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII longer than a word", "Ann Smith, Oak St", "Ann Smith, Oak St"},
      {"well-formed two, three and four bytes",
       "Pe\xC3\xB1"
       "a \xE2\x80\x9C\xF0\x9F\x98\x80",
       "Pe\xC3\xB1"
       "a \xE2\x80\x9C\xF0\x9F\x98\x80"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a lead cut by ASCII: one replacement, the ASCII kept", "\xE2\x80x", "\xEF\xBF\xBDx"},
      {"a lead cut by the end", "abcdefgh\xF0\x9F\x98", "abcdefgh\xEF\xBF\xBD"},
      {"overlong and surrogate leads", "\xC0\xAF\xE0\x80\xED\xA0",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"bad byte after a full word", "12345678\xFF", "12345678\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.what;
    EXPECT_EQ(utf8_lossy_by_byte(c.bytes), c.text) << c.what;
  }
}

// Validity as the decoder sees it, one sequence at a time: the check that the
// table of sequences and the sixteen-byte skip over ASCII stand for.
bool valid_by_decoding(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    // U+FFFD itself is three bytes (EF BF BD); an invalid byte advances by one.
    if (next_code_point(s, i) == 0xFFFD && i - start != 3) return false;
  }
  return true;
}

TEST(Utf8, ValidityIsTheDecodersOnLongRandomTexts) {
  // Well-formed sequences at the edges of each range, the sequences just past
  // those edges, cut sequences, and ASCII runs that move them across the
  // sixteen-byte blocks.
  const std::vector<std::string> pieces = {"a",
                                           "Oak St ",
                                           "1234567",
                                           "0123456789abcdef",
                                           "\xE2\x80\x9C",
                                           "\xE2\x80\x9D",
                                           "\xC2\x80",
                                           "\xDF\xBF",
                                           "\xC3\xB1",
                                           "\xE0\xA0\x80",
                                           "\xED\x9F\xBF",
                                           "\xEE\x80\x80",
                                           "\xEF\xBF\xBD",
                                           "\xEF\xBF\xBF",
                                           "\xF0\x90\x80\x80",
                                           "\xF4\x8F\xBF\xBF",
                                           "\xF0\x9F\x98\x80",
                                           "\xC0\xAF",
                                           "\xC1\xBF",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\x80",
                                           "\xBF",
                                           "\xFF",
                                           "\xE2\x80",
                                           "\xF0\x9F\x98",
                                           "\xC3",
                                           std::string(1, '\0'),
                                           "\x7F"};
  testing::RandomTexts texts(pieces, 24);
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.next();
    ASSERT_EQ(is_valid_utf8(text), valid_by_decoding(text)) << ::testing::PrintToString(text);
    valid += is_valid_utf8(text) ? 1 : 0;
  }
  // Both answers are drawn often enough to mean something.
  EXPECT_GT(valid, 1000);
  EXPECT_LT(valid, 19000);
}

#if defined(__SSE2__)
TEST(Utf8, TheBlockTestSaysWellFormedOnlyOfWellFormedTexts) {
  // Mostly ASCII runs and the sequences the block test knows, with a few of
  // the ones it leaves to the sequence table, and bad or cut ones, placed at
  // every lane of a block and across blocks.
  const std::vector<std::string> known = {
      "a",           "Oak St ",  "1234567",  "0123456789abcdef", "\xE2\x80\x9C", "\xE2\x80\x9D",
      "\xC3\xB1",    "\xC2\x80", "\xDF\xBF", "\xE1\x80\x80",     "\xEC\xBF\xBF", "\xEE\x80\x80",
      "\xEF\xBF\xBD"};
  const std::vector<std::string> others = {"\xED\x9F\xBF", "\xE0\xA0\x80", "\xF0\x9F\x98\x80",
                                           "\x80",         "\xBF",         "\xE2\x80",
                                           "\xC3",         "\xFF",         "\xC1\xBF"};
  // The known pieces drawn six times as often as the others.
  std::vector<std::string> pieces = others;
  for (int copy = 0; copy < 6; ++copy) pieces.insert(pieces.end(), known.begin(), known.end());
  testing::RandomTexts texts(pieces, 16);
  int quick = 0;
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.next();
    const bool decoded = valid_by_decoding(text);
    if (common_utf8_blocks(text)) {
      ASSERT_TRUE(decoded) << ::testing::PrintToString(text);
      ++quick;
    }
    ASSERT_EQ(is_valid_utf8(text), decoded) << ::testing::PrintToString(text);
    valid += decoded ? 1 : 0;
  }
  // The quick test answers for most of the well-formed texts it can answer
  // for, and the bad ones are many.
  EXPECT_GT(quick, 2000);
  EXPECT_LT(valid, 15000);
}
#endif

TEST(Utf8, LossyAndValidityAgreeWithTheByteByByteDecoderOnRandomBytes) {
  // Bytes drawn mostly from the edges of the UTF-8 ranges, in runs of ASCII
  // of every length, so that sequences fall across the eight-byte words.
  const unsigned char pool[] = {'a',  ' ',  0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(36);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const std::size_t size = rng() % 40;
    while (bytes.size() < size) {
      if (rng() % 3 == 0) {
        bytes.append(rng() % 12, 'x');
      } else {
        bytes.push_back(static_cast<char>(pool[rng() % sizeof pool]));
      }
    }
    const std::string decoded = utf8_lossy_by_byte(bytes);
    ASSERT_EQ(utf8_lossy(bytes), decoded) << ::testing::PrintToString(bytes);
    // Well-formed bytes are the ones the decoder leaves as they are.
    ASSERT_EQ(is_valid_utf8(bytes), decoded == bytes) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace kestrova
