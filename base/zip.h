#pragma once
// Reading ZIP archives held in memory: the entry names, and the bytes of one
// entry by its exact name. Nothing is written anywhere.
//
// - The central directory is found from the end-of-central-directory record
//   (ZIP64 records followed when present); an archive whose directory cannot be
//   read (cut short, multi-disk, offsets outside the bytes) does not open.
// - Entry names come back as UTF-8: a stored name that is valid UTF-8 is taken
//   as is, any other is decoded as code page 437. Names are matched exactly,
//   byte for byte, with no normalisation; the first of duplicate names wins.
// - Entries may be stored (method 0) or deflated (method 8). An encrypted entry,
//   any other method, a bad local header, damaged compressed data, a size that
//   contradicts the directory and a CRC-32 mismatch all give nothing.
// - A read is capped by the caller: an entry longer than the cap gives exactly
//   its first `cap` bytes, and its CRC-32 is then not compared. No allocation
//   exceeds the cap (plus the compressed bytes, which lie within the archive).
//
// A ZipArchive borrows the bytes it was opened on; they must outlive it. It is
// movable, not copyable, and must be used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrova {

class ZipArchive {
 public:
  // Opens the archive in `bytes` (borrowed), or nothing when it cannot be read.
  static std::optional<ZipArchive> open(std::span<const std::uint8_t> bytes);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  // All entry names, directories included, in central-directory order.
  const std::vector<std::string>& names() const { return names_; }
  // The index of the first entry with exactly this name.
  std::optional<std::size_t> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }

  // The decompressed bytes of the entry with exactly this name, at most `cap`
  // of them; nothing when the entry is missing or cannot be read.
  std::optional<std::vector<std::uint8_t>> read(std::string_view name, std::uint64_t cap) const;
  std::optional<std::vector<std::uint8_t>> read_index(std::size_t index, std::uint64_t cap) const;

 private:
  struct State;
  explicit ZipArchive(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, std::size_t> first_;  // views into names_
};

// A name as the archive stores it turned into UTF-8 (valid UTF-8 unchanged,
// anything else read as code page 437).
std::string zip_name_text(std::string_view stored);

// Views bytes as text, for entries that hold XML or other text.
inline std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace kestrova
