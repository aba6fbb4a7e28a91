#pragma once
// The spreadsheet workbook reader: xlsx (and xlsm), xlsb, xls and ods. It
// offers exactly what the engine relies on: the kind of workbook, its sheets in
// workbook order (hidden ones included, with their state), the typed values of
// each sheet with their zero-based positions, and each sheet's merged regions.
//
// The reader streams: it hands each value to a sink as it is read and keeps no
// sheet in memory, so the sink decides what to keep and where to stop. Values
// and the texts they point to live only for the call that delivers them.
// Everything a file says is checked before it is trusted; what a whole read
// may inflate and scan is taken from the caller's ReadBudget.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/read_budget.h"
#include "base/utf8.h"
#include "base/zip.h"

namespace kestrova::spreadsheet {

enum class WorkbookKind : std::uint8_t { Xls, Xlsx, Xlsb, Ods };

// What a step of a read that may fail gives: nothing, or why it failed, for
// developers ("xl/worksheets/sheet1.xml: bad number at offset 412": which
// check refused, and where).
using Status = std::expected<void, std::string>;

struct Empty {
  bool operator==(const Empty&) const = default;
};
// A number the file holds as an integer.
struct Integer {
  std::int64_t value = 0;
  bool operator==(const Integer&) const = default;
};
struct Float {
  double value = 0;
  bool operator==(const Float&) const = default;
};
struct Text {
  std::string_view value;
  bool operator==(const Text&) const = default;
};
// Entry `index` of the workbook's shared strings (WorkbookReader::strings).
struct SharedText {
  std::uint32_t index = 0;
  bool operator==(const SharedText&) const = default;
};
struct Boolean {
  bool value = false;
  bool operator==(const Boolean&) const = default;
};
// A serial day count from 1899-12-30 whose cell format makes it a date-time, or
// (duration = true) an elapsed time. A workbook in the 1904 date system has its
// serials moved to the 1900 count already.
struct DateTimeSerial {
  double value = 0;
  bool duration = false;
  bool operator==(const DateTimeSerial&) const = default;
};
// A date or date-time written in ISO 8601 ("2026-10-12", "2026-10-12T07:30:00",
// or a time alone, "07:30:00"), as ods date values and xlsx "d" cells hold them.
struct IsoDateTime {
  std::string_view value;
  bool operator==(const IsoDateTime&) const = default;
};
// An elapsed time written as an ISO 8601 duration ("PT07H30M00S"), as ods time
// values hold them.
struct IsoDuration {
  std::string_view value;
  bool operator==(const IsoDuration&) const = default;
};
// 0 #DIV/0!, 1 #N/A, 2 #NAME?, 3 #NULL!, 4 #NUM!, 5 #REF!, 6 #VALUE!, 7 #DATA!
struct ErrorValue {
  std::uint8_t code = 0;
  bool operator==(const ErrorValue&) const = default;
};

using Value = std::variant<Empty, Integer, Float, Text, SharedText, Boolean, DateTimeSerial,
                           IsoDateTime, IsoDuration, ErrorValue>;

// Inclusive, zero-based.
struct MergedRegion {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  bool operator==(const MergedRegion&) const = default;
};

struct SheetInfo {
  std::string name;
  bool hidden = false;
};

// The most characters of a sheet name a read keeps. Spreadsheet programs write
// at most 31; only a crafted file has names of thousands, and one part shared
// by thousands of sheets so named cost gigabytes.
inline constexpr std::size_t kMaxSheetNameChars = 100;

// A sheet name cut after kMaxSheetNameChars characters (at a character's end).
inline std::string_view cut_sheet_name(std::string_view written) {
  return written.substr(0, utf8_prefix_bytes(written, kMaxSheetNameChars));
}

// A sheet name as a read keeps it: cut, its bytes taken from the budget's text
// like any kept text. Nothing once the budget is spent.
inline std::optional<std::string> kept_sheet_name(std::string_view written, ReadBudget& budget) {
  const std::string_view kept = cut_sheet_name(written);
  if (!budget.text(kept.size())) return std::nullopt;
  return std::string(kept);
}

// The workbook's shared strings: one pool of text, each string a span of it.
class StringTable {
 public:
  std::size_t size() const { return starts_.size() - 1; }
  std::string_view at(std::size_t i) const {
    return std::string_view(pool_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  // Appends a string, charging its bytes and its entry to the budget's text;
  // false when the budget is spent or the pool would pass 4 GiB.
  bool add(std::string_view text, ReadBudget& budget) {
    if (!budget.text(text.size() + sizeof(std::uint32_t))) return false;
    if (pool_.size() + text.size() > UINT32_MAX) return false;
    pool_ += text;
    starts_.push_back(static_cast<std::uint32_t>(pool_.size()));
    return true;
  }
  std::size_t bytes() const { return pool_.size(); }

 private:
  std::string pool_;
  std::vector<std::uint32_t> starts_ = {0};  // one past the last string's end at the back
};

// Where the contents of one sheet go as they are read.
class SheetSink {
 public:
  virtual ~SheetSink() = default;
  // A value at a position; a later value at the same position replaces it.
  // False when the sink takes no more: the reader then stops the sheet.
  virtual bool value(std::uint32_t row, std::uint32_t col, const Value& value) = 0;
  // A merged region of the sheet; false as for value.
  virtual bool merged(const MergedRegion& region) = 0;
};

// Where a workbook's sheets go, one after another in workbook order.
class WorkbookSink {
 public:
  virtual ~WorkbookSink() = default;
  // A sheet begins; its values and merged regions follow.
  virtual SheetSink& begin_sheet(const SheetInfo& info) = 0;
  // The sheet has ended: read whole, or failed with its reason (then what it
  // delivered is to be dropped). A sink that stopped a sheet gets the reason
  // "refused by the sink".
  virtual void end_sheet(const Status& read) = 0;
};

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  virtual WorkbookKind kind() const = 0;
  // The shared strings that SharedText values index (empty for ods).
  virtual const StringTable& strings() const = 0;
  // Reads every sheet into the sink, in workbook order. Fails only when the
  // workbook as a whole cannot be read on (markup that spans all sheets is
  // damaged, or the budget is spent); a sheet that cannot be read ends with
  // its reason and the next one follows.
  virtual Status read(WorkbookSink& sink) = 0;
};

using OpenResult = std::expected<std::unique_ptr<WorkbookReader>, std::string>;

// Opens an xls workbook (an OLE compound file). The bytes must stay alive and
// unchanged while the reader is used, and so must the budget.
OpenResult open_xls(std::span<const std::uint8_t> bytes, ReadBudget& budget);

// Opens a workbook package of the given kind (Xlsx, Xlsb or Ods), which the
// caller has told from the package's entry names. The archive's bytes and the
// budget must outlive the reader.
OpenResult open_package(ZipArchive archive, WorkbookKind kind, ReadBudget& budget);

// Tells a workbook package's kind from its entry names, in a fixed order:
// "xl/workbook.xml" (xlsx, xlsm), then "xl/workbook.bin" (xlsb), then
// "content.xml" (ods). Names are compared exactly.
std::optional<WorkbookKind> package_kind(const std::vector<std::string>& names);

// Opens workbook bytes of any kind: the compound-file signature for xls, a ZIP
// package told apart by package_kind; for tests and tools.
OpenResult open_workbook(std::span<const std::uint8_t> bytes, ReadBudget& budget);

}  // namespace kestrova::spreadsheet
