/*
 * Tests CompoundFile by building compound files byte by byte with build(), opening them, and
 * reading their root streams back. build() lays the file out in a fixed order and returns a Built
 * that records where the directory, mini FAT, mini stream and each stream start. Tests use those
 * positions to overwrite chosen FAT entries, directory fields or header fields in a copy, then
 * check the exact refusal message. Header, DIFAT and directory-chain damage makes open fail, while
 * damage inside one stream's chain fails only read_root_stream for that stream. Real xls fixtures
 * are opened last.
 */
#include "cfb.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "failure_of.h"
#include "test_files.h"

namespace kestrova::spreadsheet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian, low byte first; b must already hold at + 2 bytes.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Same as put16 for four bytes: byte i takes bits 8*i to 8*i+7 of v.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reads a little-endian 32-bit value. The top byte is cast before its shift because a byte
// promoted to int and shifted by 24 would overflow int for values of 0x80 and above; the lower
// three shifts stay within int.
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Deterministic filler bytes. The i*7 part alone repeats every 256 bytes, so 512-byte sectors at
// different positions would hold equal bytes; the i/251 term shifts the sequence as i grows, so a
// sector read from the wrong place shows up as a mismatch.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return b;
}

// Ends a FAT or mini FAT chain, and stands as the start of a chain with no sectors.
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
// Marks unused FAT entries, unused header and DIFAT slots, and absent sibling or child links in
// directory entries.
constexpr std::uint32_t kFree = 0xFFFFFFFF;

// A compound file laid out as: FAT sectors, directory, mini FAT, mini stream,
// then the big streams. Streams below the cutoff go into the mini stream. The
// positions are kept so tests can damage the file in chosen places.
struct Built {
  // The whole file, header included; sector s begins at byte (s + 1) * sector_size.
  Bytes bytes;
  std::uint32_t sector_size = 512;
  // A sector number for big streams, a 64-byte mini sector number counted from the start of the
  // mini stream for small ones, and kEnd for empty ones; one per input stream, in input order.
  std::vector<std::uint32_t> starts;  // first sector (or mini sector) of each stream
  // The directory sectors are allocated as one contiguous run, which dir_entry relies on.
  std::uint32_t dir_sector = 0;
  std::uint32_t mini_stream_start = 0;
  std::uint32_t mini_fat_sector = 0;

  // The header fills the first sector-sized block, so sector 0 starts one sector in: with 512-byte
  // sectors, sector 5 starts at byte 3072.
  std::size_t sector_offset(std::uint32_t s) const {
    return (static_cast<std::size_t>(s) + 1) * sector_size;
  }
  // FAT sectors are sectors 0 upward, so the entry for sector s lies in sector s / (sector_size /
  // 4). With 512-byte sectors, entry 130 is sector 1, slot 2, byte 1032.
  std::size_t fat_entry(std::uint32_t s) const {
    return sector_offset(s / (sector_size / 4)) + 4 * (s % (sector_size / 4));
  }
  // Each directory entry is 128 bytes; entry 0 is the root.
  std::size_t dir_entry(std::uint32_t i) const { return sector_offset(dir_sector) + 128 * i; }
};

// Streams under 4096 bytes are packed into the mini stream in 64-byte mini sectors; larger ones
// get contiguous full sectors. Version 4 gives 4096-byte sectors, any other value 512. Sectors are
// numbered FAT, DIFAT, directory, mini FAT, mini stream, then each big stream in input order.
Built build(const std::vector<std::pair<std::u16string, Bytes>>& streams, int version = 3) {
  Built out;
  const std::uint32_t ss = version == 4 ? 4096 : 512;
  out.sector_size = ss;
  const std::uint32_t per = ss / 4;
  // Ceiling division: 200 bytes in 64-byte units gives 4.
  auto sectors_for = [&](std::size_t n, std::size_t unit) {
    return static_cast<std::uint32_t>((n + unit - 1) / unit);
  };

  Bytes mini;
  std::vector<std::uint32_t> mini_fat;
  std::vector<Bytes> big;
  std::vector<bool> is_mini;
  for (const auto& [name, data] : streams) {
    if (data.size() < 4096) {
      // The mini stream is padded to a multiple of 64 after each stream, so every small stream
      // starts on a fresh mini sector. For the sample streams, the 200-byte stream takes mini
      // sectors 0 to 3 (mini FAT 1, 2, 3, kEnd) and the 1-byte stream mini sector 4.
      const auto first = static_cast<std::uint32_t>(mini.size() / 64);
      const std::uint32_t n = sectors_for(data.size(), 64);
      for (std::uint32_t i = 0; i < n; ++i) mini_fat.push_back(i + 1 == n ? kEnd : first + i + 1);
      // A zero-length stream gets no mini sectors and starts at kEnd.
      out.starts.push_back(n == 0 ? kEnd : first);
      mini.insert(mini.end(), data.begin(), data.end());
      mini.resize(static_cast<std::size_t>(first + n) * 64, 0);
      is_mini.push_back(true);
    } else {
      // chain() sets starts[i] once the sectors are handed out.
      out.starts.push_back(0);  // filled in below
      is_mini.push_back(false);
    }
  }
  // One directory entry per stream plus the root entry.
  const std::uint32_t entries = static_cast<std::uint32_t>(streams.size()) + 1;
  const std::uint32_t dir_sectors = sectors_for(entries * 128, ss);
  const std::uint32_t mini_fat_sectors = sectors_for(mini_fat.size() * 4, ss);
  const std::uint32_t mini_sectors = sectors_for(mini.size(), ss);
  // Counts every sector except the FAT and DIFAT themselves. For the sample streams with 512-byte
  // sectors that is 2 directory, 1 mini FAT, 1 mini stream and 18 for the 9000-byte stream: 22 in
  // all.
  std::uint32_t data_sectors = dir_sectors + mini_fat_sectors + mini_sectors;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (!is_mini[i]) data_sectors += sectors_for(streams[i].second.size(), ss);
  }
  // FAT sectors beyond the 109 the header lists go into DIFAT sectors.
  std::uint32_t fat_sectors = 1, difat_sectors = 0;
  // Grows the FAT until its entries cover its own sectors, the DIFAT sectors and the data. Each
  // DIFAT sector lists per - 1 FAT sectors plus a link, hence the ceiling division by per - 1. The
  // 8 MB test needs 16387 data sectors: 129 FAT sectors give 16512 entries for 16517 sectors, so
  // 130 FAT sectors and 1 DIFAT sector are used.
  while (true) {
    difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + per - 2) / (per - 1) : 0;
    if (fat_sectors * per >= fat_sectors + difat_sectors + data_sectors) break;
    ++fat_sectors;
  }

  std::vector<std::uint32_t> fat(fat_sectors * per, kFree);
  // FAT entries for the FAT's own sectors and for the DIFAT sectors get these marker values
  // instead of chain links.
  for (std::uint32_t i = 0; i < fat_sectors; ++i) fat[i] = 0xFFFFFFFD;
  for (std::uint32_t i = 0; i < difat_sectors; ++i) fat[fat_sectors + i] = 0xFFFFFFFC;
  std::uint32_t next = fat_sectors + difat_sectors;
  // Hands out n contiguous sectors from next, links them in the FAT and ends the last with kEnd; n
  // of 0 allocates nothing and returns kEnd. The call order below fixes the layout, so the sample
  // file gets directory 1-2, mini FAT 3, mini stream 4 and the workbook stream 5-22.
  auto chain = [&](std::uint32_t n) {
    const std::uint32_t first = next;
    for (std::uint32_t i = 0; i < n; ++i) fat[next + i] = i + 1 == n ? kEnd : next + i + 1;
    next += n;
    return n == 0 ? kEnd : first;
  };
  out.dir_sector = chain(dir_sectors);
  const std::uint32_t mini_fat_start = chain(mini_fat_sectors);
  out.mini_fat_sector = mini_fat_start;
  out.mini_stream_start = chain(mini_sectors);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (!is_mini[i]) out.starts[i] = chain(sectors_for(streams[i].second.size(), ss));
  }

  // next is the count of sectors used; one more sector-sized block holds the header. Every sector,
  // the last included, is padded to full size.
  out.bytes.assign(static_cast<std::size_t>(next + 1) * ss, 0);
  Bytes& b = out.bytes;
  const std::uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(sig), std::end(sig), b.begin());
  put16(b, 24, 0x3E);
  put16(b, 26, static_cast<std::uint16_t>(version));
  put16(b, 28, 0xFFFE);
  put16(b, 30, version == 4 ? 12 : 9);
  put16(b, 32, 6);
  // The directory sector count is written here only for version 4; version 3 leaves the field 0.
  put32(b, 40, version == 4 ? dir_sectors : 0);
  // The fields at 44, 48, 60 to 72 and 76 onward are the ones the tests overwrite: FAT count,
  // directory start, mini FAT start and count, DIFAT start and count, and the list of FAT sectors.
  put32(b, 44, fat_sectors);
  put32(b, 48, out.dir_sector);
  put32(b, 56, 4096);
  // With no mini FAT the start field is kEnd, and likewise the DIFAT start when there are no DIFAT
  // sectors.
  put32(b, 60, mini_fat_sectors ? mini_fat_start : kEnd);
  put32(b, 64, mini_fat_sectors);
  put32(b, 68, difat_sectors ? fat_sectors : kEnd);
  put32(b, 72, difat_sectors);
  // The header lists at most 109 FAT sectors. Since FAT sectors are numbered 0 upward, slot i
  // holds i; unused slots are kFree.
  for (int i = 0; i < 109; ++i)
    put32(b, 76 + 4 * i, i < static_cast<int>(fat_sectors) ? static_cast<std::uint32_t>(i) : kFree);
  // DIFAT sector k lists FAT sectors 109 + k*(per-1) onward and ends with a link to the next DIFAT
  // sector or kEnd. In the 8 MB file the single DIFAT sector lists FAT sectors 109 to 129 and
  // leaves its other slots kFree.
  for (std::uint32_t k = 0; k < difat_sectors; ++k) {
    const std::size_t at = out.sector_offset(fat_sectors + k);
    for (std::uint32_t j = 0; j + 1 < per; ++j) {
      const std::uint32_t id = 109 + k * (per - 1) + j;
      put32(b, at + 4 * j, id < fat_sectors ? id : kFree);
    }
    put32(b, at + 4 * (per - 1), k + 1 < difat_sectors ? fat_sectors + k + 1 : kEnd);
  }
  // FAT entry i goes into FAT sector i / per, the same mapping fat_entry uses.
  for (std::size_t i = 0; i < fat.size(); ++i)
    put32(b, out.sector_offset(static_cast<std::uint32_t>(i / per)) + 4 * (i % per), fat[i]);

  // The name is stored as UTF-16 code units, and its length field counts bytes including a
  // terminator ("Tiny" gives 10). The left sibling is always kFree, and the 64-bit size is split
  // into low and high words.
  auto entry = [&](std::uint32_t index, const std::u16string& name, std::uint8_t type,
                   std::uint32_t child, std::uint32_t right, std::uint32_t start,
                   std::uint64_t size) {
    const std::size_t at = out.dir_entry(index);
    for (std::size_t i = 0; i < name.size(); ++i) put16(b, at + 2 * i, name[i]);
    put16(b, at + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
    b[at + 66] = type;
    b[at + 67] = 1;
    put32(b, at + 68, kFree);
    put32(b, at + 72, right);
    put32(b, at + 76, child);
    put32(b, at + 116, start);
    put32(b, at + 120, static_cast<std::uint32_t>(size));
    put32(b, at + 124, static_cast<std::uint32_t>(size >> 32));
  };
  // A right-leaning sibling chain is a valid (if unbalanced) directory tree.
  entry(0, u"Root Entry", 5, streams.empty() ? kFree : 1, kFree,
        mini.empty() ? kEnd : out.mini_stream_start, mini.size());
  // Stream i is entry i + 1; its right sibling is the next entry, and the last entry has none.
  for (std::uint32_t i = 0; i < streams.size(); ++i) {
    entry(i + 1, streams[i].first, 2, kFree, i + 2 < entries ? i + 2 : kFree, out.starts[i],
          streams[i].second.size());
  }
  // Remaining slots of the last directory sector get kFree links; left as zeros, their links would
  // name entry 0. With 4 streams and 512-byte sectors these are entries 5 to 7.
  for (std::uint32_t i = entries; i < dir_sectors * (ss / 128); ++i) {
    const std::size_t at = out.dir_entry(i);
    put32(b, at + 68, kFree);
    put32(b, at + 72, kFree);
    put32(b, at + 76, kFree);
  }
  // Mini FAT entries are packed into the contiguous mini FAT sectors, per entries to a sector.
  for (std::size_t i = 0; i < mini_fat.size(); ++i) {
    put32(b,
          out.sector_offset(mini_fat_start + static_cast<std::uint32_t>(i / per)) + 4 * (i % per),
          mini_fat[i]);
  }
  // The mini stream occupies contiguous regular sectors, so mini sector m lies at byte m * 64 of
  // that run.
  for (std::size_t i = 0; i < mini.size(); ++i) {
    b[out.sector_offset(out.mini_stream_start + static_cast<std::uint32_t>(i / ss)) + i % ss] =
        mini[i];
  }
  // Each big stream is copied into its contiguous run; the tail of its last sector stays zero.
  for (std::size_t s = 0; s < streams.size(); ++s) {
    if (is_mini[s]) continue;
    const Bytes& data = streams[s].second;
    for (std::size_t i = 0; i < data.size(); ++i) {
      b[out.sector_offset(out.starts[s] + static_cast<std::uint32_t>(i / ss)) + i % ss] = data[i];
    }
  }
  return out;
}

// One stream of each kind: multi-sector big, multi-mini-sector, a single mini sector, and empty.
// Built once and returned by reference.
const std::vector<std::pair<std::u16string, Bytes>>& sample_streams() {
  static const std::vector<std::pair<std::u16string, Bytes>> s = {
      {u"Workbook", pattern(9000, 1)},               // regular sectors, last one partly used
      {u"\x05SummaryInformation", pattern(200, 2)},  // mini stream, several mini sectors
      {u"Tiny", pattern(1, 3)},
      {u"Empty", {}},
  };
  return s;
}

// Versions 3 and 4 differ in sector size, so both layouts are read. Names come back in directory
// order, lookups ignore ASCII case, and an unknown name is an error.
TEST(CompoundFile, ReadsStreamsFromSectorsAndMiniStreamInBothVersions) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const Built built = build(sample_streams(), version);
    auto cf = CompoundFile::open(built.bytes);
    ASSERT_TRUE(cf) << cf.error();
    EXPECT_EQ(cf->root_stream_names(),
              (std::vector<std::string>{"Workbook", "\x05SummaryInformation", "Tiny", "Empty"}));
    for (const auto& [name, data] : sample_streams()) {
      // All the names are ASCII, so copying code units into chars gives the byte names
      // read_root_stream takes.
      auto got = cf->read_root_stream(std::string(name.begin(), name.end()));
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, data);
    }
    auto lower = cf->read_root_stream("workbook");
    ASSERT_TRUE(lower) << "names are compared without ASCII case";
    EXPECT_EQ(lower->size(), 9000u);
    EXPECT_EQ(testing::failure_of(cf->read_root_stream("Book")), "no stream named Book");
  }
}

TEST(CompoundFile, LargeFilesListFatSectorsInTheDifat) {
  // 8 MB needs more than the 109 FAT sectors the header can list.
  const Bytes big = pattern(8 << 20, 5);
  Built built = build({{u"Workbook", big}, {u"Small", pattern(100, 6)}});
  // Field 72 holds the DIFAT sector count; a nonzero value shows the build really needed a DIFAT.
  ASSERT_NE(get32(built.bytes, 72), 0u);
  auto cf = CompoundFile::open(built.bytes);
  ASSERT_TRUE(cf) << cf.error();
  auto got = cf->read_root_stream("Workbook");
  ASSERT_TRUE(got) << got.error();
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 8 MB vectors.
  EXPECT_TRUE(*got == big);
  auto small = cf->read_root_stream("Small");
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(*small, pattern(100, 6));

  // A full DIFAT sector whose chain loops back on itself, with a FAT count
  // that keeps asking for more.
  Bytes looped = built.bytes;
  const std::uint32_t first_difat = get32(looped, 68);
  const std::size_t at = built.sector_offset(first_difat);
  // With 512-byte sectors a DIFAT sector holds 127 FAT sector numbers and the link in slot 127.
  // Every free slot is set to 0, a real sector. The link points back at the same DIFAT sector, and
  // the FAT count rises by 1000 so the reader keeps following it; open has to stop and report the
  // DIFAT as damaged.
  for (std::size_t j = 0; j < 127; ++j) {
    if (get32(looped, at + 4 * j) == kFree) put32(looped, at + 4 * j, 0);
  }
  put32(looped, at + 4 * 127, first_difat);
  put32(looped, 44, get32(looped, 44) + 1000);
  EXPECT_EQ(testing::failure_of(CompoundFile::open(looped)), "compound file has a damaged DIFAT");
}

TEST(CompoundFile, AcceptsAnOverstatedFatCount) {
  Built built = build(sample_streams());
  put32(built.bytes, 44, 3);  // one FAT sector is listed, the other entries are free
  // The two extra counted FAT sectors have kFree in the header list, yet both the open and the
  // read must succeed.
  auto cf = CompoundFile::open(built.bytes);
  ASSERT_TRUE(cf) << cf.error();
  auto got = cf->read_root_stream("Workbook");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, pattern(9000, 1));
}

TEST(CompoundFile, AcceptsAnUnpaddedLastSector) {
  Built built = build({{u"Workbook", pattern(5000, 9)}});
  // The single 5000-byte stream fills sectors 2 to 11 and uses 5000 % 512 = 392 bytes of the last
  // one. Cutting the 120 unused bytes leaves a file that ends exactly where the stream ends.
  built.bytes.resize(built.bytes.size() - (512 - 5000 % 512));
  auto cf = CompoundFile::open(built.bytes);
  ASSERT_TRUE(cf) << cf.error();
  auto got = cf->read_root_stream("Workbook");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, pattern(5000, 9));
}

TEST(CompoundFile, RefusesBadHeaders) {
  const Built good = build(sample_streams());
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;
    std::string_view why;  // the refusal
  };
  // Each case overwrites one header field, 1, 2 or 4 bytes wide, in a copy of a good file and
  // names the exact refusal.
  const Case cases[] = {
      {"signature", 0, 0x00, 1, "not a compound file"},
      {"byte order", 28, 0xFEFF, 2, "compound file has a bad byte order mark"},
      {"sector shift", 30, 10, 2, "compound file has an unsupported version or sector size"},
      {"mini sector shift", 32, 7, 2, "compound file has an unsupported mini sector size"},
      {"FAT sector count of zero", 44, 0, 4, "compound file has a bad FAT size"},
      {"FAT sector count beyond the file", 44, 0x7FFFFFFF, 4, "compound file has a bad FAT size"},
      {"FAT sector outside the file", 76, 5000, 4,
       "compound file lists a FAT sector outside the file"},
      // The directory's first sector lies past every FAT entry.
      {"directory outside the file", 48, 5000, 4, "sector chain points past the allocation table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good.bytes;
    if (c.width == 1) b[c.at] = static_cast<std::uint8_t>(c.value);
    if (c.width == 2) put16(b, c.at, static_cast<std::uint16_t>(c.value));
    if (c.width == 4) put32(b, c.at, c.value);
    const auto cf = CompoundFile::open(b);
    ASSERT_FALSE(cf);
    EXPECT_EQ(cf.error(), c.why);
  }
  // 511 bytes is one short of a 512-byte header.
  const auto short_header = CompoundFile::open(Bytes(good.bytes.begin(), good.bytes.begin() + 511));
  ASSERT_FALSE(short_header);
  EXPECT_EQ(short_header.error(), "not a compound file");
  // A complete header with no sector after it.
  const auto header_only = CompoundFile::open(Bytes(good.bytes.begin(), good.bytes.begin() + 512));
  ASSERT_FALSE(header_only);
  EXPECT_EQ(header_only.error(), "compound file has no sectors");
}

TEST(CompoundFile, DamagedChainsFailTheStreamWithoutHanging) {
  const Built good = build(sample_streams());
  // In the sample file the workbook stream starts at sector 5 and runs 18 sectors; the 200-byte
  // stream starts at mini sector 0 with mini links 0, 1, 2, 3.
  const std::uint32_t wb = good.starts[0];
  const std::uint32_t mini = good.starts[1];
  struct Case {
    const char* what;
    std::function<void(Built&)> damage;
    const char* stream;
    const char* why;
  };
  // Worked numbers: ending the chain after wb + 2 leaves 3 of the 18 sectors the size needs. The
  // cut-off case keeps 100 bytes of the last sector, wb + 17, which must hold 9000 - 17 * 512 =
  // 296. Sector 100000 and mini sector 1000 both lie past the 128 entries of the one FAT or mini
  // FAT sector. The mini loop sends mini sector 1 back to 0.
  const Case cases[] = {
      {"FAT chain loops onto itself", [&](Built& b) { put32(b.bytes, b.fat_entry(wb + 1), wb); },
       "Workbook", "sector chain loops"},
      {"FAT chain ends early", [&](Built& b) { put32(b.bytes, b.fat_entry(wb + 2), kEnd); },
       "Workbook", "stream is cut short"},
      {"FAT chain points past the table",
       [&](Built& b) { put32(b.bytes, b.fat_entry(wb), 100000); }, "Workbook",
       "sector chain points past the allocation table"},
      {"FAT chain hits a free sector", [&](Built& b) { put32(b.bytes, b.fat_entry(wb), kFree); },
       "Workbook", "sector chain holds a special sector number"},
      {"stream size far beyond the file",
       [&](Built& b) { put32(b.bytes, b.dir_entry(1) + 120, 0x7FFFFFF0); }, "Workbook",
       "stream is larger than the file"},
      {"stream in the last sector is cut off",
       [&](Built& b) { b.bytes.resize(b.sector_offset(wb + 17) + 100); }, "Workbook",
       "stream runs past the end of the file"},
      {"mini chain loops",
       [&](Built& b) { put32(b.bytes, b.sector_offset(b.mini_fat_sector) + 4 * (mini + 1), mini); },
       "\x05SummaryInformation", "sector chain loops"},
      {"mini stream start past the mini stream",
       [&](Built& b) { put32(b.bytes, b.dir_entry(2) + 116, 1000); }, "\x05SummaryInformation",
       "sector chain points past the allocation table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy of the good file.
    Built b = good;
    c.damage(b);
    auto cf = CompoundFile::open(b.bytes);
    ASSERT_TRUE(cf) << cf.error();
    EXPECT_EQ(testing::failure_of(cf->read_root_stream(c.stream)), c.why);
    // The other streams of the file are still readable where untouched.
    if (std::string(c.stream) == "Workbook") {
      auto tiny = cf->read_root_stream("Tiny");
      ASSERT_TRUE(tiny);
      EXPECT_EQ(*tiny, pattern(1, 3));
    }
  }
}

TEST(CompoundFile, DirectoryLoopsAreWalkedOnce) {
  Built b = build(sample_streams());
  // The last stream's right sibling points back at the first.
  put32(b.bytes, b.dir_entry(4) + 72, 1);
  auto cf = CompoundFile::open(b.bytes);
  ASSERT_TRUE(cf) << cf.error();
  // Four names, each listed once: reaching entry 1 again through the loop adds nothing.
  EXPECT_EQ(cf->root_stream_names().size(), 4u);
  // A child index beyond the directory is ignored.
  put32(b.bytes, b.dir_entry(0) + 76, 900);
  cf = CompoundFile::open(b.bytes);
  ASSERT_TRUE(cf);
  // With the root's only child link out of range, no entry is reachable at all.
  EXPECT_TRUE(cf->root_stream_names().empty());
  EXPECT_EQ(testing::failure_of(cf->read_root_stream("Workbook")), "no stream named Workbook");
}

TEST(CompoundFile, DirectoryChainLoopFailsToOpen) {
  Built b = build(sample_streams());
  // The directory is read during open, so a loop in its FAT chain fails the open itself, not a
  // later read.
  put32(b.bytes, b.fat_entry(b.dir_sector), b.dir_sector);
  EXPECT_EQ(testing::failure_of(CompoundFile::open(b.bytes)), "sector chain loops");
}

TEST(CompoundFile, OpensRealXlsFiles) {
  // Files written by two different programs; each must hold a Workbook stream that begins with the
  // bytes 09 08.
  for (const char* name : {"example-week.gnumeric.xls", "example-week.libreoffice.xls"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = testing::fixture_bytes(name);
    auto cf = CompoundFile::open(bytes);
    ASSERT_TRUE(cf) << cf.error();
    auto wb = cf->read_root_stream("Workbook");
    ASSERT_TRUE(wb) << wb.error();
    ASSERT_GE(wb->size(), 8u);
    EXPECT_EQ((*wb)[0], 0x09);  // BOF
    EXPECT_EQ((*wb)[1], 0x08);
  }
}

}  // namespace
}  // namespace kestrova::spreadsheet
