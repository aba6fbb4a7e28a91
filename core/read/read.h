#pragma once
// The records every source reader produces and every later step consumes:
// sources, workbooks, sheets, cells, merged ranges and read errors; and the
// two helpers several readers share (file_stem, cell_notes). The readers
// themselves are declared where they are built: read_source.h,
// read_delimited.h, read_workbook.h, read_word.h, read_numbers.h.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.h"
#include "base/error.h"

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
enum class SourceFormat : std::uint8_t {
  Delimited = 0,
  Spreadsheet = 1,
  WordTable = 2,
  Numbers = 3
};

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

// The display text of a cell, read as a std::string_view. A text of up to 15
// bytes lives inside the value; a longer one is allocated once and shared by
// every copy (a workbook's shared string shown by many cells, a grid's copy of
// a sheet), so copying a cell never copies a long text. Immutable: assigning
// replaces the text. Copies may be used from different threads.
class CellText {
 public:
  static constexpr std::size_t kInline = 15;

  CellText() noexcept { bytes_[kInline] = 0; }
  CellText(std::string_view text);
  CellText(const std::string& text) : CellText(std::string_view(text)) {}
  CellText(const char* text) : CellText(std::string_view(text)) {}
  CellText(const CellText& other) noexcept;
  // Moves, reads and the end of an inline text are defined here, so that the
  // millions of cells of a large sheet pay no call for them.
  CellText(CellText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kInline] = 0;
  }
  CellText& operator=(const CellText& other) noexcept;
  CellText& operator=(CellText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.bytes_[kInline] = 0;
    }
    return *this;
  }
  ~CellText() { release(); }

  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  const char* data() const noexcept { return is_shared() ? block()->chars() : bytes_; }
  std::size_t size() const noexcept {
    return is_shared() ? block()->size : static_cast<std::size_t>(bytes_[kInline]);
  }
  bool empty() const noexcept { return size() == 0; }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  std::string_view::const_iterator begin() const noexcept { return view().begin(); }
  std::string_view::const_iterator end() const noexcept { return view().end(); }
  // Whether the text is held outside the value (and so shared by its copies).
  bool is_shared() const noexcept { return bytes_[kInline] == kSharedTag; }

  friend bool operator==(const CellText& a, const CellText& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const CellText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const CellText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const CellText& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend std::string operator+(const CellText& a, std::string_view b) {
    std::string out(a.view());
    out += b;
    return out;
  }
  friend std::string operator+(std::string_view a, const CellText& b) {
    std::string out(a);
    out += b.view();
    return out;
  }

 private:
  static constexpr char kSharedTag = static_cast<char>(0x80);
  struct Block {
    std::atomic<std::uint32_t> refs;
    std::size_t size;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
  };
  Block* block() const noexcept {
    Block* b;
    std::memcpy(&b, bytes_, sizeof b);
    return b;
  }
  void release() noexcept {
    if (is_shared()) release_block();
  }
  // Gives up this value's share of its shared text; the last share frees it.
  void release_block() noexcept;

  // Inline: the text in bytes_[0..14], its length in bytes_[15]. Shared: a
  // Block pointer in bytes_[0..7] and kSharedTag in bytes_[15].
  alignas(8) char bytes_[16];
};

std::ostream& operator<<(std::ostream& out, const CellText& text);

// One cell as read. text is always the display text; minutes (Time, DateTime),
// date (Date, DateTime) and number (Number) are meaningful only for the kinds
// that carry them.
struct Cell {
  CellText text;
  CellKind kind = CellKind::Empty;
  std::uint16_t minutes = 0;
  Date date;
  double number = 0;

  static Cell empty() { return Cell{}; }
  // Text when the text has a character that is not white space, else Empty.
  static Cell from_text(CellText text);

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
  // The rows an empty line of a delimited text came right before (indexes
  // into rows, ascending). Such a line gives no row, yet a table may end
  // there, as at a blank row of a workbook.
  std::vector<std::uint32_t> blank_lines;
};

struct Workbook {
  std::vector<Sheet> sheets;
  std::vector<std::string> notes;  // reader notes, in the order they arose
  // The names of sheets (or tables) that could not be read and were left out;
  // a note names each.
  std::vector<std::string> skipped_sheets;
  SourceFormat format = SourceFormat::Delimited;
};

// Why a source cannot be read. TooLarge: a recognised source that describes
// more than one read may keep or do (its cells, its text, the work of reading
// it), so it is refused whole rather than read in part.
enum class ReadError : std::uint8_t {
  EmptyFile = 0,
  NotASchedule = 1,
  Unreadable = 2,
  TooLarge = 3
};

// A failed read: the error the user sees and, for developers, which check
// fired and where ("xl/worksheets/sheet1.xml: XML MismatchedEndTag at 812").
using ReadFailure = Failure<ReadError>;

using ReadResult = std::expected<Workbook, ReadFailure>;

// The enumerators' names ("EmptyFile", "Spreadsheet", "DateTime", ...), for
// dumps and test messages.
std::string_view read_error_name(ReadError error);
std::string_view source_format_name(SourceFormat format);
std::string_view cell_kind_name(CellKind kind);

std::ostream& operator<<(std::ostream& out, const ReadFailure& failure);

// The sheet name taken from a file name: the last path component (after "/" or
// "\"), cut at its last ".".
std::string file_stem(std::string_view name);

// Whether any cell of the sheet shows text other than white space.
bool has_text(const Sheet& sheet);

// Empties spreadsheet error cells and counts formula-like texts, appending one
// note per count.
void cell_notes(std::vector<Row>& rows, std::vector<std::string>& notes);

// The name a pasted text's sheet is given: the program's own word, no text of
// the schedule.
inline constexpr std::string_view kPastedSheetName = "Pasted";

// The extensions of the files the program reads, in lower case, in the order
// the open dialog lists them.
inline constexpr std::array<std::string_view, 10> kScheduleExtensions = {
    "csv", "tsv", "txt", "xlsx", "xls", "xlsm", "xlsb", "ods", "numbers", "docx"};

// A lower-cased file extension as logs and diagnostics show it: none, or one
// of kScheduleExtensions, as it is; any other as "?". What follows a name's
// last full stop may be part of the name itself ("Crew roster for J.Okafor").
std::string_view shown_extension(std::string_view extension);

// The most characters a cell keeps: the largest cell spreadsheet programs
// hold. Past it a text is cut (at a character) with a note; a longer text is
// no schedule entry, and every later step would read it again and again.
inline constexpr std::size_t kMaxCellChars = 32'767;

// The last step of every read, over every sheet: removes the bidirectional
// embedding, override and isolate controls (U+202A to U+202E, U+2066 to
// U+2069) from cell texts, so that no text shows in another order than it is
// read ("Ann \u202EreteP" would show as "Ann Peter"), and cuts texts at
// kMaxCellChars with one note a sheet ("Crew: 1 cell ...", without the sheet
// name for a delimited text). A cell left blank becomes Empty. A text shared by
// many cells is changed once and stays shared.
void clean_cell_texts(Workbook& book);

}  // namespace kestrova
