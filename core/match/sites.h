#pragma once
// The text tools the site matching compares jobs with: a key on which the
// spellings of one address meet, the record of a site (house number, job
// number, remaining words, whether it is the contractor's own place or
// travel), and the distinctive words two sites must share to be asked about.
// Pure functions; no state.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// The words of the folded text with street words abbreviated one way and "the"
// dropped, joined by single spaces ("12 Main Street" -> "12 main st"); the
// empty text when the text has no letter or digit.
std::string address_key(std::string_view text);
// The one-way abbreviation of a folded word ("street" -> "st", "north" -> "n");
// nothing for "the"; every other word unchanged.
std::optional<std::string_view> abbreviate_street_word(std::string_view word);

// A numbered street's word: digits followed by "st", "nd", "rd" or "th"
// ("1st", "22nd", "104th"), lower case.
bool is_street_ordinal(std::string_view word);

// One site as the site matching compares it.
struct SiteRecord {
  std::string key;                          // address_key of the site's text
  std::vector<std::string> words;           // the key's words without the numbers and job markers
  std::optional<std::string> house_number;  // digits only
  std::optional<std::string> job_number;    // digits, or digits and letters
  bool place = false;                       // the shop, yard, office or warehouse, or travel
  bool operator==(const SiteRecord&) const = default;
};
SiteRecord site_record(std::string_view text);

// The words that tell a site apart: not street or job words, not "the" or
// "and", at least three bytes; ascending, no repeats.
std::set<std::string> site_words(std::span<const std::string> words);

}  // namespace kestrova
