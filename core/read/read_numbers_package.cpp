#include <algorithm>
#include <string_view>

#include "core/read/read_numbers.h"

namespace kestrova {

std::expected<ObjectTable, ReadFailure> read_numbers_objects(const ZipPackage& package,
                                                             ReadBudget* budget) {
  ObjectTable objects;
  // The streams are kept (as the objects' payloads) and so count as text: no
  // more may be decompressed than the read may still keep, which bounds the
  // stream and the payloads copied from it together.
  std::size_t stream_budget = kNumbersStreamLimit;
  if (budget) stream_budget = std::min<std::uint64_t>(stream_budget, budget->text_left());
  for (const std::string& name : zip_entry_names(package)) {
    const std::string_view n = name;
    if (!n.starts_with("Index/") || !n.ends_with(".iwa")) continue;
    const auto entry = read_zip_entry(package, name);
    if (!entry) continue;
    const std::size_t before = stream_budget;
    if (auto added = add_numbers_entry(objects, *entry, stream_budget); !added) {
      return std::unexpected(ReadFailure(added.error().error, name + ": " + added.error().detail));
    }
    // The streams' bytes are kept as the objects' payloads.
    if (budget && (!budget->work(entry->size()) || !budget->text(before - stream_budget))) {
      return std::unexpected(ReadFailure(ReadError::TooLarge, std::string(budget->reason())));
    }
  }
  return objects;
}

ReadResult read_numbers_document(ZipPackage package, ReadBudget& budget) {
  auto objects = read_numbers_objects(package, &budget);
  if (!objects) return std::unexpected(objects.error());
  return read_numbers_tables(*objects, kNumbersWorkLimit, &budget);
}

ReadResult read_numbers_document(ZipPackage package) {
  ReadBudget budget;
  return read_numbers_document(std::move(package), budget);
}

}  // namespace kestrova
