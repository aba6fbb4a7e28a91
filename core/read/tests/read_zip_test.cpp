#include "core/read/read_zip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "failure_of.h"
#include "test_files.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

TEST(ReadZip, OpensAPackageAndReadsEntriesByExactName) {
  const Bytes file = testing::fixture_bytes("example-week-table.libreoffice.docx");
  ASSERT_FALSE(file.empty());
  auto package = open_zip_package(file);
  ASSERT_TRUE(package);
  const auto& names = zip_entry_names(*package);
  EXPECT_EQ(names.front(), "_rels/.rels");
  EXPECT_NE(std::find(names.begin(), names.end(), "word/document.xml"), names.end());

  const auto part = read_zip_entry(*package, "word/document.xml");
  ASSERT_TRUE(part);
  EXPECT_TRUE(as_text(*part).ends_with("</w:document>"));
  for (const char* missing : {"Word/document.xml", "./word/document.xml", "word/", "nothing"}) {
    const auto entry = read_zip_entry(*package, missing);
    ASSERT_FALSE(entry) << missing;
    EXPECT_EQ(entry.error().error, ZipError::NoSuchEntry) << missing;
  }

  // The package can be handed on whole; the bytes stay with the caller.
  ZipPackage moved = std::move(*package);
  EXPECT_TRUE(read_zip_entry(moved, "[Content_Types].xml"));
}

TEST(ReadZip, PackagesThatCannotBeOpenedAreUnreadable) {
  const Bytes file = testing::fixture_bytes("merged-table.libreoffice.docx");
  ASSERT_FALSE(file.empty());
  Bytes multi_disk = file;
  multi_disk[multi_disk.size() - 22 + 4] = 1;  // number of this disk
  struct Case {
    const char* what;
    Bytes bytes;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"first half only", Bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)),
       "the ZIP archive cannot be opened: Not a zip archive"},
      {"signature only", Bytes{0x50, 0x4B, 0x03, 0x04},
       "the ZIP archive cannot be opened: shorter than an end record"},
      {"nothing", Bytes{}, "the ZIP archive cannot be opened: shorter than an end record"},
      {"multi-disk", multi_disk,
       "the ZIP archive cannot be opened: Multi-disk zip archives not supported"},
  };
  for (const auto& c : cases) {
    const auto package = open_zip_package(c.bytes);
    EXPECT_EQ(testing::failure_of(package), ReadFailure(ReadError::Unreadable, c.detail)) << c.what;
  }
}

// A package may list as many entries as a ZIP holds without its 64-bit
// records; past that it is refused before its directory is read, as too large
// (a directory of millions of empty entries costs seconds to list).
TEST(ReadZip, PackagesListingMoreEntriesThanAZipHoldsAreTooLarge) {
  const auto archive = [](std::size_t count, bool zip64) {
    std::vector<testing::ZipFileEntry> entries(count);
    entries[0] = {.name = "word/document.xml", .data = "<w:document/>"};
    for (std::size_t i = 1; i < count; ++i) entries[i] = {.name = std::to_string(i), .method = 0};
    return testing::build_zip(entries, zip64);
  };
  // A small package whose ZIP64 record lists a great many entries: damaged.
  Bytes lying = archive(2, true);
  std::size_t at = lying.size() - 4;  // the ZIP64 end record, "PK\6\6"
  while (at > 0 &&
         !(lying[at] == 'P' && lying[at + 1] == 'K' && lying[at + 2] == 6 && lying[at + 3] == 6))
    --at;
  ASSERT_GT(at, 0u);
  lying[at + 24 + 5] = 1;  // the entries on this disk, 2 + 2^40
  lying[at + 32 + 5] = 1;  // the entries in all
  struct Case {
    const char* what;
    Bytes bytes;
    std::optional<ReadFailure> failure;  // none: the package opens
  };
  const std::vector<Case> cases = {
      {"one entry past the most", archive(kZipMaxEntries + 1, true),
       ReadFailure(ReadError::TooLarge, "the ZIP archive cannot be opened: 65536 entries listed")},
      {"more entries listed than the bytes can hold", lying,
       ReadFailure(
           ReadError::Unreadable,
           "the ZIP archive cannot be opened: more entries listed than the bytes can hold")},
      {"the most entries", archive(kZipMaxEntries, false), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto package = open_zip_package(c.bytes);
    if (c.failure) {
      EXPECT_EQ(testing::failure_of(package), *c.failure) << c.what;
    } else {
      ASSERT_TRUE(package) << c.what;
      EXPECT_EQ(zip_entry_names(*package).size(), kZipMaxEntries) << c.what;
      EXPECT_TRUE(read_zip_entry(*package, "word/document.xml")) << c.what;
    }
  }
}

}  // namespace
}  // namespace kestrova
