// The diagnostics command's own lines and the text it builds around them.
#include "backend/diagnostics_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/file_commands.h"
#include "backend/refresh.h"
#include "backend/session_commands.h"
#include "base/ascii.h"
#include "events_and_log.h"
#include "temp_dir.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

TEST(DiagnosticsCommand, ModelLine) {
  const struct {
    ModelStatus status;
    const char* line;
  } cases[] = {
      {{}, "Model: variant off, Loading"},
      {no_model_status(), "Model: variant off, Off (this build has no model)"},
      {{ModelState::Ready, "", 2.36, "cpu"}, "Model: variant off, Ready, loaded in 2.4 s on cpu"},
      {{ModelState::Ready, "small", std::nullopt, "gpu"},
       "Model: variant off, Ready (small) on gpu"},
  };
  for (const auto& c : cases) EXPECT_EQ(model_line(c.status), c.line);
}

TEST(DiagnosticsCommand, AppLinesEndWithTheLog) {
  AppState state;
  const std::vector<std::string> empty = {"Version 0.1.0",
                                          "System: linux x86_64",
                                          "Model: variant off, Off (this build has no model)",
                                          "Peak memory: 12 MB",
                                          "",
                                          "Log:"};
  EXPECT_EQ(diagnostics_app_lines(state, no_model_status(), 12.4), empty);
  EXPECT_EQ(diagnostics_app_lines(state, no_model_status(), 0)[3], "Peak memory: 0 MB");

  log_line(state, "opened the example");
  log_line(state, "pasted 3 lines");
  state.log.broken = true;  // a log that stopped taking lines is still copied
  log_line(state, "dropped");
  const auto lines = diagnostics_app_lines(state, no_model_status(), 12.4);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(Regex(R"(^\[ +\d+\.\d s\] opened the example$)").is_match(lines[6]));
  EXPECT_TRUE(lines[7].ends_with("] pasted 3 lines"));
}

TEST(DiagnosticsCommand, WithNoSessionDescribesTheExampleWeek) {
  AppState state;
  const std::string text = diagnostics(state);
  EXPECT_TRUE(text.starts_with("Kestrova diagnostics\n\nVersion 0.1.0\nSystem: linux "));
  EXPECT_NE(text.find("\nLog:\n\nSource: table in the app (9 rows)\n"), std::string::npos);
  EXPECT_NE(text.find("Working days: Mon Tue Wed Thu Fri Sat Sun; days off for everyone: 0"),
            std::string::npos);
  // Nothing logged or changed; a second call says the same, memory aside.
  EXPECT_TRUE(logged_messages(state).empty());
  EXPECT_FALSE(Guard(state.session)->has_value());
  const Regex memory(R"(Peak memory: \d+ MB)");
  EXPECT_EQ(replaced(diagnostics(state), memory, ""), replaced(text, memory, ""));
}

// The line of the text that starts with `start`, or "" when none does.
std::string line_starting(const std::string& text, std::string_view start) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start)) return line;
  }
  return "";
}

// A two-sheet workbook whose second sheet the check never uses: its name
// reaches a reader note, and answers name it and texts the schedule no longer
// holds. None of them may appear in the diagnostics.
TEST(DiagnosticsCommand, KeepsOutEverySheetNameAndEveryAnswer) {
  testing::TempDir temp;
  const auto workbook = testing::make_xlsx({
      {"Crew Week", "",
       testing::sheet_xml(testing::text_rows_xml({{"Name", "Date", "Job"},
                                                  {"Ann Lee", "2026-10-12", "Oak St"},
                                                  {"Bo Chen", "2026-10-12", "Oak St"},
                                                  {"Ann Lee", "2026-10-13", "Elm Rd"}}))},
      {"Secret Client Ledger", "",
       testing::sheet_xml(R"(<row r="1"><c r="A1" t="e"><v>#DIV/0!</v></c></row>)")},
  });
  const auto path = temp.path() / "week.xlsx";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(workbook.data()),
             static_cast<std::streamsize>(workbook.size()));
  AppState state;
  ASSERT_TRUE(open_path(state, nullptr, path));
  edit_session(state, [](Session& session) {
    set_sheet_answer(session, "Secret Client Ledger.csv");
    set_layout_answer(session, "one row per assignment");
    set_role_answer(session, "Zebra Column", "Person");
    session.answers.items.push_back({SamePerson{"Quincy Vantreight", "Ann Lee"}, AnswerNo{}});
    session.answers.items.push_back({CellMeaning{"Yarrow Depot"}, AnswerPick{"Private Memo Text"}});
  });
  refresh_report(state, nullptr);
  const std::string text = diagnostics(state);

  for (const char* secret : {"secret", "ledger", "quincy", "vantreight", "zebra", "yarrow",
                             "private memo", "ann lee", "bo chen", "oak st"}) {
    const std::string lowered = ascii_lower(text);
    EXPECT_EQ(lowered.find(secret), std::string::npos) << secret << " in\n" << text;
  }
  // The lines still say what was read and answered, by placeholder.
  EXPECT_TRUE(
      line_starting(text, "  Text ")
          .ends_with(": 1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty."))
      << text;
  EXPECT_TRUE(Regex(R"(^  which sheet\? \(0 options\) -> picked "Text \d+"$)")
                  .is_match(line_starting(text, "  which sheet?")))
      << text;
  // The program's own words of a picked layout or role stay readable.
  EXPECT_EQ(line_starting(text, "  which layout?"),
            "  which layout?  -> picked \"one row per assignment\"");
  EXPECT_TRUE(line_starting(text, "  column role of Text ").ends_with("-> picked \"Person\""))
      << text;
}

// The program's own lines keep their words, and no part of a file's name
// leaks through them: a pasted text's sheet bears the program's word
// "Pasted", which is no name to search for, and what follows the last full
// stop of a name that has no known extension is part of the name.
TEST(DiagnosticsCommand, KeepsTheProgramsWordsAndLeaksNoNamesTail) {
  AppState pasted;
  ASSERT_TRUE(paste(pasted, nullptr, "Crew\tMon 10/12\nAnn Lee\tOak St\n"));
  const std::string text = diagnostics(pasted);
  EXPECT_TRUE(Regex(R"(\] pasted 2 lines\n)").is_match(text)) << text;
  EXPECT_EQ(text.find("Ann Lee"), std::string::npos) << text;

  testing::TempDir temp;
  const auto path = temp.path() / "Crew roster for J.Okafor";
  std::ofstream(path, std::ios::binary) << "Crew,Mon 10/12\nAnn Lee,Oak St\n";
  AppState opened;
  ASSERT_TRUE(open_path(opened, nullptr, path));
  const std::string lowered = ascii_lower(diagnostics(opened));
  EXPECT_EQ(lowered.find("okafor"), std::string::npos) << lowered;
  EXPECT_NE(lowered.find("] opened .? (30 bytes)"), std::string::npos) << lowered;
  EXPECT_NE(lowered.find("source: file (.?, 30 bytes)"), std::string::npos) << lowered;
}

// Schedules whose private words are only in day notes: a month calendar's
// line about the whole day, on a day everyone is already off (so no entry
// holds it and the reader note quotes it), and a grid's Notes row. Neither may
// reach the diagnostics.
TEST(DiagnosticsCommand, KeepsOutDayNotes) {
  const struct {
    std::string_view what;
    std::string csv;
    std::vector<std::string_view> secrets;
    std::string_view note_end;  // how the quoting reader note ends; empty: none
  } cases[] = {
      {"a calendar day closed for a client's walkthrough",
       "December 2026\n"
       "Sun,Mon,Tue,Wed,Thu,Fri,Sat\n"
       ",,1,2,3,4,5\n"
       ",,Lena @ Oak St,Lena @ Oak St,Smith walkthrough - office closed,Lena @ Oak St,\n"
       ",,Omar @ Elm St,Omar @ Elm St,Lena out sick,Omar @ Elm St,\n"
       ",,,,Omar - vacation,,\n"
       "6,7,8,9,10,11,12\n"
       ",Lena @ Oak St,Lena @ Oak St,Lena @ Oak St,Lena @ Oak St,Lena @ Oak St,\n"
       ",Omar @ Elm St,Omar @ Elm St,Omar @ Elm St,Omar @ Elm St,Omar @ Elm St,\n",
       {"smith", "walkthrough", "lena", "omar", "oak st"},
       "\u201d; read as a day off for everyone."},
      {"a grid's Notes row",
       "Name,Mon 10/12,Tue 10/13,Wed 10/14\n"
       "Lena,Oak St,Oak St,Elm St\n"
       "Omar,Elm St,Elm St,Oak St\n"
       "Notes,Harkavy permit review,,Quillon client visit\n",
       {"harkavy", "quillon", "lena", "omar", "oak st"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir temp;
    const auto path = temp.path() / "plan.csv";
    std::ofstream(path, std::ios::binary) << c.csv;
    AppState state;
    ASSERT_TRUE(open_path(state, nullptr, path));
    refresh_report(state, nullptr);
    const std::string text = diagnostics(state);

    const std::string lowered = ascii_lower(text);
    for (const std::string_view secret : c.secrets) {
      EXPECT_EQ(lowered.find(secret), std::string::npos) << secret << " in\n" << text;
    }
    EXPECT_EQ(text.find("Read 0 assignments"), std::string::npos) << text;
    if (!c.note_end.empty()) {
      constexpr std::string_view kNotes = "Reader notes:\n  ";
      const std::size_t notes = text.find(kNotes);
      ASSERT_NE(notes, std::string::npos) << text;
      const std::size_t begin = notes + kNotes.size();
      const std::string_view line =
          std::string_view(text).substr(begin, text.find('\n', begin) - begin);
      EXPECT_TRUE(line.ends_with(c.note_end)) << text;
      EXPECT_NE(line.find(": \u201cText "), std::string_view::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kestrova
