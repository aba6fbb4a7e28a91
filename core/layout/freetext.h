#pragma once
// What the read step does when no sheet of a source gave an assignment or a
// job. A file is then not a schedule. A pasted text (or an edited table) is
// free-form lines, such as a text message: only a smart matcher with a model
// can read those, segment by segment; without one, the user is asked to paste
// the spreadsheet's cells instead.
//
// Pure over its arguments; the matcher is called synchronously, one segment at
// a time, in the order of the text.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/model/matcher.h"
#include "core/model/reading.h"
#include "core/read/read.h"

namespace kestrova {

// The segments of one line: the line with white space collapsed, cut at each
// "." or ";" that is followed by a space and a weekday word ("Oak St. Tue
// Elm St"); the separator belongs to neither side. Segments are trimmed and
// empty ones dropped. Other full stops ("7 a.m. start") stay.
std::vector<std::string> free_text_segments(std::string_view line);

// Free-form text read through the matcher's read_free_text. The week starts on
// the Monday of the first "week of" heading line's week, else the week of
// today (the next one from Saturday); heading segments are skipped. A reply is
// used only when every person and site it names occurs in its segment (folded);
// entries whose day is no weekday word are dropped. The result is sheet
// kPastedSheetName with every day from the first to the last assignment date, and one
// note counting the segments that could not be read; or, when nothing was
// read, the empty Reading with the PasteAsTable question alone.
Reading read_free_text_lines(std::string_view text, Date today, const SmartMatcher& matcher);

// The read step's end, given what the sheet choice read: its reading is the
// result. When it read nothing because a sheet has more header blocks than
// the grid reader reads, the source is TooLarge with that reason. Otherwise,
// when it read nothing, a file is NotASchedule with the sheet choice's
// reason as the detail; a text is read as free text when the matcher is
// available, and is otherwise the empty Reading with the PasteAsTable question
// alone.
std::expected<Reading, ReadFailure> settle_reading(std::expected<Reading, std::string> chosen,
                                                   const SourceInput& input, Date today,
                                                   const SmartMatcher& matcher);

}  // namespace kestrova
