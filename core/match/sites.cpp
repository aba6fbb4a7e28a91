#include "core/match/sites.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kAbbreviations{{
    {"street", "st"},      {"avenue", "ave"},    {"av", "ave"},        {"road", "rd"},
    {"boulevard", "blvd"}, {"drive", "dr"},      {"lane", "ln"},       {"court", "ct"},
    {"place", "pl"},       {"highway", "hwy"},   {"parkway", "pkwy"},  {"circle", "cir"},
    {"terrace", "ter"},    {"trail", "trl"},     {"square", "sq"},     {"suite", "ste"},
    {"north", "n"},        {"south", "s"},       {"east", "e"},        {"west", "w"},
    {"mount", "mt"},       {"building", "bldg"}, {"apartment", "apt"}, {"apartments", "apts"},
}};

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

SiteRecord site_record(std::string_view text) {
  SiteRecord record;
  record.key = address_key(text);
  const std::string folded = fold_text(text);
  record.place = is_shop(folded) || is_travel(folded);

  std::vector<std::string_view> words;
  for (std::size_t start = 0; start <= record.key.size();) {
    std::size_t end = record.key.find(' ', start);
    if (end == std::string::npos) end = record.key.size();
    if (end > start) words.push_back(std::string_view(record.key).substr(start, end - start));
    start = end + 1;
  }
  // "#12 Smith" names job 12, not a house on Smith.
  const bool hash_first = trim_white_space(text).starts_with('#');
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
