#pragma once
// Reading ZIP archives held in memory: the entry names, and the bytes of one
// entry by its name, whole or streamed in pieces. Nothing is written anywhere.
//
// - The central directory is found from the end-of-central-directory record
//   (ZIP64 records followed when present); an archive whose directory cannot be
//   read (cut short, multi-disk, offsets outside the bytes) does not open, nor
//   does one that lists more than kZipMaxEntries entries.
// - Entry names come back as UTF-8: a stored name that is valid UTF-8 is taken
//   as is, any other is decoded as code page 437. Names are matched exactly,
//   byte for byte, with no normalisation; the first of duplicate names wins.
//   find_ignoring_case also accepts a name that differs in ASCII letter case
//   only, for package formats whose part names are case-insensitive.
// - Entries may be stored (method 0) or deflated (method 8). An encrypted entry,
//   any other method, a bad local header, damaged compressed data, a size that
//   contradicts the directory and a CRC-32 mismatch are each refused with a
//   ZipFailure that says which check fired.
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
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/byte_input.h"
#include "base/error.h"
#include "base/read_budget.h"

namespace kestrova {

class ZipEntryReader;

// Why an archive does not open or an entry cannot be read.
enum class ZipError : std::uint8_t {
  NotAnArchive = 0,       // too short, or no end-of-central-directory record
  BadDirectory = 1,       // the central directory is cut short, multi-disk or points outside
  NoSuchEntry = 2,        // no entry of that name or index
  Encrypted = 3,          // the entry is encrypted
  UnsupportedMethod = 4,  // neither stored nor deflated
  BadLocalHeader = 5,     // the local header is missing or contradicts the directory
  BadSize = 6,            // a size that contradicts the directory or the archive's bytes
  DamagedData = 7,        // the compressed data does not inflate
  CrcMismatch = 8,        // the bytes do not match the directory's CRC-32
  OutOfMemory = 9,        // an inflater could not be set up
  TooManyEntries = 10,    // the directory lists more than kZipMaxEntries entries
};

// The most entries an archive may list: as many as a ZIP holds without its
// 64-bit records. Real workbooks and documents hold a few hundred parts at
// most; a directory of millions of empty entries is a file of a few dozen
// megabytes that would take seconds to list.
inline constexpr std::uint64_t kZipMaxEntries = 65'535;

// A refused archive or entry: the reason and, for developers, the check that
// fired ("CRC-32 mismatch", or libzip's "Not a zip archive"); an entry's detail
// leaves its name to the caller.
using ZipFailure = Failure<ZipError>;

// The enumerators' names ("CrcMismatch", ...), for details and test messages.
std::string_view zip_error_name(ZipError error);

template <typename T>
using ZipResult = std::expected<T, ZipFailure>;

class ZipArchive {
 public:
  // Opens the archive in `bytes` (borrowed), or says why it cannot be read.
  static ZipResult<ZipArchive> open(std::span<const std::uint8_t> bytes);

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
  // of them; the failure when the entry is missing or cannot be read.
  ZipResult<std::vector<std::uint8_t>> read(std::string_view name, std::uint64_t cap) const;
  ZipResult<std::vector<std::uint8_t>> read_index(std::size_t index, std::uint64_t cap) const;
  // The entry's decompressed bytes as a stream, at most `cap` of them; the
  // failure when the entry cannot be opened (missing index, encrypted, another
  // method, a bad local header). The archive's bytes must outlive the reader.
  ZipResult<ZipEntryReader> open_entry(std::size_t index, std::uint64_t cap) const;
  // The decompressed size the directory gives for an entry.
  std::uint64_t entry_size(std::size_t index) const;

 private:
  struct State;
  struct EntryData;
  ZipResult<EntryData> entry_data(std::size_t index) const;
  ZipResult<EntryData> check_entry(std::size_t index) const;
  explicit ZipArchive(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, std::size_t> first_;  // views into names_
  std::unordered_map<std::string, std::size_t> folded_;      // ASCII lower case -> first index
};

// One entry's bytes as they are inflated. A damaged stream, a size that
// contradicts the directory and a CRC-32 mismatch at the end make read() give
// nothing, and failure() then says which; reaching the cap ends the stream
// early, without the CRC-32 check.
class ZipEntryReader final : public ByteInput {
 public:
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
  ~ZipEntryReader() override;

  std::optional<std::size_t> read(char* out, std::size_t size) override;
  // Why read() gave nothing; nothing while the stream is sound.
  std::optional<ZipError> failure() const { return failure_; }
  // The same in words: "CRC-32 mismatch", "bad deflate data", "inflates to
  // another size"; empty while the stream is sound.
  std::string failure_text() const override;

 private:
  friend class ZipArchive;
  std::nullopt_t fail(ZipError why) {
    failure_ = why;
    return std::nullopt;
  }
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
  std::optional<ZipError> failure_;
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
  // The entry's failure, or the spent budget's reason.
  std::string failure_text() const override {
    if (entry_.failure()) return entry_.failure_text();
    return budget_->exhausted() ? std::string(budget_->reason()) : std::string();
  }

 private:
  ZipEntryReader entry_;
  ReadBudget* budget_;
};

// The most bytes a reader takes out of one entry of a package (256 MiB): no
// part of a real workbook or document comes near it; a larger part is cut at
// it and then fails as damaged.
inline constexpr std::uint64_t kZipEntryCap = 268'435'456;

// A package's part streamed, at most kZipEntryCap bytes, each piece charged to
// the read's budget: the entry named exactly `name`, or failing that one whose
// name differs only in ASCII letter case (package part names are compared so).
// The failure when it is missing or cannot be opened.
ZipResult<BudgetedEntry> open_part(const ZipArchive& zip, std::string_view name,
                                   ReadBudget& budget);

}  // namespace kestrova
