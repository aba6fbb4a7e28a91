#include "core/read/read_zip.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"
#include "test_files.h"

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

}  // namespace
}  // namespace kestrova
