#pragma once
// The OLE compound file container (the file system inside an xls file): a FAT of
// sector chains, a mini stream for small streams, and a directory tree. Nothing
// read from the file is trusted: every sector number, size and directory index is
// checked, and chains that loop or run off the file fail instead of hanging.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::spreadsheet {

class CompoundFile {
 public:
  // Reads the header, the FAT, the mini FAT and the directory. The bytes must
  // stay alive while the CompoundFile is used.
  static std::expected<CompoundFile, std::string> open(std::span<const std::uint8_t> bytes);

  // The names of the streams directly inside the root storage, in directory order.
  std::vector<std::string> root_stream_names() const;
  // The content of the stream of that name directly inside the root storage; the
  // name is compared without regard to ASCII case, as the container does.
  std::expected<std::vector<std::uint8_t>, std::string> read_root_stream(
      std::string_view name) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  CompoundFile() = default;
  std::span<const std::uint8_t> sector(std::uint32_t index) const;
  std::expected<std::vector<std::uint32_t>, std::string> chain(
      std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t max_length) const;
  std::vector<std::uint32_t> root_children() const;

  std::span<const std::uint8_t> bytes_;
  std::uint32_t sector_size_ = 512;
  std::uint32_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::uint32_t sector_count_ = 0;  // sectors that lie (at least partly) within the file
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<std::uint8_t> mini_stream_;
  std::vector<Entry> entries_;
};

}  // namespace kestrova::spreadsheet
