#pragma once
// The report as the page receives it: JSON text written directly, without
// building a tree (keys in field order; dates as YYYY-MM-DD; an absent value
// is null, except a question's "current" and a week cell's "mark", which are
// left out).
//
// Pure: no lock, no file, cannot fail; any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "backend/report.h"
#include "core/check/view.h"

namespace kestrova {

// The report as compact JSON text, written without building a tree.
//
// "week_id" names the report's week page by a hash of the text of its dates
// and rows (not of which dates are working days). The page sends back the id
// of the week page it holds as `held_week`: a report whose week page has that
// id leaves the rows out and carries the week's "dates" and "working" alone,
// for the page to keep the rows it holds, which spares sending and drawing
// again rows that an answer, a day off or a change of working days did not
// change. Any other `held_week` (none, or an id of another page) gets the
// whole week written.
std::string report_text(const Report& report, std::string_view held_week = {});
// The same text handed to `piece` in order, in pieces of at least
// kReportPiece bytes but the last, each ending between two characters: a
// report of a long schedule runs to megabytes and goes out without being
// held whole.
inline constexpr std::size_t kReportPiece = std::size_t{128} << 10;
void write_report(const Report& report, const std::function<void(std::string_view)>& piece,
                  std::string_view held_week = {});
// The reply of week_rows: one page of the week's people or jobs, from the
// analysis of the refresh `generation`, as {"generation", "list", "from",
// "total", "rows"}, the rows written as in the report.
enum class WeekList : std::uint8_t { People = 0, Jobs = 1 };
std::string week_rows_text(const WeekView& week, WeekList list, std::uint64_t from,
                           std::uint64_t generation);
// Compact JSON text; a text that is not UTF-8 has its bad bytes replaced.
std::string json_text(const nlohmann::ordered_json& json);

}  // namespace kestrova
