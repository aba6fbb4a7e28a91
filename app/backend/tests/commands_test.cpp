// The command dispatcher: names, the shell's argument errors, the four
// commands that run at once, the dialogs of open_file, save and
// save_diagnostics, and drag and drop.
#include "backend/commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/file_commands.h"
#include "backend/json_depth.h"
#include "backend/model_status.h"
#include "core/save/export.h"
#include "events_and_log.h"
#include "scripted_host.h"
#include "temp_dir.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

// Each name the dispatcher must accept, checked whole against is_command_name.
constexpr std::array<std::string_view, 22> kCommandNames = {
    "app_mode",         "about",     "page_error",   "self_test_done", "start",
    "example",          "answer",    "undo_chip",    "forget_answer",  "set_role",
    "set_layout",       "set_sheet", "set_workdays", "toggle_day_off", "table",
    "set_table",        "paste",     "open_file",    "save",           "diagnostics",
    "save_diagnostics", "week_rows"};

// Parses a reply that must exist and must be a success. If either check fails, the expectation
// records it and null JSON comes back so the test can carry on.
json ok(const std::optional<ReplyText>& reply) {
  EXPECT_TRUE(reply.has_value());
  if (!reply) return nullptr;
  EXPECT_TRUE(reply->has_value()) << reply->error();
  return *reply && reply->has_value() ? json::parse(**reply) : json();
}

// The mirror of ok: returns the error text of a reply that must be a failure, or an empty string
// when it succeeded.
std::string error(const std::optional<ReplyText>& reply) {
  EXPECT_TRUE(reply.has_value());
  if (!reply) return "";
  EXPECT_FALSE(reply->has_value()) << **reply;
  return reply->has_value() ? "" : reply->error();
}

// Binary mode keeps bytes such as a byte order mark or a zip signature exactly as written.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh state and a scripted host. The host records the dialogs and events it
// sees and answers from queues the test fills.
class CommandsTest : public ::testing::Test {
 protected:
  AppState state;
  ScriptedHost host;
  Commands commands{state, host, nullptr};
};

// Names match only whole and with the same bytes. Other case, a hyphen for the underscore, a
// surrounding blank, a prefix and the empty name are all unknown. dispatch_command then returns
// false but still replies with the not-found error, and nothing is logged.
TEST_F(CommandsTest, NamesMatchWholeAndByteForByte) {
  for (std::string_view name : kCommandNames) EXPECT_TRUE(is_command_name(name)) << name;
  const char* unknown[] = {"Save", "open-file", "save ", " save", "appmode", "APP_MODE", "", "sav"};
  for (const char* name : unknown) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_command_name(name));
    std::optional<ReplyText> reply;
    EXPECT_FALSE(
        dispatch_command(commands, name, "{}", [&](CommandReplyText t) { reply = reply_text(t); }));
    EXPECT_EQ(error(reply), "Command " + std::string(name) + " not found");
  }
  EXPECT_TRUE(logged_messages(state).empty());
}

// A name is echoed up to 40 characters (never half of one), then cut with
// "...": a name of any length may come back to whoever sent it.
TEST(CommandNotFound, ALongNameIsCut) {
  // Thirty-nine 'n' plus two two-byte é characters make the 40th character the first é. That é
  // ends at byte 41, so the cut keeps substr(0, 41) instead of splitting it.
  const std::string accents = std::string(39, 'n') + "\u00e9\u00e9";
  const struct {
    std::string name;
    std::string message;
    const char* what;
  } cases[] = {
      {std::string(40, 'n'), "Command " + std::string(40, 'n') + " not found", "40 characters"},
      {std::string(41, 'n'), "Command " + std::string(40, 'n') + "... not found", "41"},
      {accents, "Command " + accents.substr(0, 41) + "... not found", "a two-byte 40th"},
      {std::string(10'000'000, 'n'), "Command " + std::string(40, 'n') + "... not found",
       "ten million"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The ten-million-byte name checks that the echoed part stays at 40 characters whatever the
    // input length.
    EXPECT_EQ(command_not_found(c.name), c.message);
  }
}

// Each bad argument gets either "missing required key" or "invalid args `key` for command `name`:"
// with the type, value or length that was wrong. A non-object such as [1] reads as having no keys.
// In the set_table rows, the rows error is reported when rows is bad, and the missing session is
// reported only when rows is acceptable.
TEST_F(CommandsTest, ArgumentErrorsComeBeforeTheBody) {
  const struct {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"paste", "{}", "command paste missing required key text"},
      {"paste", "[1]", "command paste missing required key text"},
      {"answer", R"({"option":"Yes"})", "command answer missing required key subject"},
      {"answer", R"({"subject":"s"})", "command answer missing required key option"},
      {"start", R"({"todayIso":20261010})",
       "invalid args `todayIso` for command `start`: invalid type: integer `20261010`, expected "
       "a string"},
      {"undo_chip", R"({"index":-1})",
       "invalid args `index` for command `undo_chip`: invalid value: integer `-1`, expected a "
       "whole number of 0 or more"},
      {"undo_chip", R"({"index":1.5})",
       "invalid args `index` for command `undo_chip`: invalid type: floating point `1.5`, "
       "expected a whole number of 0 or more"},
      {"undo_chip", R"({"index":"0"})",
       "invalid args `index` for command `undo_chip`: invalid type: string \"0\", expected a "
       "whole number of 0 or more"},
      {"set_workdays", R"({"days":[true,true,true,true,true,true]})",
       "invalid args `days` for command `set_workdays`: invalid length 6, expected an array of 7 "
       "booleans"},
      {"set_workdays", R"({"days":[true,true,true,true,true,true,1]})",
       "invalid args `days` for command `set_workdays`: invalid type: integer `1`, expected a "
       "boolean"},
      {"set_table", R"({"rows":"a"})",
       "invalid args `rows` for command `set_table`: invalid type: string \"a\", expected an array "
       "of rows, each an array of strings"},
      {"set_table", R"({"rows":[["a",2]],"session":0})",
       "invalid args `rows` for command `set_table`: invalid type: integer `2`, expected a string"},
      {"set_table", R"({"rows":[]})", "command set_table missing required key session"},
      {"self_test_done", R"({"rendered":{"flags":1,"questions":2}})",
       "invalid args `rendered` for command `self_test_done`: missing field `people`"},
      {"self_test_done", R"({"rendered":{"flags":1,"questions":2,"people":-3}})",
       "invalid args `rendered` for command `self_test_done`: invalid value: integer `-3`, "
       "expected a whole number of 0 or more"},
      {"page_error", R"({"message":null})",
       "invalid args `message` for command `page_error`: invalid type: null, expected a string"},
      {"save_diagnostics", "{}", "command save_diagnostics missing required key text"},
      {"week_rows", R"({"list":"days","from":0})",
       "invalid args `list` for command `week_rows`: invalid value: string \"days\", expected "
       "\"people\" or \"jobs\""},
      {"week_rows", R"({"list":1,"from":0})",
       "invalid args `list` for command `week_rows`: invalid type: integer `1`, expected "
       "\"people\" or \"jobs\""},
      {"week_rows", R"({"list":"jobs"})", "command week_rows missing required key from"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(error(call(commands, c.command, c.args)), c.error);
  }
  // None of the bodies ran: no refresh, no log, no session, no dialog.
  EXPECT_EQ(state.generation.load(), 0u);
  EXPECT_TRUE(logged_messages(state).empty());
  EXPECT_FALSE(Guard(state.session)->has_value());
  EXPECT_TRUE(host.dialogs.empty());
}

// Depth counts only brackets and braces outside strings, and a depth equal to the limit is within
// it. In ["\"", [[]]] the escaped quote does not end the string, but the next quote does. The
// nested [[]] then reaches depth 3, which is over 2. Closers with nothing open do not push the
// count below zero, so "]]]][[" has depth 2.
TEST(JsonDepth, CountsOnlyBracketsOutsideTexts) {
  const struct {
    std::string text;
    std::size_t limit;
    bool within;
    const char* what;
  } cases[] = {
      {"1", 0, true, "a number is no level"},
      {"[]", 1, true, "one level"},
      {"[]", 0, false, "one level over a limit of none"},
      {R"({"a":[{"b":[]}]})", 4, true, "objects and arrays count alike"},
      {R"({"a":[{"b":[]}]})", 3, false, "one level too many"},
      {"[[],[],[]]", 2, true, "siblings do not add up"},
      {R"(["[[[[", "{{{{"])", 1, true, "brackets inside texts"},
      {R"(["\"[[[", "\\", "]"])", 1, true, "escaped quotes and backslashes"},
      {R"(["\"", [[]]])", 2, false, "after an escaped quote the text still ends"},
      {"]]]][[", 2, true, "stray closers do not lower the count below none"},
      {std::string(70'000, '[') + std::string(70'000, ']'), 1000, false, "70,000 levels"},
      {std::string(1000, '{') + std::string(1000, '}'), 1000, true, "exactly the limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(json_depth_within(c.text, c.limit), c.within);
  }
}

// Arguments nested too deeply to copy safely are read as no arguments.
TEST_F(CommandsTest, DeeplyNestedArgumentsCountAsMissing) {
  // The whole argument object is dropped when it is too deep. Even paste's shallow text key is
  // then reported missing, because the deep part sits in a sibling key.
  const std::string deep_rows = std::string(70'000, '[') + std::string(70'000, ']');
  EXPECT_EQ(error(call(commands, "set_table", R"({"session":0,"rows":)" + deep_rows + "}")),
            "command set_table missing required key rows");
  EXPECT_EQ(error(call(commands, "paste", R"({"text":"a","x":)" + deep_rows + "}")),
            "command paste missing required key text");
  EXPECT_FALSE(Guard(state.session)->has_value());
}

// nlohmann::json keeps object keys sorted, so the dumps and comparisons here ignore the order in
// which the keys were sent.
TEST_F(CommandsTest, AppModeAndAbout) {
  EXPECT_EQ(ok(call(commands, "app_mode")),
            json::parse(R"({"selfTest":false,"uiTest":false,"version":"0.1.0"})"));
  json about = ok(call(commands, "about"));
  // The license texts of the code built in, in full.
  ASSERT_EQ(about["licenses"].size(), 2u);
  for (const auto& [name, copyright] :
       {std::pair{"llama.cpp", "Copyright (c) 2023-2026 The ggml authors"},
        std::pair{"nlohmann/json", "Copyright (c) 2013-2022 Niels Lohmann"}}) {
    // The licenses are looked up by position: llama.cpp first, nlohmann/json second.
    const json& license = about["licenses"][name == std::string("llama.cpp") ? 0 : 1];
    EXPECT_EQ(license["name"], name);
    const std::string text = license["text"];
    EXPECT_TRUE(text.starts_with("MIT License\n\n" + std::string(copyright) + "\n")) << text;
    EXPECT_NE(text.find("THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos);
  }
  const json whole = about;
  about.erase("licenses");
  EXPECT_EQ(about.dump(),
            R"({"built_with_llama":false,"model_license":"","model_name":"","model_status":)"
            R"("Names and sites I'm unsure of come to you as quick Yes or No questions. Sure )"
            R"(matches show as a chip you can undo.","variant":"off","version":"0.1.0"})");
  // The order of the keys as sent.
  EXPECT_EQ(call(commands, "about")->value().substr(0, 30), R"({"version":"0.1.0","variant":")");
  // Setting the no-model status leaves about unchanged, so the status the test started with gives
  // the same text as no_model_status.
  set_model_status(no_model_status());
  EXPECT_EQ(ok(call(commands, "about")), whole);
}

// page_ready_ms is set only by the first app_mode call in self-test mode. The test moves it by
// 1000 and checks that a second call keeps the moved value.
TEST_F(CommandsTest, AppModeStoresThePageReadyTimeOnceInSelfTestMode) {
  state.self_test.emplace();
  EXPECT_EQ(ok(call(commands, "app_mode"))["selfTest"], true);
  const auto first = *Guard(state.self_test->page_ready_ms);
  ASSERT_TRUE(first.has_value());
  *Guard(state.self_test->page_ready_ms) = *first + 1000;
  call(commands, "app_mode");
  EXPECT_EQ(*Guard(state.self_test->page_ready_ms), *first + 1000);
}

// Outside self-test, a page error is logged with a "page error: " prefix and the reply is null.
TEST_F(CommandsTest, PageErrorOutsideSelfTestOnlyLogs) {
  EXPECT_EQ(ok(call(commands, "page_error", R"({"message":"x is undefined"})")), nullptr);
  EXPECT_EQ(logged_messages(state), std::vector<std::string>{"page error: x is undefined"});
}

// Once the verdict state is Evaluating or Given, later page errors are only logged and do not
// change the result.
TEST_F(CommandsTest, PageErrorOnceTheEvaluationHasTheVerdictOnlyLogs) {
  state.self_test.emplace();
  state.self_test->done->store(VerdictState::Evaluating);
  EXPECT_EQ(ok(call(commands, "page_error", R"({"message":"while evaluating"})")), nullptr);
  state.self_test->done->store(VerdictState::Given);
  EXPECT_EQ(ok(call(commands, "page_error", R"({"message":"late"})")), nullptr);
  EXPECT_EQ(logged_messages(state),
            (std::vector<std::string>{"page error: while evaluating", "page error: late"}));
}

// EXPECT_EXIT runs the call in a child process. The child writes the failing verdict to json_out
// and exits with code 1, and the parent then reads that file.
TEST_F(CommandsTest, PageErrorInSelfTestFailsTheTestAtOnce) {
  TempDir temp;
  const fs::path verdict = temp.path() / "verdict.json";
  state.self_test.emplace();
  state.self_test->json_out = verdict;
  EXPECT_EXIT(call(commands, "page_error", R"({"message":"boom"})"), ::testing::ExitedWithCode(1),
              "");
  EXPECT_EQ(read_text(verdict), "{\"failures\":[\"page error: boom\"],\"self_test\":\"fail\"}\n");
}

// The evaluation hook is replaced by a recorder. Outside self-test, self_test_done starts nothing.
// In self-test mode, extra keys are ignored and an array of three is read as flags, questions and
// people, in that order.
TEST_F(CommandsTest, SelfTestDoneStartsTheEvaluationOnlyInSelfTestMode) {
  std::vector<Rendered> evaluated;
  commands.evaluate_self_test = [&](const Rendered& r) { evaluated.push_back(r); };

  EXPECT_EQ(
      ok(call(commands, "self_test_done", R"({"rendered":{"flags":3,"questions":2,"people":8}})")),
      nullptr);
  EXPECT_TRUE(evaluated.empty());

  state.self_test.emplace();
  set_model_status(ModelStatus{});  // Loading, as in a self-test before the page drew
  EXPECT_EQ(ok(call(commands, "self_test_done",
                    R"({"rendered":{"flags":3,"questions":2,"people":8,"extra":true}})")),
            nullptr);
  EXPECT_EQ(ok(call(commands, "self_test_done", R"({"rendered":[4,5,6]})")), nullptr);
  EXPECT_EQ(evaluated, (std::vector<Rendered>{{3, 2, 8}, {4, 5, 6}}));
  // Starting an evaluation sets the model status to the no-model status, replacing the loading
  // status set above.
  EXPECT_EQ(current_model_status(), no_model_status());

  // A refused argument starts nothing.
  error(call(commands, "self_test_done", R"({"rendered":{"flags":3,"questions":2}})"));
  EXPECT_EQ(evaluated.size(), 2u);
}

// ---------------------------------------------------------------------------
// Dialogs

TEST_F(CommandsTest, CancelledDialogsReplyNullAndChangeNothing) {
  // With no scripted answers queued, each dialog comes back cancelled. Each cancelled dialog
  // replies null and changes no state.
  EXPECT_EQ(ok(call(commands, "open_file")), nullptr);
  EXPECT_EQ(ok(call(commands, "save")), nullptr);
  EXPECT_EQ(ok(call(commands, "save_diagnostics", R"({"text":"t"})")), nullptr);
  ASSERT_EQ(host.dialogs.size(), 3u);
  EXPECT_EQ(host.dialogs[0], open_schedule_dialog());
  EXPECT_EQ(host.dialogs[1].title, "Save the schedule check");
  EXPECT_EQ(host.dialogs[1].proposed_name, "Schedule check - week of 2026-10-05.xlsx");
  EXPECT_EQ(host.dialogs[2].title, "Save diagnostics");
  EXPECT_EQ(host.dialogs[2].proposed_name, "Kestrova diagnostics.txt");
  EXPECT_TRUE(logged_messages(state).empty());
  EXPECT_EQ(state.generation.load(), 0u);
}

// Every command that answers with a report takes the id of the week page the
// page holds, and leaves that page's rows out while they are unchanged: a day
// off changes which dates are working days, which the report still carries,
// and no row. An id it cannot match (none, another page's, not a text) gets
// the whole week.
TEST_F(CommandsTest, ReportsLeaveOutTheWeekRowsThePageHolds) {
  // The first start sends the whole week with its rows. A toggle_day_off carrying the page's
  // week_id keeps that id and sends only dates and working days, with day 1 flipped from working
  // to off.
  const json opened = ok(call(commands, "start", R"({"todayIso":"2026-10-10"})"));
  ASSERT_TRUE(opened["week"].contains("people"));
  const json first = opened["week_id"];
  const json marked =
      ok(call(commands, "toggle_day_off",
              json{{"date", opened["week"]["dates"][1]}, {"week_id", first}}.dump()));
  EXPECT_EQ(marked["week_id"], first);
  EXPECT_EQ(marked["week"],
            (json{{"dates", opened["week"]["dates"]}, {"working", marked["week"]["working"]}}));
  EXPECT_EQ(marked["week"]["working"][1], false);
  EXPECT_EQ(opened["week"]["working"][1], true);

  const struct {
    const char* what;
    json held;
    bool sent;
  } cases[] = {
      {"the page held", first, false},
      {"an id of another page", "0", true},
      {"no page held", nullptr, true},
      {"an id that is not a text", 7, true},
  };
  // Each start repeats today's date and, when the case has one, the held id. The rows come back
  // only when the id is not the one the page holds. The week_id and the working days stay those of
  // the toggled week.
  for (const auto& c : cases) {
    json args = {{"todayIso", "2026-10-10"}};
    if (!c.held.is_null()) args["week_id"] = c.held;
    const json report = ok(call(commands, "start", args.dump()));
    EXPECT_EQ(report["week"].contains("people"), c.sent) << c.what;
    EXPECT_EQ(report["week"]["working"], marked["week"]["working"]) << c.what;
    EXPECT_EQ(report["week_id"], first) << c.what;
  }
}

// Each dialog takes the next queued path. The first opens and is counted as generation 1. The
// second names a missing file and gets an error reply.
TEST_F(CommandsTest, OpenFileOpensTheChosenPath) {
  TempDir temp;
  write_text(temp.path() / "Crew Week.CSV", "Crew,Mon\n");
  host.file_answers = {temp.path() / "Crew Week.CSV", temp.path() / "missing.csv"};
  const json report = ok(call(commands, "open_file"));
  EXPECT_EQ(report["name"], "Crew Week.CSV");
  EXPECT_EQ(report["generation"], 1);
  EXPECT_EQ(error(call(commands, "open_file")), "That file no longer exists.");
}

// An extension in the typed name decides the format, in any letter case. ".txt" keeps its name but
// is written as a workbook. A name with no extension gets the chosen filter's extension, or the
// workbook's when no filter was chosen. ".csv" counts as a name with no extension, so it becomes
// ".csv.xlsx".
TEST_F(CommandsTest, SaveWritesWhatTheNameAsks) {
  TempDir temp;
  call(commands, "paste", R"({"text":"Dan Lee\tMon"})");
  const struct {
    const char* typed;
    std::optional<std::size_t> filter;  // chosen in the dialog: 0 workbook, 1 CSV
    const char* written;
    const char* format;
  } cases[] = {
      {"week.txt", std::nullopt, "week.txt", "xlsx"}, {"week.CSV", std::nullopt, "week.CSV", "csv"},
      {"findings.csv", 0, "findings.csv", "csv"},     {"week", std::nullopt, "week.xlsx", "xlsx"},
      {".csv", std::nullopt, ".csv.xlsx", "xlsx"},    {"findings2", 1, "findings2.csv", "csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host.file_answers = {DialogChoice(temp.path() / c.typed, c.filter)};
    const json reply = ok(call(commands, "save"));
    EXPECT_EQ(reply, (json{{"name", c.written}, {"format", c.format}}));
    const std::string bytes = read_text(temp.path() / c.written);
    if (std::string_view(c.format) == "csv") {
      // The findings CSV starts with the UTF-8 byte order mark. A workbook starts with the zip
      // signature "PK" and must restore into a session.
      EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");  // the findings CSV
    } else {
      EXPECT_EQ(bytes.substr(0, 2), "PK");  // a workbook
      EXPECT_TRUE(restore_session(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    }
  }
  EXPECT_TRUE(host.replace_questions.empty());
  // One line per save (two equal ones in a row are counted on one line).
  std::vector<std::string> saved;
  for (const std::string& message : logged_messages(state)) {
    // Digits become N so byte counts do not matter. The six saves log as workbook, then CSV twice,
    // then workbook twice, then CSV. Each equal consecutive pair is folded into one line with a
    // repeat count.
    if (message.starts_with("saved ")) saved.push_back(replaced(message, Regex(R"(\d+)"), "N"));
  }
  EXPECT_EQ(saved,
            (std::vector<std::string>{
                "saved workbook (N bytes)", "saved findings CSV (N bytes) (repeated N times)",
                "saved workbook (N bytes) (repeated N times)", "saved findings CSV (N bytes)"}));
}

// When an extension is added after the dialog, the final path is one the dialog never showed, so
// the host is asked before an existing file is replaced. A refusal replies null, as a cancelled
// dialog does, and leaves the file as it was.
TEST_F(CommandsTest, SaveAsksBeforeReplacingAFileTheDialogDidNotName) {
  TempDir temp;
  call(commands, "paste", R"({"text":"Dan Lee\tMon"})");
  const fs::path existing = temp.path() / "Crew week.xlsx";
  write_text(existing, "keep me");

  // Declined: nothing written, the reply is that of a cancelled dialog.
  host.file_answers = {temp.path() / "Crew week"};
  host.replace_answers = {false};
  EXPECT_EQ(ok(call(commands, "save")), nullptr);
  EXPECT_EQ(host.replace_questions, std::vector<fs::path>{existing});
  EXPECT_EQ(read_text(existing), "keep me");

  // Accepted: replaced.
  host.file_answers = {temp.path() / "Crew week"};
  host.replace_answers = {true};
  EXPECT_EQ(ok(call(commands, "save")), (json{{"name", "Crew week.xlsx"}, {"format", "xlsx"}}));
  EXPECT_EQ(read_text(existing).substr(0, 2), "PK");

  // A name the dialog returned as typed, extension included, was the dialog's
  // own question: not asked again.
  host.file_answers = {existing};
  ok(call(commands, "save"));
  // The dialog returned the existing file with its extension, so no third question was asked.
  EXPECT_EQ(host.replace_questions.size(), 2u);

  // The extension of the CSV filter is added after the dialog too.
  const fs::path findings = temp.path() / "Crew week.csv";
  write_text(findings, "keep me");
  host.file_answers = {DialogChoice(temp.path() / "Crew week", 1)};
  host.replace_answers = {false};
  EXPECT_EQ(ok(call(commands, "save")), nullptr);
  EXPECT_EQ(host.replace_questions.back(), findings);
  EXPECT_EQ(read_text(findings), "keep me");
}

TEST_F(CommandsTest, SaveWithNoSessionAfterTheDialog) {
  TempDir temp;
  host.file_answers = {temp.path() / "x.xlsx"};
  // Here the dialog is still shown, and only then is the missing session found. Nothing is written
  // and nothing is logged.
  EXPECT_EQ(error(call(commands, "save")), "Nothing to save yet.");
  EXPECT_FALSE(fs::exists(temp.path() / "x.xlsx"));
  EXPECT_TRUE(logged_messages(state).empty());
}

// A file that could not be read gives no check to save: the save is refused
// before any dialog, and a pasted schedule that reads is saved again after it.
TEST_F(CommandsTest, SaveAfterAFileThatCouldNotBeReadIsRefusedBeforeTheDialog) {
  TempDir temp;
  write_text(temp.path() / "week.xlsx", "PK\x03\x04 not a workbook");
  host.file_answers = {temp.path() / "week.xlsx"};
  // An unreadable file gives a report with an error field, not an error reply. The refusal that
  // follows comes before any dialog.
  EXPECT_NE(ok(call(commands, "open_file"))["error"], nullptr);
  host.dialogs.clear();
  host.file_answers = {temp.path() / "saved.xlsx"};
  EXPECT_EQ(error(call(commands, "save")),
            "The schedule couldn't be read, so there is no check to save.");
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_FALSE(fs::exists(temp.path() / "saved.xlsx"));

  // A paste that reads gives a check again, so the same queued path is then saved after one
  // dialog.
  call(commands, "paste", R"({"text":"Dan Lee\tMon"})");
  EXPECT_EQ(ok(call(commands, "save")), (json{{"name", "saved.xlsx"}, {"format", "xlsx"}}));
  EXPECT_EQ(host.dialogs.size(), 1u);
}

// The diagnostics text is written unchanged and no extension is added, so "notes" stays "notes".
// The reply is the file name. A folder that has gone gives an error, and nothing is logged.
TEST_F(CommandsTest, SaveDiagnosticsWritesTheTextAsSentUnderTheNameAsChosen) {
  TempDir temp;
  host.file_answers = {temp.path() / "Kestrova diagnostics.txt", temp.path() / "notes",
                       temp.path() / "gone" / "x.txt"};
  EXPECT_EQ(ok(call(commands, "save_diagnostics", R"({"text":"line one\nline two"})")),
            "Kestrova diagnostics.txt");
  EXPECT_EQ(read_text(temp.path() / "Kestrova diagnostics.txt"), "line one\nline two");
  EXPECT_EQ(ok(call(commands, "save_diagnostics", R"({"text":"x"})")), "notes");
  EXPECT_EQ(read_text(temp.path() / "notes"), "x");
  EXPECT_EQ(error(call(commands, "save_diagnostics", R"({"text":"x"})")),
            "That folder no longer exists.");
  EXPECT_TRUE(logged_messages(state).empty());
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST_F(CommandsTest, DraggingOverAndAwayOpensNothing) {
  on_drag_drop(commands, {DragKind::Enter, {"/x.csv"}});
  on_drag_drop(commands, {DragKind::Over, {}});
  on_drag_drop(commands, {DragKind::Leave, {}});
  // Events are read only after host.wait returns.
  host.wait();
  using Events = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(host.events(), (Events{{"drag", "true"}, {"drag", "true"}, {"drag", "false"}}));
  EXPECT_EQ(state.generation.load(), 0u);
}

// A drop first sends drag false. Then one report follows, for the first path only.
TEST_F(CommandsTest, OfThreeDroppedFilesOnlyTheFirstOpens) {
  TempDir temp;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) write_text(temp.path() / name, name);
  on_drag_drop(commands, {DragKind::Drop,
                          {temp.path() / "a.csv", temp.path() / "b.csv", temp.path() / "c.csv"}});
  host.wait();
  const auto events = host.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (std::pair<std::string, std::string>{"drag", "false"}));
  EXPECT_EQ(events[1].first, "report");
  EXPECT_EQ(json::parse(events[1].second)["name"], "a.csv");
  EXPECT_EQ(state.generation.load(), 1u);
  // One drop adds exactly two log lines.
  EXPECT_EQ(logged_messages(state).size(), 2u);  // one opened line, one rules line
}

// A dropped folder gives a problem event whose text is a JSON string. An empty drop sends only
// drag false. In both cases no session is made.
TEST_F(CommandsTest, ADropThatCannotBeOpenedIsAProblem) {
  TempDir temp;
  on_drag_drop(commands, {DragKind::Drop, {temp.path()}});
  host.wait();
  on_drag_drop(commands, {DragKind::Drop, {}});
  host.wait();
  using Events = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(host.events(), (Events{{"drag", "false"},
                                   {"problem", R"("I couldn't open that file (it is a folder).")"},
                                   {"drag", "false"}}));
  EXPECT_FALSE(Guard(state.session)->has_value());
}

}  // namespace
}  // namespace kestrova
