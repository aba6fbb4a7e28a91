/*
 * Turns a session and its analysis into a findings CSV and a check workbook, and reads a session
 * back out of such a workbook. On the workbook path, export_sheets first builds five ExportSheet
 * values of styled text cells: findings, week grid, cleaned schedule, matches, and a very hidden
 * state sheet that holds the session as JSON. check_workbook then writes the package parts around
 * those sheets. Every part numbers the sheets from one in the same order, so sheet n is the part
 * sheetn.xml with relationship rIdn, and a cell's style is written as its CellStyle code, which
 * indexes the cellXfs list kept in code order. restore_session goes the other way: a sheet sink
 * keeps only the state sheet's first-column texts, joins them in row order and parses the result
 * as JSON.
 */
#include "core/save/export.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "base/join.h"
#include "base/number_text.h"
#include "base/utf8.h"
#include "base/zip_writer.h"
#include "core/check/analyze.h"
#include "core/match/matching.h"
#include "core/text/lexicon.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova {

namespace {

// ---------------------------------------------------------------------------
// Texts shared by the sheets and the CSV

// "AM", "PM", "Half day": the week view's words, capitalised like the other
// columns of the cleaned schedule.
std::string part_of_day_text(PartOfDay part) {
  // Only a first byte that is a lower-case ASCII letter is upper-cased; a label starting with any
  // other character is returned unchanged.
  std::string text(part_of_day_label(part));
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

std::string row_date(Date date) {
  return date.format("%a %-m/%-d/%Y");
}

// ---------------------------------------------------------------------------
// The sheets

using ExportRow = std::vector<ExportCell>;

// Double booking and working while off share the red format, a missing booking takes amber, and an
// unstaffed job takes the patterned Nobody format; any kind outside these falls through to Plain.
CellStyle finding_style(FindingKind kind) {
  switch (kind) {
    case FindingKind::DoubleBooked:
    case FindingKind::AssignedWhileOff:
      return CellStyle::Red;
    case FindingKind::NotBooked:
      return CellStyle::Amber;
    case FindingKind::Unstaffed:
      return CellStyle::Nobody;
  }
  return CellStyle::Plain;
}

// What the check goes on with until a question is answered.
std::string reading_used_for_now(const Question& question) {
  // The question's own current reading wins; only when it has none do same-person and same-site
  // questions report "kept apart", and every other question gives an empty cell.
  if (auto current = question_view(question).current) return std::move(*current);
  if (std::holds_alternative<SamePerson>(question) || std::holds_alternative<SameSite>(question)) {
    return "kept apart";
  }
  return "";
}

// A row of a label and three blank cells before the text of a question or note.
ExportRow labelled_row(std::string_view label, std::string text) {
  // The label lands in column A and the text in column E, under the fifth header label
  // ("Question", "Note") that findings_sheet writes above these rows.
  ExportRow row = {{std::string(label), CellStyle::Plain}, {}, {}, {}};
  row.push_back({std::move(text), CellStyle::Wrapped});
  return row;
}

// The check's questions that no answer of the session covers: a question the
// user has answered stays in the analysis while the check still finds what it
// asks about, but it is not open.
std::vector<const Question*> open_questions(const Session& session, const Analysis& analysis) {
  // Answers cover questions by subject_key rather than by equality, so an answer covers any
  // question with the same key.
  std::set<std::string> answered;
  for (const AnswerItem& item : session.answers.items) answered.insert(subject_key(item.question));
  std::vector<const Question*> open;
  for (const Question& question : analysis.questions) {
    // With no answers the lookup is skipped and every question is open; the pointers point into
    // analysis.questions, so the analysis must outlive the result.
    if (answered.empty() || !answered.contains(subject_key(question))) open.push_back(&question);
  }
  return open;
}

ExportSheet findings_sheet(const Session& session, const Analysis& analysis) {
  // Six widths for the six finding columns; the header titles come from kFindingLabels, which
  // findings_csv also writes.
  ExportSheet sheet{.rows = {}, .widths = {20, 16, 22, 34, 70, 40}, .name = "Findings"};
  header_row(sheet, {kFindingLabels.begin(), kFindingLabels.end()});
  const std::vector<FindingRow> rows = finding_rows(analysis);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FindingRow& row = rows[i];
    // finding_rows lists findings first and info notes after them, so an index below
    // analysis.findings.size() is a finding and takes its kind's fill, while every later row is an
    // info note in grey text.
    const bool is_finding = i < analysis.findings.size();
    sheet.rows.push_back({
        {row[0], is_finding ? finding_style(analysis.findings[i].kind) : CellStyle::GreyText},
        {row[1], CellStyle::Plain},
        {row[2], CellStyle::Plain},
        {row[3], CellStyle::Plain},
        {row[4], CellStyle::Wrapped},
        {row[5], CellStyle::Wrapped},
    });
  }
  // A lone row says so, so the header never stands with nothing under it.
  if (rows.empty())
    sheet.rows.push_back({{"No problems found", CellStyle::Plain}, {}, {}, {}, {}, {}});
  // Findings that were counted but not listed are summed up in one row, with the text in column E.
  if (analysis.findings_more > 0)
    sheet.rows.push_back(
        labelled_row("", more_not_booked_text(analysis.findings_more) + " not listed"));
  const std::vector<const Question*> open = open_questions(session, analysis);
  const std::uint64_t more = analysis.questions_more;
  if (!open.empty() || more > 0) {
    // An empty row: sheet_xml writes no element for it but still counts it, so a blank spreadsheet
    // row separates the sections.
    sheet.rows.emplace_back();
    header_row(sheet, {"Still open", "", "", "", "Question", "Reading used for now"});
    for (const Question* question : open) {
      ExportRow row = labelled_row("Question", question_view(*question).text);
      row.push_back({reading_used_for_now(*question), CellStyle::Wrapped});
      sheet.rows.push_back(std::move(row));
    }
    // The questions the check asks but does not list come up as the listed
    // ones are answered; the workbook says only how many there are.
    if (more > 0) {
      // Example: more == 1 gives "1 more question not listed" and more == 3 gives "3 more
      // questions not listed".
      sheet.rows.push_back(labelled_row("", std::to_string(more) +
                                                (more == 1 ? " more question" : " more questions") +
                                                " not listed"));
    }
  }
  // The notes section appears only when the reading produced notes.
  if (!analysis.reading.notes.empty()) {
    sheet.rows.emplace_back();
    header_row(sheet, {"Notes", "", "", "", "Note"});
    for (const std::string& note : analysis.reading.notes) {
      sheet.rows.push_back(labelled_row("Note", note));
    }
  }
  return sheet;
}

CellStyle mark_style(const std::optional<CellMark>& mark) {
  // No mark keeps plain wrapped text; a Red mark gives the red fill, and any other mark gives
  // amber.
  if (!mark) return CellStyle::Wrapped;
  return *mark == CellMark::Red ? CellStyle::Red : CellStyle::Amber;
}

ExportSheet week_sheet(const WeekView& week) {
  ExportSheet sheet{.rows = {}, .widths = {24}, .name = "Week grid"};
  // There is one 24-wide name column, then one 22-wide column per date: with 7 dates, widths ends
  // up with 8 entries.
  sheet.widths.resize(1 + week.dates.size(), 22);
  std::vector<std::string> labels = {"Person"};
  // Labels stop at the shorter of dates and working, and a non-working day gets " (day off)" after
  // its label.
  for (std::size_t i = 0; i < week.dates.size() && i < week.working.size(); ++i) {
    labels.push_back(date_label(week.dates[i]) + (week.working[i] ? "" : " (day off)"));
  }
  header_row(sheet, labels);
  for (const PersonRow& person : week.people) {
    ExportRow row = {{person.name, CellStyle::Plain}};
    for (const PersonCell& cell : person.cells) {
      // A cell's items go one per line; sheet_xml keeps the line feeds, and the wrapped or marked
      // style shows them on separate lines.
      row.push_back({cell.items.joined("\n"), mark_style(cell.mark)});
    }
    sheet.rows.push_back(std::move(row));
  }
  // The job section gets its own header row, with plain date labels and no day-off marks.
  if (!week.jobs.empty()) {
    sheet.rows.emplace_back();
    labels = {"Job"};
    for (const Date& date : week.dates) labels.push_back(date_label(date));
    header_row(sheet, labels);
    for (const JobRow& job : week.jobs) {
      ExportRow row = {{job.name, CellStyle::Plain}};
      for (const JobCell& cell : job.cells) {
        // Three cases: a staffed cell lists its people, an unstaffed cell with nobody reads
        // "Nobody on it", and an unstaffed cell with people lists them with " (needs someone)".
        // Both unstaffed cases take the Nobody pattern.
        if (!cell.unstaffed) {
          row.push_back({cell.people.joined(", "), CellStyle::Wrapped});
        } else if (cell.people.empty()) {
          row.push_back({"Nobody on it", CellStyle::Nobody});
        } else {
          // Someone is there and the job still asks for more.
          row.push_back({cell.people.joined(", ") + " (needs someone)", CellStyle::Nobody});
        }
      }
      sheet.rows.push_back(std::move(row));
    }
  }
  return sheet;
}

std::string optional_text(const std::optional<std::string>& text) {
  return text.value_or("");
}

ExportSheet cleaned_sheet(const Analysis& analysis) {
  // Twelve widths for the twelve header labels below.
  ExportSheet sheet{.rows = {},
                    .widths = {12, 6, 22, 30, 10, 10, 8, 8, 30, 10, 22, 30},
                    .name = "Cleaned schedule"};
  header_row(sheet, {"Date", "Day", "Person", "Job", "Status", "Part of day", "Start", "End",
                     "Note", "Unstaffed", "Person as written", "Job as written"});
  // Each entry: its assignment, and its person where a whole-crew row gives
  // it one.
  std::vector<std::pair<const Assignment*, const std::string*>> entries;
  entries.reserve(entry_count(analysis));
  // Entries are collected in for_each_entry's order, and week.entry_names is indexed by that same
  // order.
  for_each_entry(analysis, [&](const Assignment& a, const std::string* person) {
    entries.emplace_back(&a, person);
  });
  const EntryNameList& names = analysis.week.entry_names;
  // The sort permutes indices instead of entries, so i still addresses the matching entry_names
  // element after sorting.
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto key = [&](std::size_t i) {
    const Assignment& a = *entries[i].first;
    return std::tuple(a.date, a.cell.sheet, a.cell.row, a.cell.col);
  };
  // The sort is stable, so entries with equal date, sheet, row and column keep their collection
  // order; the several people of one whole-crew row are an example.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
  for (const std::size_t i : order) {
    const Assignment& a = *entries[i].first;
    // A whole-crew row's person takes the place of the assignment's own person; either one may be
    // absent.
    const std::optional<std::string> written =
        entries[i].second ? std::optional<std::string>(*entries[i].second) : a.person;
    // The display names, or the names as written where the view has none.
    const EntryNames shown = i < names.size() ? names[i] : EntryNames{written, a.job};
    // When entry_names is shorter than the entries, the later entries show the written names;
    // optional_text turns an absent name into an empty cell.
    const std::string person = optional_text(shown.person);
    const std::string job = optional_text(shown.job);
    // The order of these fields must follow the twelve header labels above.
    const std::string cells[] = {
        iso(a.date),
        a.date.format("%a"),
        person,
        job,
        a.status ? std::string(off_kind_label(*a.status)) : "",
        a.part_of_day ? part_of_day_text(*a.part_of_day) : "",
        a.start ? clock_text(*a.start) : "",
        a.end ? clock_text(*a.end) : "",
        optional_text(a.note),
        a.unstaffed ? "Yes" : "",
        optional_text(written),
        optional_text(a.job),
    };
    // Every cell here is Plain, so an empty field produces no cell element at all in sheet_xml.
    ExportRow& row = sheet.rows.emplace_back();
    for (const std::string& text : cells) row.push_back({text, CellStyle::Plain});
  }
  return sheet;
}

ExportSheet matches_sheet(const Session& session, const Analysis& analysis) {
  ExportSheet sheet{.rows = {}, .widths = {10, 30, 30, 34}, .name = "Name and site matches"};
  header_row(sheet, {"Kind", "Written as", "Treated as", "Why"});
  // There is one row per chip, in analysis order; the chip indices held by findings refer to these
  // positions.
  for (const Chip& chip : analysis.chips) {
    sheet.rows.push_back({{chip.kind == ChipKind::Person ? "Person" : "Job", CellStyle::Plain},
                          {chip.written, CellStyle::Plain},
                          {chip.treated, CellStyle::Plain},
                          {std::string(match_reason_label(chip.reason)), CellStyle::Plain}});
  }
  if (analysis.chips.empty()) {
    sheet.rows.push_back({{"No names or jobs were matched.", CellStyle::Plain}, {}, {}, {}});
  }
  // Lists every answer the session holds, each question's text beside its answer label.
  if (!session.answers.items.empty()) {
    sheet.rows.emplace_back();
    header_row(sheet, {"Your answers", "Question", "Answer", ""});
    for (const AnswerItem& item : session.answers.items) {
      sheet.rows.push_back({{},
                            {question_view(item.question).text, CellStyle::Wrapped},
                            {answer_label(item.answer), CellStyle::Plain},
                            {}});
    }
  }
  return sheet;
}

ExportSheet state_sheet(const Session& session) {
  ExportSheet sheet{
      .rows = {}, .widths = {}, .name = std::string(kStateSheetName), .very_hidden = true};
  const std::string json = session_to_json(session);
  std::size_t at = 0;
  // The JSON is cut into pieces of at most kStatePieceChars code points, one per row in column A.
  // Counting with next_code_point keeps each cut between code points, so no well-formed UTF-8
  // sequence is split. restore_session joins the pieces back in row order.
  while (at < json.size()) {
    const std::size_t start = at;
    for (std::size_t chars = 0; chars < kStatePieceChars && at < json.size(); ++chars) {
      next_code_point(json, at);
    }
    sheet.rows.push_back({{json.substr(start, at - start), CellStyle::Plain}});
  }
  return sheet;
}

// ---------------------------------------------------------------------------
// The package

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kDocumentRelsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kContentTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// The style sheet around its cell formats: lines 3 to 6 before them, lines 8
// and 9 after; line 1 is the declaration, line 2 the root, line 7 the cell formats.
constexpr std::string_view kStyleLinesBefore[] = {
    R"(<fonts count="3"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font><font><sz val="11"/><color rgb="FF666666"/><name val="Calibri"/></font></fonts>)",
    R"(<fills count="5"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFF8C9C4"/><bgColor indexed="64"/></patternFill></fill><fill><patternFill patternType="solid"><fgColor rgb="FFFCE3A6"/><bgColor indexed="64"/></patternFill></fill><fill><patternFill patternType="lightUp"><fgColor rgb="FFB0B0B0"/><bgColor rgb="FFFFFFFF"/></patternFill></fill></fills>)",
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)",
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)",
};
constexpr std::string_view kStyleLinesAfter[] = {
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)",
    R"(</styleSheet>)",
};

// Each cell format's entry in the style sheet's cell formats (cellXfs), in
// the order of the codes: a cell's "s" attribute is its code.
struct StyleEntry {
  // The code this entry must sit at, and the xf element written for it.
  CellStyle style;
  std::string_view xf;
};
// Fill ids index the fills list above: 2 and 3 are the two solid fills and 4 the lightUp pattern.
// Font 1 is the bold font and font 2 the coloured one.
constexpr StyleEntry kCellStyles[] = {
    {CellStyle::Plain,
     R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"><alignment vertical="top"/></xf>)"},
    {CellStyle::Header,
     R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"><alignment vertical="top"/></xf>)"},
    {CellStyle::Red,
     R"(<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"},
    {CellStyle::Amber,
     R"(<xf numFmtId="0" fontId="0" fillId="3" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"},
    {CellStyle::Nobody,
     R"(<xf numFmtId="0" fontId="0" fillId="4" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"},
    {CellStyle::Wrapped,
     R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"},
    {CellStyle::GreyText,
     R"(<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"><alignment vertical="top"/></xf>)"},
};

// A compile-time check that entry i holds the CellStyle whose value is i, since sheet_xml writes
// that numeric code as the cell's "s" index into cellXfs.
constexpr bool styles_in_code_order() {
  for (std::size_t i = 0; i < std::size(kCellStyles); ++i) {
    if (static_cast<std::size_t>(kCellStyles[i].style) != i) return false;
  }
  return true;
}
static_assert(styles_in_code_order(), "a cell's style code is its entry's position");

// Appends name="value"; the value is already safe for XML.
void attribute(std::string& out, std::string_view name, std::string_view value) {
  // No escaping happens here; workbook_xml escapes the sheet name before passing it in, and the
  // other values are fixed or numeric.
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// The root start tag is left open so callers can add more attributes before they append '>'.
std::string root_start(std::string_view element, std::string_view ns) {
  std::string out(kXmlDeclaration);
  out += '<';
  out += element;
  attribute(out, "xmlns", ns);
  return out;
}

// sheets must equal the number of sheetN.xml parts that check_workbook adds. Each sheet gets its
// own override, while other .xml parts fall back to the xml Default.
std::string content_types(std::size_t sheets) {
  std::string out = root_start("Types", kContentTypesNs) + '>';
  out +=
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)";
  out += R"(<Default Extension="xml" ContentType="application/xml"/>)";
  out +=
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  out +=
      R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
  for (std::size_t n = 1; n <= sheets; ++n) {
    out += "<Override";
    attribute(out, "PartName", "/xl/worksheets/sheet" + std::to_string(n) + ".xml");
    attribute(out, "ContentType",
              "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    out += "/>";
  }
  return out + "</Types>";
}

void relationship(std::string& out, std::string_view id, std::string_view type,
                  std::string_view target) {
  out += "<Relationship";
  attribute(out, "Id", id);
  // The type is the document relationships namespace plus a suffix, such as
  // ".../relationships/worksheet".
  attribute(out, "Type", std::string(kDocumentRelsNs) + '/' + std::string(type));
  attribute(out, "Target", target);
  out += "/>";
}

// The package has a single relationship, which leads to the workbook part.
std::string package_rels() {
  std::string out = root_start("Relationships", kPackageRelsNs) + '>';
  relationship(out, "rId1", "officeDocument", "xl/workbook.xml");
  return out + "</Relationships>";
}

std::string workbook_xml(const std::vector<ExportSheet>& sheets) {
  std::string out = root_start("workbook", kMainNs);
  attribute(out, "xmlns:r", kDocumentRelsNs);
  // activeTab 0 opens the workbook on its first sheet, the findings.
  out += R"(><bookViews><workbookView activeTab="0"/></bookViews><sheets>)";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    out += "<sheet";
    attribute(out, "name", xml_escape(sheets[i].name));
    // sheetId and r:id both use i + 1, as do workbook_rels and content_types, so sheet i + 1
    // resolves to worksheets/sheet{i+1}.xml.
    attribute(out, "sheetId", n);
    if (sheets[i].very_hidden) attribute(out, "state", "veryHidden");
    attribute(out, "r:id", "rId" + n);
    out += "/>";
  }
  return out + "</sheets></workbook>";
}

std::string workbook_rels(std::size_t sheets) {
  std::string out = root_start("Relationships", kPackageRelsNs) + '>';
  for (std::size_t n = 1; n <= sheets; ++n) {
    relationship(out, "rId" + std::to_string(n), "worksheet",
                 "worksheets/sheet" + std::to_string(n) + ".xml");
  }
  // Styles take the next id after the sheets: with five sheets that is rId6.
  relationship(out, "rId" + std::to_string(sheets + 1), "styles", "styles.xml");
  return out + "</Relationships>";
}

std::string styles_xml() {
  std::string out = root_start("styleSheet", kMainNs) + '>';
  for (const std::string_view line : kStyleLinesBefore) {
    out += '\n';
    out += line;
  }
  out += "\n<cellXfs";
  attribute(out, "count", std::to_string(std::size(kCellStyles)));
  out += '>';
  for (const StyleEntry& entry : kCellStyles) out += entry.xf;
  out += "</cellXfs>";
  for (const std::string_view line : kStyleLinesAfter) {
    out += '\n';
    out += line;
  }
  return out;
}

// A ZIP local file header starts with "PK" followed by the bytes 3 and 4; anything shorter than
// four bytes fails the test.
bool starts_with_zip_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4;
}

}  // namespace

// ---------------------------------------------------------------------------
// Finding rows and the findings CSV

std::vector<FindingRow> finding_rows(const Analysis& analysis) {
  // Findings come first and info notes after, six fields each in kFindingLabels order;
  // findings_sheet styles rows by this order.
  std::vector<FindingRow> rows;
  rows.reserve(analysis.findings.size() + analysis.info.size());
  for (const Finding& finding : analysis.findings) {
    std::vector<std::string> matches;
    for (const std::uint64_t index : finding.chips) {
      // A chip index beyond analysis.chips is skipped rather than read.
      if (index >= analysis.chips.size()) continue;
      const Chip& chip = analysis.chips[index];
      matches.push_back("Treating " + chip.written + " as " + chip.treated);
    }
    // The site field uses the joined sites list and falls back to the single site only when that
    // list is empty.
    rows.push_back({std::string(finding_label(finding.kind)), row_date(finding.date),
                    optional_text(finding.person),
                    finding.sites.empty() ? optional_text(finding.site) : join(finding.sites, ", "),
                    finding.message, join(matches, "; ")});
  }
  for (const InfoNote& note : analysis.info) {
    rows.push_back({std::string(overlap_label(note.kind)), row_date(note.date), note.person,
                    join(note.sites, ", "), note.message, ""});
  }
  return rows;
}

Bytes findings_csv(const Analysis& analysis) {
  // The UTF-8 byte order mark comes first, so spreadsheet programs read the file as UTF-8.
  std::string out = "\xEF\xBB\xBF";
  auto field = [&](std::string_view text) {
    // A leading formula character would make a spreadsheet program run the text.
    std::string guarded;
    // Example: "=SUM(A1)" is written as "'=SUM(A1)". The guard comes before quoting, so the
    // prefixed text is still quoted if it also holds a comma, quote or line break.
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
      guarded = "'" + std::string(text);
      text = guarded;
    }
    // Only a field with a comma, quote, CR or LF is quoted, with any inner quotes doubled: a"b
    // becomes "a""b".
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
      out += text;
      return;
    }
    out += '"';
    for (const char c : text) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  };
  // Works on both the header array and a FindingRow; fields are joined by commas and each record
  // ends with a single LF.
  auto record = [&](const auto& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ',';
      field(row[i]);
    }
    out += '\n';
  };
  record(kFindingLabels);
  for (const FindingRow& row : finding_rows(analysis)) record(row);
  if (analysis.findings_more > 0) {
    // In a default row with only the fifth field set, the count lands under the message column and
    // the other fields stay empty.
    FindingRow more;
    more[4] = more_not_booked_text(analysis.findings_more) + " not listed";
    record(more);
  }
  return Bytes(out.begin(), out.end());
}

// ---------------------------------------------------------------------------
// The check workbook

void header_row(ExportSheet& sheet, const std::vector<std::string>& labels) {
  // Every label becomes a Header cell, empty labels included, so a blank header cell is still
  // written with the bold format.
  std::vector<ExportCell>& row = sheet.rows.emplace_back();
  for (const std::string& label : labels) row.push_back({label, CellStyle::Header});
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // Walks by code point so a multi-byte character is copied whole from the original bytes. Only
  // characters that XML 1.0 forbids are dropped: controls below 0x20 other than tab, LF and CR,
  // plus U+FFFE and U+FFFF.
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = next_code_point(text, i);
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += static_cast<char>(c);
        break;
      default:
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) break;
        if (c == 0xFFFD) {
          append_utf8(out, c);  // also for a byte that was not UTF-8
        } else {
          out.append(text.substr(start, i - start));
        }
    }
  }
  return out;
}

// Bijective base 26 from a zero-based position: 0 gives "A", 25 gives "Z" and 26 gives "AA". For
// 27, n = 28 yields 'B', then n = 1 yields 'A', reversed to "AB".
std::string column_letters(std::size_t position) {
  std::string letters;
  for (std::size_t n = position + 1; n > 0; n = (n - 1) / 26) {
    letters.push_back(static_cast<char>('A' + (n - 1) % 26));
  }
  std::reverse(letters.begin(), letters.end());
  return letters;
}

std::string sheet_xml(const ExportSheet& sheet) {
  std::string out = root_start("worksheet", kMainNs) + '>';
  // The frozen first row keeps the header in view while scrolling; a sheet with no rows gets no
  // pane.
  if (!sheet.very_hidden && !sheet.rows.empty()) {
    out +=
        R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)";
  }
  if (!sheet.widths.empty()) {
    out += "<cols>";
    for (std::size_t i = 0; i < sheet.widths.size(); ++i) {
      const std::string column = std::to_string(i + 1);
      out += "<col";
      attribute(out, "min", column);
      attribute(out, "max", column);
      // Each width becomes a customWidth column at its own one-based position.
      attribute(out, "width", shortest_decimal(sheet.widths[i]));
      attribute(out, "customWidth", "1");
      out += "/>";
    }
    out += "</cols>";
  }
  out += "<sheetData>";
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const auto& cells = sheet.rows[r];
    // An empty row writes nothing, but r still counts it, so row numbers match positions and the
    // skipped row shows as blank.
    if (cells.empty()) continue;
    const std::string number = std::to_string(r + 1);
    out += "<row";
    attribute(out, "r", number);
    out += '>';
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const ExportCell& cell = cells[k];
      // A Plain empty cell is omitted. An empty cell of any other style is still written, without
      // a value, so its fill or font shows.
      if (cell.text.empty() && cell.style == CellStyle::Plain) continue;
      out += "<c";
      attribute(out, "r", column_letters(k) + number);
      attribute(out, "s", std::to_string(static_cast<unsigned>(cell.style)));
      if (cell.text.empty()) {
        out += "/>";
        continue;
      }
      // An inline string keeps the text in the cell itself, with no shared string table;
      // xml:space="preserve" keeps leading and trailing spaces.
      attribute(out, "t", "inlineStr");
      out += R"(><is><t xml:space="preserve">)";
      out += xml_escape(cell.text);
      out += "</t></is></c>";
    }
    out += "</row>";
  }
  out += "</sheetData></worksheet>";
  return out;
}

// This order fixes the tab order and the part numbers, with the state sheet last.
std::vector<ExportSheet> export_sheets(const Session& session, const Analysis& analysis) {
  std::vector<ExportSheet> sheets;
  sheets.push_back(findings_sheet(session, analysis));
  sheets.push_back(week_sheet(analysis.week));
  sheets.push_back(cleaned_sheet(analysis));
  sheets.push_back(matches_sheet(session, analysis));
  sheets.push_back(state_sheet(session));
  return sheets;
}

Bytes check_workbook(const Session& session, const Analysis& analysis) {
  const std::vector<ExportSheet> sheets = export_sheets(session, analysis);
  ZipWriter zip;
  zip.add("[Content_Types].xml", content_types(sheets.size()));
  zip.add("_rels/.rels", package_rels());
  zip.add("xl/workbook.xml", workbook_xml(sheets));
  zip.add("xl/_rels/workbook.xml.rels", workbook_rels(sheets.size()));
  zip.add("xl/styles.xml", styles_xml());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    zip.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet_xml(sheets[i]));
  }
  return zip.finish();
}

// ---------------------------------------------------------------------------
// Restoring

namespace {

// Keeps the texts of the state sheet and where they stand; every other sheet
// is refused at its first value, so it is never read on.
class StateSheetSink final : public spreadsheet::WorkbookSink, spreadsheet::SheetSink {
 public:
  // strings_ is a reference, so the reader's string table must outlive the sink.
  explicit StateSheetSink(const spreadsheet::StringTable& strings) : strings_(strings) {}

  spreadsheet::SheetSink& begin_sheet(const spreadsheet::SheetInfo& info) override {
    // Only the first sheet named kStateSheetName is read; found_ stays set, so a later sheet with
    // that name is refused like any other.
    in_state_ = !found_ && info.name == kStateSheetName;
    found_ = found_ || in_state_;
    // The sink serves as its own sheet sink for every sheet; in_state_ decides whether values are
    // kept.
    return *this;
  }
  void end_sheet(const spreadsheet::Status& read) override {
    // A read failure counts only for the state sheet; other sheets are ended on purpose by
    // refusing their values.
    if (in_state_ && !read) failure_ = read.error();
    in_state_ = false;
  }
  bool value(std::uint32_t row, std::uint32_t col, const spreadsheet::Value& value) override {
    // Returning false refuses the value, which is how the other sheets are cut short.
    if (!in_state_) return false;
    // A later value at a position replaces the earlier one.
    texts_.erase({row, col});
    // An Empty value clears whatever stood at that position, so nothing from there is joined.
    if (std::holds_alternative<spreadsheet::Empty>(value)) return true;
    // left_ tracks the leftmost column that has held a non-empty value, and only that column is
    // joined.
    left_ = std::min(left_, col);
    if (const auto* t = std::get_if<spreadsheet::Text>(&value)) {
      texts_[{row, col}] = t->value;
    } else if (const auto* shared = std::get_if<spreadsheet::SharedText>(&value)) {
      // A shared text index outside the table stores nothing.
      if (shared->index < strings_.size()) texts_[{row, col}] = strings_.at(shared->index);
    }
    return true;
  }
  // Merged regions are accepted only inside the state sheet, like values.
  bool merged(const spreadsheet::MergedRegion&) override { return in_state_; }

  // The texts of the used range's first column, joined in row order; the
  // failure when there is no state sheet or it could not be read whole.
  std::expected<std::string, SessionFailure> joined() const {
    // A missing sheet is reported before a failed read.
    if (!found_)
      return std::unexpected(SessionFailure(SessionError::NoStateSheet, "no state sheet"));
    if (failure_) {
      return std::unexpected(
          SessionFailure(SessionError::NotASession, "the state sheet: " + *failure_));
    }
    std::string out;
    // The map orders by (row, column), so texts come out in row order and other columns are left
    // out; with no texts the result is the empty string.
    for (const auto& [at, text] : texts_) {
      if (at.second == left_) out += text;
    }
    return out;
  }

 private:
  const spreadsheet::StringTable& strings_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> texts_;  // by (row, column)
  std::uint32_t left_ = UINT32_MAX;
  bool in_state_ = false;
  bool found_ = false;
  std::optional<std::string> failure_;  // why the state sheet did not read whole
};

}  // namespace

SessionResult restore_session(std::span<const std::uint8_t> bytes) {
  // Only ZIP-based workbooks can carry a state sheet; nothing else is parsed.
  if (!starts_with_zip_signature(bytes))
    return std::unexpected(SessionFailure(SessionError::NotAWorkbook, "no ZIP signature"));
  ReadBudget budget;
  auto reader = spreadsheet::open_workbook(bytes, budget);
  // A failed open and a failed read both report NotAWorkbook; NoStateSheet and NotASession come
  // only from joined.
  if (!reader) return std::unexpected(SessionFailure(SessionError::NotAWorkbook, reader.error()));
  // Only the first column's texts count; numbers and anything to the right are
  // what a user may have typed.
  StateSheetSink sink((*reader)->strings());
  if (auto read = (*reader)->read(sink); !read)
    return std::unexpected(SessionFailure(SessionError::NotAWorkbook, read.error()));
  const auto joined = sink.joined();
  if (!joined) return std::unexpected(joined.error());
  // The joined JSON goes to session_from_json, and its result is returned as it stands.
  return session_from_json(*joined);
}

// ---------------------------------------------------------------------------
// The default save name

std::string default_save_name(const Analysis& analysis, const Settings& settings) {
  // The week comes from the reading's first date, or from settings.today when the reading has no
  // dates.
  const Date date =
      analysis.reading.dates.empty() ? settings.today : analysis.reading.dates.front();
  // Steps back date.weekday() days, keeping the date itself if add_days yields nothing; the file
  // name then embeds iso() of that day.
  const Date monday = date.add_days(-static_cast<std::int64_t>(date.weekday())).value_or(date);
  return "Schedule check - week of " + iso(monday) + ".xlsx";
}

}  // namespace kestrova
