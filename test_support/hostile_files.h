#pragma once
// Small files built by hand that describe enormous reads: a far corner cell,
// repeats, one long text shown by many cells, one part read for many sheets,
// markup nested or attributed without end, rows of millions of cells. Each
// keeps within the caps a reader has for one sheet; only a bound on the whole
// read stops it. Built at two sizes: `full` as large as the files that were
// found to cost gigabytes or minutes, otherwise just past the bounds, so that
// tests stay quick.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "xls_writer.h"
#include "xlsb_writer.h"
#include "zip_packages.h"

namespace kestrova::testing {

using Bytes = std::vector<std::uint8_t>;

struct HostileFile {
  std::string name;              // also the file name it is read under
  std::function<Bytes()> build;  // the file's bytes, built when wanted
};

// The file's name as a test name: "-" and "." become "_" (a parameterised
// test's name holds only letters, digits and "_").
inline std::string test_name(const HostileFile& file) {
  std::string name = file.name;
  for (char& c : name) {
    if (c == '-' || c == '.') c = '_';
  }
  return name;
}

namespace hostile_detail {

inline std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// An xlsx package whose `sheets` sheet entries all point at one sheet part.
inline std::vector<std::uint8_t> xlsx_sharing_one_part(std::size_t sheets, const std::string& part,
                                                       const std::string& shared = "") {
  std::string workbook = "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  for (std::size_t i = 0; i < sheets; ++i) {
    workbook += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i + 1) +
                "\" r:id=\"rId1\"/>";
  }
  workbook += "</sheets></workbook>";
  std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + kRel +
                     "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  ZipEntries entries = {{"xl/workbook.xml", workbook}, {"xl/worksheets/sheet1.xml", part}};
  if (!shared.empty()) {
    rels += "<Relationship Id=\"rId2\" Type=\"" + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    entries.push_back({"xl/sharedStrings.xml", shared});
  }
  entries.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
  return make_zip(entries);
}

inline std::string sheet_part(const std::string& rows) {
  return "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

inline std::vector<std::uint8_t> bytes_of(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

inline void put_varint(std::string& out, std::uint64_t v) {
  do {
    out += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    v >>= 7;
  } while (v > 0);
}

// A Snappy block that decompresses to `size` bytes: `head`, then one letter
// copied over and over (64 bytes for every 3 written).
inline std::string snappy_run(const std::string& head, std::uint64_t size) {
  std::string out;
  put_varint(out, size);
  std::uint64_t left = size;
  std::string literal = head + "a";
  if (literal.size() > left) literal.resize(static_cast<std::size_t>(left));
  out += static_cast<char>((literal.size() - 1) << 2);  // literal of at most 60 bytes
  out += literal;
  left -= literal.size();
  while (left > 0) {
    const std::uint64_t n = std::min<std::uint64_t>(left, 64);
    out += static_cast<char>(((n - 1) << 2) | 2);  // copy n bytes from 1 byte back
    out += '\x01';
    out += '\0';
    left -= n;
  }
  return out;
}

// The framing of an archive of one object of `length` bytes: the header's
// length, then the header (identifier 1, the object's type 1 and length).
inline std::string numbers_archive_header(std::uint64_t length) {
  std::string object_info = "\x08\x01\x18";
  put_varint(object_info, length);
  std::string header = "\x08\x01\x12";
  put_varint(header, object_info.size());
  header += object_info;
  std::string framed;
  put_varint(framed, header.size());
  return framed + header;
}

// A Numbers object stream entry that decompresses to `size` bytes: one
// archive whose one object is letters, in Snappy chunks of at most 64 MiB.
inline std::string numbers_stream_entry(std::uint64_t size) {
  std::string framed = numbers_archive_header(size);
  framed = numbers_archive_header(size - framed.size());
  std::string entry;
  std::uint64_t left = size;
  bool first = true;
  while (left > 0) {
    const std::uint64_t n = std::min<std::uint64_t>(left, std::uint64_t{64} << 20);
    const std::string block = snappy_run(first ? framed : "", n);
    entry += '\0';  // chunk type, then its 24-bit length
    for (int i = 0; i < 3; ++i) entry += static_cast<char>((block.size() >> (8 * i)) & 0xFF);
    entry += block;
    left -= n;
    first = false;
  }
  return entry;
}

}  // namespace hostile_detail

inline std::vector<HostileFile> hostile_files(bool full) {
  using namespace hostile_detail;
  const auto size = [full](std::size_t small, std::size_t large) { return full ? large : small; };
  std::vector<HostileFile> files;

  // ods: tables with a far corner cell, each under the per-sheet caps.
  files.push_back(
      {"far-corners.ods", [] {
         std::string body;
         for (int t = 0; t < 8; ++t) {
           body += "<table:table table:name=\"T" + std::to_string(t) +
                   "\"><table:table-row><table:table-cell office:value-type=\"float\" "
                   "office:value=\"1\"/></table:table-row><table:table-row "
                   "table:number-rows-repeated=\"999998\"><table:table-cell/></table:table-row>"
                   "<table:table-row><table:table-cell table:number-columns-repeated=\"7\"/>"
                   "<table:table-cell office:value-type=\"float\" office:value=\"2\"/>"
                   "</table:table-row></table:table>";
         }
         return make_ods(body);
       }});
  // ods: tables of repeated filled rows.
  files.push_back({"repeated-rows.ods", [] {
                     std::string body;
                     for (int t = 0; t < 4; ++t) {
                       body += "<table:table table:name=\"T" + std::to_string(t) +
                               "\"><table:table-row table:number-rows-repeated=\"400000\">"
                               "<table:table-cell office:value-type=\"string\" "
                               "table:number-columns-repeated=\"8\"><text:p>Ray</text:p>"
                               "</table:table-cell></table:table-row></table:table>";
                     }
                     return make_ods(body);
                   }});
  // xlsx: six sheets showing one 1 MiB shared string in many cells.
  files.push_back({"shared-string-sheets.xlsx", [] {
                     const std::string shared = "<sst xmlns=\"" + kMain + "\"><si><t>" +
                                                std::string(std::size_t{1} << 20, 'x') +
                                                "</t></si></sst>";
                     std::string rows;
                     for (int r = 1; r <= 32; ++r) {
                       rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                               "\" t=\"s\"><v>0</v></c></row>";
                     }
                     return xlsx_sharing_one_part(6, sheet_part(rows), shared);
                   }});
  // xlsx: many sheets sharing one part padded with white space.
  files.push_back(
      {"white-space-sheets.xlsx", [size] {
         const std::string part =
             "<worksheet xmlns=\"" + kMain + "\">" +
             std::string(size(std::size_t{1} << 20, std::size_t{256} << 20), ' ') +
             "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
         return xlsx_sharing_one_part(size(600, 400), part);
       }});
  // xlsx: one start tag with ever more empty attributes, and elements that
  // are never closed.
  files.push_back({"many-attributes.xlsx", [size] {
                     return xlsx_sharing_one_part(
                         1, sheet_part("<row" + repeat(" a=''", size(4000, 53'000'000)) + "/>"));
                   }});
  files.push_back({"deep-elements.xlsx", [size] {
                     return xlsx_sharing_one_part(
                         1, sheet_part(repeat("<a>", size(5000, 89'000'000))));
                   }});
  // xlsb: one long shared string shown by many cells.
  files.push_back({"shared-string.xlsb", [] {
                     std::vector<Bytes> records = {xlsb::row(0)};
                     for (std::uint32_t c = 0; c < 200; ++c) {
                       records.push_back(xlsb::rec(0x0007, cat({xlsb::cell(c, 0), u32(0)})));
                     }
                     return xlsb::one_sheet(xlsb::sheet_data(records),
                                            {std::u16string(std::size_t{1} << 20, u'x')});
                   }});
  // xls: one long shared string shown by many cells.
  files.push_back({"shared-string.xls", [] {
                     std::vector<Bytes> cells;
                     for (std::uint16_t r = 0; r < 3000; ++r)
                       cells.push_back(xls::label_sst(r, 0, 0));
                     return xls::compound_file(xls::workbook_stream(
                         {xls::shared_strings({std::string(65535, 'x')})}, {{"S", cells}}));
                   }});
  // xls: many sheet records that point at one sheet.
  files.push_back({"many-sheet-records.xls", [] {
                     std::vector<Bytes> rows;
                     for (std::uint16_t r = 0; r < 100; ++r) {
                       Bytes mulrk = cat({u16(r), u16(0)});
                       for (int c = 0; c < 250; ++c)
                         mulrk = cat({mulrk, u16(0), u32((1u << 2) | 2)});
                       rows.push_back(xls::rec(0x00BD, cat({mulrk, u16(249)})));
                     }
                     std::vector<xls::SheetSpec> sheets(2000);
                     sheets[0] = {"S0", rows};
                     for (std::size_t i = 1; i < sheets.size(); ++i) {
                       sheets[i].name = "S" + std::to_string(i);
                       sheets[i].same_as = 0;
                     }
                     return xls::compound_file(xls::workbook_stream({}, sheets));
                   }});
  // docx: one table row of millions of empty cells.
  files.push_back(
      {"wide-row.docx", [size] {
         const std::string document =
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
             "main\"><w:body><w:tbl><w:tr>" +
             repeat("<w:tc></w:tc>", size(5'000'000, 30'000'000)) +
             "</w:tr></w:tbl></w:body></w:document>";
         return make_zip({{"word/document.xml", document}});
       }});
  // csv: one line of millions of short fields.
  files.push_back({"long-line.csv",
                   [size] { return bytes_of(repeat("abcdefg,", size(5'000'000, 25'000'000))); }});
  // One very wide row in each workbook format: a row that widens cell by cell
  // must not cost time that grows with the square of its width. The ods row
  // is one cell repeated, a file of a few hundred bytes.
  const std::size_t wide = size(100'000, 1'000'000);
  files.push_back({"wide-row.ods", [wide] {
                     return make_ods(
                         "<table:table table:name=\"T\"><table:table-row><table:table-cell "
                         "office:value-type=\"string\" table:number-columns-repeated=\"" +
                         std::to_string(wide) +
                         "\"><text:p>Ray</text:p></table:table-cell></table:table-row>"
                         "</table:table>");
                   }});
  files.push_back({"wide-row.xlsx", [] {
                     std::string row = "<row r=\"1\">";
                     for (std::uint32_t c = 0; c < 16'384; ++c) row += "<c><v>1</v></c>";
                     return xlsx_sharing_one_part(1, sheet_part(row + "</row>"));
                   }});
  files.push_back({"wide-row.xlsb", [] {
                     std::vector<Bytes> records = {xlsb::row(0)};
                     for (std::uint32_t c = 0; c < 16'384; ++c) {
                       records.push_back(xlsb::rec(0x0002, cat({xlsb::cell(c, 0), u32(6)})));
                     }
                     return xlsb::one_sheet(xlsb::sheet_data(records), {});
                   }});
  files.push_back({"wide-row.xls", [] {
                     std::vector<Bytes> cells;
                     for (std::uint16_t c = 0; c < 65'535; ++c)
                       cells.push_back(xls::rec(0x0203, cat({xls::cell(0, c, 0), f64(1)})));
                     return xls::compound_file(xls::workbook_stream({}, {{"S", cells}}));
                   }});
  // csv: two rows of a great many columns each, and one cell of many
  // megabytes among a few short ones.
  files.push_back({"wide-rows.csv", [size] {
                     const std::string row = repeat("x,", size(100'000, 1'000'000)) + "x\n";
                     return bytes_of(row + row);
                   }});
  files.push_back({"long-cell.csv", [size] {
                     return bytes_of("Crew,Mon\nRay," +
                                     std::string(size(1'000'000, 100'000'000), 'a') + "\n");
                   }});
  // csv: a spreadsheet's whole used range saved: a few rows, then many
  // hundred thousand blank records.
  files.push_back({"used-range.csv", [] {
                     return bytes_of("Crew,Mon,Tue,Wed,Thu\nRay,Oak,Oak,,Elm\nAnn,Elm,,Oak,Oak\n" +
                                     repeat(",,,,\n", 700'000));
                   }});
  // Numbers: an object stream that decompresses to 256 MiB, the most a
  // document may decompress (and twice the text a read may keep), or to just
  // past what a read may keep.
  files.push_back({"big-stream.numbers", [size] {
                     return make_zip({{"Index/Document.iwa",
                                       numbers_stream_entry(size((std::uint64_t{128} << 20) + 1,
                                                                 std::uint64_t{256} << 20))}});
                   }});
  // xlsx and ods: a very great many sheets, each with one cell.
  const std::size_t sheets = size(20'000, 200'000);
  files.push_back({"many-sheets.xlsx", [sheets] {
                     std::string workbook =
                         "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
                     std::string rels = "<Relationships>";
                     for (std::size_t i = 0; i < sheets; ++i) {
                       const std::string n = std::to_string(i);
                       workbook += "<sheet name=\"S" + n + "\" sheetId=\"" + std::to_string(i + 1) +
                                   "\" r:id=\"rId" + n + "\"/>";
                       rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel +
                               "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
                     }
                     return make_zip({{"xl/workbook.xml", workbook + "</sheets></workbook>"},
                                      {"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
                                      {"xl/worksheets/sheet1.xml",
                                       sheet_part("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}});
                   }});
  files.push_back(
      {"many-sheets.ods", [sheets] {
         return make_ods(repeat(
             "<table:table table:name=\"T\"><table:table-row><table:table-cell "
             "office:value-type=\"float\" office:value=\"1\"/></table:table-row></table:table>",
             sheets));
       }});
  // One person on one day, many times over: a name written once and left
  // blank below (filled down), or repeated. Every pair of the day's entries
  // must not be compared.
  const std::size_t day_rows = size(2'000, 200'000);
  files.push_back({"one-day-blank-names.ods", [day_rows] {
                     const auto cell = [](const std::string& text) {
                       return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
                              "</text:p></table:table-cell>";
                     };
                     return make_ods(
                         "<table:table table:name=\"T\"><table:table-row>" + cell("Name") +
                         cell("Date") + cell("Job") + "</table:table-row><table:table-row>" +
                         cell("Ray Diaz") + cell("10/5/2026") + cell("Elm Rd") +
                         "</table:table-row><table:table-row table:number-rows-repeated=\"" +
                         std::to_string(day_rows) + "\"><table:table-cell/>" + cell("10/5/2026") +
                         cell("Oak St") + "</table:table-row></table:table>");
                   }});
  files.push_back({"one-day-blank-names.csv", [day_rows] {
                     return bytes_of("Crew,Mon 10/5,Tue 10/6\nRay Diaz,Elm Rd,Elm Rd\n" +
                                     repeat(",Oak St 7-3,Oak St\n", day_rows));
                   }});
  files.push_back(
      {"one-day-merges.docx", [day_rows] {
         const auto tc = [](const std::string& props, const std::string& text) {
           return "<w:tc><w:tcPr>" + props + "</w:tcPr><w:p><w:r><w:t>" + text +
                  "</w:t></w:r></w:p></w:tc>";
         };
         const std::string document =
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
             "main\"><w:body><w:tbl><w:tr>" +
             tc("", "Crew") + tc("", "Mon 10/5") + tc("", "Tue 10/6") + "</w:tr><w:tr>" +
             tc("<w:vMerge w:val=\"restart\"/>", "Ray Diaz") + tc("", "Elm Rd") + tc("", "Elm Rd") +
             "</w:tr>" +
             repeat("<w:tr>" + tc("<w:vMerge/>", "") + tc("", "Oak St 7-3") + tc("", "Oak St") +
                        "</w:tr>",
                    day_rows) +
             "</w:tbl></w:body></w:document>";
         return make_zip({{"word/document.xml", document}});
       }});
  files.push_back({"one-day-list.csv", [day_rows] {
                     std::string list = "Name,Date,Job,Start,End\n";
                     for (std::size_t i = 0; i < day_rows; ++i) {
                       list += "Ray Diaz,10/5/2026,Job " + std::to_string(i % 1000) + "," +
                               std::to_string(6 + i % 6) + ":00," + std::to_string(7 + i % 6) +
                               ":30\n";
                     }
                     return bytes_of(list);
                   }});
  // A crew of thousands of names alike: first names each written with dozens
  // of surnames one letter apart, every pair of those a question (96,000
  // names at full size). Each is booked on one day only: names alike that
  // are each written on two days, both on one of them, are two people.
  files.push_back({"similar-names.csv", [size] {
                     std::string grid = "Crew,Mon 10/5,Tue 10/6\n";
                     for (std::size_t f = 0; f < size(100, 2000); ++f) {
                       // A first name of five letters from the number.
                       std::string first(5, 'a');
                       for (std::size_t i = 0, n = f; i < 5; ++i, n /= 26) first[i] += n % 26;
                       first[0] = 'A' + (first[0] - 'a');
                       for (char c = 'a'; c <= 'x'; ++c) {
                         grid += first + " Morales" + c + ",Oak St,\n";
                         grid += first + " Moral" + c + "s,Oak St,\n";
                       }
                     }
                     return bytes_of(grid);
                   }});
  // A two-day grid of rows, one per number below rows, each row's text made
  // from three letters the number gives ("aaa", "baa", ...).
  const auto lettered_grid = [](std::size_t rows, auto row) {
    std::string grid = "Crew,Mon 10/5,Tue 10/6\n";
    for (std::size_t n = 0; n < rows; ++n) {
      std::string letters(3, 'a');
      for (std::size_t i = 0, k = n; i < 3; ++i, k /= 26) letters[i] += k % 26;
      grid += row(letters) + "\n";
    }
    return bytes_of(grid);
  };
  // One first name with thousands of surnames, every two alike ("Tom
  // Moralesabc", "Tom Moralesabd"): tens of millions of pairs to compare at
  // full size, more than the check compares even at the small one.
  files.push_back({"alike-surnames.csv", [=] {
                     return lettered_grid(size(6000, 10000), [](const std::string& l) {
                       return "Tom Morales" + l + ",Oak St,Elm Rd";
                     });
                   }});
  // One first name and one surname with thousands of different last words
  // ("Tom Morales abcx"): every two share their first two words.
  files.push_back({"one-surname-many-words.csv", [=] {
                     return lettered_grid(size(5200, 10000), [](const std::string& l) {
                       return "Tom Morales " + l + "x,Oak St,Elm Rd";
                     });
                   }});
  // One first name with numbered surnames ("Ann Lee0", "Ann Lee1", ...), most
  // two of them alike; at full size a million of them, as many rows as the
  // read keeps of three cells each.
  files.push_back({"numbered-surnames.csv", [=] {
                     std::string grid = "Crew,Mon 10/5,Tue 10/6\n";
                     for (std::size_t n = 0; n < size(8'000, 1'040'000); ++n)
                       grid += "Ann Lee" + std::to_string(n) + ",Oak St,Elm Rd\n";
                     return bytes_of(grid);
                   }});
  // Thousands of job addresses, every two alike ("Moralesviewabc Rd").
  files.push_back({"alike-jobs.csv", [=] {
                     return lettered_grid(size(6000, 10000), [](const std::string& l) {
                       return "Worker " + l + " Lee,Moralesview" + l + " Rd,Elm Rd";
                     });
                   }});
  // Thousands of names of punctuation alone ("!#", "!$", ...): nothing of
  // them is compared, so every two are alike (18,000 names, 444 KB, at full
  // size; past the pairs the check compares at the small one too).
  files.push_back({"punctuation-names.csv", [=] {
                     const std::string marks = "!#$%&*+;<=>?@^_|~";
                     std::string list = "Name,Date,Job\n";
                     for (std::size_t n = 0; n < size(5200, 18000); ++n) {
                       std::string name;
                       for (std::size_t k = n + marks.size(); k > 0; k /= marks.size())
                         name += marks[k % marks.size()];
                       list += name + ",10/" + std::to_string(5 + n % 5) + "/2026,Oak St\n";
                     }
                     return bytes_of(list);
                   }});
  // Sheet names of many kilobytes: thousands of sheets so named sharing one
  // part, and one name of a megabyte, each over a small schedule.
  const auto text_cell = [](const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  };
  const std::string week_rows =
      "<row r=\"1\">" + text_cell("A1", "Crew") + text_cell("B1", "Mon 10/5") +
      text_cell("C1", "Tue 10/6") + "</row><row r=\"2\">" + text_cell("A2", "Ray Diaz") +
      text_cell("B2", "Oak St") + text_cell("C2", "Elm Rd") + "</row><row r=\"3\">" +
      text_cell("A3", "Ann Lee") + text_cell("B3", "Elm Rd") + text_cell("C3", "Oak St") + "</row>";
  const auto ods_cell = [](const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
  };
  const std::string ods_week = "<table:table-row>" + ods_cell("Crew") + ods_cell("Mon 10/5") +
                               ods_cell("Tue 10/6") + "</table:table-row><table:table-row>" +
                               ods_cell("Ray Diaz") + ods_cell("Oak St") + ods_cell("Elm Rd") +
                               "</table:table-row><table:table-row>" + ods_cell("Ann Lee") +
                               ods_cell("Elm Rd") + ods_cell("Oak St") + "</table:table-row>";
  files.push_back({"long-sheet-names.xlsx", [size, week_rows] {
                     std::string workbook =
                         "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
                     const std::string long_name(30'000, 'n');
                     for (std::size_t i = 0; i < size(100, 8000); ++i) {
                       workbook += "<sheet name=\"" + std::to_string(i) + long_name +
                                   "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId1\"/>";
                     }
                     return make_zip(
                         {{"xl/workbook.xml", workbook + "</sheets></workbook>"},
                          {"xl/worksheets/sheet1.xml", sheet_part(week_rows)},
                          {"xl/_rels/workbook.xml.rels",
                           "<Relationships><Relationship Id=\"rId1\" Type=\"" + kRel +
                               "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"}});
                   }});
  files.push_back({"long-sheet-name.ods", [size, ods_week] {
                     return make_ods("<table:table table:name=\"" +
                                     std::string(size(100'000, 1'000'000), 'n') + "\">" + ods_week +
                                     "</table:table>");
                   }});
  return files;
}

}  // namespace kestrova::testing
