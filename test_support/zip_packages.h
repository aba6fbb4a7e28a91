#pragma once
// Builds ZIP packages in memory for tests, fuzz targets and benchmarks: well
// formed ones (stored or deflated), and broken ones on request (a wrong CRC-32
// or size, damaged data, a bad local header, ZIP64 records), so that every
// reader's handling of damage can be tested from one writer. (The program's
// own writer, for the check workbook, is base/zip_writer.h.)
#include <libdeflate.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::testing {

struct ZipFileEntry {
  std::string name;  // stored bytes of the name
  std::string data;
  std::uint16_t method = 8;  // 8 deflates the data; any other method stores it as is
  std::uint16_t flags = 0;
  std::optional<std::uint32_t> crc;   // overrides the real CRC-32
  std::optional<std::uint32_t> size;  // overrides the recorded uncompressed size
  bool corrupt_packed = false;        // flips bytes of the compressed data
  bool bad_local_signature = false;
};

namespace zip_detail {

inline void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
inline void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline std::string deflate(const std::string& data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
  const std::size_t n =
      libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  out.resize(n);
  return out;
}

}  // namespace zip_detail

// A ZIP archive of the entries, in order; with zip64 every size and offset
// goes through the ZIP64 records.
inline std::vector<std::uint8_t> build_zip(const std::vector<ZipFileEntry>& entries,
                                           bool zip64 = false) {
  using namespace zip_detail;
  std::string out, central;
  for (const auto& e : entries) {
    std::string packed = e.method == 8 ? deflate(e.data) : e.data;
    if (e.corrupt_packed) {
      for (std::size_t i = 0; i < packed.size(); i += 2)
        packed[i] = static_cast<char>(packed[i] ^ 0x5A);
    }
    const std::uint32_t crc = e.crc.value_or(libdeflate_crc32(0, e.data.data(), e.data.size()));
    const std::uint64_t size = e.size.value_or(static_cast<std::uint32_t>(e.data.size()));
    const std::uint64_t offset = out.size();
    const std::uint16_t version = zip64 ? 45 : 20;

    put32(out, e.bad_local_signature ? 0x04034b51 : 0x04034b50);
    put16(out, version);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(packed.size()));
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, zip64 ? 20 : 0);
    out += e.name;
    if (zip64) {
      put16(out, 1);
      put16(out, 16);
      put64(out, size);
      put64(out, packed.size());
    }
    out += packed;

    put32(central, 0x02014b50);
    put16(central, version);
    put16(central, version);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(packed.size()));
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, zip64 ? 28 : 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
    central += e.name;
    if (zip64) {
      put16(central, 1);
      put16(central, 24);
      put64(central, size);
      put64(central, packed.size());
      put64(central, offset);
    }
  }
  const std::uint64_t cd_offset = out.size();
  out += central;
  if (zip64) {
    const std::uint64_t record = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, central.size());
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(central.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(cd_offset));
  put16(out, 0);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// A well-formed archive of (name, data) entries, deflated or stored.
inline std::vector<std::uint8_t> make_zip(const ZipEntries& entries, bool compress = true) {
  std::vector<ZipFileEntry> files;
  for (const auto& [name, data] : entries) {
    ZipFileEntry file;
    file.name = name;
    file.data = data;
    file.method = compress ? 8 : 0;
    files.push_back(std::move(file));
  }
  return build_zip(files);
}

// An xlsx package around the given sheets (name, state, sheet XML), shared
// strings and styles; the workbook properties element is written as given.
struct XlsxSheet {
  std::string name;
  std::string state;  // "" for visible
  std::string xml;
};

inline std::vector<std::uint8_t> make_xlsx(const std::vector<XlsxSheet>& sheets,
                                           const std::string& shared_strings = "",
                                           const std::string& styles = "",
                                           const std::string& workbook_pr = "",
                                           bool compress = true) {
  const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  const std::string rns =
      R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string workbook =
      "<?xml version=\"1.0\"?><workbook" + ns + rns + ">" + workbook_pr + "<sheets>";
  std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  ZipEntries entries;
  entries.push_back(
      {"_rels/.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type=")" +
           rel + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"});
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 10);
    const std::string part = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
                (sheets[i].state.empty() ? "" : " state=\"" + sheets[i].state + "\"") + " r:id=\"" +
                id + "\"/>";
    rels +=
        "<Relationship Id=\"" + id + "\" Type=\"" + rel + "worksheet\" Target=\"" + part + "\"/>";
    entries.push_back({"xl/" + part, sheets[i].xml});
  }
  workbook += "</sheets></workbook>";
  if (!shared_strings.empty()) {
    rels += "<Relationship Id=\"rId2\" Type=\"" + rel +
            "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    entries.push_back({"xl/sharedStrings.xml", shared_strings});
  }
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    entries.push_back({"xl/styles.xml", styles});
  }
  rels += "</Relationships>";
  entries.push_back({"xl/workbook.xml", workbook});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels});
  return make_zip(entries, compress);
}

// A sheet part around the given sheetData content (and anything after it).
inline std::string sheet_xml(const std::string& rows, const std::string& after = "") {
  return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         rows + "</sheetData>" + after + "</worksheet>";
}

// The text with "&", "<" and ">" escaped for XML.
inline std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// sheetData rows of inline text cells without cell references, so each cell
// takes the next column; an empty text is a blank cell. "&", "<" and ">" are
// escaped.
inline std::string text_rows_xml(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += "<row>";
    for (const std::string& text : row) {
      out +=
          text.empty() ? "<c/>" : "<c t=\"inlineStr\"><is><t>" + xml_text(text) + "</t></is></c>";
    }
    out += "</row>";
  }
  return out;
}

// An ods package whose content.xml holds the given automatic styles and body
// of <office:spreadsheet>.
inline std::vector<std::uint8_t> make_ods(const std::string& spreadsheet,
                                          const std::string& styles = "", bool compress = true) {
  const std::string content =
      R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)"
      R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
      R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
      R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
      R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
      R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0">)"
      "<office:automatic-styles>" +
      styles + "</office:automatic-styles><office:body><office:spreadsheet>" + spreadsheet +
      "</office:spreadsheet></office:body></office:document-content>";
  return make_zip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}},
      compress);
}

}  // namespace kestrova::testing
