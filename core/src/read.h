#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.h"

namespace kestrova {

using Bytes = std::vector<std::uint8_t>;

// What the readers are given: a file's name and bytes, or a text (a paste, or
// an edited table as tab-separated text).
struct SourceFile {
  std::string name;  // the file's name; a directory part is accepted
  Bytes bytes;
};
struct SourceText {
  std::string text;
};
using SourceInput = std::variant<SourceFile, SourceText>;

// Which reader produced a workbook. Informational only.
enum class SourceFormat : std::uint8_t { Delimited = 0, Spreadsheet = 1, WordTable = 2, Numbers = 3 };

enum class CellKind : std::uint8_t {
  Empty = 0,
  Text = 1,
  Number = 2,
  Date = 3,
  Time = 4,
  DateTime = 5,
  Bool = 6,
  Error = 7,
};

// One cell as read. text is always the display text; minutes (Time, DateTime),
// date (Date, DateTime) and number (Number) are meaningful only for the kinds
// that carry them.
struct Cell {
  std::string text;
  CellKind kind = CellKind::Empty;
  std::uint16_t minutes = 0;
  Date date;
  double number = 0;

  static Cell empty() { return Cell{}; }
  // Text when the text has a character that is not white space, else Empty.
  static Cell from_text(std::string text);

  bool operator==(const Cell&) const = default;
};

// A merged block, inclusive at both ends, in the coordinates of Sheet::rows.
struct MergedRange {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  bool operator==(const MergedRange&) const = default;
};

using Row = std::vector<Cell>;

// One table as read. Rows may differ in length; a position beyond the end of a
// row is a blank cell.
struct Sheet {
  std::string name;
  std::vector<Row> rows;
  std::vector<MergedRange> merged;
};

struct Workbook {
  std::vector<Sheet> sheets;
  std::vector<std::string> notes;  // reader notes, in the order they arose
  SourceFormat format = SourceFormat::Delimited;
};

// Why a source cannot be read.
enum class ReadError : std::uint8_t { EmptyFile = 0, NotASchedule = 1, Unreadable = 2 };

using ReadResult = std::expected<Workbook, ReadError>;

// The enumerators' names ("EmptyFile", "Spreadsheet", "DateTime", ...), for
// dumps and test messages.
std::string_view read_error_name(ReadError error);
std::string_view source_format_name(SourceFormat format);
std::string_view cell_kind_name(CellKind kind);

// The sheet name taken from a file name: the last path component (after "/" or
// "\"), cut at its last ".".
std::string file_stem(std::string_view name);

// Empties spreadsheet error cells and counts formula-like texts, appending one
// note per count.
void cell_notes(std::vector<Row>& rows, std::vector<std::string>& notes);

// Guesses the delimiter of a text: tab, ",", ";" or "|", or none.
std::optional<char> sniff_delimiter(std::string_view text);

// Turns a decoded text into one sheet; text without a delimiter becomes one
// cell per line. Never fails: problems become notes.
Sheet read_delimited(std::string_view text, std::string sheet_name, std::vector<std::string>& notes);

// Recognises a source, decodes it and reads it into a workbook, or says why it
// cannot be read.
ReadResult read_source(const SourceInput& input);

// UTF-8 with each maximal invalid subsequence replaced by U+FFFD; a text that
// then holds U+FFFD anywhere gets one note.
std::string decode_lossy(std::string_view bytes, std::vector<std::string>& notes);
// The WHATWG decoders: malformed code units become U+FFFD silently.
std::string decode_utf16(std::string_view bytes, bool big_endian);
std::string decode_windows_1252(std::string_view bytes);

}  // namespace kestrova
