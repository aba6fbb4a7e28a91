/*
 * Opens a ZIP package over the caller's borrowed bytes and reads single entries from it. Archive
 * errors become read failures: too many entries is TooLarge, and every other open error is
 * Unreadable. The archive's own detail text is kept in the message.
 */
#include "core/read/read_zip.h"

namespace kestrova {

std::expected<ZipPackage, ReadFailure> open_zip_package(std::span<const std::uint8_t> bytes) {
  auto archive = ZipArchive::open(bytes);
  if (!archive) {
    // So many entries is a package too large to check, not a damaged one.
    const ReadError why = archive.error().error == ZipError::TooManyEntries ? ReadError::TooLarge
                                                                            : ReadError::Unreadable;
    return std::unexpected(
        ReadFailure(why, "the ZIP archive cannot be opened: " + archive.error().detail));
  }
  return ZipPackage{std::move(*archive)};
}

const std::vector<std::string>& zip_entry_names(const ZipPackage& package) {
  return package.archive.names();
}

ZipResult<Bytes> read_zip_entry(const ZipPackage& package, std::string_view name) {
  // The same kZipEntryCap is passed on every read, so no single entry is inflated past it,
  // whichever caller asks.
  return package.archive.read(name, kZipEntryCap);
}

}  // namespace kestrova
