#pragma once
// Writing a ZIP archive in memory (libzip underneath). Entries keep the order in
// which they are added; every entry carries the same fixed modification time,
// 1980-01-01 00:00 (MS-DOS date 0x0021, time 0, the earliest a ZIP can hold),
// so the same entries always give the same bytes. Nothing touches a file.
//
// Working in memory, the writer has no failure a caller could act on: should
// libzip report one anyway, it throws InternalError labelled "zip entry" (an
// entry could not be started), "zip write" (its bytes could not be handed over)
// or "zip finish" (the archive could not be completed).
//
// A ZipWriter is used by one thread at a time; it is movable, not copyable.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace kestrova {

enum class ZipMethod : std::uint8_t { Deflate = 0, Store = 1 };

class ZipWriter {
 public:
  ZipWriter();
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  // Adds one entry under the name (UTF-8); the writer keeps the bytes until
  // finish. Deflate uses zlib's default level.
  void add(std::string_view name, std::string bytes, ZipMethod method = ZipMethod::Deflate);
  // Writes the central directory and returns the archive. Call it once.
  std::vector<std::uint8_t> finish();

 private:
  void release() noexcept;
  zip_source* buffer_ = nullptr;
  zip* archive_ = nullptr;
  std::deque<std::string> data_;  // entry bytes, alive until finish
};

}  // namespace kestrova
