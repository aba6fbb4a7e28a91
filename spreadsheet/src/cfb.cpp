/*
 * Parses an OLE compound file held in memory. open checks the header, gathers the FAT sector
 * numbers from the header and the DIFAT chain, builds the FAT, loads the directory entries, then
 * the mini FAT and a copy of the mini stream, keeping all of them in the CompoundFile. Later reads
 * use only these tables: read_root_stream finds a stream among the root's children by walking the
 * directory's left and right links, then follows its chain through the FAT, or, below the cutoff,
 * through the mini FAT into the copied mini stream. Every chain walk goes through chain, which
 * stops at loops and at numbers outside the table.
 */
#include "cfb.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/little_endian.h"
#include "base/utf8.h"

namespace kestrova::spreadsheet {
namespace {

// Numbers at or above this are markers rather than sectors; the sector count is also capped here,
// so every counted index is a regular number.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// Same value as kFreeSector; it marks an absent left, right or child link in a directory entry.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// The header's own list of FAT sector numbers starts at byte 76.
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;

char16_t ascii_upper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// Each byte of `wanted` is compared with one UTF-16 unit, so only ASCII letters match regardless
// of case.
bool same_name(const std::u16string& stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (ascii_upper(stored[i]) != ascii_upper(static_cast<unsigned char>(wanted[i]))) return false;
  }
  return true;
}

// Appends the 32-bit entries of a table sector; a sector cut short by the end
// of the file counts as free entries.
void append_entries(std::vector<std::uint32_t>& table, std::span<const std::uint8_t> data,
                    std::uint32_t size) {
  // The count comes from `size`, not from the data, so each sector adds the same number of entries
  // and FAT indexes stay aligned with sector numbers: a 100-byte tail of a 512-byte sector gives
  // 25 real entries and 103 free ones.
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    table.push_back(at + 4 <= data.size() ? load_le32(data, at) : kFreeSector);
  }
}

}  // namespace

// Sector i starts at (i + 1) sector sizes because the header fills the first block: with 512-byte
// sectors, sector 0 is at byte 512. The last sector may come back shorter, and an index outside
// the file gives an empty span.
std::span<const std::uint8_t> CompoundFile::sector(std::uint32_t index) const {
  const std::uint64_t offset = (static_cast<std::uint64_t>(index) + 1) * sector_size_;
  if (index >= sector_count_ || offset >= bytes_.size()) return {};
  const std::uint64_t n = std::min<std::uint64_t>(sector_size_, bytes_.size() - offset);
  return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
}

// Follows a chain through `table` from `start`, collecting at most max_length
// sector numbers; a chain that ends early is fine, one that revisits a sector or
// points outside the table is damaged.
std::expected<std::vector<std::uint32_t>, std::string> CompoundFile::chain(
    std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t max_length) const {
  std::vector<std::uint32_t> out;
  // Marking each visited index means a chain can take at most table.size() steps before it ends or
  // fails.
  std::vector<bool> seen(table.size(), false);
  std::uint32_t at = start;
  // Reaching max_length stops the walk without looking at the next link, so callers can read just
  // the sectors a size needs.
  while (at != kEndOfChain && out.size() < max_length) {
    if (at >= kMaxRegularSector) {
      if (at == kFreeSector && out.empty()) break;  // an empty stream may start nowhere
      return std::unexpected("sector chain holds a special sector number");
    }
    // Sector numbers are checked against the table, not the file; sector() and the callers check
    // the file bounds.
    if (at >= table.size()) return std::unexpected("sector chain points past the allocation table");
    if (seen[at]) return std::unexpected("sector chain loops");
    seen[at] = true;
    out.push_back(at);
    at = table[at];
  }
  return out;
}

std::expected<CompoundFile, std::string> CompoundFile::open(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
  // The header block is 512 bytes, so anything shorter cannot be read.
  if (bytes.size() < 512 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
    return std::unexpected("not a compound file");
  }
  if (load_le16(bytes, 28) != 0xFFFE)
    return std::unexpected("compound file has a bad byte order mark");
  const std::uint16_t major = load_le16(bytes, 26);
  const std::uint16_t sector_shift = load_le16(bytes, 30);
  const std::uint16_t mini_shift = load_le16(bytes, 32);
  // Only version 3 with 512-byte sectors and version 4 with 4096-byte sectors are accepted.
  if (!((major == 3 && sector_shift == 9) || (major == 4 && sector_shift == 12))) {
    return std::unexpected("compound file has an unsupported version or sector size");
  }
  if (mini_shift != 6) return std::unexpected("compound file has an unsupported mini sector size");

  CompoundFile cf;
  cf.bytes_ = bytes;
  cf.sector_size_ = 1u << sector_shift;
  cf.mini_sector_size_ = 1u << mini_shift;
  // Streams smaller than this live in the mini stream, in 64-byte mini sectors.
  cf.mini_cutoff_ = load_le32(bytes, 56);
  if (bytes.size() <= cf.sector_size_) return std::unexpected("compound file has no sectors");
  // Rounds the bytes after the header block up to whole sectors: with 512-byte sectors, a
  // 1536-byte file holds 2 and a 1600-byte file holds 3, the last one partial.
  cf.sector_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      (bytes.size() - cf.sector_size_ + cf.sector_size_ - 1) / cf.sector_size_, kMaxRegularSector));

  // The FAT sectors: the first 109 are listed in the header, the rest in a chain
  // of DIFAT sectors. None of the counts can exceed the sectors the file holds.
  const std::uint32_t fat_sectors = load_le32(bytes, 44);
  if (fat_sectors == 0 || fat_sectors > cf.sector_count_)
    return std::unexpected("compound file has a bad FAT size");
  // Some writers overstate the count; a free entry ends the list early, and a
  // FAT that ends up too short fails the chains that need the rest.
  std::vector<std::uint32_t> fat_ids;
  // Set once enough ids are listed or a marker number ends the list, which stops both the header
  // loop and the DIFAT walk.
  bool listed = false;
  auto take = [&](std::uint32_t id) {
    if (id >= kMaxRegularSector) {
      listed = true;
    } else {
      fat_ids.push_back(id);
      listed = fat_ids.size() >= fat_sectors;
    }
  };
  for (std::size_t i = 0; i < kHeaderDifatEntries && !listed; ++i)
    take(load_le32(bytes, 76 + 4 * i));
  std::uint32_t difat = load_le32(bytes, 68);
  std::vector<bool> difat_seen(cf.sector_count_, false);
  // Each DIFAT sector holds sector_size / 4 - 1 FAT ids and uses its last slot for the next DIFAT
  // sector: 127 ids in a 512-byte sector.
  const std::uint32_t per_difat = cf.sector_size_ / 4 - 1;
  while (!listed && difat != kEndOfChain && difat != kFreeSector) {
    if (difat >= cf.sector_count_ || difat_seen[difat])
      return std::unexpected("compound file has a damaged DIFAT");
    difat_seen[difat] = true;
    const auto data = cf.sector(difat);
    // A cut sector would lack the link to the next DIFAT sector, so it fails instead of being
    // padded.
    if (data.size() < cf.sector_size_)
      return std::unexpected("compound file has a truncated DIFAT sector");
    for (std::uint32_t i = 0; i < per_difat && !listed; ++i) take(load_le32(data, 4 * i));
    difat = load_le32(data, 4 * per_difat);
  }
  if (fat_ids.empty()) return std::unexpected("compound file lists no FAT sector");
  cf.fat_.reserve(static_cast<std::size_t>(fat_sectors) * (cf.sector_size_ / 4));
  for (std::uint32_t id : fat_ids) {
    // take only rejected marker values, so ids past the file are caught here.
    if (id >= cf.sector_count_)
      return std::unexpected("compound file lists a FAT sector outside the file");
    append_entries(cf.fat_, cf.sector(id), cf.sector_size_);
  }

  // The directory: a chain of 128-byte entries, entry 0 being the root storage.
  auto dir_chain = cf.chain(load_le32(bytes, 48), cf.fat_, cf.sector_count_);
  if (!dir_chain) return std::unexpected(dir_chain.error());
  for (std::uint32_t id : *dir_chain) {
    const auto data = cf.sector(id);
    // The FAT may hold more entries than the file has sectors, so chain alone does not keep ids
    // inside the file.
    if (id >= cf.sector_count_ || data.size() < cf.sector_size_) {
      return std::unexpected("compound file directory runs past the end of the file");
    }
    // A 512-byte sector holds 4 entries and a 4096-byte one 32.
    for (std::size_t at = 0; at + kEntrySize <= data.size(); at += kEntrySize) {
      Entry e;
      const std::uint16_t name_bytes = load_le16(data, at + 64);
      // The stored length counts bytes including a terminating null: 18 gives 8 characters, and a
      // value outside 2 to 64 gives an empty name.
      const std::size_t chars = (name_bytes >= 2 && name_bytes <= 64) ? name_bytes / 2 - 1 : 0;
      for (std::size_t i = 0; i < chars; ++i)
        e.name.push_back(static_cast<char16_t>(load_le16(data, at + 2 * i)));
      e.type = data[at + 66];
      e.left = load_le32(data, at + 68);
      e.right = load_le32(data, at + 72);
      e.child = load_le32(data, at + 76);
      e.start = load_le32(data, at + 116);
      e.size = load_le64(data, at + 120);
      // Version 3 files may leave garbage in the high half of the size.
      if (major == 3) e.size &= 0xFFFFFFFFu;
      cf.entries_.push_back(std::move(e));
    }
  }
  // Root lookups start from entry 0, so it must exist and be the root type.
  if (cf.entries_.empty() || cf.entries_[0].type != 5)
    return std::unexpected("compound file has no root entry");

  // The mini FAT and the mini stream hold the streams below the cutoff. A damage
  // here only makes those small streams unreadable.
  const std::uint32_t mini_fat_sectors = std::min(load_le32(bytes, 64), cf.sector_count_);
  if (auto mini_chain = cf.chain(load_le32(bytes, 60), cf.fat_, mini_fat_sectors); mini_chain) {
    for (std::uint32_t id : *mini_chain)
      append_entries(cf.mini_fat_, cf.sector(id), cf.sector_size_);
  }
  const Entry& root = cf.entries_[0];
  const std::uint64_t mini_size = root.size;
  // The root entry's size is the mini stream's length: 3000 bytes in 512-byte sectors needs 6
  // sectors.
  const std::uint64_t mini_needed = (mini_size + cf.sector_size_ - 1) / cf.sector_size_;
  if (mini_needed <= cf.sector_count_) {
    if (auto mini_chain = cf.chain(root.start, cf.fat_, mini_needed);
        mini_chain && mini_chain->size() == mini_needed) {
      cf.mini_stream_.reserve(static_cast<std::size_t>(mini_size));
      for (std::uint32_t id : *mini_chain) {
        const auto data = cf.sector(id);
        // Only the remainder is taken from the last sector: 3000 - 5 * 512 = 440 bytes.
        const std::size_t take = static_cast<std::size_t>(
            std::min<std::uint64_t>(data.size(), mini_size - cf.mini_stream_.size()));
        cf.mini_stream_.insert(cf.mini_stream_.end(), data.begin(),
                               data.begin() + static_cast<std::ptrdiff_t>(take));
      }
      // A sector cut short by the end of the file leaves the copy short; clearing it makes small
      // streams with content fail later instead of reading wrong bytes.
      if (cf.mini_stream_.size() != mini_size) cf.mini_stream_.clear();
    }
  }
  return cf;
}

// Walks the root's child tree through left and right links only, never descending into storages;
// the stack avoids recursion on deep trees, and `seen` plus the bounds check end loops and bad
// links.
std::vector<std::uint32_t> CompoundFile::root_children() const {
  std::vector<std::uint32_t> found;
  std::vector<bool> seen(entries_.size(), false);
  std::vector<std::uint32_t> todo;
  if (!entries_.empty()) todo.push_back(entries_[0].child);
  while (!todo.empty()) {
    const std::uint32_t at = todo.back();
    todo.pop_back();
    // Entry 0 is the root itself and cannot be one of its own children.
    if (at == kNoStream || at >= entries_.size() || seen[at] || at == 0) continue;
    seen[at] = true;
    found.push_back(at);
    todo.push_back(entries_[at].left);
    todo.push_back(entries_[at].right);
  }
  // Sorting by index gives the order of the directory array, not the tree order.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> CompoundFile::root_stream_names() const {
  std::vector<std::string> names;
  for (std::uint32_t i : root_children()) {
    // Only stream entries are named; storages are left out.
    if (entries_[i].type == 2) names.push_back(utf16_to_utf8(entries_[i].name));
  }
  return names;
}

std::expected<std::vector<std::uint8_t>, std::string> CompoundFile::read_root_stream(
    std::string_view name) const {
  const Entry* entry = nullptr;
  for (std::uint32_t i : root_children()) {
    // When names repeat, the entry with the lowest index wins.
    if (entries_[i].type == 2 && same_name(entries_[i].name, name)) {
      entry = &entries_[i];
      break;
    }
  }
  if (entry == nullptr) return std::unexpected("no stream named " + std::string(name));

  std::vector<std::uint8_t> out;
  const std::uint64_t size = entry->size;
  // With the usual cutoff of 4096, a 4095-byte stream is read from the mini stream and a 4096-byte
  // one from regular sectors.
  if (size < mini_cutoff_) {
    const std::uint64_t needed = (size + mini_sector_size_ - 1) / mini_sector_size_;
    // A trailing partial mini sector counts as available, and the range checks below catch reads
    // beyond its end.
    const std::uint64_t available =
        mini_stream_.size() / mini_sector_size_ + (mini_stream_.size() % mini_sector_size_ != 0);
    if (needed > available) return std::unexpected("stream is larger than the mini stream");
    auto ids = chain(entry->start, mini_fat_, needed);
    if (!ids) return std::unexpected(ids.error());
    // A chain that ends before the size is covered means the stream is cut short.
    if (ids->size() != needed) return std::unexpected("stream is cut short");
    out.reserve(static_cast<std::size_t>(size));
    for (std::uint32_t id : *ids) {
      // A mini sector number times 64 is its offset in the copied mini stream.
      const std::uint64_t offset = static_cast<std::uint64_t>(id) * mini_sector_size_;
      if (offset >= mini_stream_.size())
        return std::unexpected("stream points past the mini stream");
      // The last piece is the remainder: a 200-byte stream takes 3 full mini sectors, then 8
      // bytes.
      const std::uint64_t take = std::min<std::uint64_t>(mini_sector_size_, size - out.size());
      if (offset + take > mini_stream_.size())
        return std::unexpected("stream runs past the mini stream");
      out.insert(out.end(), mini_stream_.begin() + static_cast<std::ptrdiff_t>(offset),
                 mini_stream_.begin() + static_cast<std::ptrdiff_t>(offset + take));
    }
  } else {
    const std::uint64_t needed = (size + sector_size_ - 1) / sector_size_;
    if (needed > sector_count_) return std::unexpected("stream is larger than the file");
    auto ids = chain(entry->start, fat_, needed);
    if (!ids) return std::unexpected(ids.error());
    if (ids->size() != needed) return std::unexpected("stream is cut short");
    out.reserve(static_cast<std::size_t>(size));
    for (std::uint32_t id : *ids) {
      const auto data = sector(id);
      const std::uint64_t take = std::min<std::uint64_t>(sector_size_, size - out.size());
      // sector() can return a shortened last sector, which must still hold the bytes this piece
      // needs.
      if (data.size() < take) return std::unexpected("stream runs past the end of the file");
      out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
    }
  }
  if (out.size() != size) return std::unexpected("stream runs past the end of the file");
  return out;
}

}  // namespace kestrova::spreadsheet
