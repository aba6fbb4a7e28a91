#pragma once
// How much a written text reads as a person's name or as a job, and what kind of
// person a name stands for. The calls are pure and thread-safe; the names
// person_kind_name returns are static and valid for the whole run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/lexicon.h"

namespace kestrova {

// How a display name is treated by matching, findings and the week view.
enum class PersonKind : std::uint8_t {
  Employee = 0,
  Placeholder = 1,    // a role word written instead of a person ("helper 2")
  Subcontractor = 2,  // a name that reads as a firm
};

// "employee", "placeholder", "subcontractor".
std::string_view person_kind_name(PersonKind kind);

namespace detail {
const Regex& job_number_regex();
const Regex& street_address_regex();
}  // namespace detail

// A job-number marker ("job #4512", "J-2041", "wo 88", "#12", "24-118").
inline constexpr SharedPattern kJobNumberPattern{&detail::job_number_regex};
// A house number followed by a street name ("123 main", "12b oak").
inline constexpr SharedPattern kStreetAddressPattern{&detail::street_address_regex};

// How much a text (as written) reads as a person's name, 0 to 1. The value is
// one of a fixed set of 32-bit constants that callers compare with thresholds.
float person_score(std::string_view text);
// How much a text (as written) reads as a job or site, 0 to 1.
float site_score(std::string_view text);
// Both scores of one text, equal to person_score and site_score of it: the
// text is folded, split and looked up once for the two.
struct TextScores {
  float person = 0;
  float site = 0;
};
TextScores text_scores(std::string_view text);
// text_scores of a text whose fold_text the caller has already made.
TextScores text_scores_of_folded(std::string_view text, std::string folded);
// Sorts a display name (as written) into employee, placeholder or subcontractor.
PersonKind person_kind(std::string_view name);
// The same from the name's comparison form (fold_text) and that form's words
// (folded_words), for a caller that has both already.
PersonKind person_kind_of_folded(std::string_view folded, const std::vector<std::string>& words);

}  // namespace kestrova
