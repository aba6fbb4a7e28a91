/*
 * Tests the export module end to end: a Session and an Analysis become finding rows and a findings
 * CSV, then five ExportSheet values, then sheet XML, and finally the bytes of an xlsx package from
 * check_workbook. restore_session reads such a package back, and the tests require the very
 * Session that went in. The samples supply one answered session and one sample week, and most
 * expected texts below are traced from those two. Later sections lean on earlier ones, for example
 * by comparing package parts against sheet_xml output or sheets against finding_rows.
 */
#include "core/save/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "base/zip.h"
#include "check_samples.h"
#include "core/check/example.h"
#include "core/save/session_file.h"
#include "test_files.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::string>;
using samples::sheet_texts;
using samples::ymd;

// Copies the bytes unchanged into a std::string, so CSV and XML output can be compared with string
// literals; nothing is decoded.
std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Collects the styles of one row in cell order. rows.at throws std::out_of_range for a missing
// row, so a sheet that is too short fails the test rather than reading past the end.
std::vector<CellStyle> sheet_styles(const ExportSheet& sheet, std::size_t row) {
  std::vector<CellStyle> out;
  for (const auto& cell : sheet.rows.at(row)) out.push_back(cell.style);
  return out;
}

// ---------------------------------------------------------------------------
// Finding rows and the findings CSV

TEST(FindingRows, FindingsThenNotes) {
  // The six rows match the lines of the whole-file CSV test further down, in the same order.
  const Analysis analysis = samples::week_analysis();
  const std::vector<FindingRow> rows = finding_rows(analysis);
  // The first row shows the column rules: the date carries a weekday and a four-digit year, jobs
  // are joined with ", " and the matches used are joined with "; ".
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (FindingRow{"Double-booked", "Wed 10/14/2026", "Richard Keller",
                                 "1420 Johnson St, Smith remodel",
                                 "Richard Keller is at 1420 Johnson St and Smith remodel on Wed "
                                 "10/14.",
                                 "Treating Rick K as Richard Keller; Treating 1420 Johnson Street "
                                 "as 1420 Johnson St"}));
  // A chip index past the end of the list is skipped.
  EXPECT_EQ(rows[1][5], "Treating Johnson job as 1420 Johnson St");
  // Columns with nothing to show stay as empty strings, so every FindingRow keeps all six fields.
  EXPECT_EQ(rows[2], (FindingRow{"Not booked", "Thu 10/15/2026", "Carlos Navarro", "",
                                 "Carlos Navarro has nothing on Thu 10/15.", ""}));
  // An unstaffed finding names its one job under Job, and nobody.
  EXPECT_EQ(rows[3], (FindingRow{"Unstaffed", "Fri 10/16/2026", "", "North Lot",
                                 "North Lot still needs someone on Fri 10/16.", ""}));
  // Two jobs on one day share the Job column, joined with ", ", and the details name both of them.
  EXPECT_EQ(rows[4],
            (FindingRow{"Split day", "Mon 10/12/2026", "Dan Lee", "Parker kitchen, Oak Ridge Apts",
                        "Dan Lee splits Mon 10/12 between Parker kitchen and Oak Ridge "
                        "Apts at different times.",
                        ""}));
  // Only the label is checked here; the whole-file CSV test pins the other fields of this last
  // row.
  EXPECT_EQ(rows[5][0], "Shop and a job");
}

// With no findings the CSV holds just the UTF-8 byte order mark (EF BB BF), the header and a
// newline. It has no "No problems found" row, unlike the Findings sheet in the error test.
TEST(FindingsCsv, EmptyAnalysisIsTheMarkAndTheHeader) {
  EXPECT_EQ(text_of(findings_csv(Analysis{})),
            "\xEF\xBB\xBF"
            "Finding,Date,Person,Job,Details,Matches used\n");
}

// Each case puts one text in the Person column and gives the exact CSV field expected for it. A
// field gets double quotes when it holds a comma, a quote, LF or CR, and inner quotes are doubled.
// A leading = + - @ tab or CR gets an apostrophe in front. Both rules can apply at once, as with
// "\rx" and "=a,b".
TEST(FindingsCsv, QuotingAndFormulaGuards) {
  const struct {
    std::string person;
    std::string_view field;
  } cases[] = {
      {"Dan Lee", "Dan Lee"},
      {"", ""},
      {"Lee, Dan", "\"Lee, Dan\""},
      {"Dan \"D\" Lee", "\"Dan \"\"D\"\" Lee\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+1", "'+1"},
      {"-Annex", "'-Annex"},
      {"@home", "'@home"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},  // guarded, and quoted for the carriage return
      {" =x", " =x"},       // only the first character counts
      {"=a,b", "\"'=a,b\""},
      {"Mart\u00EDn", "Mart\u00EDn"},
  };
  // Every case builds a single DuplicateEntry info with no jobs and details "m". So the line reads
  // "Listed twice", then the date, then the field, then an empty Job and "m", and it ends with a
  // comma for the empty Matches used column.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.person);
    Analysis analysis;
    // 2026-10-10 is a Saturday, so the date is written "Sat 10/10/2026".
    analysis.info.push_back({OverlapKind::DuplicateEntry, ymd(2026, 10, 10), c.person, {}, "m"});
    EXPECT_EQ(text_of(findings_csv(analysis)),
              "\xEF\xBB\xBF"
              "Finding,Date,Person,Job,Details,Matches used\nListed twice,Sat 10/10/2026," +
                  std::string(c.field) + ",,m,\n");
  }
}

// Rows end with a bare \n. Only fields that need quoting get quotes, such as the comma-joined
// jobs, and the accented names pass through as UTF-8 bytes.
TEST(FindingsCsv, WholeFile) {
  EXPECT_EQ(text_of(findings_csv(samples::week_analysis())),
            "\xEF\xBB\xBF"
            "Finding,Date,Person,Job,Details,Matches used\n"
            "Double-booked,Wed 10/14/2026,Richard Keller,\"1420 Johnson St, Smith remodel\","
            "Richard Keller is at 1420 Johnson St and Smith remodel on Wed 10/14.,"
            "Treating Rick K as Richard Keller; Treating 1420 Johnson Street as 1420 Johnson St\n"
            "Assigned while off,Thu 10/15/2026,Mart\u00EDn Ch\u00E1vez,Oak Ridge Apts,"
            "Mart\u00EDn Ch\u00E1vez is on PTO on Thu 10/15 but is also on Oak Ridge Apts.,"
            "Treating Johnson job as 1420 Johnson St\n"
            "Not booked,Thu 10/15/2026,Carlos Navarro,,Carlos Navarro has nothing on Thu 10/15.,\n"
            "Unstaffed,Fri 10/16/2026,,North Lot,North Lot still needs someone on Fri 10/16.,\n"
            "Split day,Mon 10/12/2026,Dan Lee,\"Parker kitchen, Oak Ridge Apts\","
            "Dan Lee splits Mon 10/12 between Parker kitchen and Oak Ridge Apts at different "
            "times.,\n"
            "Shop and a job,Wed 10/14/2026,Elena Flores,\"Oak Ridge Apts, Shop\","
            "Elena Flores is at Oak Ridge Apts and Shop on Wed 10/14.,\n");
}

// ---------------------------------------------------------------------------
// The default save name

TEST(DefaultSaveName, MondayOfTheFirstDate) {
  // The name uses the Monday of the week that holds the first date. Wed 2026-10-07 gives 10-05.
  // Mon 10-12 gives itself. Sun 10-18 gives 10-12, so Sunday counts with the Monday before it. Sun
  // 2027-01-03 gives 2026-12-28, across the year boundary, while the later date 01-04 is ignored.
  // Without dates, today is used: Sat 2026-10-10 gives 10-05.
  const struct {
    std::vector<Date> dates;
    Date today;
    std::string_view name;
  } cases[] = {
      {{ymd(2026, 10, 7), ymd(2026, 10, 10)},
       ymd(2030, 1, 1),
       "Schedule check - week of 2026-10-05.xlsx"},
      {{ymd(2026, 10, 12)}, ymd(2030, 1, 1), "Schedule check - week of 2026-10-12.xlsx"},
      {{ymd(2026, 10, 18)}, ymd(2030, 1, 1), "Schedule check - week of 2026-10-12.xlsx"},
      {{ymd(2027, 1, 3), ymd(2027, 1, 4)},
       ymd(2030, 1, 1),
       "Schedule check - week of 2026-12-28.xlsx"},
      {{}, ymd(2026, 10, 10), "Schedule check - week of 2026-10-05.xlsx"},
  };
  // In the cases that have dates, today is set to a far-off year, which shows it has no effect on
  // the name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis analysis;
    analysis.reading.dates = c.dates;
    Settings settings;
    settings.today = c.today;
    EXPECT_EQ(default_save_name(analysis, settings), c.name);
  }
}

// ---------------------------------------------------------------------------
// Sheet XML

TEST(CheckWorkbook, ColumnLetters) {
  // Column letters count in bijective base 26, with no zero digit. 25 gives Z and 26 gives AA. 701
  // = 26 + 676 - 1 gives ZZ. 18277 = 26 + 676 + 17576 - 1 gives ZZZ, and the next position starts
  // four letters.
  const struct {
    std::size_t position;
    std::string_view letters;
  } cases[] = {{0, "A"},   {1, "B"},    {25, "Z"},    {26, "AA"},     {27, "AB"},     {51, "AZ"},
               {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}, {18278, "AAAA"}};
  for (const auto& c : cases) EXPECT_EQ(column_letters(c.position), c.letters) << c.position;
}

// Escaping turns double quotes, ampersands and angle brackets into entities and leaves apostrophes
// as they are. It keeps tab, LF and CR, drops NUL and the other C0 controls, and keeps DEL. It
// also drops U+FFFE and U+FFFF, and replaces a byte that is not valid UTF-8 with U+FFFD.
TEST(CheckWorkbook, XmlEscape) {
  const struct {
    std::string_view text;
    std::string_view escaped;
  } cases[] = {
      {"plain", "plain"},
      {"a \"b\" & <c> 'd'", "a &quot;b&quot; &amp; &lt;c&gt; 'd'"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string_view("nul\0x", 5), "nulx"},
      {"\x01\x08\x0B\x0C\x1F|\x7F", "|\x7F"},
      {"\uFFFE\uFFFF\uFFFD\u00E9\U0001F600", "\uFFFD\u00E9\U0001F600"},
      {"bad\xFFutf8", "bad\uFFFDutf8"},
  };
  // The case text is streamed on failure, so a mismatch shows which input produced it.
  for (const auto& c : cases) EXPECT_EQ(xml_escape(c.text), c.escaped) << c.text;
}

// Checks the exact XML for a small sheet. The header row freezes a pane at A2, and each width
// becomes one col element written in its shortest form, so 8.5 and 0.1 appear as written.
TEST(CheckWorkbook, SheetXml) {
  // The widths are floats; the third one checks that a small fraction is written as 0.1 and not
  // rounded to zero or padded.
  ExportSheet sheet{.rows = {}, .widths = {20, 8.5f, 0.1f}, .name = "S"};
  // header_row gives each cell the Header style (s="1"). The empty second header cell is still
  // written, as a styled cell with no value, B1.
  header_row(sheet, {"Head", ""});
  // The blank row leaves no row element at all, yet rows keep their index: the next row is written
  // as r="3".
  sheet.rows.push_back({});  // a blank row writes nothing
  // In this row the empty Plain cells are left out (A3 and D3). The empty Wrapped cell stays as
  // s="5" with no text. The \x02 control character disappears from "a<b>". The style numbers
  // follow the cellXfs order checked in the package test: Plain 0, Header 1, Red 2, Wrapped 5.
  sheet.rows.push_back({{"", CellStyle::Plain},
                        {"", CellStyle::Wrapped},
                        {"a<b>\x02", CellStyle::Red},
                        {"", CellStyle::Plain},
                        {"x", CellStyle::Plain}});
  EXPECT_EQ(sheet_xml(sheet),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
            "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
            "<cols><col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/>"
            "<col min=\"2\" max=\"2\" width=\"8.5\" customWidth=\"1\"/>"
            "<col min=\"3\" max=\"3\" width=\"0.1\" customWidth=\"1\"/></cols><sheetData>"
            "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Head"
            "</t></is></c><c r=\"B1\" s=\"1\"/></row>"
            "<row r=\"3\"><c r=\"B3\" s=\"5\"/><c r=\"C3\" s=\"2\" t=\"inlineStr\"><is>"
            "<t xml:space=\"preserve\">a&lt;b&gt;</t></is></c><c r=\"E3\" s=\"0\" "
            "t=\"inlineStr\"><is><t xml:space=\"preserve\">x</t></is></c></row>"
            "</sheetData></worksheet>");

  // Very hidden: no pane; no widths: no cols; no rows: no pane either.
  const std::string_view empty_data = "<sheetData></sheetData></worksheet>";
  // A very hidden sheet gets no frozen pane even though it has a row, and empty widths mean no
  // cols element.
  ExportSheet hidden{
      .rows = {{{"x", CellStyle::Plain}}}, .widths = {}, .name = "H", .very_hidden = true};
  // The hidden sheet's XML is built once and searched twice, once for the pane and once for the
  // widths.
  const std::string hidden_xml = sheet_xml(hidden);
  EXPECT_EQ(hidden_xml.find("<sheetViews>"), std::string::npos);
  EXPECT_EQ(hidden_xml.find("<cols>"), std::string::npos);
  // A sheet with no rows ends with an empty sheetData element.
  EXPECT_TRUE(sheet_xml(ExportSheet{.rows = {}, .widths = {}, .name = "E"})
                  .ends_with(std::string(">") + std::string(empty_data)));
  // With no rows there is no header to freeze, so even a visible sheet gets no sheetViews.
  EXPECT_EQ(sheet_xml(ExportSheet{.rows = {}, .widths = {}, .name = "E"}).find("<sheetViews>"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// The sheets

TEST(CheckWorkbook, ErrorAnalysis) {
  // An analysis that failed to read still yields all five sheets, so the session can always be
  // stored.
  Analysis analysis;
  analysis.error = ReadFailure(ReadError::NotASchedule);
  Session session = samples::answered_session();
  const std::vector<ExportSheet> sheets = export_sheets(session, analysis);
  // The sheets come in a fixed order: Findings, Week grid, Cleaned schedule, Name and site
  // matches, and the state sheet.
  ASSERT_EQ(sheets.size(), 5u);
  EXPECT_EQ(sheet_texts(sheets[0]),
            (std::vector<Texts>{{"Finding", "Date", "Person", "Job", "Details", "Matches used"},
                                {"No problems found"}}));
  // The texts above show one entry while the row holds six cells, so the five cells after "No
  // problems found" are empty Plain cells padding the row to the header's width.
  EXPECT_EQ(sheets[0].rows[1].size(), 6u);
  EXPECT_EQ(sheet_styles(sheets[0], 1), std::vector<CellStyle>(6, CellStyle::Plain));
  // The Week grid keeps only its Person header and that column's width of 24; no day columns are
  // added.
  EXPECT_EQ(sheet_texts(sheets[1]), (std::vector<Texts>{{"Person"}}));
  EXPECT_EQ(sheets[1].widths, (std::vector<float>{24}));
  // The cleaned schedule keeps only its header row.
  EXPECT_EQ(sheets[2].rows.size(), 1u);
  const std::vector<Texts> matches = sheet_texts(sheets[3]);
  // The matches sheet has its header, the "No names or jobs were matched." row, a blank row, the
  // "Your answers" header, and one row for each stored answer.
  ASSERT_EQ(matches.size(), 3 + session.answers.items.size() + 1);
  EXPECT_EQ(matches[1], (Texts{"No names or jobs were matched."}));
  EXPECT_EQ(matches[2], Texts{});
  EXPECT_EQ(matches[3], (Texts{"Your answers", "Question", "Answer"}));
  // The answers header has three texts but four Header cells; the empty fourth cell pads it to the
  // sheet's four columns.
  EXPECT_EQ(sheet_styles(sheets[3], 3), std::vector<CellStyle>(4, CellStyle::Header));
  // Every answer in stored order, superseded ones included.
  for (std::size_t i = 0; i < session.answers.items.size(); ++i) {
    const AnswerItem& item = session.answers.items[i];
    // Each answer row leaves the first column empty and puts the question text and the answer
    // label in the next two columns.
    EXPECT_EQ(matches[4 + i],
              (Texts{"", question_view(item.question).text, answer_label(item.answer)}))
        << i;
    EXPECT_EQ(sheet_styles(sheets[3], 4 + i),
              (std::vector<CellStyle>{CellStyle::Plain, CellStyle::Wrapped, CellStyle::Plain,
                                      CellStyle::Plain}));
  }
  // The state sheet is very hidden and holds the session JSON. It is short enough here to fit one
  // cell.
  EXPECT_EQ(sheets[4].name, "KestrovaState");
  EXPECT_TRUE(sheets[4].very_hidden);
  EXPECT_EQ(sheet_texts(sheets[4]), (std::vector<Texts>{{session_to_json(session)}}));

  // Without answers the matches sheet ends after its one row.
  session.answers.items.clear();
  // Without answers the matches sheet stops after its header and the "No names or jobs were
  // matched." row: no blank row and no answers header.
  EXPECT_EQ(export_sheets(session, analysis)[3].rows.size(), 2u);
}

// Checks the layout of the Findings sheet: its name, its six column widths and one row for each
// finding row.
TEST(CheckWorkbook, FindingsSheet) {
  const Analysis analysis = samples::week_analysis();
  const ExportSheet sheet = export_sheets(samples::answered_session(), analysis)[0];
  EXPECT_EQ(sheet.name, "Findings");
  // The six widths belong to Finding, Date, Person, Job, Details and Matches used, in that order.
  EXPECT_EQ(sheet.widths, (std::vector<float>{20, 16, 22, 34, 70, 40}));
  const std::vector<FindingRow> rows = finding_rows(analysis);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row 0 is the header, so finding i is found in sheet row 1 + i and holds all six cells.
    ASSERT_EQ(sheet.rows[1 + i].size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(sheet.rows[1 + i][k].text, rows[i][k]);
  }
  // The first cell takes its style from the finding's kind. Double-booked and Assigned while off
  // are Red, Not booked is Amber, Unstaffed is Nobody, and the last two rows are GreyText. Details
  // and matches are always Wrapped.
  const CellStyle first_styles[] = {CellStyle::Red,    CellStyle::Red,      CellStyle::Amber,
                                    CellStyle::Nobody, CellStyle::GreyText, CellStyle::GreyText};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(sheet_styles(sheet, 1 + i),
              (std::vector<CellStyle>{first_styles[i], CellStyle::Plain, CellStyle::Plain,
                                      CellStyle::Plain, CellStyle::Wrapped, CellStyle::Wrapped}))
        << i;
  }
  const std::vector<Texts> texts = sheet_texts(sheet);
  // Five of the six questions are open: the session has answered the sheet's.
  ASSERT_EQ(texts.size(), 17u);
  EXPECT_EQ(texts[7], Texts{});
  EXPECT_EQ(texts[8], (Texts{"Still open", "", "", "", "Question", "Reading used for now"}));
  EXPECT_EQ(sheet_styles(sheet, 8), std::vector<CellStyle>(6, CellStyle::Header));
  // Names inside a question are wrapped in curly quotes, and a same-person question is read as
  // kept apart for now.
  EXPECT_EQ(texts[9], (Texts{"Question", "", "", "",
                             "Are \u201CTom Shah\u201D and \u201CT. Shah\u201D the same person?",
                             "kept apart"}));
  EXPECT_EQ(sheet_styles(sheet, 9),
            (std::vector<CellStyle>{CellStyle::Plain, CellStyle::Plain, CellStyle::Plain,
                                    CellStyle::Plain, CellStyle::Wrapped, CellStyle::Wrapped}));
  // None of the five open questions asks which sheet to use, because the answered session has
  // already settled that one.
  for (std::size_t i = 9; i < 14; ++i) {
    EXPECT_EQ(texts[i][4].find("more than one sheet"), std::string::npos) << i;
  }
  EXPECT_EQ(texts[14], Texts{});
  EXPECT_EQ(texts[15], (Texts{"Notes", "", "", "", "Note"}));
  EXPECT_EQ(texts[16], (Texts{"Note", "", "", "", analysis.reading.notes[0]}));
  // A note row has only five cells; no sixth cell is added for the reading column.
  EXPECT_EQ(sheet.rows[16].size(), 5u);
}

// A question the user answered is not listed as open, though the check still
// asks it (it still finds the two names); the other stays.
TEST(CheckWorkbook, AnsweredQuestionsAreNotStillOpen) {
  // The sample analysis is given just two questions, so exactly these two can show up as open.
  Analysis analysis = samples::week_analysis();
  analysis.questions = {SamePerson{"Tom Shah", "T. Shah"}, SameSite{"Oak St", "Oak job"}};
  Session session;
  session.answers.items.push_back({SamePerson{"Tom Shah", "T. Shah"}, AnswerNo{}});
  // Here the session holds a single answer, to the first question only.
  const std::vector<Texts> texts = sheet_texts(export_sheets(session, analysis)[0]);
  std::vector<std::string> open;
  for (const Texts& row : texts) {
    if (!row.empty() && row[0] == "Question") open.push_back(row[4]);
  }
  EXPECT_EQ(open, std::vector<std::string>{
                      "Are \u201COak St\u201D and \u201COak job\u201D the same job?"});
  // Without answers both are open.
  std::size_t asked = 0;
  // A fresh Session has no answers, so both questions are counted as open.
  for (const Texts& row : sheet_texts(export_sheets(Session{}, analysis)[0])) {
    asked += !row.empty() && row[0] == "Question" ? 1 : 0;
  }
  EXPECT_EQ(asked, 2u);
}

// A check that asks more questions than it lists says how many more on the
// last row of the still-open questions, also when the user has answered every
// one it lists; such a workbook restores its session as any other does.
TEST(CheckWorkbook, QuestionsNotListedAreCounted) {
  // questions_more counts the questions the check asked but did not list. It is reported as an
  // extra row at the end of the Still open section.
  Analysis analysis = samples::week_analysis();
  analysis.questions = {SamePerson{"Tom Shah", "T. Shah"}, SameSite{"Oak St", "Oak job"}};
  Session answered;
  for (const Question& q : analysis.questions) answered.answers.items.push_back({q, AnswerNo{}});
  // The rows of the still-open section after its header, or none without it.
  const auto still_open = [](const Session& session, const Analysis& a) {
    const std::vector<Texts> texts = sheet_texts(export_sheets(session, a)[0]);
    std::vector<Texts> rows;
    auto row = std::ranges::find_if(
        texts, [](const Texts& r) { return !r.empty() && r[0] == "Still open"; });
    if (row == texts.end()) return rows;
    while (++row != texts.end() && !row->empty()) rows.push_back(*row);
    return rows;
  };
  const auto asked = [](std::string text) {
    return Texts{"Question", "", "", "", std::move(text), "kept apart"};
  };
  const Texts tom = asked("Are \u201CTom Shah\u201D and \u201CT. Shah\u201D the same person?");
  const Texts oak = asked("Are \u201COak St\u201D and \u201COak job\u201D the same job?");
  // A count row puts its text only in the fifth column, where question texts go.
  const auto more = [](std::string text) { return Texts{"", "", "", "", std::move(text)}; };
  struct Case {
    const char* what;
    std::uint64_t questions_more;
    // The case holds the session by reference; none and answered are declared before cases and
    // outlive it.
    const Session& session;
    std::vector<Texts> rows;
  };
  const Session none;
  // The wording is "1 more question" for one and "questions" for more than one. The count is
  // printed without digit separators, so 191'136 becomes "191136". With every question answered
  // and none more, the whole section disappears.
  const std::vector<Case> cases = {
      {"every question listed", 0, none, {tom, oak}},
      {"one more", 1, none, {tom, oak, more("1 more question not listed")}},
      {"many more", 191'136, none, {tom, oak, more("191136 more questions not listed")}},
      {"every listed one answered, more asked", 5, answered, {more("5 more questions not listed")}},
      {"every question answered", 0, answered, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    analysis.questions_more = c.questions_more;
    EXPECT_EQ(still_open(c.session, analysis), c.rows);
    // Whatever the Still open section looks like, the workbook must still restore the session it
    // was built from.
    const auto back = restore_session(check_workbook(c.session, analysis));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.session);
  }
}

// A check that lists only the first days someone is not booked says how many
// more there are, after the findings and notes: a row of the Findings sheet and
// a last line of the CSV. One that lists them all says nothing of it.
TEST(CheckWorkbook, NotBookedDaysNotListedAreCounted) {
  // findings_more counts the not-booked days the check did not list. It adds one row to the sheet
  // and one line to the CSV.
  Analysis analysis = samples::week_analysis();
  // The six finding rows of the sample; the count row comes straight after them, at sheet row 1 +
  // 6 = 7.
  const std::size_t rows = finding_rows(analysis).size();
  const auto findings_sheet = [&] {
    return sheet_texts(export_sheets(samples::answered_session(), analysis)[0]);
  };
  const std::vector<Texts> listed = findings_sheet();
  const std::string csv = text_of(findings_csv(analysis));
  struct Case {
    const char* what;
    std::uint64_t more;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"one more", 1, "1 more not-booked day not listed"},
      {"many more", 2'805'400, "2805400 more not-booked days not listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    analysis.findings_more = c.more;
    const std::vector<Texts> texts = findings_sheet();
    // Exactly one row is added, which pushes the blank row and the sections after it down by one.
    ASSERT_EQ(texts.size(), listed.size() + 1);
    EXPECT_EQ(texts[1 + rows], (Texts{"", "", "", "", c.text}));
    // Everything up to and including the last finding row stays exactly as in the sheet without
    // the count.
    EXPECT_EQ(std::vector<Texts>(texts.begin(), texts.begin() + 1 + rows),
              std::vector<Texts>(listed.begin(), listed.begin() + 1 + rows));
    // The CSV gains one line of six fields: four empty ones, the text under Details, and an empty
    // Matches used, hence ",,,," + text + ",\n". 2'805'400 is printed as "2805400".
    EXPECT_EQ(text_of(findings_csv(analysis)), csv + ",,,," + c.text + ",\n");
  }
}

// Checks the sixth column of a question row, which shows the reading used for now. Same-person and
// same-job questions say "kept apart". Choice questions show their chosen option, or nothing when
// no option is chosen. The other kinds leave the cell empty.
TEST(CheckWorkbook, ReadingUsedForNow) {
  const struct {
    Question question;
    std::string_view reading;
  } cases[] = {
      {SamePerson{"a", "b"}, "kept apart"},
      {SameSite{"a", "b"}, "kept apart"},
      {PickSheet{{"Week 1", "Week 2"}, "Week 2"}, "Week 2"},
      {PickLayout{{"x", "y"}, "x"}, "x"},
      {ColumnRole{"Who", {"Person", "Job"}, "Job"}, "Job"},
      {ColumnRole{"Who", {"Person", "Job"}, ""}, ""},
      {WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)}, ""},
      {FillDown{"Crew", 3}, ""},
      {CellMeaning{"??"}, ""},
      {PasteAsTable{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(question_tag(c.question));
    Analysis analysis;
    analysis.questions = {c.question};
    const ExportSheet sheet = export_sheets(Session{}, analysis)[0];
    // An analysis with only one question has five rows: header, "No problems found", blank, Still
    // open header, and the question at index 4.
    ASSERT_EQ(sheet.rows.size(), 5u);
    ASSERT_EQ(sheet.rows[4].size(), 6u);
    EXPECT_EQ(sheet.rows[4][5].text, c.reading);
  }
}

// Checks the row numbers and padding cells of the Still open section in the raw XML.
TEST(CheckWorkbook, StillOpenRowsInTheXml) {
  // Two findings and one question: the question header in row 5, the question
  // in row 6, nothing for the blank row 4.
  Analysis analysis = samples::week_analysis();
  // resize(2) keeps the first two findings. Info and notes are cleared, so no rows follow the
  // question.
  analysis.findings.resize(2);
  analysis.info.clear();
  analysis.reading.notes.clear();
  analysis.questions = {ColumnRole{"Who", {"Person", "Job"}, ""}};
  const std::string xml = sheet_xml(export_sheets(Session{}, analysis)[0]);
  // The Still open header row is written with its empty Header cells B5 to D5, so the header
  // styling covers the whole row.
  EXPECT_NE(xml.find("</row><row r=\"5\"><c r=\"A5\" s=\"1\" t=\"inlineStr\"><is>"
                     "<t xml:space=\"preserve\">Still open</t></is></c><c r=\"B5\" s=\"1\"/>"
                     "<c r=\"C5\" s=\"1\"/><c r=\"D5\" s=\"1\"/>"),
            std::string::npos)
      << xml;
  // Header and two findings take rows 1 to 3; the blank row 4 leaves no element.
  EXPECT_EQ(xml.find("<row r=\"4\""), std::string::npos);
  // The question's empty reading cell is Wrapped, so it is still written as F6 and closes the
  // sheet.
  EXPECT_NE(xml.find("<c r=\"F6\" s=\"5\"/></row></sheetData>"), std::string::npos) << xml;
}

// Checks the Week grid: a Person column and one column for each day, then a job section below.
TEST(CheckWorkbook, WeekGridSheet) {
  const Analysis analysis = samples::week_analysis();
  const ExportSheet sheet = export_sheets(Session{}, analysis)[1];
  EXPECT_EQ(sheet.name, "Week grid");
  EXPECT_EQ(sheet.widths, (std::vector<float>{24, 22, 22, 22, 22, 22}));
  const std::vector<Texts> texts = sheet_texts(sheet);
  // A day off is marked in the header, "Tue 10/13 (day off)"; the header row of the job section
  // below shows no such mark.
  EXPECT_EQ(texts[0], (Texts{"Person", "Mon 10/12", "Tue 10/13 (day off)", "Wed 10/14", "Thu 10/15",
                             "Fri 10/16"}));
  // A shift shows the job followed by its times, such as 7a–3:30p with an en dash. Two jobs on one
  // day are stacked with a newline. The trailing empty days are absent from the texts but still
  // present as cells in the styles below.
  EXPECT_EQ(texts[1], (Texts{"Richard Keller", "1420 Johnson St 7a\u20133:30p", "",
                             "1420 Johnson St\nSmith remodel"}));
  // The double-booked Wednesday is Red. The name cell is Plain, and every other day cell, empty or
  // not, is Wrapped.
  EXPECT_EQ(sheet_styles(sheet, 1),
            (std::vector<CellStyle>{CellStyle::Plain, CellStyle::Wrapped, CellStyle::Wrapped,
                                    CellStyle::Red, CellStyle::Wrapped, CellStyle::Wrapped}));
  EXPECT_EQ(sheet_styles(sheet, 2)[4], CellStyle::Red);    // assigned while off
  EXPECT_EQ(sheet_styles(sheet, 3)[4], CellStyle::Amber);  // not booked
  // People rows start at 1, so a blank row at 1 + people separates them from the job header.
  const std::size_t jobs_at = 1 + analysis.week.people.size();
  EXPECT_EQ(texts[jobs_at], Texts{});
  EXPECT_EQ(texts[jobs_at + 1],
            (Texts{"Job", "Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16"}));
  EXPECT_EQ(sheet_styles(sheet, jobs_at + 1), std::vector<CellStyle>(6, CellStyle::Header));
  // North Lot is the last job row, one past the job header plus the number of jobs.
  const std::size_t north_lot = jobs_at + 1 + analysis.week.jobs.size();
  // An unstaffed day reads "Nobody on it", in the Nobody style.
  EXPECT_EQ(texts[north_lot], (Texts{"North Lot", "", "", "", "", "Nobody on it"}));
  EXPECT_EQ(sheet_styles(sheet, north_lot),
            (std::vector<CellStyle>{CellStyle::Plain, CellStyle::Wrapped, CellStyle::Wrapped,
                                    CellStyle::Wrapped, CellStyle::Wrapped, CellStyle::Nobody}));
  // A job cell lists everyone on that job that day, joined with ", ".
  EXPECT_EQ(texts[jobs_at + 2][1], "Richard Keller, Tom Shah");
}

// Checks the cleaned schedule: one row for each assignment under a twelve-column Header row, with
// every other cell Plain.
TEST(CheckWorkbook, CleanedScheduleSheet) {
  const Analysis analysis = samples::week_analysis();
  const ExportSheet sheet = export_sheets(Session{}, analysis)[2];
  EXPECT_EQ(sheet.name, "Cleaned schedule");
  EXPECT_EQ(sheet.widths, (std::vector<float>{12, 6, 22, 30, 10, 10, 8, 8, 30, 10, 22, 30}));
  const std::vector<Texts> texts = sheet_texts(sheet);
  // The header plus one row for each assignment, with nothing else in the sheet.
  ASSERT_EQ(texts.size(), 1 + analysis.reading.assignments.size());
  EXPECT_EQ(texts[0], (Texts{"Date", "Day", "Person", "Job", "Status", "Part of day", "Start",
                             "End", "Note", "Unstaffed", "Person as written", "Job as written"}));
  // By date, then sheet, row and column; one cell's entries keep their order.
  EXPECT_EQ(texts[1], (Texts{"2026-10-12", "Mon", "Richard Keller", "1420 Johnson St", "", "",
                             "07:00", "15:30", "", "", "Rick K", "1420 Johnson Street"}));
  EXPECT_EQ(texts[2], (Texts{"2026-10-12", "Mon", "Tom Shah", "1420 Johnson St", "", "", "", "", "",
                             "", "Tom Shah", "1420 Johnson St"}));
  EXPECT_EQ(texts[3], (Texts{"2026-10-12", "Mon", "Dan Lee", "Parker kitchen", "", "AM", "", "",
                             "bring ladder", "", "Dan Lee", "Parker kitchen"}));
  EXPECT_EQ(texts[4], (Texts{"2026-10-12", "Mon", "Dan Lee", "Oak Ridge Apts", "", "PM", "", "", "",
                             "", "Dan Lee", "Oak Ridge Apts"}));
  // The texts end at "Person as written", so this PTO row's empty "Job as written" cell is not
  // counted.
  EXPECT_EQ(texts[9], (Texts{"2026-10-15", "Thu", "Mart\u00EDn Ch\u00E1vez", "", "PTO", "Half day",
                             "", "", "", "", "Mart\u00EDn Ch\u00E1vez"}));
  // The unstaffed entry has no person and "Yes" under Unstaffed, and covers 00:00 to 23:59.
  EXPECT_EQ(texts.back(), (Texts{"2026-10-16", "Fri", "", "North Lot", "", "", "00:00", "23:59", "",
                                 "Yes", "", "North Lot"}));
  for (std::size_t r = 0; r < texts.size(); ++r) {
    EXPECT_EQ(sheet_styles(sheet, r),
              std::vector<CellStyle>(12, r == 0 ? CellStyle::Header : CellStyle::Plain));
  }

  // Without a display name for an entry, the names as written stand in.
  Analysis short_names = analysis;
  // Clearing entry_names removes the display names, so the Person column falls back to "Rick K" as
  // written.
  short_names.week.entry_names.clear();
  EXPECT_EQ(sheet_texts(export_sheets(Session{}, short_names)[2])[1][2], "Rick K");
}

// One row for each match, with its kind, both names and a reason; "you said so" marks a match that
// came from an answer.
TEST(CheckWorkbook, MatchesSheet) {
  const Analysis analysis = samples::week_analysis();
  const ExportSheet sheet = export_sheets(Session{}, analysis)[3];
  EXPECT_EQ(sheet.name, "Name and site matches");
  EXPECT_EQ(sheet.widths, (std::vector<float>{10, 30, 30, 34}));
  EXPECT_EQ(sheet_texts(sheet),
            (std::vector<Texts>{{"Kind", "Written as", "Treated as", "Why"},
                                {"Person", "Rick K", "Richard Keller", "nickname"},
                                {"Job", "1420 Johnson Street", "1420 Johnson St",
                                 "same address, different abbreviation"},
                                {"Job", "Johnson job", "1420 Johnson St", "you said so"}}));
}

// ---------------------------------------------------------------------------
// The state sheet

std::size_t scalar_count(std::string_view text) {
  // Counts code points, not bytes, by letting next_code_point advance i. For example, é is one
  // character but two bytes.
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_code_point(text, i);
  return n;
}

// A session whose JSON has exactly `chars` characters, each added one a `fill`.
Session session_of_json_length(std::size_t chars, std::string_view fill) {
  // The JSON length with an empty paste is the base. Each missing character is then added as one
  // fill, on the assumption that the JSON writes the fill as it is. The piece counts in the test
  // check that assumption.
  Session session;
  session.source = PasteSource{""};
  const std::size_t base = session_to_json(session).size();
  std::string text;
  for (std::size_t i = base; i < chars; ++i) text += fill;
  session.source = PasteSource{text};
  return session;
}

// The state JSON is split into pieces of kStatePieceChars characters, one piece per row. 30,000
// characters fit in one row, and 30,001 need two, the last holding one character. é cuts at the
// same points, so the split counts characters and not bytes. 60,001 emoji give 30,000, 30,000 and
// 1.
TEST(CheckWorkbook, StatePiecesOf30000Characters) {
  const struct {
    std::size_t chars;
    std::string_view fill;
    std::size_t rows;
    std::size_t last_piece_chars;
  } cases[] = {
      {30'000, "x", 1, 30'000},      {30'001, "x", 2, 1},
      {30'000, "\u00E9", 1, 30'000},  // two bytes, one character
      {30'001, "\u00E9", 2, 1},      {60'001, "\U0001F600", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.chars) + " " + std::string(c.fill));
    const Session session = session_of_json_length(c.chars, c.fill);
    const ExportSheet state = export_sheets(session, Analysis{})[4];
    ASSERT_EQ(state.rows.size(), c.rows);
    std::string joined;
    for (const auto& row : state.rows) {
      ASSERT_EQ(row.size(), 1u);
      EXPECT_EQ(row[0].style, CellStyle::Plain);
      joined += row[0].text;
    }
    // Joining the pieces in row order must give back the JSON exactly, so no character is lost or
    // doubled at a cut.
    EXPECT_EQ(joined, session_to_json(session));
    EXPECT_EQ(scalar_count(state.rows.front()[0].text), std::min(c.chars, kStatePieceChars));
    EXPECT_EQ(scalar_count(state.rows.back()[0].text), c.last_piece_chars);
  }
}

// ---------------------------------------------------------------------------
// The package

TEST(CheckWorkbook, PackagePartsInOrderWithFixedTimes) {
  // Builds the workbook twice and expects identical bytes, so no time or other varying value gets
  // into the package.
  const Session session = samples::answered_session();
  const Analysis analysis = samples::week_analysis();
  const Bytes bytes = check_workbook(session, analysis);
  EXPECT_EQ(check_workbook(session, analysis), bytes);  // deterministic

  const auto zip = ZipArchive::open(bytes);
  ASSERT_TRUE(zip);
  // The parts are stored in this order, with the five sheets numbered in sheet order.
  EXPECT_EQ(
      zip->names(),
      (Texts{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
             "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
             "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml", "xl/worksheets/sheet5.xml"}));
  // Reads a part with a limit of 1 << 28 bytes, 256 MiB, well above any part here.
  auto part = [&](std::string_view name) { return text_of(*zip->read(name, 1 << 28)); };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string worksheet_type =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  // Content types are built in the same order as in the package: defaults for rels and xml, then
  // overrides for the workbook, styles and each of the five sheets.
  std::string types =
      decl +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (int n = 1; n <= 5; ++n) {
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(n) +
             ".xml\" ContentType=\"" + worksheet_type + "\"/>";
  }
  EXPECT_EQ(part("[Content_Types].xml"), types + "</Types>");
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  EXPECT_EQ(part("_rels/.rels"),
            decl +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  // sheetId and r:id run from 1 to 5 in tab order. Only the state sheet carries
  // state="veryHidden", and activeTab 0 opens Findings.
  EXPECT_EQ(part("xl/workbook.xml"),
            decl +
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"" +
                rel +
                "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
                "<sheet name=\"Findings\" sheetId=\"1\" r:id=\"rId1\"/>"
                "<sheet name=\"Week grid\" sheetId=\"2\" r:id=\"rId2\"/>"
                "<sheet name=\"Cleaned schedule\" sheetId=\"3\" r:id=\"rId3\"/>"
                "<sheet name=\"Name and site matches\" sheetId=\"4\" r:id=\"rId4\"/>"
                "<sheet name=\"KestrovaState\" sheetId=\"5\" state=\"veryHidden\" "
                "r:id=\"rId5\"/></sheets></workbook>");
  std::string rels = decl +
                     "<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int n = 1; n <= 5; ++n) {
    rels += "<Relationship Id=\"rId" + std::to_string(n) + "\" Type=\"" + rel +
            "/worksheet\" Target=\"worksheets/sheet" + std::to_string(n) + ".xml\"/>";
  }
  // The styles relationship takes rId6, the number after the five sheets.
  EXPECT_EQ(part("xl/_rels/workbook.xml.rels"),
            rels + "<Relationship Id=\"rId6\" Type=\"" + rel +
                "/styles\" Target=\"styles.xml\"/></Relationships>");
  // styles.xml is checked through its opening, its ending and its line count. The cellXfs line
  // gives style code n to the nth xf, Plain 0 through GreyText 6, which are the s values in the
  // sheet XML.
  const std::string styles = part("xl/styles.xml");
  EXPECT_TRUE(styles.starts_with(
      decl +
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
      "<fonts count=\"3\">"));
  EXPECT_TRUE(styles.ends_with("</cellStyles>\n</styleSheet>"));
  // Eight newlines: one after the declaration and one after each element line down to cellStyles.
  EXPECT_EQ(std::count(styles.begin(), styles.end(), '\n'), 8);
  // Line 7: the cell formats, one per style at its code's position, written
  // exactly as spreadsheet programs have been reading them.
  EXPECT_NE(
      styles.find(
          "\n<cellXfs count=\"7\">"
          R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"><alignment vertical="top"/></xf>)"  // Plain
          R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"><alignment vertical="top"/></xf>)"  // Header
          R"(<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"  // Red
          R"(<xf numFmtId="0" fontId="0" fillId="3" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"  // Amber
          R"(<xf numFmtId="0" fontId="0" fillId="4" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"  // Nobody
          R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)"  // Wrapped
          R"(<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"><alignment vertical="top"/></xf>)"  // GreyText
          "</cellXfs>\n"),
      std::string::npos);
  // Part sheetN.xml must be byte for byte the sheet_xml of sheets[N - 1].
  const std::vector<ExportSheet> sheets = export_sheets(session, analysis);
  for (std::size_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(part("xl/worksheets/sheet" + std::to_string(n) + ".xml"), sheet_xml(sheets[n - 1]));
  }
  // Visible sheets keep their header in view; the state sheet has no pane or widths.
  EXPECT_NE(part("xl/worksheets/sheet4.xml").find("state=\"frozen\""), std::string::npos);
  EXPECT_EQ(part("xl/worksheets/sheet5.xml").find("<sheetViews>"), std::string::npos);
  EXPECT_EQ(part("xl/worksheets/sheet5.xml").find("<cols>"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Restoring

TEST(RestoreSession, RoundTrips) {
  // Only workdays and today are set, as the settings for the example session.
  Settings settings;
  settings.workdays = {true, true, true, true, true, false, false};
  settings.today = ymd(2026, 10, 10);
  Session file = samples::answered_session();
  // A file source holding every byte value from 0 to 255, with a non-ASCII file name, must survive
  // the trip through the JSON and the state cells.
  Bytes every_byte(256);
  for (int i = 0; i < 256; ++i) every_byte[i] = static_cast<std::uint8_t>(i);
  file.source = FileSource{"Week 42 \u00E9.xlsx", every_byte};
  Session big = samples::answered_session();
  // 70,002 characters plus the rest of the JSON are more than two pieces of 30,000, so the state
  // spans three rows.
  big.source = PasteSource{std::string(70'000, 'x') + "\u00E9\u00E9"};  // three state rows
  const Session sessions[] = {example_session(settings), samples::answered_session(), file, big};
  for (const Session& session : sessions) {
    SCOPED_TRACE(session_to_json(session).substr(0, 200));
    // Each session is stored with an empty analysis and with the sample week; the analysis must
    // not change what is restored.
    for (const Analysis& analysis : {Analysis{}, samples::week_analysis()}) {
      const auto back = restore_session(check_workbook(session, analysis));
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, session);
    }
  }
}

// Checks which characters of a pasted text survive being stored and restored.
TEST(RestoreSession, DroppedCharactersStayDropped) {
  // Control characters travel escaped in the JSON; U+FFFE and U+FFFF are
  // written as they are and dropped from the cell.
  Session session = samples::answered_session();
  // The literal is split after \x01 because a hex escape would otherwise swallow the b that
  // follows.
  session.source = PasteSource{
      "a\x01"
      "b\uFFFEc\uFFFFd\te"};
  // Stored with an empty analysis, so only the state sheet matters here.
  const auto back = restore_session(check_workbook(session, Analysis{}));
  ASSERT_TRUE(back);
  // The expected paste keeps \x01 and the tab but loses U+FFFE and U+FFFF.
  session.source = PasteSource{
      "a\x01"
      "bcd\te"};
  EXPECT_EQ(*back, session);
}

// A restore as "read", or its refusal as "Reason (detail)".
std::string outcome(const SessionResult& result) {
  // A failure is shown as the error's name and its detail, so a test can compare reasons as plain
  // strings.
  if (result) return "read";
  return std::string(session_error_name(result.error().error)) + " (" + result.error().detail + ")";
}

// An xlsx package (shared strings allowed) with the state's pieces placed by
// the given sheetData rows.
Bytes state_workbook(const std::string& name, const std::string& rows, std::string state = "",
                     const std::string& shared = "") {
  // Builds a workbook with an empty Schedule sheet followed by the state sheet. The caller sets
  // its name, its visibility attribute and its rows, plus an optional shared-strings part.
  return testing::make_xlsx({{"Schedule", "", testing::sheet_xml("")},
                             {name, std::move(state), testing::sheet_xml(rows)}},
                            shared);
}
// Builds one inline-string cell with no style, escaping its text the same way the export does.
std::string inline_cell(std::string_view ref, std::string_view text) {
  return "<c r=\"" + std::string(ref) + "\" t=\"inlineStr\"><is><t>" + xml_escape(text) +
         "</t></is></c>";
}

// Restoring joins the pieces in row order and does not require column A or consecutive rows. From
// each row it reads the first cell if that cell holds text, inline or shared, and skips numbers
// and later cells. The sheet name must match exactly, including case, and the sheet may be hidden
// or visible.
TEST(RestoreSession, FirstColumnTextsOnly) {
  const Session session = samples::answered_session();
  const std::string json = session_to_json(session);
  // Cuts the JSON at bytes 100 and 150 into three pieces.
  const std::string a = json.substr(0, 100), b = json.substr(100, 50), c = json.substr(150);
  auto row = [](int n, const std::string& cells) {
    return "<row r=\"" + std::to_string(n) + "\">" + cells + "</row>";
  };
  // Shared string 0 is piece b, used through t="s" in row 6. Shared string 1, "typed", sits in C6
  // and must be ignored.
  const std::string shared =
      R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      "<si><t>" +
      xml_escape(b) + "</t></si><si><t>typed</t></si></sst>";
  // A missing piece leaves the JSON cut off at byte 100, the end of piece a. An empty sheet fails
  // at byte 0.
  const struct {
    std::string what;
    Bytes bytes;
    std::string_view outcome;
  } cases[] = {
      {"pieces in rows 1 to 3",
       state_workbook("KestrovaState", row(1, inline_cell("A1", a)) + row(2, inline_cell("A2", b)) +
                                           row(3, inline_cell("A3", c))),
       "read"},
      {"blank rows, a number, a shared string and text to the right",
       state_workbook(
           "KestrovaState",
           row(2, inline_cell("B2", a) + inline_cell("C2", "note")) +
               row(5, "<c r=\"B5\"><v>42</v></c>") +
               row(6, "<c r=\"B6\" t=\"s\"><v>0</v></c><c r=\"C6\" t=\"s\"><v>1</v></c>") +
               row(8, inline_cell("B8", c)),
           "hidden", shared),
       "read"},
      {"merely hidden", state_workbook("KestrovaState", row(1, inline_cell("A1", json)), "hidden"),
       "read"},
      {"visible", state_workbook("KestrovaState", row(1, inline_cell("A1", json))), "read"},
      {"name in another case", state_workbook("kestrovastate", row(1, inline_cell("A1", json))),
       "NoStateSheet (no state sheet)"},
      {"renamed", state_workbook("KestrovaState2", row(1, inline_cell("A1", json))),
       "NoStateSheet (no state sheet)"},
      {"a piece missing", state_workbook("KestrovaState", row(1, inline_cell("A1", a))),
       "NotJson (at byte 100)"},
      {"empty sheet", state_workbook("KestrovaState", ""), "NotJson (at byte 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto back = restore_session(c.bytes);
    ASSERT_EQ(outcome(back), c.outcome);
    // Only a restore that succeeded is compared with the session; a refusal is fully checked by
    // its outcome text.
    if (back) {
      EXPECT_EQ(*back, session);
    }
  }
}

// A state whose version is higher than 1 is refused, with the stored version given in the detail.
TEST(RestoreSession, StoredVersionTwoIsRefused) {
  std::string json = session_to_json(samples::answered_session());
  ASSERT_TRUE(json.starts_with("{\"version\":1,"));
  // {"version": takes 11 characters, so index 11 is the version digit, which becomes 2.
  json.replace(11, 1, "2");
  const Bytes bytes = state_workbook(
      "KestrovaState", "<row r=\"1\">" + inline_cell("A1", json) + "</row>", "veryHidden");
  EXPECT_EQ(outcome(restore_session(bytes)), "NewerVersion (version 2)");
}

// An ODS package is searched for a table named KestrovaState. Its one string cell holds the JSON,
// and the other tables are ignored.
TEST(RestoreSession, OdsWithAStateTable) {
  const Session session = samples::answered_session();
  auto table = [&](std::string_view name) {
    return "<table:table table:name=\"" + std::string(name) +
           "\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
           xml_escape(session_to_json(session)) +
           "</text:p></table:table-cell></table:table-row></table:table>";
  };
  const auto back = restore_session(testing::make_ods(table("Findings") + table("KestrovaState")));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, session);
  // Without that table the reason is the same NoStateSheet that an xlsx without a state sheet
  // gives.
  EXPECT_EQ(outcome(restore_session(testing::make_ods(table("Findings")))),
            "NoStateSheet (no state sheet)");
}

// Each input is refused with a reason that tells the cases apart. Empty input, three bytes and raw
// JSON have no ZIP signature, and neither does the legacy xls. A ZIP that is not a workbook
// package is refused as such. A truncated archive reports the error from reading the ZIP.
TEST(RestoreSession, WhatIsNotAZipWorkbookIsRefusedWithItsReason) {
  const Bytes json_bytes = [] {
    const std::string json = session_to_json(samples::answered_session());
    return Bytes(json.begin(), json.end());
  }();
  const struct {
    std::string what;
    Bytes bytes;
    std::string_view outcome;
  } cases[] = {
      {"nothing", {}, "NotAWorkbook (no ZIP signature)"},
      {"three bytes", {'P', 'K', 3}, "NotAWorkbook (no ZIP signature)"},
      {"the JSON itself", json_bytes, "NotAWorkbook (no ZIP signature)"},
      {"a legacy xls", testing::fixture_bytes("example-week.gnumeric.xls"),
       "NotAWorkbook (no ZIP signature)"},
      {"an xlsx without a state sheet", testing::fixture_bytes("example-week.gnumeric.xlsx"),
       "NoStateSheet (no state sheet)"},
      {"a Word document", testing::fixture_bytes("example-week-table.libreoffice.docx"),
       "NotAWorkbook (not a workbook package)"},
      {"a damaged archive", testing::fixture_bytes("damaged-truncated.xlsx"),
       "NotAWorkbook (neither a compound file nor a ZIP package: Not a zip archive)"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(restore_session(c.bytes)), c.outcome) << c.what;

  // Cut short anywhere, a check workbook restores or gives nothing; it never
  // crashes.
  const Bytes whole = check_workbook(samples::answered_session(), Analysis{});
  // Every prefix at steps of 97 bytes is tried, from zero bytes up. A prefix either fails or
  // restores the exact session; the test gives no third outcome.
  for (std::size_t n = 0; n < whole.size(); n += 97) {
    // std::span(whole).first(n) passes the first n bytes without copying them.
    const auto back = restore_session(std::span(whole).first(n));
    if (back) {
      EXPECT_EQ(*back, samples::answered_session()) << n;
    }
  }
}

}  // namespace
}  // namespace kestrova
