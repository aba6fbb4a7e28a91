#pragma once
// Writes small xlsb workbooks for tests: BIFF12 records, a worksheet part,
// and a package of one sheet with its shared strings and cell formats.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_writer.h"
#include "zip_packages.h"

namespace kestrova::testing::xlsb {

using Bytes = std::vector<std::uint8_t>;

// A string as a record holds it: a 32-bit count of UTF-16 units, then the units.
inline Bytes wstr(std::u16string_view s) {
  return cat({u32(static_cast<std::uint32_t>(s.size())), wide(s)});
}

// A record: its type and size in 7-bit groups, then its data.
inline Bytes rec(std::uint32_t type, const Bytes& data) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>((type & 0x7F) | (type > 0x7F ? 0x80 : 0)));
  if (type > 0x7F) out.push_back(static_cast<std::uint8_t>(type >> 7));
  std::size_t n = data.size();
  do {
    out.push_back(static_cast<std::uint8_t>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
    n >>= 7;
  } while (n > 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
inline Bytes part(std::initializer_list<Bytes> records) {
  return cat(records);
}
inline Bytes cell(std::uint32_t col, std::uint32_t style) {
  return cat({u32(col), u32(style)});
}
inline Bytes row(std::uint32_t r) {
  return rec(0x0000, cat({u32(r), Bytes(21, 0)}));
}
// A worksheet part whose sheet data holds the given records.
inline Bytes sheet_data(const std::vector<Bytes>& records) {
  Bytes out = cat({rec(0x0081, {}), rec(0x0094, Bytes(16, 0)), rec(0x0091, {})});
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  const Bytes end = cat({rec(0x0092, {}), rec(0x0082, {})});
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

inline std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

inline const char* const kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A relationships part of (id, type, target) triples.
inline std::string relationships(const std::vector<std::array<std::string, 3>>& rels) {
  std::string xml =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& [id, type, target] : rels) {
    xml +=
        "<Relationship Id=\"" + id + "\" Type=\"" + kRel + type + "\" Target=\"" + target + "\"/>";
  }
  return xml + "</Relationships>";
}

// A package of one sheet "S" with the given worksheet part, shared strings,
// and the cell formats General, date (14) and elapsed time (46).
inline Bytes one_sheet(const Bytes& sheet, const std::vector<std::u16string>& shared,
                       bool date1904 = false) {
  const Bytes workbook =
      part({rec(0x0083, {}), rec(0x0099, u32(date1904 ? 1 : 0)),
            rec(0x009C, cat({u32(0), u32(1), wstr(u"rId1"), wstr(u"S")})), rec(0x0084, {})});
  Bytes strings = rec(0x009F, cat({u32(static_cast<std::uint32_t>(shared.size())),
                                   u32(static_cast<std::uint32_t>(shared.size()))}));
  for (const auto& s : shared) {
    const Bytes item = rec(0x0013, cat({{0}, wstr(s)}));
    strings.insert(strings.end(), item.begin(), item.end());
  }
  const Bytes styles = part({rec(0x0269, u32(3)), rec(0x002F, cat({u16(0), u16(0), Bytes(12, 0)})),
                             rec(0x002F, cat({u16(0), u16(14), Bytes(12, 0)})),
                             rec(0x002F, cat({u16(0), u16(46), Bytes(12, 0)})), rec(0x026A, {})});
  return make_zip(
      {{"xl/workbook.bin", text(workbook)},
       {"xl/_rels/workbook.bin.rels", relationships({{"rId1", "worksheet", "worksheets/sheet1.bin"},
                                                     {"rId2", "sharedStrings", "sharedStrings.bin"},
                                                     {"rId3", "styles", "styles.bin"}})},
       {"xl/worksheets/sheet1.bin", text(sheet)},
       {"xl/sharedStrings.bin", text(strings)},
       {"xl/styles.bin", text(styles)}});
}

}  // namespace kestrova::testing::xlsb
