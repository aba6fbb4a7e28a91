/*
 * Opens a file as a zip package and picks a reader by which entry names it holds: spreadsheet
 * workbooks, a Word document, or a Numbers document. A package that cannot be opened is
 * Unreadable, and one matching no known layout is NotASchedule. The Word path reads a single part
 * into one sheet and checks that it has any text before returning a workbook.
 */
#include "read_container.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "read_numbers.h"
#include "read_word.h"
#include "read_workbook.h"
#include "read_zip.h"
#include "text.h"

namespace kestrova {

namespace {

enum class Branch { Workbook, Word, Numbers, None };

bool has_entry(const std::vector<std::string>& names, std::string_view wanted) {
  return std::ranges::find(names, wanted) != names.end();
}

// Entry names are compared byte for byte: no case folding and no clean-up of
// "./" or separators, so a look-alike name is no sign of anything.
Branch choose_branch(const std::vector<std::string>& names) {
  // Workbook entries are tested first, so a package that also holds Word or Numbers entries goes
  // to the workbook reader.
  if (has_entry(names, "xl/workbook.xml")) return Branch::Workbook;  // xlsx, xlsm
  if (has_entry(names, "xl/workbook.bin")) return Branch::Workbook;  // xlsb
  if (has_entry(names, "content.xml")) return Branch::Workbook;      // ods
  if (has_entry(names, "word/document.xml")) return Branch::Word;
  // Any entry under "Index/" ending in ".iwa" is enough for this test.
  const bool object_stream = std::ranges::any_of(names, [](const std::string& name) {
    return name.starts_with("Index/") && name.ends_with(".iwa");
  });
  if (object_stream) return Branch::Numbers;
  if (has_entry(names, "Index.zip")) return Branch::Numbers;  // older Numbers documents
  return Branch::None;
}

bool has_text(const Sheet& sheet) {
  for (const Row& row : sheet.rows) {
    for (const Cell& cell : row) {
      // A cell counts only when it is not Empty and its text has something besides white space.
      if (cell.kind != CellKind::Empty && !trim_white_space(cell.text).empty()) return true;
    }
  }
  return false;
}

ReadResult read_word_document(const ZipPackage& package, std::string_view file_name) {
  const std::optional<Bytes> part = read_zip_entry(package, "word/document.xml");
  if (!part) return std::unexpected(ReadError::Unreadable);
  std::optional<Sheet> sheet = read_word_tables(*part, file_name);
  if (!sheet) return std::unexpected(ReadError::Unreadable);
  // Tables that parse but hold no text give EmptyFile, not Unreadable.
  if (!has_text(*sheet)) return std::unexpected(ReadError::EmptyFile);
  Workbook book;
  book.sheets.push_back(std::move(*sheet));
  book.format = SourceFormat::WordTable;
  return book;
}

}  // namespace

ReadResult read_container(std::string_view file_name, std::span<const std::uint8_t> bytes) {
  auto package = open_zip_package(bytes);
  if (!package) return std::unexpected(ReadError::Unreadable);
  switch (choose_branch(zip_entry_names(*package))) {
    case Branch::Workbook:
      // The workbook reader opens the bytes itself; the package is not handed on.
      return read_workbook(bytes);
    case Branch::Word:
      return read_word_document(*package, file_name);
    case Branch::Numbers:
      // The package is moved into the Numbers reader, so nothing here uses it after this call.
      return read_numbers_document(std::move(*package));
    case Branch::None:
      break;
  }
  return std::unexpected(ReadError::NotASchedule);
}

}  // namespace kestrova
