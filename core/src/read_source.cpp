#include "read.h"
#include "text.h"

namespace kestrova {

// Text sources and UTF-8 text files so far; workbooks, packages and other
// encodings arrive with their readers.
ReadResult read_source(const SourceInput& input) {
  Workbook book;
  book.format = SourceFormat::Delimited;
  if (const auto* text = std::get_if<SourceText>(&input)) {
    if (trim_white_space(text->text).empty()) return std::unexpected(ReadError::EmptyFile);
    book.sheets.push_back(read_delimited(text->text, "Pasted", book.notes));
    return book;
  }
  const auto& file = std::get<SourceFile>(input);
  if (file.bytes.empty()) return std::unexpected(ReadError::EmptyFile);
  const std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  book.sheets.push_back(read_delimited(bytes, file_stem(file.name), book.notes));
  return book;
}

}  // namespace kestrova
