#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/xml.h"

// Pulls every event; checks that start and end elements pair up and that the
// depth follows them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  kestrova::XmlReader reader(doc);
  std::vector<std::string> open;
  for (;;) {
    auto ev = reader.next();
    if (!ev) {
      if (reader.next()) __builtin_trap();  // an error sticks
      break;
    }
    if (*ev == kestrova::XmlEvent::End) break;
    if (*ev == kestrova::XmlEvent::StartElement) {
      if (reader.name().empty() || reader.local_name().size() > reader.name().size())
        __builtin_trap();
      for (const auto& a : reader.attributes()) {
        if (a.name.empty() || (!a.resolved && !a.value.empty())) __builtin_trap();
      }
      open.emplace_back(reader.name());
    } else if (*ev == kestrova::XmlEvent::EndElement) {
      if (open.empty() || open.back() != reader.name()) __builtin_trap();
      open.pop_back();
    }
    if (reader.depth() != open.size()) __builtin_trap();
  }
  return 0;
}
