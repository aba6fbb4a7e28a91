#pragma once
// Writes small xls workbooks for tests: BIFF8 records, a Workbook stream of
// globals and sheet substreams, and the compound file around it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_writer.h"

namespace kestrova::testing::xls {

using Bytes = std::vector<std::uint8_t>;

inline Bytes latin(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

inline Bytes rec(std::uint16_t type, const Bytes& data) {
  return cat({u16(type), u16(static_cast<std::uint16_t>(data.size())), data});
}
inline Bytes cell(std::uint16_t r, std::uint16_t c, std::uint16_t xf) {
  return cat({u16(r), u16(c), u16(xf)});
}
inline Bytes bof(std::uint16_t type) {
  return rec(0x0809, cat({u16(0x0600), u16(type), Bytes(12, 0)}));
}
inline Bytes eof() {
  return rec(0x000A, {});
}
inline Bytes label_sst(std::uint16_t r, std::uint16_t c, std::uint32_t i) {
  return rec(0x00FD, cat({cell(r, c, 0), u32(i)}));
}

// A shared-string table of 8-bit strings, split into CONTINUE records as a
// writer must: no record holds more than 8,224 bytes, and where a string's
// characters go on in the next record they start with their option byte.
inline Bytes shared_strings(const std::vector<std::string>& strings) {
  constexpr std::size_t kMax = 8224;
  std::vector<Bytes> records(1, cat({u32(static_cast<std::uint32_t>(strings.size())),
                                     u32(static_cast<std::uint32_t>(strings.size()))}));
  for (const auto& s : strings) {
    if (records.back().size() + 3 >= kMax) records.emplace_back();
    Bytes& head = records.back();
    const Bytes h = cat({u16(static_cast<std::uint16_t>(s.size())), {0}});
    head.insert(head.end(), h.begin(), h.end());
    std::size_t done = 0;
    while (done < s.size()) {
      if (records.back().size() >= kMax) records.push_back(Bytes{0});  // option byte: 8-bit
      Bytes& r = records.back();
      const std::size_t n = std::min(s.size() - done, kMax - r.size());
      r.insert(r.end(), s.begin() + static_cast<std::ptrdiff_t>(done),
               s.begin() + static_cast<std::ptrdiff_t>(done + n));
      done += n;
    }
  }
  Bytes out = rec(0x00FC, records[0]);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const Bytes c = rec(0x003C, records[i]);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

struct SheetSpec {
  std::string name;
  std::vector<Bytes> records;
  std::uint8_t state = 0;  // 0 visible, 1 hidden, 2 very hidden
  std::uint8_t type = 0;   // 0 worksheet, 2 chart
  // The sheet's substream is that of the sheet at this index (many BOUNDSHEET
  // records pointing at one sheet).
  std::optional<std::size_t> same_as = std::nullopt;
};

// The globals (BOF, the given records, a BOUNDSHEET per sheet, EOF) and then
// each sheet's substream, with the sheet offsets filled in.
inline Bytes workbook_stream(const std::vector<Bytes>& globals,
                             const std::vector<SheetSpec>& sheets) {
  Bytes out = bof(0x0005);
  for (const auto& g : globals) out.insert(out.end(), g.begin(), g.end());
  std::vector<std::size_t> offset_at;
  for (const auto& s : sheets) {
    offset_at.push_back(out.size() + 4);
    const Bytes r = rec(0x0085, cat({u32(0),
                                     {s.state, s.type},
                                     {static_cast<std::uint8_t>(s.name.size()), 0},
                                     latin(s.name)}));
    out.insert(out.end(), r.begin(), r.end());
  }
  const Bytes e = eof();
  out.insert(out.end(), e.begin(), e.end());
  std::vector<std::uint32_t> offsets(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].same_as) {
      offsets[i] = offsets[*sheets[i].same_as];
    } else {
      offsets[i] = static_cast<std::uint32_t>(out.size());
      const Bytes b = bof(sheets[i].type == 2 ? 0x0020 : 0x0010);
      out.insert(out.end(), b.begin(), b.end());
      for (const auto& r : sheets[i].records) out.insert(out.end(), r.begin(), r.end());
      out.insert(out.end(), e.begin(), e.end());
    }
    const Bytes offset = u32(offsets[i]);
    std::copy(offset.begin(), offset.end(),
              out.begin() + static_cast<std::ptrdiff_t>(offset_at[i]));
  }
  return out;
}

// A version 3 compound file holding one stream in regular sectors (the mini
// stream cutoff is 0): the FAT sectors first, then the directory, then the
// stream; up to 109 FAT sectors, the ones the header lists.
inline Bytes compound_file(const Bytes& stream, std::u16string_view name = u"Workbook") {
  const std::size_t n = (stream.size() + 511) / 512;
  std::size_t fat = 1;
  while (fat * 128 < fat + 1 + n) ++fat;
  Bytes b(512 * (1 + fat + 1 + n), 0);
  auto put = [&](std::size_t at, std::uint64_t v, int w) {
    for (int i = 0; i < w; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(sig), std::end(sig), b.begin());
  put(26, 3, 2), put(28, 0xFFFE, 2), put(30, 9, 2), put(32, 6, 2);
  put(44, fat, 4), put(48, fat, 4), put(56, 0, 4), put(60, 0xFFFFFFFE, 4), put(68, 0xFFFFFFFE, 4);
  for (int i = 0; i < 109; ++i) put(76 + 4 * i, i < static_cast<int>(fat) ? i : 0xFFFFFFFF, 4);
  // The FAT: its own sectors, the directory's, then the stream's chain.
  const std::size_t table = 512;
  for (std::size_t i = 0; i < fat * 128; ++i) put(table + 4 * i, 0xFFFFFFFF, 4);
  for (std::size_t i = 0; i < fat; ++i) put(table + 4 * i, 0xFFFFFFFD, 4);
  put(table + 4 * fat, 0xFFFFFFFE, 4);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t sector = fat + 1 + i;
    put(table + 4 * sector, i + 1 == n ? 0xFFFFFFFE : sector + 1, 4);
  }
  const std::size_t dir = 512 * (1 + fat);
  auto entry = [&](std::size_t index, std::u16string_view entry_name, std::uint8_t type,
                   std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    const std::size_t at = dir + 128 * index;
    for (std::size_t i = 0; i < entry_name.size(); ++i) put(at + 2 * i, entry_name[i], 2);
    put(at + 64, (entry_name.size() + 1) * 2, 2);
    b[at + 66] = type;
    put(at + 68, 0xFFFFFFFF, 4), put(at + 72, 0xFFFFFFFF, 4), put(at + 76, child, 4);
    put(at + 116, start, 4), put(at + 120, size, 4);
  };
  entry(0, u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
  entry(1, name, 2, 0xFFFFFFFF, static_cast<std::uint32_t>(fat + 1),
        static_cast<std::uint32_t>(stream.size()));
  for (std::size_t i = 2; i < 4; ++i) {
    put(dir + 128 * i + 68, 0xFFFFFFFFFFFFFFFFull, 8), put(dir + 128 * i + 76, 0xFFFFFFFF, 4);
  }
  std::copy(stream.begin(), stream.end(), b.begin() + static_cast<std::ptrdiff_t>(dir + 512));
  return b;
}

}  // namespace kestrova::testing::xls
