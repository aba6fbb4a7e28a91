#include "core/check/pipeline.h"

#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "core/check/name_index.h"
#include "core/check/whole_crew.h"
#include "core/layout/read_schedule.h"
#include "core/match/matching.h"

namespace kestrova {

SourceInput source_input(const Source& source) {
  return std::visit(Overloaded{
                        [](const FileSource& s) -> SourceInput {
                          return SourceFile{s.name, s.bytes};
                        },
                        [](const PasteSource& s) -> SourceInput { return SourceText{s.text}; },
                        [](const TableSource& s) -> SourceInput { return SourceText{s.text}; },
                    },
                    source);
}

Analysis check_session(const Session& session, const SmartMatcher& matcher) {
  return run_check(source_input(session.source), session.settings, session.answers, matcher);
}

namespace {

// The session's source as the read takes it, moved out of the session.
SourceInput lend_source(Source& source) {
  return std::visit(Overloaded{
                        [](FileSource& s) -> SourceInput {
                          return SourceFile{s.name, std::move(s.bytes)};
                        },
                        [](PasteSource& s) -> SourceInput { return SourceText{std::move(s.text)}; },
                        [](TableSource& s) -> SourceInput { return SourceText{std::move(s.text)}; },
                    },
                    source);
}

// Moves the lent bytes back into the source they came from.
void return_source(Source& source, SourceInput& input) {
  std::visit(Overloaded{
                 [&](FileSource& s) { s.bytes = std::move(std::get<SourceFile>(input).bytes); },
                 [&](PasteSource& s) { s.text = std::move(std::get<SourceText>(input).text); },
                 [&](TableSource& s) { s.text = std::move(std::get<SourceText>(input).text); },
             },
             source);
}

}  // namespace

Analysis check_own_session(Session& session, const SmartMatcher& matcher) {
  struct Lent {
    Source& source;
    SourceInput input;
    ~Lent() { return_source(source, input); }
  } lent{session.source, lend_source(session.source)};
  return run_check(lent.input, session.settings, session.answers, matcher);
}

namespace {

// Everything of a check after the read.
Analysis check_read(std::expected<Reading, ReadFailure> read, const Settings& settings,
                    const Answers& answers, const SmartMatcher& matcher) {
  Analysis analysis;
  if (!read) {
    analysis.error = std::move(read.error());
    return analysis;
  }
  Reading& reading = *read;
  for (std::string& note : unplanned_notes(reading, settings))
    reading.notes.push_back(std::move(note));
  MatchResult matches = match_names(reading, answers, matcher);
  if (!matches.too_many_alike.empty()) {
    // Comparing them all would take minutes and gigabytes; refused whole, as
    // a source too large to read is, rather than checked with names left
    // unmatched.
    analysis.error =
        ReadFailure(ReadError::TooLarge, std::string(matches.too_many_alike) +
                                             ": more pairs alike than the check compares");
    return analysis;
  }
  // Rows for the whole crew over a large crew, and a large crew over many
  // dates, multiply: past what a read keeps, refused whole as a source too
  // large to read is, before their entries or the week's cells take memory.
  const auto too_large = [&analysis](std::string detail) {
    analysis.error = ReadFailure(ReadError::TooLarge, std::move(detail));
    return std::move(analysis);
  };
  std::optional<CrewRows> crew = find_whole_crew_rows(reading, matches, kMostEntries);
  if (!crew) return too_large("whole-crew rows: more entries than the check keeps");
  // One numbering of the names serves the findings and the week.
  NameIndex names(reading, matches, *crew);
  if (static_cast<std::uint64_t>(names.people()) * reading.dates.size() > kMostWeekCells)
    return too_large("week: more people and dates than the check lays out");
  Problems problems = find_problems(reading, settings, matches, names);

  // The marks of the week come from the findings, so the week is built last.
  analysis.week =
      build_week_view(reading, settings, problems.findings, names, problems.not_booked_more);

  // The reading keeps its own questions; the analysis lists them with the
  // matcher's (taken over, as the matches end here) after them. Without any
  // of the reading's, the matcher's list is taken whole: a long schedule's
  // questions are megabytes.
  if (reading.questions.empty()) {
    analysis.questions = std::move(matches.questions);
  } else {
    analysis.questions.reserve(reading.questions.size() + matches.questions.size());
    for (const Question& q : reading.questions) analysis.questions.push_back(clone_question(q));
    for (Question& q : matches.questions) analysis.questions.push_back(std::move(q));
  }
  analysis.reading = std::move(reading);
  analysis.crew = std::move(*crew);
  analysis.findings = std::move(problems.findings);
  analysis.info = std::move(problems.info);
  analysis.findings_more = problems.not_booked_more.days.size();
  analysis.chips = std::move(matches.chips);
  analysis.questions_more = matches.questions_more;
  return analysis;
}

}  // namespace

Analysis run_check(const SourceInput& input, const Settings& settings, const Answers& answers,
                   const SmartMatcher& matcher) {
  return check_read(read_schedule(input, settings, answers, matcher), settings, answers, matcher);
}

Analysis run_check(SourceInput&& input, const Settings& settings, const Answers& answers,
                   const SmartMatcher& matcher) {
  std::expected<Reading, ReadFailure> read = read_schedule(input, settings, answers, matcher);
  // The reading owns all it took from the source: the bytes go before the
  // entries and the week take their memory.
  { const SourceInput read_already = std::move(input); }
  return check_read(std::move(read), settings, answers, matcher);
}

}  // namespace kestrova
