#include <algorithm>
#include <string_view>

#include "base/zip.h"
#include "core/read/read_numbers.h"

namespace kestrova {

namespace {

// Why an entry could not be taken out whole: the reason alone.
using EntryBytes = std::expected<Bytes, std::string>;

// One entry's bytes, inflated piece by piece and charged to the budget's work
// as they come.
EntryBytes entry_bytes(const ZipPackage& package, const std::string& name, ReadBudget& budget) {
  auto part = open_part(package.archive, name, budget);
  if (!part) return std::unexpected(part.error().detail);
  Bytes bytes;
  char piece[64 * 1024];
  for (;;) {
    const auto got = part->read(piece, sizeof piece);
    if (!got) return std::unexpected(part->failure_text());
    if (*got == 0) return bytes;
    bytes.insert(bytes.end(), piece, piece + *got);
  }
}

}  // namespace

std::expected<NumbersObjects, ReadFailure> read_numbers_objects(const ZipPackage& package,
                                                                ReadBudget& budget) {
  NumbersObjects objects;
  // The streams are kept (as the objects' payloads) and so count as text: no
  // more may be decompressed than the read may still keep, which bounds the
  // stream and the payloads copied from it together.
  std::size_t stream_budget = budget.text_left();
  for (const std::string& name : zip_entry_names(package)) {
    const std::string_view n = name;
    if (!n.starts_with("Index/") || !n.ends_with(".iwa")) continue;
    const auto entry = entry_bytes(package, name, budget);
    if (budget.exhausted()) {
      return std::unexpected(
          ReadFailure(ReadError::TooLarge, name + ": " + std::string(budget.reason())));
    }
    if (!entry) {
      if (!objects.skipped) objects.skipped = name + ": " + entry.error();
      continue;
    }
    const std::size_t before = stream_budget;
    if (auto added = add_numbers_entry(objects.table, *entry, stream_budget); !added) {
      return std::unexpected(ReadFailure(added.error().error, name + ": " + added.error().detail));
    }
    // The streams' bytes are kept as the objects' payloads.
    if (!budget.text(before - stream_budget)) {
      return std::unexpected(ReadFailure(ReadError::TooLarge, std::string(budget.reason())));
    }
  }
  return objects;
}

ReadResult read_numbers_document(ZipPackage package, ReadBudget& budget) {
  auto objects = read_numbers_objects(package, budget);
  if (!objects) return std::unexpected(objects.error());
  auto book = read_numbers_tables(objects->table, budget);
  if (!objects->skipped) return book;
  // With a part missing, a document that shows nothing failed for that part.
  if (!book && book.error().error == ReadError::Unreadable) {
    return std::unexpected(
        ReadFailure(ReadError::Unreadable, *objects->skipped + "; " + book.error().detail));
  }
  if (book && std::ranges::none_of(book->sheets, [](const Sheet& s) { return has_text(s); })) {
    return std::unexpected(ReadFailure(ReadError::Unreadable, *objects->skipped));
  }
  return book;
}

ReadResult read_numbers_document(ZipPackage package) {
  ReadBudget budget;
  return read_numbers_document(std::move(package), budget);
}

}  // namespace kestrova
