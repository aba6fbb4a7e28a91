/*
 * Opens a ZIP package once, picks a reader from its entry names, and hands the opened package to
 * the workbook, Word or Numbers reader, all drawing on one ReadBudget created per call. The tests
 * run in a fixed order: a spreadsheet package wins over a Word part, which wins over Numbers
 * streams, so a package with several is read by the first that matches. A Word document is turned
 * into its one-sheet workbook here; the other readers' results are returned as they are.
 */
#include "core/read/read_container.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/read_budget.h"
#include "core/read/read_numbers.h"
#include "core/read/read_word.h"
#include "core/read/read_workbook.h"
#include "core/read/read_zip.h"
#include "core/text/text.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova {

namespace {

enum class Branch { Workbook, Word, Numbers, None };

bool has_entry(const std::vector<std::string>& names, std::string_view wanted) {
  return std::ranges::find(names, wanted) != names.end();
}

// Entry names are compared byte for byte: no case folding and no clean-up of
// "./" or separators, so a look-alike name is no sign of anything.
Branch choose_branch(const std::vector<std::string>& names) {
  // "xl/workbook.xml" (xlsx, xlsm), "xl/workbook.bin" (xlsb), "content.xml" (ods).
  if (spreadsheet::package_kind(names)) return Branch::Workbook;
  if (has_entry(names, "word/document.xml")) return Branch::Word;
  // Numbers is recognised by any "Index/…iwa" object stream or, failing that, an "Index.zip"
  // entry; either gives the same branch.
  const bool object_stream = std::ranges::any_of(names, [](const std::string& name) {
    return name.starts_with("Index/") && name.ends_with(".iwa");
  });
  if (object_stream) return Branch::Numbers;
  if (has_entry(names, "Index.zip")) return Branch::Numbers;  // older Numbers documents
  return Branch::None;
}

ReadResult read_word_document(const ZipPackage& package, std::string_view file_name,
                              ReadBudget& budget) {
  // Chosen by that exact name, which the part's lookup finds first.
  auto part = open_part(package.archive, "word/document.xml", budget);
  if (!part) {
    return std::unexpected(ReadFailure(ReadError::Unreadable,
                                       "word/document.xml cannot be read: " + part.error().detail));
  }
  auto sheet = read_word_tables(*part, file_name, budget);
  if (!sheet) {
    // A failed table read is TooLarge only when it spent the budget, so an oversized document is
    // not reported as damaged.
    return std::unexpected(
        ReadFailure(budget.exhausted() ? ReadError::TooLarge : ReadError::Unreadable,
                    "word/document.xml: " + sheet.error()));
  }
  // Tables holding only white space give EmptyFile rather than a workbook of blank cells.
  if (!has_text(*sheet))
    return std::unexpected(ReadFailure(ReadError::EmptyFile, "no text in any cell"));
  Workbook book;
  book.sheets.push_back(std::move(*sheet));
  book.format = SourceFormat::WordTable;
  return book;
}

}  // namespace

ReadResult read_container(std::string_view file_name, std::span<const std::uint8_t> bytes) {
  auto package = open_zip_package(bytes);
  if (!package) return std::unexpected(std::move(package.error()));
  ReadBudget budget;
  switch (choose_branch(zip_entry_names(*package))) {
    case Branch::Workbook:
      return read_workbook_package(std::move(*package), budget);
    case Branch::Word:
      return read_word_document(*package, file_name, budget);
    case Branch::Numbers:
      return read_numbers_document(std::move(*package), budget);
    case Branch::None:
      break;
  }
  // Reached only when no branch claims the package.
  return std::unexpected(ReadFailure(ReadError::NotASchedule, "no workbook, Word or Numbers part"));
}

}  // namespace kestrova
