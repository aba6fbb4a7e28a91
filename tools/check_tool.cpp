#include "check_tool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/join.h"
#include "base/json_writer.h"
#include "core/match/matching.h"
#include "core/model/layout_kind.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// The comma-separated parts of a text; an empty text has none.
std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  for (std::size_t from = 0;;) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return parts;
}

std::optional<std::array<bool, 7>> parse_workdays(std::string_view text) {
  std::array<bool, 7> days{};
  for (std::string_view part : split_commas(text)) {
    unsigned day = 0;
    const std::string folded = fold_text(part);
    while (day < 7 && folded != fold_text(weekday_short_name(day))) ++day;
    if (day == 7) return std::nullopt;
    days[day] = true;
  }
  return days;
}

std::optional<std::set<Date>> parse_dates(std::string_view text) {
  std::set<Date> dates;
  for (std::string_view part : split_commas(text)) {
    const auto date = Date::parse_iso(part);
    if (!date) return std::nullopt;
    dates.insert(*date);
  }
  return dates;
}

// The jobs a finding is about: the unstaffed job, or the jobs of the clash.
std::vector<std::string> finding_jobs(const Finding& f) {
  std::vector<std::string> jobs;
  if (f.site) jobs.push_back(*f.site);
  jobs.insert(jobs.end(), f.sites.begin(), f.sites.end());
  return jobs;
}

// The ISO text of a date, kept for the next call: findings and notes come in
// date order, so a run of them shares one date.
class IsoDates {
 public:
  const std::string& operator()(Date date) {
    if (!last_ || *last_ != date) {
      last_ = date;
      text_ = iso(date);
    }
    return text_;
  }

 private:
  std::optional<Date> last_;
  std::string text_;
};

void write_chip(JsonWriter& w, const Chip& chip) {
  w.open_object();
  w.key("written");
  w.text(chip.written);
  w.key("treated");
  w.text(chip.treated);
  w.key("kind");
  w.text(chip.kind == ChipKind::Person ? "person" : "job");
  w.key("reason");
  w.text(match_reason_label(chip.reason));
  w.close_object();
}

// What `write` writes, copied from `run` when the run was kept where the
// writer stands; else written, and kept for the next time.
template <class Write>
void write_run(JsonWriter& w, JsonWriter::Run& run, Write&& write) {
  if (w.repeat(run)) return;
  const JsonWriter::Mark from = w.mark();
  write();
  w.keep(from, run);
}

using Sink = std::function<void(std::string_view)>;

// The pieces are small enough that the one buffer, made once, stays in the
// cache while it is filled again and again: a long report's text is never
// grown by copying, nor written into fresh memory.
constexpr std::size_t kPiece = std::size_t{128} << 10;

// The error (and its detail), the layout, the dates and the assignment count.
void write_reading(JsonWriter& w, const Analysis& analysis) {
  w.key("error");
  if (analysis.error) {
    w.text(read_error_name(analysis.error->error));
  } else {
    w.null();
  }
  if (analysis.error && !analysis.error->detail.empty()) {
    w.key("detail");
    w.text(analysis.error->detail);
  }
  w.key("layout");
  if (analysis.reading.layout) {
    w.text(layout_sentence(*analysis.reading.layout));
  } else {
    w.null();
  }
  w.key("dates");
  w.open_array();
  for (Date date : analysis.reading.dates) {
    w.text(iso(date));
  }
  w.close_array();
  w.key("assignments");
  w.number(entry_count(analysis));
}

void write_findings(JsonWriter& w, const Analysis& analysis, IsoDates& dates, const Sink& sink) {
  w.key("findings");
  w.open_array();
  // Findings come in date order, a day's findings of one kind together, and
  // most have no jobs and no matches: what a finding writes around its person,
  // jobs and message is most often what the finding before wrote, and is then
  // copied whole.
  JsonWriter::Run head;  // the opening, label, date and person key
  std::optional<std::pair<FindingKind, Date>> head_of;
  JsonWriter::Run no_jobs, no_matches;
  for (const Finding& f : analysis.findings) {
    const std::pair kind_date(f.kind, f.date);
    if (head_of != kind_date) {
      head = JsonWriter::Run();
      head_of = kind_date;
    }
    write_run(w, head, [&] {
      w.open_object();
      w.key("label");
      w.text(finding_label(f.kind));
      w.key("date");
      w.text(dates(f.date));
      w.key("person");
    });
    w.optional(f.person);
    if (!f.site && f.sites.empty()) {
      write_run(w, no_jobs, [&w] {
        w.key("jobs");
        w.open_array();
        w.close_array();
        w.key("message");
      });
    } else {
      w.key("jobs");
      w.open_array();
      if (f.site) w.text(*f.site);  // finding_jobs, written without its copy
      for (const std::string& site : f.sites) w.text(site);
      w.close_array();
      w.key("message");
    }
    w.text(f.message);
    const auto known = [&analysis](std::uint64_t index) { return index < analysis.chips.size(); };
    if (std::ranges::none_of(f.chips, known)) {
      write_run(w, no_matches, [&w] {
        w.key("matches");
        w.open_array();
        w.close_array();
        w.close_object();
      });
    } else {
      w.key("matches");
      w.open_array();
      for (std::uint64_t index : f.chips) {
        if (known(index)) write_chip(w, analysis.chips[index]);
      }
      w.close_array();
      w.close_object();
    }
    w.hand_on(sink, kPiece);
  }
  w.close_array();
  // Written only when there are any, as questions_more is.
  if (analysis.findings_more > 0) {
    w.key("findings_more");
    w.number(analysis.findings_more);
  }
}

void write_notes(JsonWriter& w, const Analysis& analysis, IsoDates& dates, const Sink& sink) {
  w.key("notes");
  w.open_array();
  for (const InfoNote& n : analysis.info) {
    w.open_object();
    w.key("label");
    w.text(overlap_label(n.kind));
    w.key("date");
    w.text(dates(n.date));
    w.key("person");
    w.text(n.person);
    w.key("jobs");
    w.texts(n.sites);
    w.key("message");
    w.text(n.message);
    w.close_object();
    w.hand_on(sink, kPiece);
  }
  w.close_array();
}

void write_chips(JsonWriter& w, const Analysis& analysis, const Sink& sink) {
  w.key("chips");
  w.open_array();
  for (const Chip& chip : analysis.chips) {
    write_chip(w, chip);
    w.hand_on(sink, kPiece);
  }
  w.close_array();
}

// The questions, and how many the check asks but does not list.
void write_questions(JsonWriter& w, const Analysis& analysis, const Sink& sink) {
  w.key("questions");
  w.open_array();
  QuestionWording view;  // one wording's room for all the questions
  // Most questions offer the options of the one before (a yes and a no):
  // their JSON, at the same depth each time, is then copied whole.
  std::vector<std::string> last_options;
  std::string last_options_json;
  bool have_last = false;
  for (const Question& q : analysis.questions) {
    question_wording(q, view);
    w.open_object();
    w.key("type");
    w.text(question_tag(q));
    w.key("text");
    w.text(view.text);
    w.key("options");
    if (have_last && view.options == last_options) {
      w.raw(last_options_json);
    } else {
      const std::size_t from = w.size();
      w.texts(view.options);
      last_options = view.options;
      last_options_json = w.written_since(from);
      have_last = true;
    }
    w.close_object();
    w.hand_on(sink, kPiece);
  }
  w.close_array();
  // Written only when there are any: a check that lists them all is written
  // as it always was.
  if (analysis.questions_more > 0) {
    w.key("questions_more");
    w.number(analysis.questions_more);
  }
}

}  // namespace

std::expected<CheckArgs, std::string> parse_check_args(std::span<const std::string> args) {
  CheckArgs out;
  out.settings.workdays.fill(true);
  out.settings.today = *Date::from_ymd(2026, 10, 10);
  bool settings_given = false;
  bool path_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takes_value =
        arg == "--today" || arg == "--workdays" || arg == "--days-off" || arg == "--session";
    if (takes_value && i + 1 == args.size()) return std::unexpected(arg + " needs a value.");
    if (arg == "--today") {
      const auto today = Date::parse_iso(args[++i]);
      if (!today) return std::unexpected("--today takes a date as YYYY-MM-DD.");
      out.settings.today = *today;
      settings_given = true;
    } else if (arg == "--workdays") {
      const auto days = parse_workdays(args[++i]);
      if (!days) return std::unexpected("--workdays takes weekdays such as Mon,Tue,Wed.");
      out.settings.workdays = *days;
      settings_given = true;
    } else if (arg == "--days-off") {
      auto dates = parse_dates(args[++i]);
      if (!dates) return std::unexpected("--days-off takes dates as YYYY-MM-DD,YYYY-MM-DD.");
      out.settings.days_off = std::move(*dates);
      settings_given = true;
    } else if (arg == "--session") {
      out.session_path = args[++i];
    } else if (arg == "--paste") {
      out.paste = true;
    } else if (arg == "--text") {
      out.text = true;
    } else if (arg.starts_with("--")) {
      return std::unexpected("Unknown option " + arg + ".");
    } else if (path_given) {
      return std::unexpected("Give one schedule file.");
    } else {
      out.path = arg;
      path_given = true;
    }
  }
  if (out.session_path) {
    if (path_given || settings_given || out.paste)
      return std::unexpected("--session brings its own source and settings.");
  } else if (!path_given) {
    return std::unexpected("Give a schedule file, - for standard input, or --session.");
  }
  return out;
}

std::string check_json_text(const Analysis& analysis) {
  std::string out;
  write_check_json(analysis, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

void write_check_json(const Analysis& analysis, const std::function<void(std::string_view)>& sink) {
  // Written straight out: a long schedule's findings are many, and building
  // a tree, dumping it and freeing it cost more than the rest of the tool's
  // output.
  JsonWriter w(2);
  w.reserve(2 * kPiece);
  w.open_object();
  write_reading(w, analysis);
  IsoDates dates;
  write_findings(w, analysis, dates, sink);
  write_notes(w, analysis, dates, sink);
  write_chips(w, analysis, sink);
  write_questions(w, analysis, sink);
  w.close_object();
  w.hand_on(sink, 0);
}

std::string check_text(const Analysis& analysis) {
  if (analysis.error) {
    std::string out = "Error | " + std::string(read_error_name(analysis.error->error));
    if (!analysis.error->detail.empty()) out += " | " + analysis.error->detail;
    return out + "\n";
  }
  std::string out;
  IsoDates dates;
  const auto line = [&out, &dates](std::string_view label, Date date, std::string_view person,
                                   const std::vector<std::string>& jobs, std::string_view message) {
    out.append(label).append(" | ").append(dates(date)).append(" | ").append(person);
    out.append(" | ").append(join(jobs, ", ")).append(" | ").append(message);
  };
  for (const Finding& f : analysis.findings) {
    line(finding_label(f.kind), f.date, f.person.value_or(""), finding_jobs(f), f.message);
    // The matches a finding relies on, so that its names lead back to the
    // rows that wrote them otherwise.
    for (std::uint64_t index : f.chips) {
      if (index >= analysis.chips.size()) continue;
      const Chip& chip = analysis.chips[index];
      out.append(" [").append(chip.written).append(" \u2192 ").append(chip.treated);
      out.append(": ").append(match_reason_label(chip.reason)).append("]");
    }
    out.append("\n");
  }
  if (analysis.findings_more > 0)
    out.append("\u2026 and ").append(more_not_booked_text(analysis.findings_more)).append("\n");
  for (const InfoNote& n : analysis.info) {
    line(overlap_label(n.kind), n.date, n.person, n.sites, n.message);
    out.append("\n");
  }
  QuestionWording view;
  for (const Question& q : analysis.questions) {
    question_wording(q, view);
    out.append("Question | ").append(view.text).append(" | ");
    out.append(join(view.options, ", ")).append("\n");
  }
  if (const std::uint64_t more = analysis.questions_more; more > 0) {
    out.append("\u2026 and ").append(std::to_string(more));
    out.append(more == 1 ? " more question\n" : " more questions\n");
  }
  return out;
}

}  // namespace kestrova
