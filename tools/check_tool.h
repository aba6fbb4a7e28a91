#pragma once
// kestrova-check: what it reads from its command line and how it prints an
// analysis, kept apart from its main so both can be tested.
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/check/analysis.h"
#include "core/model/session.h"

namespace kestrova {

struct CheckArgs {
  std::optional<std::string> session_path;  // --session: check a saved session
  std::string path;                         // otherwise the schedule file, "-" for standard input
  bool paste = false;                       // read the file as pasted text
  bool text = false;                        // one line a finding instead of JSON
  // A new session's settings in the desktop program (all seven days working, no
  // days off, today 2026-10-10), changed by --today, --workdays and --days-off.
  Settings settings;
};

// The arguments after the program's name, or a sentence saying what is wrong
// with them. --session does not combine with a file or with settings.
std::expected<CheckArgs, std::string> parse_check_args(std::span<const std::string> args);

// The analysis as JSON, indented by two spaces: {"error", "layout", "dates",
// "assignments", "findings", "notes", "chips", "questions"}: the read error's
// name or null (followed, when the failure has one, by "detail": which check
// fired and where); the layout sentence or null; the dates as YYYY-MM-DD; the
// number of assignments; each finding as {"label", "date", "person", "jobs",
// "message", "matches"} with the chips it relies on, then, only when the check
// counts days someone is not booked that it does not list, "findings_more":
// how many; each note as {"label",
// "date", "person", "jobs", "message"}; each chip as {"written", "treated",
// "kind", "reason"}; each question as {"type", "text", "options"}; then, only
// when the check asks more questions than it lists, "questions_more": how many
// more. A text that is not UTF-8 has its bad bytes replaced. What
// kestrova-check prints.
std::string check_json_text(const Analysis& analysis);

// The same text handed to `sink` in pieces of about a megabyte, in order: the
// findings and questions of a long schedule are tens of megabytes of JSON,
// which need not be held whole before they are printed.
void write_check_json(const Analysis& analysis, const std::function<void(std::string_view)>& sink);

// "label | YYYY-MM-DD | person | jobs | message" for each finding, "… and N
// more not-booked days" when the check counts N it does not list, then for each
// note, then "Question | text | options" for each question, and "… and N more
// questions" when the check asks N more than it lists; a read error is the one
// line "Error | name", or "Error | name | detail" when the failure has one.
std::string check_text(const Analysis& analysis);

}  // namespace kestrova
