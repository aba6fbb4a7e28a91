#include "pipeline.h"

#include <utility>

#include "matching.h"

namespace kestrova {

Analysis check_session(const Session& session, const SmartMatcher& matcher) {
  return run_check(source_input(session.source), session.settings, session.answers, matcher);
}

Analysis run_check(const SourceInput& input, const Settings& settings, const Answers& answers,
                   const SmartMatcher& matcher) {
  std::expected<Reading, ReadFailure> read = read_schedule(input, settings, answers, matcher);
  Analysis analysis;
  if (!read) {
    analysis.error = read.error().error;
    analysis.error_detail = std::move(read.error().detail);
    return analysis;
  }
  Reading& reading = *read;
  for (std::string& note : unplanned_notes(reading, settings))
    reading.notes.push_back(std::move(note));
  MatchResult matches = match_names(reading, answers, matcher);
  Problems problems = find_problems(reading, settings, matches);

  // The reading keeps its own questions; the analysis lists them with the
  // matcher's after them.
  analysis.questions.reserve(reading.questions.size() + matches.questions.size());
  for (const Question& q : reading.questions) analysis.questions.push_back(clone_question(q));
  for (const Question& q : matches.questions) analysis.questions.push_back(clone_question(q));

  // The marks of the week come from the findings, so the week is built last.
  analysis.week = build_week_view(reading, settings, matches, problems.findings);
  analysis.reading = std::move(reading);
  analysis.findings = std::move(problems.findings);
  analysis.info = std::move(problems.info);
  analysis.chips = std::move(matches.chips);
  return analysis;
}

}  // namespace kestrova
