#pragma once
// What a check is saved as, and how a saved check comes back.
//
// - The check workbook: an xlsx package with four visible sheets (findings, the
//   week grid, the cleaned schedule, the name and job matches) and a very hidden
//   sheet "KestrovaState" that carries the session's JSON. Its bytes are a pure
//   function of the session and the analysis: fixed templates, fixed part order,
//   fixed entry times.
// - Restoring: the session saved in such a workbook, also after a spreadsheet
//   program saved it again (xlsx, xlsb or ods), as long as the state sheet kept
//   its name and its text pieces in its first column.
// - The findings CSV and the rows it shares with the workbook's first sheet.
// - The name the save dialog proposes.
//
// Everything here is a pure function of its arguments: no lock, no file, any
// thread. Writing works in memory; a ZIP writer failure is a programming error
// (InternalError "zip entry", "zip write" or "zip finish").
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/check/analysis.h"
#include "core/model/session.h"
#include "core/read/read.h"
#include "core/save/session_file.h"

namespace kestrova {

// ---------------------------------------------------------------------------
// Finding rows and the findings CSV

// The findings' columns, as the CSV's header line and the Findings sheet's
// header row name them.
inline constexpr std::array<std::string_view, 6> kFindingLabels = {
    "Finding", "Date", "Person", "Job", "Details", "Matches used"};

// One text per column of kFindingLabels.
using FindingRow = std::array<std::string, kFindingLabels.size()>;

// One row per finding, in order, then one per information note. A row is a
// finding's exactly when its position is below the number of findings.
std::vector<FindingRow> finding_rows(const Analysis& analysis);

// The findings CSV: a UTF-8 byte-order mark, the header line and one line per
// finding row, each ending in a line feed, then, when the check counts days
// someone is not booked that it does not list, one line with only its Details
// saying how many ("12 more not-booked days not listed"). A field that a spreadsheet program
// would take for a formula (first character "=", "+", "-", "@", tab or carriage
// return) is led by an apostrophe.
Bytes findings_csv(const Analysis& analysis);

// ---------------------------------------------------------------------------
// The check workbook

// The cell formats of the workbook's style sheet. A cell names its format by
// the code, which is the format's position in the style sheet: the codes must
// not move.
enum class CellStyle : std::uint8_t {
  Plain = 0,
  Header = 1,    // bold
  Red = 2,       // double-booked, assigned while off
  Amber = 3,     // not booked
  Nobody = 4,    // unstaffed: hatched
  Wrapped = 5,   // long texts, unmarked week cells
  GreyText = 6,  // the first cell of an information note
};

struct ExportCell {
  std::string text;
  CellStyle style = CellStyle::Plain;
  bool operator==(const ExportCell&) const = default;
};

// One sheet as built in memory: rows top to bottom (a row may be empty), the
// column widths from column A on.
struct ExportSheet {
  std::vector<std::vector<ExportCell>> rows;
  std::vector<float> widths;
  std::string name;
  bool very_hidden = false;
  bool operator==(const ExportSheet&) const = default;
};

inline constexpr std::string_view kStateSheetName = "KestrovaState";
// Characters (Unicode scalar values) of session JSON per state-sheet cell, well
// below the 32,767 that spreadsheet programs allow in one cell.
inline constexpr std::size_t kStatePieceChars = 30'000;

// The bytes of the check workbook. Never fails on any input.
Bytes check_workbook(const Session& session, const Analysis& analysis);

// The five sheets of the check workbook, in their order.
std::vector<ExportSheet> export_sheets(const Session& session, const Analysis& analysis);
// Appends a row of header cells (CellStyle::Header), one per label; a label may be empty.
void header_row(ExportSheet& sheet, const std::vector<std::string>& labels);
// The worksheet part of one sheet.
std::string sheet_xml(const ExportSheet& sheet);
// Text made safe for XML character data and attribute values: tab, line feed
// and carriage return kept, other control characters and U+FFFE, U+FFFF dropped,
// " & < > escaped. A byte that is not UTF-8 becomes U+FFFD.
std::string xml_escape(std::string_view text);
// The letters of a column from its position (0 is A, 25 Z, 26 AA, 702 AAA).
std::string column_letters(std::size_t position);

// ---------------------------------------------------------------------------
// Restoring

// The session saved in a check workbook, or why there is none: the bytes are
// not a ZIP-based workbook (NotAWorkbook), it has no sheet named exactly
// "KestrovaState" (NoStateSheet), or that sheet does not read whole
// (NotASession) or its first column's texts, joined in row order, are not a
// session JSON that reads.
SessionResult restore_session(std::span<const std::uint8_t> bytes);

// ---------------------------------------------------------------------------
// The default save name

// "Schedule check - week of {Monday}.xlsx": the Monday of the week of the
// reading's first date, or of settings.today when the reading has no dates.
std::string default_save_name(const Analysis& analysis, const Settings& settings);

}  // namespace kestrova
