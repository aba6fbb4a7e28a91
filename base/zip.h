#pragma once
// Reading ZIP archives held in memory: the entry names, and the bytes of one
// entry by its name, whole or streamed in pieces. Nothing is written anywhere.
//
// - The central directory is found from the end-of-central-directory record
//   (ZIP64 records followed when present); an archive whose directory cannot be
//   read (cut short, multi-disk, offsets outside the bytes) does not open.
// - Entry names come back as UTF-8: a stored name that is valid UTF-8 is taken
//   as is, any other is decoded as code page 437. Names are matched exactly,
//   byte for byte, with no normalisation; the first of duplicate names wins.
//   find_ignoring_case also accepts a name that differs in ASCII letter case
//   only, for package formats whose part names are case-insensitive.
// - Entries may be stored (method 0) or deflated (method 8). An encrypted entry,
//   any other method, a bad local header, damaged compressed data, a size that
//   contradicts the directory and a CRC-32 mismatch all give nothing.
// - A read is capped by the caller: an entry longer than the cap gives exactly
//   its first `cap` bytes, and its CRC-32 is then not compared. No allocation
//   exceeds the cap (plus the compressed bytes, which lie within the archive).
// - A streamed entry (open_entry) gives the same bytes in pieces and holds
//   only a small inflate state; its failures show when its bytes are read.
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

#include "base/byte_input.h"
#include "base/read_budget.h"

namespace kestrova {

class ZipEntryReader;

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
  // The index of the entry with this name, or failing that of the first whose
  // name differs from it in ASCII letter case only.
  std::optional<std::size_t> find_ignoring_case(std::string_view name) const;

  // The decompressed bytes of the entry with exactly this name, at most `cap`
  // of them; nothing when the entry is missing or cannot be read.
  std::optional<std::vector<std::uint8_t>> read(std::string_view name, std::uint64_t cap) const;
  std::optional<std::vector<std::uint8_t>> read_index(std::size_t index, std::uint64_t cap) const;
  // The entry's decompressed bytes as a stream, at most `cap` of them; nothing
  // when the entry cannot be opened (missing index, encrypted, another method,
  // a bad local header). The archive's bytes must outlive the reader.
  std::optional<ZipEntryReader> open_entry(std::size_t index, std::uint64_t cap) const;
  // The decompressed size the directory gives for an entry.
  std::uint64_t entry_size(std::size_t index) const;

 private:
  struct State;
  struct EntryData;
  std::optional<EntryData> entry_data(std::size_t index) const;
  std::optional<EntryData> check_entry(std::size_t index) const;
  explicit ZipArchive(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, std::size_t> first_;  // views into names_
  std::unordered_map<std::string, std::size_t> folded_;      // ASCII lower case -> first index
};

// One entry's bytes as they are inflated. A damaged stream, a size that
// contradicts the directory and a CRC-32 mismatch at the end make read() give
// nothing; reaching the cap ends the stream early, without the CRC-32 check.
class ZipEntryReader final : public ByteInput {
 public:
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
  ~ZipEntryReader() override;

  std::optional<std::size_t> read(char* out, std::size_t size) override;

 private:
  friend class ZipArchive;
  struct Inflater;
  ZipEntryReader() = default;

  std::span<const std::uint8_t> packed_;
  std::size_t packed_pos_ = 0;
  bool deflated_ = false;
  std::uint64_t size_ = 0;  // as the directory gives it
  std::uint32_t crc_ = 0;
  std::uint64_t cap_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t running_crc_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::unique_ptr<Inflater> inflater_;
};

// A name as the archive stores it turned into UTF-8 (valid UTF-8 unchanged,
// anything else read as code page 437).
std::string zip_name_text(std::string_view stored);

// Views bytes as text, for entries that hold XML or other text.
inline std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// An entry's bytes as they are inflated, each piece charged to a read's work
// budget; a spent budget ends the entry as unreadable.
class BudgetedEntry final : public ByteInput {
 public:
  BudgetedEntry(ZipEntryReader entry, ReadBudget& budget)
      : entry_(std::move(entry)), budget_(&budget) {}
  std::optional<std::size_t> read(char* out, std::size_t size) override {
    const auto got = entry_.read(out, size);
    if (got && !budget_->work(*got)) return std::nullopt;
    return got;
  }

 private:
  ZipEntryReader entry_;
  ReadBudget* budget_;
};

}  // namespace kestrova
