// Opening and saving files: what open_path reads, logs and opens, what it
// refuses at once, every fixture from real programs, and the rules of the
// saved name.
#include "backend/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backend/refresh.h"
#include "core/check/example.h"
#include "core/check/pipeline.h"
#include "core/save/export.h"
#include "events_and_log.h"
#include "failure_of.h"
#include "platform/read_file.h"
#include "temp_dir.h"
#include "test_files.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kFixtures = fs::path(KESTROVA_TEST_DATA) / "fixtures";

// Writes the bytes verbatim in binary mode, so line ends and any NUL bytes reach the file exactly
// as given; the stream closes when the temporary is destroyed at the end of the statement.
void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Copies the open session while holding the session guard; value() on the optional throws when no
// session is open, so callers must have opened one first.
Session open_one(AppState& state) {
  Guard session(state.session);
  return session->value();
}

// Reads the edit counter under the session guard, so the count matches the session it belongs to;
// store_analysis takes this count to tie an analysis to that exact state.
std::uint64_t session_edits(AppState& state) {
  Guard session(state.session);
  return state.session_edits;
}

// Reads the whole file as raw bytes into a string, so written workbook bytes can be compared with
// text_of of the expected bytes.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The page gets the opened file's report as text written without a JSON
// tree: over every fixture it reads back as compact JSON with the report's
// flags, notes, chips and questions and its week's rows and cells.
TEST(OpenPath, ReportTextOfEveryFixtureReadsBack) {
  using nlohmann::ordered_json;
  // Collects one string member from each element of a JSON list, keeping order, for comparison
  // with the report's own vectors.
  const auto strings = [](const ordered_json& list, const char* member) {
    std::vector<std::string> out;
    for (const ordered_json& item : list) out.push_back(item[member]);
    return out;
  };
  std::size_t opened = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename());
    AppState state;
    const CommandResult report = open_path(state, nullptr, entry.path());
    // Files that open_path refuses are skipped here; EveryFixtureGivesAReport is the test that
    // requires each fixture to open.
    if (!report) continue;
    ++opened;
    const std::string text = report_text(*report);
    const ordered_json json = ordered_json::parse(text);
    // The compact dump of the parsed tree must equal the text exactly: ordered_json keeps member
    // order, so any extra whitespace or reordered member in the written text fails here.
    EXPECT_EQ(text, json.dump());
    EXPECT_EQ(json["name"], report->name);
    EXPECT_EQ(json["notes"], report->notes);
    std::vector<std::string> messages, info, chips, questions;
    for (const Finding& f : report->flags) messages.push_back(f.message);
    for (const InfoView& note : report->info) info.push_back(note.message);
    for (const ChipView& chip : report->chips) chips.push_back(chip.text);
    for (const QuestionView& q : report->questions) questions.push_back(q.text);
    EXPECT_EQ(strings(json["flags"], "message"), messages);
    EXPECT_EQ(strings(json["info"], "message"), info);
    EXPECT_EQ(strings(json["chips"], "text"), chips);
    EXPECT_EQ(strings(json["questions"], "text"), questions);
    const ordered_json& week = json["week"];
    EXPECT_EQ(week["dates"].size(), report->week.dates.size());
    EXPECT_EQ(week["people_total"], report->week.people_total);
    EXPECT_EQ(week["jobs_total"], report->week.jobs_total);
    ASSERT_EQ(week["people"].size(), report->week.people.size());
    for (std::size_t i = 0; i < report->week.people.size(); ++i) {
      const PersonRow& row = report->week.people[i];
      EXPECT_EQ(week["people"][i]["name"], row.name);
      ASSERT_EQ(week["people"][i]["cells"].size(), row.cells.size());
      for (std::size_t d = 0; d < row.cells.size(); ++d) {
        const ordered_json& cell = week["people"][i]["cells"][d];
        const std::vector<std::string> items = cell["items"];
        EXPECT_EQ(items, row.cells[d].items.texts());
        // The mark member must be present exactly when the cell has a mark, not written as null
        // when it has none.
        EXPECT_EQ(cell.contains("mark"), row.cells[d].mark.has_value());
      }
    }
    ASSERT_EQ(week["jobs"].size(), report->week.jobs.size());
    for (std::size_t i = 0; i < report->week.jobs.size(); ++i) {
      const JobRow& row = report->week.jobs[i];
      EXPECT_EQ(week["jobs"][i]["name"], row.name);
      ASSERT_EQ(week["jobs"][i]["cells"].size(), row.cells.size());
      for (std::size_t d = 0; d < row.cells.size(); ++d) {
        const ordered_json& cell = week["jobs"][i]["cells"][d];
        const std::vector<std::string> people_there = cell["people"];
        EXPECT_EQ(people_there, row.cells[d].people.texts());
        EXPECT_EQ(cell["unstaffed"], row.cells[d].unstaffed);
      }
    }
  }
  // Keeps the sweep from passing with nothing checked, as it would if the fixtures were missing or
  // all refused.
  EXPECT_GT(opened, 10u);
}

// Only an extension the program reads is logged; any other may be part of
// the name ("J.Okafor") and is logged as "?".
TEST(OpenPath, LogsTheLowerCasedExtensionAndTheSize) {
  // logged is the first log message up to the opening parenthesis before the size; shown is the
  // name the report carries, always the file name as given.
  const struct {
    const char* name;
    const char* logged;  // up to the size
    const char* shown;
  } cases[] = {
      {"Crew Week.XLSX", "opened .xlsx (", "Crew Week.XLSX"},
      {"notes", "opened . (", "notes"},
      {".csv", "opened . (", ".csv"},
      {"week.", "opened . (", "week."},
      {"ÉQUIPE.CSV", "opened .csv (", "ÉQUIPE.CSV"},
      {"Semana.ÇSV", "opened .? (", "Semana.ÇSV"},
      {"Crew roster for J.Okafor", "opened .? (", "Crew roster for J.Okafor"},
      {"week.Numbers", "opened .numbers (", "week.Numbers"},
  };
  // A name with no full stop ("notes"), one that is only an extension (".csv") and one ending in a
  // full stop ("week.") log an empty extension; one that is not known after lower-casing, such as
  // "ÇSV" or "Okafor", logs "?".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    write_bytes(temp.path() / c.name, "Crew,Mon\n");
    AppState state;
    const CommandResult report = open_path(state, nullptr, temp.path() / c.name);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->name, c.shown);
    const auto logged = logged_messages(state);
    ASSERT_EQ(logged.size(), 2u);
    // \Q and \E quote the expected start so its full stops and parenthesis match literally; the 9
    // bytes are the nine characters of "Crew,Mon\n".
    EXPECT_TRUE(
        Regex("^\\Q" + std::string(c.logged) + R"(\E9 bytes\) in \d+ ms$)").is_match(logged[0]))
        << logged[0];
    // Opening logs exactly two lines, the read and then a line starting "rules: ".
    EXPECT_TRUE(logged[1].starts_with("rules: "));
  }
}

TEST(OpenPath, ANameThatIsNotUtf8IsShownWithReplacements) {
  TempDir temp;
  // The byte 0xE9 on its own is not valid UTF-8, so the shown name carries U+FFFD in its place.
  const fs::path path = temp.path() / "Semana\xE9.csv";
  write_bytes(path, "x");
  AppState state;
  EXPECT_EQ(open_path(state, nullptr, path)->name, "Semana\uFFFD.csv");
}

TEST(OpenPath, ANewFileKeepsWorkdaysAndTodayAndClearsDaysOff) {
  TempDir temp;
  write_bytes(temp.path() / "week.csv", "Crew,Mon\n");
  AppState state;
  Session former;
  former.source = PasteSource{"x"};
  // Workdays, today and a day off all differ from a fresh session, so each one can be seen to be
  // kept or cleared by the new open.
  former.settings.workdays = {true, false, true, false, true, false, true};
  former.settings.today = *Date::from_ymd(2027, 1, 2);
  former.settings.days_off = {*Date::from_ymd(2027, 1, 4)};
  open_session(state, former);

  ASSERT_TRUE(open_path(state, nullptr, temp.path() / "week.csv"));
  const Session opened = open_one(state);
  // The file's nine bytes are held under the bare file name, not the full temporary path.
  EXPECT_EQ(opened.source,
            (Source{FileSource{"week.csv", {'C', 'r', 'e', 'w', ',', 'M', 'o', 'n', '\n'}}}));
  EXPECT_EQ(opened.settings.workdays, former.settings.workdays);
  EXPECT_EQ(opened.settings.today, former.settings.today);
  EXPECT_TRUE(opened.settings.days_off.empty());
  EXPECT_TRUE(opened.answers.items.empty());
  EXPECT_EQ(opened.version, 1u);
}

TEST(OpenPath, ASavedCheckComesBackWithItsSession) {
  Session saved;
  saved.source = FileSource{"Crew.xlsx", {'a', 'b'}};
  saved.settings.workdays = {true, true, true, true, true, false, false};
  saved.settings.today = *Date::from_ymd(2026, 10, 14);
  saved.settings.days_off = {*Date::from_ymd(2026, 10, 15)};
  saved.answers.items.push_back({SamePerson{"Rick K", "Richard Keller"}, AnswerYes{}});
  // With an empty Analysis the workbook still holds the session, and opening it restores that
  // session rather than reading it as a schedule.
  const Bytes workbook = check_workbook(saved, Analysis{});

  TempDir temp;
  write_bytes(temp.path() / "Check.XLSX",
              std::string_view(reinterpret_cast<const char*>(workbook.data()), workbook.size()));
  AppState state;
  open_session(state, Session{});  // its settings must not leak into the restored session
  const CommandResult report = open_path(state, nullptr, temp.path() / "Check.XLSX");
  ASSERT_TRUE(report);
  // Everything as saved, under the name of the file opened.
  Session expected = saved;
  // Only the source name changes, to the name of the file opened; the stored source bytes 'a', 'b'
  // come back as saved.
  expected.source = FileSource{"Check.XLSX", {'a', 'b'}};
  EXPECT_EQ(open_one(state), expected);
  EXPECT_EQ(report->name, "Check.XLSX");
  // A reopened check is logged with its lower-cased extension and no byte count.
  EXPECT_EQ(logged_messages(state).front(), "reopened a saved check (.xlsx)");
}

TEST(OpenPath, AnEmptyFileIsOpenedAndReportsItsReadError) {
  TempDir temp;
  write_bytes(temp.path() / "empty.csv", "");
  AppState state;
  const CommandResult report = open_path(state, nullptr, temp.path() / "empty.csv");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->error, "That file is empty.");
  // The empty file still becomes the open session; its problem travels as the report's error, not
  // as a refusal.
  EXPECT_TRUE(Guard(state.session)->has_value());
}

// What cannot be read is refused before anything changes, and at once: a pipe
// without a writer, a device and a file over the limit are never read.
TEST(OpenPath, RefusalsChangeNothing) {
  TempDir temp;
  fs::create_directory(temp.path() / "folder");
  // A FIFO with no writer would block an open for reading, so its refusal has to come from the
  // file-type check before any read.
  ASSERT_EQ(mkfifo((temp.path() / "pipe").c_str(), 0600), 0);
  {
    // Sparse: no disk space is used, and nothing of it may be read.
    const int fd = ::open((temp.path() / "huge.xlsx").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // One byte past kOpenFileLimit; ftruncate extends the file without writing data, so refusing
    // it must come from its size alone.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kOpenFileLimit + 1)), 0);
    ::close(fd);
  }
  write_bytes(temp.path() / "locked.csv", "x");
  write_bytes(temp.path() / "cut.csv", "Crew,Mon\nRay,Oak\n");
  fs::permissions(temp.path() / "locked.csv", fs::perms::none);
  // A path running through the regular file locked.csv is reported as no longer existing, as a
  // missing folder is.
  const bool root = geteuid() == 0;  // root reads it anyway

  const struct {
    fs::path path;
    const char* sentence;
  } cases[] = {
      {temp.path() / "missing.csv", "That file no longer exists."},
      {temp.path() / "missing" / "week.csv", "That file no longer exists."},
      {temp.path() / "locked.csv" / "week.csv", "That file no longer exists."},
      {temp.path() / "folder", "I couldn't open that file (it is a folder)."},
      {temp.path() / "pipe", "I couldn't open that file (it is not a regular file)."},
      {"/dev/zero", "I couldn't open that file (it is not a regular file)."},
      {temp.path() / "huge.xlsx", "I couldn't open that file (it is larger than 64 MB)."},
      // The system would open "cut.csv".
      {temp.path() / std::string("cut.csv\0.xlsx", 12),
       "I couldn't open that file (its name holds a NUL character)."},
      {root ? fs::path("/nonexistent") : temp.path() / "locked.csv",
       root ? "That file no longer exists." : "You don't have permission to open that file."},
  };
  AppState state;
  open_session(state, Session{});
  // The generation and the log are compared after every refusal, proving no refusal counted a
  // change or logged a line.
  const std::uint64_t generation = state.generation.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(open_path(state, nullptr, c.path).error(), c.sentence);
  }
  // The session opened before the loop is still the open one, unchanged.
  EXPECT_EQ(open_one(state), Session{});
  EXPECT_EQ(state.generation.load(), generation);
  EXPECT_TRUE(logged_messages(state).empty());
}

TEST(ReadRegularFile, StopsAtTheLimit) {
  TempDir temp;
  write_bytes(temp.path() / "ten", "0123456789");
  EXPECT_EQ(read_regular_file(temp.path() / "ten", 10)->size(), 10u);
  // The 10-byte file is over the 9-byte limit; the limit is printed in whole megabytes, so 9 bytes
  // shows as 0 MB.
  EXPECT_EQ(testing::failure_of(read_regular_file(temp.path() / "ten", 9)),
            FileError(FileErrorKind::Other, "it is larger than 0 MB"));
  // With the default limit, a missing file keeps the system's message and error code in its text.
  EXPECT_EQ(testing::failure_of(read_regular_file(temp.path() / "none")),
            FileError(FileErrorKind::NotFound, "No such file or directory (os error 2)"));
  // A file that reports no size (as those under /proc do) is read to its end.
  EXPECT_FALSE(read_regular_file("/proc/self/status")->empty());
}

TEST(ReadRegularFile, ReadsEveryByteInOneBuffer) {
  // Runs the shared whole-file read checks from test_files.h against read_regular_file with its
  // default limit.
  testing::expect_whole_file_reads([](const fs::path& p) { return read_regular_file(p); });
}

// Every file made by a real program, and every damaged one, opens to a report
// (whose read error is the check's business), and never to a failure here.
TEST(OpenPath, EveryFixtureGivesAReport) {
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    AppState state;
    const CommandResult report = open_path(state, nullptr, entry.path());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->name, entry.path().filename().string());
    // A fresh state's first open is its first generation, numbered 1.
    EXPECT_EQ(report->generation, 1u);
  }
  // Fails if the fixtures directory holds fewer than 40 files, so a missing or thinned set is
  // noticed.
  EXPECT_GE(files, 40u);
}

// A typed .csv or .xlsx decides the format in any case; another extension such as .txt is kept and
// written as a workbook; only a name with no extension gets the filter's one appended.
TEST(SaveTarget, TheTypedNameDecidesThenTheChosenFilter) {
  const struct {
    const char* chosen;
    const char* filter_extension;  // nullptr: the default
    const char* written;
    bool csv;
    bool appended;
  } cases[] = {
      {"/d/week.xlsx", nullptr, "/d/week.xlsx", false, false},
      {"/d/week.CSV", nullptr, "/d/week.CSV", true, false},
      {"/d/week.Csv", nullptr, "/d/week.Csv", true, false},
      {"/d/week.txt", nullptr, "/d/week.txt", false, false},
      {"/d/week", nullptr, "/d/week.xlsx", false, true},
      {"/d/Crew week", nullptr, "/d/Crew week.xlsx", false, true},
      {"/d/.csv", nullptr, "/d/.csv.xlsx", false, true},
      {"/d/week.", nullptr, "/d/week.", false, false},
      {"/d/a.b/week", nullptr, "/d/a.b/week.xlsx", false, true},
      {"/d/findings2", "csv", "/d/findings2.csv", true, true},
      {"/d/week.xlsx", "csv", "/d/week.xlsx", false, false},
      {"/d/week.csv", "xlsx", "/d/week.csv", true, false},
  };
  for (const auto& c : cases) {
    const SaveTarget target =
        c.filter_extension ? save_target(c.chosen, c.filter_extension) : save_target(c.chosen);
    // The expected target is the path written, whether it is CSV, and whether an extension was
    // appended; ".csv" alone counts as no extension, "week." as one, and "a.b" in a folder does
    // not count.
    EXPECT_EQ(target, (SaveTarget{c.written, c.csv, c.appended})) << c.chosen;
  }
}

TEST(SaveTarget, TheExtensionOfTheChosenFilter) {
  const FileDialog dialog = save_check_dialog("week.xlsx");
  const struct {
    std::optional<std::size_t> filter;
    std::string_view extension;
  } cases[] = {{std::nullopt, "xlsx"}, {0, "xlsx"}, {1, "csv"}, {2, "xlsx"}};
  // Filter 0 gives xlsx and 1 gives csv; no filter and index 2, which the save dialog does not
  // have, both give xlsx.
  for (const auto& c : cases) EXPECT_EQ(filter_extension(dialog, c.filter), c.extension);
  // The open dialog's second filter carries no extension, so xlsx comes back as for no filter.
  EXPECT_EQ(filter_extension(open_schedule_dialog(), 1), "xlsx");  // "All files": none
}

// Picking a filter in the save dialog renames what the dialog shows: a name
// in one of the dialog's own extensions follows the filter; anything else the
// user typed stays.
TEST(SaveTarget, TheShownNameFollowsThePickedFilter) {
  const FileDialog dialog = save_check_dialog("week.xlsx");
  const struct {
    const char* what;
    const char* name;
    std::size_t filter;
    const char* shown;
  } cases[] = {
      {"the proposed name, CSV picked", "Schedule check - week of 2026-10-12.xlsx", 1,
       "Schedule check - week of 2026-10-12.csv"},
      {"back to the workbook", "week.csv", 0, "week.xlsx"},
      {"the extension in capitals", "WEEK.XLSX", 1, "WEEK.csv"},
      {"already the picked one", "week.csv", 1, "week.csv"},
      {"no extension", "findings2", 1, "findings2"},
      {"another extension", "week.txt", 1, "week.txt"},
      {"a full stop inside the name", "v1.2 week", 1, "v1.2 week"},
      {"only an extension", ".xlsx", 1, ".xlsx"},
      {"no such filter", "week.xlsx", 2, "week.xlsx"},
  };
  // Only a trailing .xlsx or .csv in any case is swapped, and the new extension is written
  // lower-case; a name that is only ".xlsx" or ends in another extension stays as typed.
  for (const auto& c : cases)
    EXPECT_EQ(name_for_filter(c.name, dialog, c.filter), c.shown) << c.what;
}

TEST(SaveTo, WritesCopiesTakenNow) {
  TempDir temp;
  AppState state;
  // With no session open the save is refused before any file is written.
  EXPECT_EQ(save_to(state, {temp.path() / "a.xlsx", false, false}).error(), "Nothing to save yet.");

  Session session;
  session.source = PasteSource{"Dan\tShop"};
  session.settings = default_settings();
  open_session(state, session);
  Analysis analysis;
  analysis.reading.dates = {*Date::from_ymd(2026, 10, 7)};
  // Stored under generation 1 and the current edit count, the analysis counts as made from this
  // session, and the workbook below is built from it.
  store_analysis(state, analysis, 1, session_edits(state));  // made from this very session

  const auto workbook = save_to(state, {temp.path() / "a.xlsx", false, false});
  ASSERT_TRUE(workbook) << workbook.error();
  EXPECT_EQ(*workbook, (SaveResult{"a.xlsx", "xlsx"}));
  std::ifstream in(temp.path() / "a.xlsx", std::ios::binary);
  const Bytes written{std::istreambuf_iterator<char>(in), {}};
  // The file equals, byte for byte, the workbook built from the same session and stored analysis.
  EXPECT_EQ(written, check_workbook(session, analysis));

  // The csv flag, not the upper-case extension, picks the format; the result keeps the name as
  // given.
  const auto csv = save_to(state, {temp.path() / "b.CSV", true, false});
  ASSERT_TRUE(csv);
  EXPECT_EQ(*csv, (SaveResult{"b.CSV", "csv"}));
  EXPECT_EQ(fs::file_size(temp.path() / "b.CSV"), findings_csv(analysis).size());
  // Each save logs one line giving the byte count of what it wrote, in the order saved.
  EXPECT_EQ(
      logged_messages(state),
      (std::vector<std::string>{
          "saved workbook (" + std::to_string(written.size()) + " bytes)",
          "saved findings CSV (" + std::to_string(findings_csv(analysis).size()) + " bytes)"}));
  EXPECT_EQ(save_result_json(*csv).dump(), R"({"name":"b.CSV","format":"csv"})");
}

// A check whose schedule could not be read is never saved as a clean one,
// in either format: the save is refused with its sentence, nothing is written
// and nothing logged. The same session read well saves (the guard).
TEST(SaveTo, ASourceThatCouldNotBeReadIsNotSaved) {
  TempDir temp;
  AppState state;
  Session session;
  session.source = PasteSource{"Dan\tShop"};
  session.settings = default_settings();
  open_session(state, session);
  // Both read errors are refused with the same sentence, by each save format and by the proposed
  // name.
  for (const ReadError error : {ReadError::NotASchedule, ReadError::Unreadable}) {
    SCOPED_TRACE(read_error_name(error));
    Analysis failed;
    failed.error = ReadFailure{error, "test"};
    store_analysis(state, failed, 1, session_edits(state));
    EXPECT_EQ(save_to(state, {temp.path() / "a.xlsx", false, false}).error(),
              "The schedule couldn't be read, so there is no check to save.");
    EXPECT_EQ(save_to(state, {temp.path() / "a.csv", true, false}).error(),
              "The schedule couldn't be read, so there is no check to save.");
    EXPECT_EQ(proposed_save_name(state).error(),
              "The schedule couldn't be read, so there is no check to save.");
  }
  // No refused save left a file behind, even an empty one.
  EXPECT_TRUE(fs::is_empty(temp.path()));
  EXPECT_TRUE(logged_messages(state).empty());

  // A later generation with no error replaces the failed analysis, and the same session saves
  // again.
  store_analysis(state, Analysis{}, 2, session_edits(state));
  EXPECT_TRUE(save_to(state, {temp.path() / "a.xlsx", false, false}));
  EXPECT_TRUE(proposed_save_name(state));
}

// A day off toggled just before a save: whichever way the save's copies and
// the toggle's check interleave, the workbook's state sheet and its week grid
// show the same state of the session.
TEST(SaveTo, WritesTheAnalysisOfTheSessionItWrites) {
  const Session example = example_session(default_settings());
  const Analysis plain = check_session(example, NoModel{});
  ASSERT_FALSE(plain.reading.dates.empty());
  const Date day = plain.reading.dates.front();
  Session toggled = example;
  flip_day_off(toggled, day);
  const Analysis with_day_off = check_session(toggled, NoModel{});
  // The day off changes what the workbook shows beyond the session itself.
  ASSERT_NE(check_workbook(toggled, plain), check_workbook(toggled, with_day_off));

  const auto toggle = [&](AppState& state) {
    edit_session(state, [&](Session& session) { flip_day_off(session, day); });
  };
  const struct {
    std::function<void(AppState&)> before_save;
    const char* what;
  } cases[] = {
      {[&](AppState& state) { toggle(state); }, "the toggle's check has not landed"},
      {[&](AppState& state) {
         toggle(state);
         // The check of a later change (the day toggled back) landed first.
         store_analysis(state, plain, state.generation + 1, session_edits(state) + 1);
       },
       "a check of a later state landed"},
      {[&](AppState& state) {
         toggle(state);
         refresh_report(state, nullptr);
       },
       "the toggle's check landed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp;
    AppState state;
    open_session(state, example);
    refresh_report(state, nullptr);
    c.before_save(state);
    ASSERT_TRUE(save_to(state, {temp.path() / "week.xlsx", false, false}));
    ASSERT_TRUE(save_to(state, {temp.path() / "week.csv", true, false}));
    // In all three orders both files match the toggled session with its own analysis, whatever
    // analysis was stored when save_to ran.
    EXPECT_EQ(file_text(temp.path() / "week.xlsx"), text_of(check_workbook(toggled, with_day_off)));
    EXPECT_EQ(file_text(temp.path() / "week.csv"), text_of(findings_csv(with_day_off)));
  }
}

TEST(ProposedSaveName, FollowsTheOpenSessionsSettings) {
  AppState state;
  // With no session open the proposed name still carries a week date.
  EXPECT_EQ(proposed_save_name(state), "Schedule check - week of 2026-10-05.xlsx");
  Session session;
  session.settings = default_settings();
  session.settings.today = *Date::from_ymd(2026, 11, 4);
  open_session(state, session);
  // Today 2026-11-04 is a Wednesday; the name gives 2026-11-02, the Monday that starts that week.
  EXPECT_EQ(proposed_save_name(state), "Schedule check - week of 2026-11-02.xlsx");
}

}  // namespace
}  // namespace kestrova
