// The whole check over any bytes, as the program runs it: the bytes opened as
// a file and pasted as text, each checked, saved as a check workbook with its
// analysis and restored. The restored session is the one saved and checks to
// the same analysis; a paste holding characters a workbook cannot hold comes
// back without them, and from then on saves and restores unchanged.
#include <cstdint>
#include <string>
#include <variant>

#include "base/utf8.h"
#include "core/check/pipeline.h"
#include "core/save/export.h"

namespace {

using namespace kestrova;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_round_trip(const Session& session, const SmartMatcher& matcher) {
  const Analysis analysis = check_session(session, matcher);
  check(analysis.error.has_value() || analysis.reading.layout.has_value() ||
        !analysis.reading.assignments.empty() || !analysis.reading.questions.empty());
  const auto restored = restore_session(check_workbook(session, analysis));
  check(restored.has_value());
  check(restored->settings == session.settings && restored->answers == session.answers);
  if (*restored == session) {
    check(check_session(*restored, matcher) == analysis);
    return;
  }
  check(std::holds_alternative<PasteSource>(session.source));
  const auto again = restore_session(check_workbook(*restored, check_session(*restored, matcher)));
  check(again.has_value() && *again == *restored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Session session;
  session.settings.today = *Date::from_ymd(2026, 10, 10);
  session.settings.workdays = {true, true, true, true, true, false, false};
  const NoModel matcher;
  session.source = FileSource{"Schedule.xlsx", Bytes(data, data + size)};
  check_round_trip(session, matcher);
  // A paste arrives from the page as JSON text, always UTF-8.
  session.source =
      PasteSource{utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size))};
  check_round_trip(session, matcher);
  return 0;
}
