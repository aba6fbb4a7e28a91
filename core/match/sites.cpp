#include "core/match/sites.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/regex.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 44> kAbbreviations{{
    {"street", "st"},
    {"avenue", "ave"},
    {"av", "ave"},
    {"road", "rd"},
    {"boulevard", "blvd"},
    {"drive", "dr"},
    {"lane", "ln"},
    {"court", "ct"},
    {"place", "pl"},
    {"highway", "hwy"},
    {"parkway", "pkwy"},
    {"circle", "cir"},
    {"terrace", "ter"},
    {"trail", "trl"},
    {"square", "sq"},
    {"suite", "ste"},
    {"north", "n"},
    {"south", "s"},
    {"east", "e"},
    {"west", "w"},
    {"mount", "mt"},
    {"building", "bldg"},
    {"apartment", "apt"},
    {"apartments", "apts"},
    // Ordinals spelled out are the numbered streets' ordinals ("First St", "1st St").
    {"first", "1st"},
    {"second", "2nd"},
    {"third", "3rd"},
    {"fourth", "4th"},
    {"fifth", "5th"},
    {"sixth", "6th"},
    {"seventh", "7th"},
    {"eighth", "8th"},
    {"ninth", "9th"},
    {"tenth", "10th"},
    {"eleventh", "11th"},
    {"twelfth", "12th"},
    {"thirteenth", "13th"},
    {"fourteenth", "14th"},
    {"fifteenth", "15th"},
    {"sixteenth", "16th"},
    {"seventeenth", "17th"},
    {"eighteenth", "18th"},
    {"nineteenth", "19th"},
    {"twentieth", "20th"},
}};

// A telephone number: "555-0101", "614-555-0101", "(614) 555-0101",
// "614.555.0101". Its digit groups are neither a house number nor a street.
const Regex& phone_number() {
  static const Regex re(R"((?<![\d-])(?:\(\d{3}\)\s?|\d{3}[-. ])?\d{3}[-.]\d{4}(?![\d-]))",
                        "phone number");
  return re;
}

// A job number longer than this is a word ("lot 27b" vs "abc123def456").
constexpr std::size_t kMaxJobNumberBytes = 8;

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool all_digits(std::string_view word) {
  return !word.empty() && std::ranges::all_of(word, ascii_digit);
}

bool digits_and_letters(std::string_view word) {
  return std::ranges::any_of(word, ascii_digit) && std::ranges::any_of(word, ascii_letter);
}

}  // namespace

bool is_street_ordinal(std::string_view word) {
  std::size_t digits = 0;
  while (digits < word.size() && ascii_digit(word[digits])) ++digits;
  if (digits == 0 || word.size() != digits + 2) return false;
  const std::string_view suffix = word.substr(digits);
  return suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th";
}

std::optional<std::string_view> abbreviate_street_word(std::string_view word) {
  if (word == "the") return std::nullopt;
  for (const auto& [full, short_form] : kAbbreviations) {
    if (word == full) return short_form;
  }
  return word;
}

std::string address_key(std::string_view text) {
  std::string key;
  for (const std::string& word : text_words(text)) {
    const auto kept = abbreviate_street_word(word);
    if (!kept) continue;
    if (!key.empty()) key += ' ';
    key += *kept;
  }
  return key;
}

namespace {

// Whether a text opens with a number and then a dash between spaces.
bool number_before_dash(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && ascii_digit(text[digits])) ++digits;
  if (digits == 0) return false;
  const std::string_view rest = text.substr(digits);
  for (const std::string_view dash : {" - ", " \u2013 ", " \u2014 ", " -- "}) {
    if (rest.starts_with(dash)) return true;
  }
  return false;
}

}  // namespace

SiteRecord site_record(std::string_view text) {
  SiteRecord record;
  record.key = address_key(text);
  const std::string folded = fold_text(text);
  record.place = is_shop(folded) || is_travel(folded);

  // A telephone number is the site's number: all its digits as one job
  // number, unless the site has another; the rest of the text is read as usual.
  std::optional<std::string> phone;
  std::string without_phone;
  if (const auto found = phone_number().find(text)) {
    phone.emplace();
    for (char c : text.substr(found->start, found->end - found->start)) {
      if (ascii_digit(c)) *phone += c;
    }
    without_phone = address_key(std::string(text.substr(0, found->start)) + " " +
                                std::string(text.substr(found->end)));
  }
  const std::string_view key = phone ? std::string_view(without_phone) : record.key;
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start <= key.size();) {
    std::size_t end = key.find(' ', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) words.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  // "#12 Smith" names job 12, not a house on Smith; so does "3105 - Westgate
  // Clinic", the number before a dash.
  const std::string_view trimmed = trim_white_space(text);
  const bool hash_first = trimmed.starts_with('#') || number_before_dash(trimmed);
  const std::size_t n = words.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view w = words[i];
    if (all_digits(w)) {
      if (i == 0 && n >= 2 && !hash_first) {
        record.house_number = std::string(w);
      } else {
        record.job_number = std::string(w);
      }
    } else if (w == "j") {
      // a job marker ("J-2041")
    } else if (w == "job" && i + 1 < n && all_digits(words[i + 1])) {
      // a job marker before its number
    } else if (is_street_ordinal(w)) {
      // "2nd Ave": a street's name, not a job number
      record.words.emplace_back(w);
    } else if (digits_and_letters(w) && w.size() <= kMaxJobNumberBytes) {
      record.job_number = std::string(w);
    } else {
      record.words.emplace_back(w);
    }
  }
  if (phone && !record.job_number) record.job_number = std::move(phone);
  return record;
}

std::set<std::string> site_words(std::span<const std::string> words) {
  std::set<std::string> out;
  for (const std::string& w : words) {
    if (w.size() < 3 || w == "the" || w == "and") continue;
    if (kStreetWords.contains(w) || kJobWords.contains(w)) continue;
    out.insert(w);
  }
  return out;
}

}  // namespace kestrova
