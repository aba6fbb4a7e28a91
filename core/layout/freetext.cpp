#include "core/layout/freetext.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/layout/layout_choice.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_emit.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// The lines of a text: a line feed ends a line, a carriage return right before
// it belongs to the break, and a final line feed starts no empty line.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool broken = end != std::string_view::npos;
    if (!broken) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (broken && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A space at `at` followed by a run of letters (any script) that, lower-cased,
// is a weekday word.
bool weekday_follows(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != ' ') return false;
  const std::size_t start = at + 1;
  std::size_t end = start;
  while (end < text.size()) {
    std::size_t next = end;
    if (!is_alphabetic(next_code_point(text, next))) break;
    end = next;
  }
  return end > start && weekday_word(to_lower(text.substr(start, end - start))).has_value();
}

// A reply is taken only when every person and site it names is there in the
// segment; a model that invents a name is not believed about the rest either.
bool reply_within(const std::vector<FreeTextEntry>& reply, std::string_view segment) {
  const std::string folded = fold_text(segment);
  const auto within = [&](std::string_view name) {
    const std::string f = fold_text(name);
    return !f.empty() && folded.find(f) != std::string::npos;
  };
  return std::all_of(reply.begin(), reply.end(),
                     [&](const FreeTextEntry& e) { return within(e.person) && within(e.site); });
}

// The weekday's date in the week that starts on week_start; none in the
// calendar's last days, where no whole week is left.
std::optional<Date> day_in_week(Date week_start, Weekday weekday) {
  if (!week_start.add_days(6)) return std::nullopt;
  const Weekday one[] = {weekday};
  return dates_from_weekdays(one, week_start).front();
}

// Texts the matcher is told it already named, in first-seen order, each once.
struct KnownTexts {
  std::vector<std::string> list;
  std::unordered_set<std::string> seen;
  void add(const std::string& text) {
    if (seen.insert(text).second) list.push_back(text);
  }
};

Reading paste_as_table() {
  Reading reading;
  reading.questions.push_back(PasteAsTable{});
  return reading;
}

}  // namespace

std::vector<std::string> free_text_segments(std::string_view line) {
  const std::string collapsed = collapse_spaces(line);
  const std::string_view text = collapsed;
  std::vector<std::string> segments;
  std::size_t start = 0;
  const auto close = [&](std::size_t end) {
    const std::string_view segment = trim_white_space(text.substr(start, end - start));
    if (!segment.empty()) segments.emplace_back(segment);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == '.' || text[i] == ';') && weekday_follows(text, i + 1)) {
      close(i);
      start = i + 1;
    }
  }
  close(text.size());
  return segments;
}

Reading read_free_text_lines(std::string_view text, Date today, const SmartMatcher& matcher) {
  const std::vector<std::string_view> lines = text_lines(text);

  Date week_start = default_week_start(today);
  for (std::string_view line : lines) {
    if (const std::optional<Date> heading = week_of_date(line, today)) {
      week_start = week_start_of(*heading);
      break;
    }
  }

  Reading reading;
  KnownTexts people;
  KnownTexts sites;
  std::size_t unread = 0;
  for (std::size_t number = 0; number < lines.size(); ++number) {
    for (const std::string& segment : free_text_segments(lines[number])) {
      if (week_of_date(segment, today)) continue;
      const std::optional<std::vector<FreeTextEntry>> reply =
          matcher.read_free_text(segment, people.list, sites.list);
      if (!reply || !reply_within(*reply, segment)) {
        ++unread;
        continue;
      }
      for (const FreeTextEntry& entry : *reply) {
        const std::optional<Weekday> weekday = weekday_word(entry.day);
        if (!weekday) continue;
        const std::optional<Date> date = day_in_week(week_start, *weekday);
        if (!date) continue;
        Assignment a;
        a.person = collapse_spaces(entry.person);
        a.job = collapse_spaces(entry.site);
        if (entry.time) {
          if (const std::optional<TimePair> time = time_range_only(*entry.time)) {
            a.start = time->first;
            a.end = time->second;
          }
        }
        a.date = *date;
        a.cell = CellRef{static_cast<std::uint32_t>(number), 0, 0};
        reading.assignments.push_back(std::move(a));
        people.add(entry.person);
        sites.add(entry.site);
      }
    }
  }

  if (reading.assignments.empty()) return paste_as_table();
  reading.sheet = kPastedSheetName;
  const std::set<Date> days = days_spanned(reading.assignments);
  reading.dates.assign(days.begin(), days.end());
  if (unread > 0) {
    const bool one = unread == 1;
    reading.notes.push_back(std::to_string(unread) + " pasted line" + (one ? "" : "s") +
                            " couldn't be read as a schedule and " + (one ? "was" : "were") +
                            " skipped.");
  }
  return reading;
}

std::expected<Reading, ReadFailure> settle_reading(std::expected<Reading, std::string> chosen,
                                                   const SourceInput& input, Date today,
                                                   const SmartMatcher& matcher) {
  if (chosen) return std::move(*chosen);
  // A schedule larger than the readers read is refused as too large, as a
  // source past the read's limits is, whether a file or a text.
  if (chosen.error() == kNoScheduleTooManyBlocks)
    return std::unexpected(ReadFailure(ReadError::TooLarge, std::move(chosen.error())));
  const auto* text = std::get_if<SourceText>(&input);
  if (text == nullptr) {
    return std::unexpected(ReadFailure(ReadError::NotASchedule, std::move(chosen.error())));
  }
  if (!matcher.is_available()) return paste_as_table();
  return read_free_text_lines(text->text, today, matcher);
}

}  // namespace kestrova
