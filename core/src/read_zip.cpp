/*
 * Thin wrappers over ZipArchive: a failed open becomes ReadError::Unreadable, names come straight
 * from the archive, and every entry read is capped at kZipEntryLimit.
 */
#include "read_zip.h"

namespace kestrova {

std::expected<ZipPackage, ReadError> open_zip_package(std::span<const std::uint8_t> bytes) {
  auto archive = ZipArchive::open(bytes);
  if (!archive) return std::unexpected(ReadError::Unreadable);
  return ZipPackage{std::move(*archive)};
}

const std::vector<std::string>& zip_entry_names(const ZipPackage& package) {
  return package.archive.names();
}

std::optional<Bytes> read_zip_entry(const ZipPackage& package, std::string_view name) {
  return package.archive.read(name, kZipEntryLimit);
}

}  // namespace kestrova
