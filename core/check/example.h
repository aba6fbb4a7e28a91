#pragma once
// The built-in example week: a schedule made for a given date, returned as owned
// text or as a whole session.
#include <string>

#include "base/date.h"
#include "core/model/session.h"

namespace kestrova {

// The name the example week's table source carries; the page recognises the
// example by it.
inline constexpr std::string_view kExampleWeekName = "Example week";

// The built-in example week for the working week of settings.today, with the
// caller's settings unchanged.
Session example_session(const Settings& settings);

// Nine tab-separated lines: the header (Crew, then Monday to Friday as
// date_label writes them) and eight crew rows. The week is the one of the date, or the
// next one for a Saturday or Sunday.
std::string example_schedule_text(Date date);

}  // namespace kestrova
