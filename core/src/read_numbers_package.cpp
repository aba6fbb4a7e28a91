#include <string_view>

#include "read_numbers.h"

namespace kestrova {

std::expected<ObjectTable, ReadError> read_numbers_objects(const ZipPackage& package) {
  ObjectTable objects;
  std::size_t budget = kNumbersStreamLimit;
  for (const std::string& name : zip_entry_names(package)) {
    const std::string_view n = name;
    if (!n.starts_with("Index/") || !n.ends_with(".iwa")) continue;
    const auto entry = read_zip_entry(package, name);
    // An entry that cannot be read is skipped, but the first entry add_numbers_entry rejects ends
    // the whole read with its error.
    if (!entry) continue;
    if (auto added = add_numbers_entry(objects, *entry, budget); !added)
      return std::unexpected(added.error());
  }
  return objects;
}

ReadResult read_numbers_document(ZipPackage package) {
  auto objects = read_numbers_objects(package);
  if (!objects) return std::unexpected(objects.error());
  return read_numbers_tables(*objects);
}

}  // namespace kestrova
