#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/xml.h"
#include "piece_input.h"

namespace {

// Pulls every event, checking that start and end elements pair up and that
// the depth follows them; gives the events as text, and the error if any.
std::string walk(kestrova::XmlReader& reader, bool& not_utf8) {
  std::string trace;
  std::vector<std::string> open;
  for (;;) {
    auto ev = reader.next();
    if (!ev) {
      if (reader.next()) __builtin_trap();  // an error sticks
      not_utf8 = ev.error().code == kestrova::XmlErrorCode::NotUtf8;
      trace += "!" + std::to_string(static_cast<int>(ev.error().code)) + "@" +
               std::to_string(ev.error().offset);
      return trace;
    }
    if (*ev == kestrova::XmlEvent::End) return trace;
    if (*ev == kestrova::XmlEvent::StartElement) {
      if (reader.name().empty() || reader.local_name().size() > reader.name().size())
        __builtin_trap();
      trace += "<" + std::string(reader.name());
      for (const auto& a : reader.attributes()) {
        if (a.name.empty() || (!a.resolved && !a.value.empty())) __builtin_trap();
        trace += " " + std::string(a.name) + "=" + std::string(a.value);
      }
      trace += ">";
      open.emplace_back(reader.name());
    } else if (*ev == kestrova::XmlEvent::EndElement) {
      if (open.empty() || open.back() != reader.name()) __builtin_trap();
      open.pop_back();
      trace += "</>";
    } else {
      trace += "[" + std::string(reader.text()) + "]";
    }
    if (reader.depth() != open.size()) __builtin_trap();
  }
}

}  // namespace

// A document read in memory and streamed in small pieces gives the same events
// and the same error. Only a stream that meets bad UTF-8 may differ: it finds
// the bad byte when it reaches it, so it may stop earlier on another error
// (found in bytes before the bad one), or give the same NotUtf8 after events.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  kestrova::XmlReader whole(doc);
  bool not_utf8 = false;
  const std::string expected = walk(whole, not_utf8);
  kestrova::testing::PieceInput pieces(doc, 1 + size % 13);
  kestrova::XmlReader streamed(pieces);
  bool streamed_not_utf8 = false;
  const std::string got = walk(streamed, streamed_not_utf8);
  if (!not_utf8) {
    if (streamed_not_utf8 || got != expected) __builtin_trap();
  } else if (streamed_not_utf8) {
    if (got.substr(got.rfind('!')) != expected) __builtin_trap();
  } else {
    const auto offset = [](const std::string& trace) {
      return std::stoull(trace.substr(trace.rfind('@') + 1));
    };
    if (got.find('!') == std::string::npos || offset(got) > offset(expected)) __builtin_trap();
  }
  return 0;
}
