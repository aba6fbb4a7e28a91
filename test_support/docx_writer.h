#pragma once
// Writes a small Word document for tests: one table of text cells, a cell's
// lines as paragraphs of their own, in the package parts a reader needs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip_packages.h"

namespace kestrova::testing {

// A docx whose body is one table of the rows; "\n" in a cell starts a new
// paragraph of that cell, and an empty text is an empty cell.
inline std::vector<std::uint8_t> make_docx_table(
    const std::vector<std::vector<std::string>>& rows) {
  std::string body = "<w:tbl>";
  for (const auto& row : rows) {
    body += "<w:tr>";
    for (const std::string& text : row) {
      body += "<w:tc>";
      std::size_t from = 0;
      do {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" +
                xml_text(std::string_view(text).substr(from, end - from)) + "</w:t></w:r></w:p>";
        from = end + 1;
      } while (from <= text.size());
      body += "</w:tc>";
    }
    body += "</w:tr>";
  }
  body += "</w:tbl>";
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      body + "</w:body></w:document>";
  return make_zip(
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
        "PartName=\"/word/document.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {"word/document.xml", document}});
}

}  // namespace kestrova::testing
