/*
 * Builds ZIP archives in memory from name/content pairs, and wraps them as minimal xlsx and ods
 * packages for reader tests. make_xlsx and make_ods build their XML parts as strings and hand them
 * to make_zip, which adds the entries in the given order. sheet_xml and text_rows_xml produce the
 * worksheet XML that callers put into XlsxSheet::xml.
 */
#pragma once
// Builds small ZIP packages in memory for the workbook tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/zip_writer.h"

namespace kestrova::testing {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Entries are added in vector order, and the one compress flag picks Deflate or Store for all of
// them; finish() gives the archive's bytes.
inline std::vector<std::uint8_t> make_zip(const ZipEntries& entries, bool compress = true) {
  ZipWriter writer;
  for (const auto& [name, data] : entries) {
    writer.add(name, data, compress ? ZipMethod::Deflate : ZipMethod::Store);
  }
  return writer.finish();
}

// An xlsx package around the given sheets (name, state, sheet XML), shared
// strings and styles; the workbook properties element is written as given.
struct XlsxSheet {
  std::string name;
  std::string state;  // "" for visible
  std::string xml;
};

inline std::vector<std::uint8_t> make_xlsx(const std::vector<XlsxSheet>& sheets, const std::string& shared_strings = "",
                                           const std::string& styles = "", const std::string& workbook_pr = "",
                                           bool compress = true) {
  const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  const std::string rns = R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // workbook_pr goes in unchanged before <sheets>, so a test can pass a whole workbookPr element
  // or nothing at all.
  std::string workbook = "<?xml version=\"1.0\"?><workbook" + ns + rns + ">" + workbook_pr + "<sheets>";
  std::string rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  ZipEntries entries;
  // The root relationship part has only this one entry, pointing at xl/workbook.xml. No
  // content-types part is written.
  entries.push_back({"_rels/.rels",
                     R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type=")" + rel + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"});
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // Sheet relationship ids start at rId10 so they stay clear of rId2 and rId3, which the shared
    // strings and styles take below. For two sheets this gives rId10 for worksheets/sheet1.xml
    // with sheetId 1, and rId11 for worksheets/sheet2.xml with sheetId 2.
    const std::string id = "rId" + std::to_string(i + 10);
    const std::string part = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
                (sheets[i].state.empty() ? "" : " state=\"" + sheets[i].state + "\"") + " r:id=\"" + id + "\"/>";
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + rel + "worksheet\" Target=\"" + part + "\"/>";
    entries.push_back({"xl/" + part, sheets[i].xml});
  }
  workbook += "</sheets></workbook>";
  if (!shared_strings.empty()) {
    // An empty shared_strings leaves out both the part and its relationship, and styles below work
    // the same way. This target is written package-absolute, while the worksheet and styles
    // targets are relative.
    rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    entries.push_back({"xl/sharedStrings.xml", shared_strings});
  }
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    entries.push_back({"xl/styles.xml", styles});
  }
  rels += "</Relationships>";
  // The workbook and its relationships are added last, after every sheet part, because both
  // strings are only complete once the loop and the optional parts have been appended.
  entries.push_back({"xl/workbook.xml", workbook});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels});
  return make_zip(entries, compress);
}

// A sheet part around the given sheetData content (and anything after it).
inline std::string sheet_xml(const std::string& rows, const std::string& after = "") {
  // The after text lands between </sheetData> and </worksheet>, where elements that follow the
  // rows go.
  return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         rows + "</sheetData>" + after + "</worksheet>";
}

// sheetData rows of inline text cells without cell references, so each cell
// takes the next column; an empty text is a blank cell. "&", "<" and ">" are
// escaped.
inline std::string text_rows_xml(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += "<row>";
    for (const std::string& text : row) {
      // Cells carry no r attribute, so a blank still takes up a column. For example, {"a&b", "",
      // "c"} gives an inline a&amp;b cell, then an empty <c/>, then c in the third column.
      if (text.empty()) {
        out += "<c/>";
        continue;
      }
      out += "<c t=\"inlineStr\"><is><t>";
      for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
      }
      out += "</t></is></c>";
    }
    out += "</row>";
  }
  return out;
}

// An ods package whose content.xml holds the given automatic styles and body
// of <office:spreadsheet>.
inline std::vector<std::uint8_t> make_ods(const std::string& spreadsheet, const std::string& styles = "",
                                          bool compress = true) {
  // The root declares all five prefixes, so the styles and spreadsheet bodies passed in can use
  // office, style, text, table or calcext without declaring them.
  const std::string content =
      R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)"
      R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
      R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
      R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
      R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
      R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0">)"
      "<office:automatic-styles>" + styles + "</office:automatic-styles><office:body><office:spreadsheet>" +
      spreadsheet + "</office:spreadsheet></office:body></office:document-content>";
  // The mimetype entry goes first and holds the ODS media type. No manifest or separate styles
  // part is written.
  return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}, compress);
}

}  // namespace kestrova::testing
