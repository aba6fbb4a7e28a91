#pragma once
// A source of bytes read in pieces: a ZIP entry as it is inflated, handed to
// the XML reader, which parses it without holding the whole entry.
#include <cstddef>
#include <optional>
#include <string>

namespace kestrova {

class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Copies up to `size` further bytes into `out` and says how many; 0 at the
  // end, nothing when the bytes cannot be had (damaged data, a limit passed).
  virtual std::optional<std::size_t> read(char* out, std::size_t size) = 0;
  // Why read() gave nothing, in a few words for a developer's detail ("CRC-32
  // mismatch", "work budget"); empty when the input does not say.
  virtual std::string failure_text() const { return {}; }
};

}  // namespace kestrova
