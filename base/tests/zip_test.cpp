/*
 * Checks reading and writing of ZIP archives. Archives are built in memory by a test helper or by
 * ZipWriter and opened with ZipArchive. Entries are read whole under a byte cap, or streamed in
 * pieces through open_entry, and the two paths must give the same bytes or the same ZipError. The
 * cases cover stored and deflated data, exact and case-blind name lookup, damaged entries and
 * archives, caps that stop short of the CRC check, ZIP64, code page 437 names, a real Word
 * document, and the fixed layout ZipWriter writes.
 */
#include "base/zip.h"

#include "base/error.h"
#include "base/zip_writer.h"

// Designated initialisers below leave the optional fields to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_files.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

using ByteVec = std::vector<std::uint8_t>;
using testing::build_zip;
using TestEntry = testing::ZipFileEntry;

// Turns a whole read into one string: the entry's bytes as text, or "refused: " followed by the
// error's name. Success and refusal can then be compared the same way.
std::string text_of(const ZipResult<ByteVec>& bytes) {
  if (!bytes) return "refused: " + std::string(zip_error_name(bytes.error().error));
  return std::string(as_text(*bytes));
}

// The library's own per-entry cap. Full reads of the long text under it must succeed, so no entry
// here is cut.
constexpr std::uint64_t kCap = kZipEntryCap;

// The entry read as a stream in pieces of `piece` bytes; the reason when it
// does not open or a piece cannot be had.
std::expected<std::string, ZipError> streamed(const ZipArchive& archive, std::string_view name,
                                              std::uint64_t cap = kCap, std::size_t piece = 4096) {
  // A missing name gives NoSuchEntry, and an entry that will not open gives its own reason.
  const auto index = archive.find(name);
  if (!index) return std::unexpected(ZipError::NoSuchEntry);
  auto entry = archive.open_entry(*index, cap);
  if (!entry) return std::unexpected(entry.error().error);
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    const auto got = entry->read(buffer.data(), buffer.size());
    if (!got) {
      // A failed read with no recorded failure becomes NotAnArchive. No streamed case here expects
      // that code, so such a read shows up as a mismatch.
      if (!entry->failure()) return std::unexpected(ZipError::NotAnArchive);  // unexplained
      return std::unexpected(*entry->failure());
    }
    // A read of zero bytes marks the end of the entry and returns what was gathered.
    if (*got == 0) return out;
    out.append(buffer, 0, *got);
  }
}

// The text has two thousand numbered lines, far longer than the 1000-byte cap and the 4096-byte
// pieces used below, so caps and piece boundaries fall inside it.
const std::string kLong = [] {
  std::string s;
  for (int i = 0; i < 2000; ++i)
    s += "Richard Keller, 1420 Johnson St; line " + std::to_string(i) + "\n";
  return s;
}();

TEST(Zip, StoredAndDeflatedEntriesReadTheSame) {
  // A directory entry and an empty deflated entry sit beside the long ones, so zero-length data is
  // read both whole and streamed.
  const ByteVec zip = build_zip({
      {.name = "dir/", .data = "", .method = 0},
      {.name = "stored.txt", .data = kLong, .method = 0},
      {.name = "deflated.txt", .data = kLong, .method = 8},
      {.name = "empty.txt", .data = "", .method = 8},
  });
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->names(),
            (std::vector<std::string>{"dir/", "stored.txt", "deflated.txt", "empty.txt"}));
  EXPECT_EQ(text_of(archive->read("stored.txt", kCap)), kLong);
  EXPECT_EQ(text_of(archive->read("deflated.txt", kCap)), kLong);
  EXPECT_EQ(text_of(archive->read("empty.txt", kCap)), "");
  EXPECT_EQ(text_of(archive->read("dir/", kCap)), "");
  for (const char* name : {"stored.txt", "deflated.txt", "empty.txt", "dir/"}) {
    // Piece sizes from one byte up to one larger than any entry must all give the same text as the
    // whole read.
    for (std::size_t piece : {1, 7, 4096, 1 << 20})
      EXPECT_EQ(streamed(*archive, name, kCap, piece), text_of(archive->read(name, kCap))) << name;
  }
  // entry_size reports the unpacked length, here the full text, not the deflated size.
  EXPECT_EQ(archive->entry_size(*archive->find("deflated.txt")), kLong.size());
}

TEST(Zip, PartNamesMayDifferInLetterCase) {
  // Two pairs of names differ only in letter case, and indexes 0 to 3 follow the order given.
  const ByteVec zip = build_zip({{.name = "xl/SharedStrings.xml", .data = "first"},
                                 {.name = "XL/sharedstrings.xml", .data = "second"},
                                 {.name = "xl/styles.xml", .data = "exact"},
                                 {.name = "xl/Styles.xml", .data = "other"}});
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  EXPECT_FALSE(archive->find("xl/sharedStrings.xml"));
  // There is no exact match, so the first entry in archive order that matches without case is
  // chosen: index 0 over index 1.
  EXPECT_EQ(archive->find_ignoring_case("xl/sharedStrings.xml"), 0u);  // the first of the two
  // Both styles entries match without case, but index 3 matches exactly and so wins over the
  // earlier index 2.
  EXPECT_EQ(archive->find_ignoring_case("xl/Styles.xml"), 3u);         // an exact match wins
  EXPECT_EQ(archive->find_ignoring_case("xl/styles.xml"), 2u);
  // Case is ignored but length is not, so a prefix matches nothing.
  EXPECT_FALSE(archive->find_ignoring_case("xl/styles.xm"));
}

// The readers open a part by the name its format gives, found as
// find_ignoring_case finds it, and read it within the read's budget.
TEST(Zip, OpenPartReadsThePartFoundInAnyLetterCaseWithinTheBudget) {
  const ByteVec zip = build_zip({{.name = "xl/SharedStrings.xml", .data = "first"},
                                 {.name = "XL/sharedstrings.xml", .data = "second"},
                                 {.name = "xl/styles.xml", .data = "exact"},
                                 {.name = "xl/Styles.xml", .data = "other"}});
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  // Reads at most 64 bytes, enough for these short parts. A part that does not open shows
  // "refused:", while a read that fails shows "failed:" with the part's failure text.
  const auto read_part = [&](std::string_view name, ReadBudget& budget) -> std::string {
    auto part = open_part(*archive, name, budget);
    if (!part) return "refused: " + std::string(zip_error_name(part.error().error));
    std::string out(64, '\0');
    const auto got = part->read(out.data(), out.size());
    if (!got) return "failed: " + part->failure_text();
    out.resize(*got);
    return out;
  };
  struct Case {
    const char* what;
    const char* name;
    const char* read;
  };
  const Case cases[] = {
      {"an exact name", "xl/Styles.xml", "other"},
      {"an exact name before one in another case", "xl/styles.xml", "exact"},
      {"another case: the first entry of that name", "XL/SHAREDSTRINGS.XML", "first"},
      {"no such part", "xl/styles.xm", "refused: NoSuchEntry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadBudget budget;
    EXPECT_EQ(read_part(c.name, budget), c.read);
  }
  // A budget of 4 work bytes still lets the part open, but its first read fails with the budget's
  // reason.
  ReadBudget small(ReadBudget::Limits{.cells = 1, .text_bytes = 1, .work_bytes = 4});
  EXPECT_EQ(read_part("xl/styles.xml", small), "failed: work budget");
}

TEST(Zip, NamesMatchExactly) {
  // Two entries share one name, and reads return the first.
  const ByteVec zip = build_zip({{.name = "word/document.xml", .data = "first"},
                                 {.name = "word/document.xml", .data = "second"}});
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  EXPECT_EQ(text_of(archive->read("word/document.xml", kCap)), "first");
  // None of these are mapped to the stored name: there is no case folding, no stripping of a
  // leading ./ or /, no backslash taken as slash, no prefix match, and no match for an empty name.
  for (const char* other : {"Word/document.xml", "./word/document.xml", "/word/document.xml",
                            "word\\document.xml", "word/document.xm", ""}) {
    EXPECT_FALSE(archive->contains(other)) << other;
    EXPECT_EQ(text_of(archive->read(other, kCap)), "refused: NoSuchEntry") << other;
  }
}

TEST(Zip, UnreadableEntriesAreRefusedWithTheirReasonAndLeaveTheOthersReadable) {
  struct Case {
    const char* label;
    TestEntry entry;
    ZipError reason;  // whole and streamed alike
  };
  // A recorded size on either side of the real one is BadSize, and so is a size three bytes could
  // not deflate to. Damaged data, the encryption flag bit and methods other than store (0) and
  // deflate (8) each have their own reason.
  const std::vector<Case> cases = {
      {"crc mismatch, deflated",
       {.name = "x", .data = kLong, .crc = 0x12345678},
       ZipError::CrcMismatch},
      {"crc mismatch, stored",
       {.name = "x", .data = kLong, .method = 0, .crc = 0x12345678},
       ZipError::CrcMismatch},
      {"damaged deflate data",
       {.name = "x", .data = kLong, .corrupt_packed = true},
       ZipError::DamagedData},
      {"encrypted", {.name = "x", .data = kLong, .method = 0, .flags = 1}, ZipError::Encrypted},
      {"bzip2 method", {.name = "x", .data = kLong, .method = 12}, ZipError::UnsupportedMethod},
      {"lzma method", {.name = "x", .data = kLong, .method = 14}, ZipError::UnsupportedMethod},
      {"unassigned method", {.name = "x", .data = kLong, .method = 7}, ZipError::UnsupportedMethod},
      {"size larger than the data",
       {.name = "x", .data = kLong, .size = static_cast<std::uint32_t>(kLong.size() + 1)},
       ZipError::BadSize},
      {"size smaller than the data",
       {.name = "x", .data = kLong, .size = static_cast<std::uint32_t>(kLong.size() - 1)},
       ZipError::BadSize},
      {"size beyond any deflate ratio",
       {.name = "x", .data = "abc", .size = 200000000},
       ZipError::BadSize},
      {"bad local header signature",
       {.name = "x", .data = kLong, .bad_local_signature = true},
       ZipError::BadLocalHeader},
  };
  for (const auto& c : cases) {
    // Each bad entry is paired with a good one, so the refusal must stay with the bad entry while
    // ok still reads.
    const ByteVec zip = build_zip({c.entry, {.name = "ok", .data = "fine"}});
    auto archive = ZipArchive::open(zip);
    ASSERT_TRUE(archive) << c.label;
    const auto whole = archive->read("x", kCap);
    ASSERT_FALSE(whole) << c.label;
    EXPECT_EQ(zip_error_name(whole.error().error), zip_error_name(c.reason)) << c.label;
    // A whole read's error also carries a detail text beside its code.
    EXPECT_FALSE(whole.error().detail.empty()) << c.label;
    const auto stream = streamed(*archive, "x");
    ASSERT_FALSE(stream) << c.label;
    EXPECT_EQ(zip_error_name(stream.error()), zip_error_name(c.reason)) << c.label;
    EXPECT_EQ(text_of(archive->read("ok", kCap)), "fine") << c.label;
    EXPECT_EQ(streamed(*archive, "ok"), "fine") << c.label;
  }
}

TEST(Zip, CapCutsLongEntriesWithoutComparingTheCrc) {
  // Method 0 stores and method 8 deflates; each cap case runs under both.
  for (std::uint16_t method : {0, 8}) {
    const ByteVec zip = build_zip({{.name = "good", .data = kLong, .method = method},
                                   {.name = "bad-crc", .data = kLong, .method = method, .crc = 1}});
    auto archive = ZipArchive::open(zip);
    ASSERT_TRUE(archive);
    // A cap shorter than the entry gives its first 1000 bytes and skips the CRC check, so the
    // entry with a wrong CRC reads as well as the good one.
    EXPECT_EQ(text_of(archive->read("good", 1000)), kLong.substr(0, 1000)) << method;
    EXPECT_EQ(text_of(archive->read("bad-crc", 1000)), kLong.substr(0, 1000)) << method;
    EXPECT_EQ(text_of(archive->read("good", kLong.size())), kLong) << method;
    // At exactly the entry's length the whole entry is read, so the CRC counts.
    EXPECT_EQ(text_of(archive->read("bad-crc", kLong.size())), "refused: CrcMismatch") << method;
    // A cap of zero gives empty text, not a refusal.
    EXPECT_EQ(text_of(archive->read("good", 0)), "") << method;
    // Pieces of 333 bytes reach the 1000-byte cap inside the fourth piece, after 999 bytes, and
    // that piece gives only the last byte.
    EXPECT_EQ(streamed(*archive, "bad-crc", 1000, 333), kLong.substr(0, 1000)) << method;
    EXPECT_EQ(streamed(*archive, "bad-crc", kLong.size()), std::unexpected(ZipError::CrcMismatch))
        << method;
    EXPECT_EQ(streamed(*archive, "good", kLong.size()), kLong) << method;
  }
}

TEST(Zip, Zip64ArchiveReads) {
  // The helper's second argument builds the same two entries in the ZIP64 layout, and they must
  // read as they would from a plain archive.
  const ByteVec zip = build_zip({{.name = "a.xml", .data = "<a/>", .method = 0},
                                 {.name = "b.xml", .data = kLong, .method = 8}},
                                true);
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->names(), (std::vector<std::string>{"a.xml", "b.xml"}));
  EXPECT_EQ(text_of(archive->read("a.xml", kCap)), "<a/>");
  EXPECT_EQ(text_of(archive->read("b.xml", kCap)), kLong);
}

TEST(Zip, NamesAreUtf8OrCodePage437) {
  const ByteVec zip = build_zip({
      {.name = "caf\x82/men\xa4.txt", .data = "cp437"},  // é and ñ in code page 437
      {.name = "Mart\xc3\xadn.txt", .data = "utf8"},     // valid UTF-8 without the flag
      {.name = "\xb0\xe1\xff", .data = "graphics"},      // ░, ß and the no-break space
  });
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  // A name that is not valid UTF-8 is decoded from code page 437 into UTF-8, while a name that is
  // already valid UTF-8 stays as it is.
  EXPECT_EQ(archive->names(),
            (std::vector<std::string>{"café/menñ.txt", "Martín.txt", "\u2591\u00DF\u00A0"}));
  EXPECT_EQ(text_of(archive->read("café/menñ.txt", kCap)), "cp437");
  EXPECT_EQ(text_of(archive->read("Martín.txt", kCap)), "utf8");
  // Lookup goes by the decoded name, so the raw stored bytes find nothing.
  EXPECT_EQ(text_of(archive->read("caf\x82/men\xa4.txt", kCap)), "refused: NoSuchEntry");
}

TEST(Zip, DamagedArchivesDoNotOpen) {
  // The cases below are damaged copies of this archive, so it must open intact first.
  const ByteVec good = build_zip({{.name = "a", .data = kLong}, {.name = "b", .data = "b"}});
  ASSERT_TRUE(ZipArchive::open(good));
  struct Case {
    const char* label;
    ByteVec bytes;
    ZipError reason;
  };
  // Cutting the bytes anywhere, even by one byte at the end, loses the end record or the directory
  // it points to, and gives NotAnArchive.
  std::vector<Case> cases = {
      {"empty", {}, ZipError::NotAnArchive},
      {"signature only", {0x50, 0x4B, 0x03, 0x04}, ZipError::NotAnArchive},
      {"first half", ByteVec(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
       ZipError::NotAnArchive},
      {"last byte missing", ByteVec(good.begin(), good.end() - 1), ZipError::NotAnArchive},
      {"central directory cut", ByteVec(good.begin(), good.end() - 30), ZipError::NotAnArchive},
  };
  ByteVec multi_disk = good;
  // The end-of-central-directory record, 22 bytes when it has no comment, closes the bytes. Its
  // disk number at offset 4, set to 1, claims a multi-disk archive.
  multi_disk[multi_disk.size() - 22 + 4] = 1;  // number of this disk
  cases.push_back({"multi-disk", multi_disk, ZipError::BadDirectory});
  ByteVec offset_out = good;
  // Offset 16 of that record holds the directory's start as four little-endian bytes. Setting the
  // top byte to 0x7F moves the start far past the end.
  offset_out[offset_out.size() - 22 + 16 + 3] =
      0x7F;  // central directory offset far beyond the bytes
  cases.push_back({"directory offset outside", offset_out, ZipError::BadDirectory});
  ByteVec random(2048);
  std::uint32_t x = 20261012;
  // A fixed linear congruential sequence fills the 2048 bytes, so every run checks the same bytes.
  for (auto& b : random) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
  cases.push_back({"random bytes", random, ZipError::NotAnArchive});
  for (const auto& c : cases) {
    const auto archive = ZipArchive::open(c.bytes);
    ASSERT_FALSE(archive) << c.label;
    EXPECT_EQ(zip_error_name(archive.error().error), zip_error_name(c.reason))
        << c.label << ": " << archive.error().detail;
  }
}

TEST(Zip, EmptyArchiveOpensWithNoNames) {
  auto archive = ZipArchive::open(build_zip({}));
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->names().empty());
}

TEST(Zip, RealWordDocument) {
  // A stored .docx fixture with ten parts, whose word/document.xml is 18138 bytes and begins with
  // an XML declaration.
  const ByteVec bytes = testing::fixture_bytes("merged-table.libreoffice.docx");
  ASSERT_FALSE(bytes.empty());
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->names().size(), 10u);
  EXPECT_TRUE(archive->contains("[Content_Types].xml"));
  const auto doc = archive->read("word/document.xml", kCap);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->size(), 18138u);
  EXPECT_TRUE(as_text(*doc).starts_with("<?xml"));
  // Moving the archive keeps names and lookups working.
  ZipArchive moved = std::move(*archive);
  EXPECT_TRUE(moved.read("word/styles.xml", kCap));
}

// ---------------------------------------------------------------------------
// Writing

// Every local and central header of an archive: its method, DOS time and date.
struct HeaderFields {
  std::uint32_t signature;
  std::uint16_t method, time, date;
  bool operator==(const HeaderFields&) const = default;
};
// Scans every byte position for the local (PK 3 4) and central (PK 1 2) header signatures. It
// reads method, time and date as little-endian values at each header's fixed offsets. Positions
// within 46 bytes of the end, the size of a central header's fixed part, are not scanned.
std::vector<HeaderFields> header_fields(const ByteVec& b) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
  std::vector<HeaderFields> out;
  for (std::size_t at = 0; at + 46 <= b.size(); ++at) {
    if (b[at] != 'P' || b[at + 1] != 'K') continue;
    if (b[at + 2] == 3 && b[at + 3] == 4)
      out.push_back({0x0403, u16(at + 8), u16(at + 10), u16(at + 12)});
    if (b[at + 2] == 1 && b[at + 3] == 2)
      out.push_back({0x0201, u16(at + 10), u16(at + 12), u16(at + 14)});
  }
  return out;
}

ByteVec written_zip() {
  ZipWriter writer;
  // No method is given here, and the header check below shows the default is deflate.
  writer.add("b/second.xml", std::string(5000, 'x'));
  // An empty part that is deflated and three raw bytes that are stored put both methods and zero
  // length in the archive.
  writer.add("[Content_Types].xml", "", ZipMethod::Deflate);
  writer.add("stored.bin", std::string("\0\1\2", 3), ZipMethod::Store);
  return writer.finish();
}

TEST(ZipWriter, EntriesReadBackInOrderWithFixedTimes) {
  const ByteVec bytes = written_zip();
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive);
  // Entries keep the order they were added in; names are not sorted.
  EXPECT_EQ(archive->names(),
            (std::vector<std::string>{"b/second.xml", "[Content_Types].xml", "stored.bin"}));
  EXPECT_EQ(archive->read("b/second.xml", kCap), ByteVec(5000, 'x'));
  EXPECT_EQ(archive->read("[Content_Types].xml", kCap), ByteVec{});
  EXPECT_EQ(archive->read("stored.bin", kCap), (ByteVec{0, 1, 2}));
  // Local headers, then the central directory: deflate unless asked to store,
  // and 1980-01-01 00:00 everywhere.
  EXPECT_EQ(header_fields(bytes), (std::vector<HeaderFields>{{0x0403, 8, 0, 0x21},
                                                             {0x0403, 8, 0, 0x21},
                                                             {0x0403, 0, 0, 0x21},
                                                             {0x0201, 8, 0, 0x21},
                                                             {0x0201, 8, 0, 0x21},
                                                             {0x0201, 0, 0, 0x21}}));
  // The same entries give the same bytes.
  EXPECT_EQ(written_zip(), bytes);
}

TEST(ZipWriter, EmptyArchiveAndDuplicateNames) {
  ZipWriter empty;
  auto archive = ZipArchive::open(empty.finish());
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->names().empty());

  ZipWriter twice;
  twice.add("a", "1");
  // The writer refuses a repeated name by throwing, although the reader accepts such archives and
  // returns the first entry.
  EXPECT_THROW(twice.add("a", "2"), InternalError);
}

}  // namespace
}  // namespace kestrova
