#pragma once
// The diagnostics text: a plain-text account of the open session and its last
// check, with the shell's own lines inside, in which every name of a person or
// job and every other text from the schedule is replaced by a placeholder
// ("Person 1", "Site 2", "Text 3") and the schedule's own name by "the
// schedule". Pure functions over values; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/check/analysis.h"
#include "core/model/session.h"

namespace kestrova {

// Folded text (fold_text) -> its placeholder, for one kind word. Lives for one
// diagnostics text.
using PlaceholderTable = std::unordered_map<std::string, std::string>;

// The three tables: kind words "Person", "Site" and "Text".
struct Placeholders {
  PlaceholderTable person;
  PlaceholderTable site;
  PlaceholderTable text;
};

// The text's placeholder: the entry of its folded form, or a new entry "{kind}
// {n}" numbered one more than the table's size. A blank text has the empty
// placeholder and is not entered.
std::string placeholder_for(PlaceholderTable& table, std::string_view kind, std::string_view text);

// A text to look for in the finished diagnostics text, and what replaces it.
struct Redaction {
  std::string search;  // trimmed of white space
  std::string placeholder;
  bool operator==(const Redaction&) const = default;
};

// Appends (trimmed text, placeholder) unless the trimmed text has fewer than
// two characters or only ASCII digits: such texts are never searched for.
void add_redaction(std::vector<Redaction>& pairs, std::string_view text,
                   std::string_view placeholder);

// A byte span [begin, end) of a text.
struct WordSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const WordSpan&) const = default;
};

// The next occurrence of word in text at or after from that stands as a whole
// word: no letter or digit of any script just before or after it. Occurrences
// are found left to right without overlap; one that is not a whole word is
// skipped past its end. Both texts are already lower-cased.
std::optional<WordSpan> find_word(std::string_view text, std::string_view word, std::size_t from);

// The replacement pass: every pair, longest search text first (ties in their
// order), replaces each whole-word occurrence of its search text in the text as
// it stands after the pairs before it. Matching uses full Unicode lower-casing.
std::string apply_redactions(std::string text, std::vector<Redaction> pairs);

// One line on a question, its names as placeholders ("same person? Person 1 /
// Person 2").
std::string question_summary(const Question& question, Placeholders& tables);

// The pieces of a text between line feeds; a final line feed begins no further
// line, and the empty text has none.
std::size_t line_count(std::string_view text);

// The whole diagnostics text: the session and analysis described around the
// shell's app lines (kept as given, then redacted with everything else).
std::string diagnostics_text(const Session& session, const Analysis& analysis,
                             const std::vector<std::string>& app_lines);

}  // namespace kestrova
