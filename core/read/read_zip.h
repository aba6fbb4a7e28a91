#pragma once
// ZIP packages (xlsx, docx, ods, Numbers documents...): opening one from the
// file's bytes and taking single entries out of it by exact name.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/zip.h"
#include "core/read/read.h"

namespace kestrova {

// An opened package. It borrows the file's bytes: they must outlive it (it may
// be moved to another reader, the bytes stay where they are).
struct ZipPackage {
  ZipArchive archive;
};

// Opens the bytes as a package; Unreadable when the archive cannot be read (no
// end record, cut short, multi-disk, offsets outside the bytes...), TooLarge
// when it lists more than kZipMaxEntries entries.
std::expected<ZipPackage, ReadFailure> open_zip_package(std::span<const std::uint8_t> bytes);

// The names of all entries, directories included, in central-directory order;
// names not stored as UTF-8 are decoded from code page 437.
const std::vector<std::string>& zip_entry_names(const ZipPackage& package);

// The decompressed bytes of the entry with exactly this name, cut at
// kZipEntryCap (a cut entry's CRC-32 is not compared); nothing when the entry
// is missing, encrypted, uses a method other than stored or deflate, is damaged
// or fails its CRC-32 (the failure says which).
ZipResult<Bytes> read_zip_entry(const ZipPackage& package, std::string_view name);

}  // namespace kestrova
