#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/session.h"
#include "core/save/session_file.h"

// Any text either reads as a session or gives nothing; a session that reads is
// written back and read again unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto session = kestrova::session_from_json(text);
  if (!session) return 0;
  if (session->version > 1) __builtin_trap();
  const std::string written = kestrova::session_to_json(*session);
  const auto again = kestrova::session_from_json(written);
  if (!again || !(*again == *session)) __builtin_trap();
  if (kestrova::session_to_json(*again) != written) __builtin_trap();
  for (const auto& item : session->answers.items) {
    (void)kestrova::question_view(item.question);
    (void)kestrova::subject_key(item.question);
  }
  return 0;
}
