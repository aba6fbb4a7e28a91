// The headless host as the page tests use it: a process that takes commands
// as JSON lines and answers with lines, on the real dispatcher and state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "piped_process.h"
#include "temp_dir.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

const fs::path kFixtures = fs::path(KESTROVA_TEST_DATA) / "fixtures";

// Waits are generous so a loaded machine passes; nothing here checks how long
// anything took.
constexpr auto kPatience = std::chrono::seconds(120);

// One running host with pipes on its standard input and output.
class Host {
 public:
  Host() {
    const testing::PipedProcess host = testing::start_piped(KESTROVA_HEADLESS);
    EXPECT_GE(host.pid, 0);
    pid_ = host.pid;
    to_ = host.to;
    from_ = host.from;
  }
  ~Host() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
  }

  void send(const json& line) { send_text(line.dump()); }

  // One line as written, ended by "\n".
  void send_text(std::string text) {
    text += "\n";
    send_piece(text);
  }

  // Bytes of a line, as written.
  void send_piece(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(to_, text.data() + done, text.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }

  // The next line out, or null when none came.
  json next() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (const auto lf = buffer_.find('\n'); lf != std::string::npos) {
        std::string line = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return json::parse(line);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{from_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return nullptr;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Lines up to and including the first for which `last` holds.
  std::vector<json> until(const std::function<bool(const json&)>& last) {
    std::vector<json> lines;
    for (json line = next(); !line.is_null(); line = next()) {
      lines.push_back(line);
      if (last(line)) return lines;
    }
    ADD_FAILURE() << "the host stopped before the awaited line";
    return lines;
  }

  // The reply to command `id`, the lines before it kept in `seen`.
  json reply(const json& id) {
    const auto lines = until([&](const json& l) { return l.contains("id") && l["id"] == id; });
    seen.insert(seen.end(), lines.begin(), lines.end() - (lines.empty() ? 0 : 1));
    return lines.empty() ? json() : lines.back();
  }

  json command(const json& id, std::string_view name, json args = json::object()) {
    send({{"id", id}, {"cmd", name}, {"args", std::move(args)}});
    return reply(id);
  }

  // Ends the input and returns the exit code once the host has finished.
  int finish() {
    close(to_);
    to_ = -1;
    for (json line = next(); !line.is_null(); line = next()) seen.push_back(line);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<json> seen;

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

TEST(HeadlessHost, LineFormats) {
  Host host;
  EXPECT_EQ(
      host.next(),
      json::parse(
          R"({"event":"model","payload":"I'll ask you about any name or site I'm unsure of"})"));
  EXPECT_EQ(host.command(1, "app_mode"),
            json::parse(R"({"id":1,"ok":{"selfTest":false,"uiTest":false,"version":"0.1.0"}})"));
  EXPECT_EQ(host.command("two", "open-file"),
            json::parse(R"({"id":"two","error":"Command open-file not found"})"));
  EXPECT_EQ(host.command(3, "undo_chip"),
            json::parse(R"({"id":3,"error":"command undo_chip missing required key index"})"));
  host.send({{"id", 4}});
  EXPECT_EQ(host.next(),
            json::parse(R"({"id":4,"error":"not a command line: a command line has \"cmd\""})"));

  host.send({{"drag", "enter"}});
  host.send({{"drag", "leave"}});
  EXPECT_EQ(host.next(), json::parse(R"({"event":"drag","payload":true})"));
  EXPECT_EQ(host.next(), json::parse(R"({"event":"drag","payload":false})"));

  host.send({{"id", 5}, {"cmd", "save"}});
  const json dialog = json::parse(R"j({"dialog":{"kind":"save","title":"Save the schedule check",
      "name":"Schedule check - week of 2026-10-05.xlsx","filters":[
      {"name":"Excel workbook (reopens with your answers)","extensions":["xlsx"]},
      {"name":"CSV, findings only","extensions":["csv"]}]}})j");
  EXPECT_EQ(host.next(), dialog);
  host.send({{"dialog", nullptr}});
  EXPECT_EQ(host.next(), json::parse(R"({"id":5,"ok":null})"));
  EXPECT_EQ(host.finish(), 0);
}

// A line sent as it stands, and the answer it gets.
struct LineCase {
  std::string line;
  std::string answer;
  const char* what;
};

void expect_answers(Host& host, const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    host.send_text(c.line);
    EXPECT_EQ(host.next(), json::parse(c.answer));
  }
}

// `depth` arrays, one inside the other, around `inner`.
std::string nested_arrays(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// Lines nested deeper than 1000 levels are refused before they are parsed or
// copied, wherever the nesting sits, to the id the line names; the host goes
// on answering. Up to 1000 levels a line is read as usual.
TEST(HeadlessHost, DeeplyNestedLinesAreRefused) {
  const auto refused = [](const std::string& id) {
    return R"({"id":)" + id +
           R"(,"error":"not a command line: nested more than 1000 levels deep"})";
  };
  const std::vector<LineCase> cases = {
      {R"({"id":1,"cmd":"app_mode","args":{"x":)" + nested_arrays(70'000) + "}}", refused("1"),
       "arguments"},
      {R"({"id":)" + nested_arrays(70'000) + R"(,"cmd":"app_mode"})", refused("null"), "the id"},
      {R"({"dialog":)" + nested_arrays(70'000) + "}", refused("null"), "a dialog answer"},
      {R"({"drop":)" + nested_arrays(70'000) + "}", refused("null"), "a drop"},
      {R"({"id":2,"cmd":"app_mode","args":{"x":)" + nested_arrays(999) + "}}", refused("2"),
       "one level too deep"},
      {R"({"id":3,"cmd":"app_mode","args":{"x":)" + nested_arrays(998) + "}}",
       R"({"id":3,"ok":{"selfTest":false,"uiTest":false,"version":"0.1.0"}})",
       "exactly 1000 levels"},
      {R"({"id":4,"cmd":"app_mode","args":{"x":")" + nested_arrays(70'000) + R"("}})",
       R"({"id":4,"ok":{"selfTest":false,"uiTest":false,"version":"0.1.0"}})",
       "brackets inside a text"},
  };
  Host host;
  host.next();  // the model event
  expect_answers(host, cases);
  EXPECT_EQ(host.command(5, "app_mode")["ok"]["version"], "0.1.0");
  EXPECT_EQ(host.finish(), 0);
}

// A line whose only fault is an escaped lone surrogate is refused to its own
// id, wherever the surrogate stands; a surrogate pair is read as usual. A line
// cut short is refused to the id it names before the cut, and one that names
// none has no id to answer.
TEST(HeadlessHost, ALoneSurrogateIsRefusedToItsId) {
  const std::string version = R"({"selfTest":false,"uiTest":false,"version":"0.1.0"})";
  const auto refused = [](const std::string& id) {
    return R"({"id":)" + id +
           R"(,"error":"not a command line: a text holds an unpaired surrogate"})";
  };
  const std::vector<LineCase> cases = {
      {R"({"id":1,"cmd":"app_mode","args":{"x":"a\ud800b"}})", refused("1"), "a lead alone"},
      {R"({"args":{"x":"\udc00"},"cmd":"app_mode","id":"two"})", refused("\"two\""),
       "a trail alone, before the id"},
      {R"({"id":3,"cmd":"app_mode","args":{"x":"\ud800\ud800\udc00"}})", refused("3"),
       "a lead before a pair"},
      {R"({"id":4,"cmd":"app_mode","args":{"x":"\\ud800"}})", R"({"id":4,"ok":)" + version + "}",
       "an escaped backslash before u"},
      {R"({"id":5,"cmd":"app_mode","args":{"x":"\ud83d\ude00"}})",
       R"({"id":5,"ok":)" + version + "}", "a pair"},
      {R"({"id":6,"cmd":"app_mode",)",
       R"({"id":6,"error":"not a command line: a line must be one JSON object"})", "cut short"},
      {R"({"cmd":"app_mode","id":)",
       R"({"id":null,"error":"not a command line: a line must be one JSON object"})",
       "cut before its id"},
      {R"([1,)", R"({"id":null,"error":"not a command line: a line must be one JSON object"})",
       "no JSON object"},
  };
  Host host;
  host.next();  // the model event
  expect_answers(host, cases);
  EXPECT_EQ(host.finish(), 0);
}

// A line that is not JSON for a byte it holds (a NUL, a byte that is not
// UTF-8) is refused to the id it names, wherever the id stands; an id that
// holds the fault itself cannot be read.
TEST(HeadlessHost, ABrokenLineIsRefusedToItsId) {
  const auto refused = [](const std::string& id, const std::string& why) {
    return R"({"id":)" + id + R"(,"error":"not a command line: )" + why + R"("})";
  };
  const std::string not_json = "a line must be one JSON object";
  const std::string not_utf8 = "a line must be UTF-8 text";
  const std::vector<LineCase> cases = {
      {std::string(R"({"id":1,"cmd":"app_mode","args":{"x":"a)") + '\0' + R"(b"}})",
       refused("1", not_json), "a NUL in a text"},
      {R"({"id":2,"cmd":"app_mode","args":{"x":"a)" + std::string("\xff") + R"(b"}})",
       refused("2", not_utf8), "a byte that is not UTF-8"},
      {R"({"args":{"x":")" + std::string("\xc3") + R"("},"cmd":"app_mode","id":"three"})",
       refused("\"three\"", not_utf8), "a cut character before the id"},
      {std::string(R"({"cmd":"app_mode","args":{},"id":4)") + '\0' + "}", refused("4", not_json),
       "a NUL after the id"},
      {std::string(R"({"id":"fi)") + '\0' + R"(ve","cmd":"app_mode"})", refused("null", not_json),
       "a NUL in the id"},
  };
  Host host;
  host.next();  // the model event
  expect_answers(host, cases);
  EXPECT_EQ(host.finish(), 0);
}

// A command line is read by where its keys stand, whatever their order, the
// last of a repeated key counting, an escaped key read as written plain; its
// arguments go to the command as written, and many keys take no longer than
// their number. A name or an id is never echoed at any length.
TEST(HeadlessHost, CommandLinesOfEveryShape) {
  const std::string version = R"({"selfTest":false,"uiTest":false,"version":"0.1.0"})";
  std::string many_keys = R"({"id":1,"cmd":"app_mode","args":{)";
  for (int i = 0; i < 100'000; ++i) many_keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  many_keys += "}}";
  const std::string long_id(1024 - 2, 'i');
  const std::vector<LineCase> cases = {
      {many_keys, R"({"id":1,"ok":)" + version + "}", "100,000 keys in the arguments"},
      {R"({"args":{"index":0},"cmd":"undo_chip","id":2})",
       R"({"id":2,"error":"That match is gone."})", "arguments first"},
      {R"( { "id" : 3 , "\u0063md" : "app_mode" , "args" : null } )",
       R"({"id":3,"ok":)" + version + "}", "an escaped key, space around, null arguments"},
      {R"({"id":4,"cmd":"nothing","cmd":"undo_chip","args":{"index":1},"args":{}})",
       R"({"id":4,"error":"command undo_chip missing required key index"})", "repeated keys"},
      {R"({"id":5,"cmd":")" + std::string(100'000, 'n') + R"("})",
       R"({"id":5,"error":"Command )" + std::string(40, 'n') + R"(... not found"})",
       "a long unknown name"},
      {R"({"id":")" + long_id + R"(","cmd":"app_mode"})",
       R"({"id":")" + long_id + R"(","ok":)" + version + "}", "an id of 1024 bytes"},
      {R"({"id":")" + long_id + R"(x","cmd":"app_mode"})",
       R"({"id":null,"error":"not a command line: an id is longer than 1024 bytes"})",
       "an id of 1025 bytes"},
      {R"({"id":{"nested":[1,"}"]},"cmd":"app_mode"})",
       R"({"id":{"nested":[1,"}"]},"ok":)" + version + "}", "an id that is an object"},
  };
  Host host;
  host.next();  // the model event
  expect_answers(host, cases);
  EXPECT_EQ(host.finish(), 0);
}

// A line over 65 MB of text is not kept: it is refused once it has ended, a
// paste with the paste command's own sentence (the one a paste just over its
// 64 MB gets from the command), anything else as too long, each to the id it
// names wherever that stands. The host goes on answering.
TEST(HeadlessHost, LinesOverTheLimitAreRefusedAsTheyEnd) {
  const struct {
    std::string before;  // the line up to its long text, which is "x" over 65 MB
    std::string after;
    std::string answer;
    const char* what;
  } cases[] = {
      {R"({"args":{"text":")", R"("},"cmd":"paste","id":1})",
       R"({"id":1,"error":"That's too much text to paste (over 64 MB)."})",
       "a paste, its id and name after the text"},
      {R"({"id":2,"cmd":"app_mode","args":{"x":"\t)", R"("}})",
       R"({"id":2,"error":"not a command line: it holds more than 65 MB"})",
       "another command, an escape in its text"},
  };
  const std::string mb(std::size_t{1} << 20, 'x');
  Host host;
  host.next();  // the model event
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.send_piece(c.before);
    for (int i = 0; i < 65; ++i) host.send_piece(mb);
    host.send_text("x" + c.after);
    EXPECT_EQ(host.next(), json::parse(c.answer));
  }
  EXPECT_EQ(host.command(3, "app_mode")["ok"]["version"], "0.1.0");
  EXPECT_EQ(host.finish(), 0);
}

// A dialog left open holds no thread: other commands, worker ones included,
// are answered meanwhile. A dialog still open when the input ends is
// cancelled.
TEST(HeadlessHost, AnOpenDialogHoldsNothingUpNorTheExit) {
  Host host;
  host.next();  // the model event
  host.send({{"id", "open"}, {"cmd", "open_file"}});
  EXPECT_EQ(host.next()["dialog"]["kind"], "open");
  EXPECT_TRUE(host.command(1, "app_mode").contains("ok"));
  EXPECT_TRUE(host.command(2, "about").contains("ok"));
  EXPECT_EQ(host.command(3, "start", {{"todayIso", "2026-10-12"}})["ok"]["name"], "Example week");
  EXPECT_TRUE(host.command(4, "table")["ok"]["rows"].is_array());
  EXPECT_EQ(host.finish(), 0);
  EXPECT_EQ(host.seen.back(), json::parse(R"({"id":"open","ok":null})"));
}

TEST(HeadlessHost, OfThreeDroppedFilesOnlyTheFirstOpens) {
  Host host;
  host.next();
  host.send({{"drop",
              {(kFixtures / "example-week.utf8.csv").string(),
               (kFixtures / "damaged-empty.csv").string(), "/nonexistent"}}});
  EXPECT_EQ(host.next(), json::parse(R"({"event":"drag","payload":false})"));
  const json report = host.next();
  EXPECT_EQ(report["event"], "report");
  EXPECT_EQ(report["payload"]["name"], "example-week.utf8.csv");
  EXPECT_EQ(host.finish(), 0);
  EXPECT_TRUE(host.seen.empty());  // nothing more: one report, no problem
}

// A save dialog's answer may name the filter chosen in it: a name typed
// without an extension takes that filter's.
TEST(HeadlessHost, ASaveAnswerNamesItsFilter) {
  TempDir temp;
  Host host;
  host.next();
  host.command(1, "start", {{"todayIso", "2026-10-12"}});
  const struct {
    json answer;
    const char* reply;
  } cases[] = {
      {{{"path", (temp.path() / "findings2").string()}, {"filter", "CSV, findings only"}},
       R"({"name":"findings2.csv","format":"csv"})"},
      {{{"path", (temp.path() / "week").string()}, {"filter", "no such filter"}},
       R"({"name":"week.xlsx","format":"xlsx"})"},
  };
  int id = 2;
  for (const auto& c : cases) {
    host.send({{"dialog", c.answer}});
    EXPECT_EQ(host.command(id++, "save")["ok"], json::parse(c.reply)) << c.answer.dump();
  }
  EXPECT_EQ(host.finish(), 0);
}

// The whole road: open the example week, answer, save the check workbook,
// start afresh, reopen it, and see the same report under the workbook's name.
TEST(HeadlessHost, ASavedCheckReopensWithTheSameReport) {
  TempDir temp;
  json before;
  {
    Host host;
    host.next();
    EXPECT_EQ(host.command(1, "app_mode")["ok"]["selfTest"], false);
    host.command(2, "start", {{"todayIso", "2026-10-12"}});
    host.send({{"dialog", (kFixtures / "example-week.gnumeric.xlsx").string()}});
    json report = host.command(3, "open_file")["ok"];
    ASSERT_EQ(report["name"], "example-week.gnumeric.xlsx");
    ASSERT_FALSE(report["questions"].empty());
    {
      const json& asked = report["questions"][0];
      const json option = asked["options"].empty() ? json("Yes") : asked["options"][0];
      report = host.command(4, "answer", {{"subject", asked["subject"]}, {"option", option}})["ok"];
      EXPECT_EQ(report["answered"].size(), 1u);
    }
    report = host.command(5, "toggle_day_off", {{"date", "2026-10-14"}})["ok"];
    report = host.command(6, "set_workdays",
                          {{"days", {true, true, true, true, true, false, false}}})["ok"];
    before = report;

    host.send({{"dialog", (temp.path() / "Week check").string()}});
    EXPECT_EQ(host.command(7, "save")["ok"],
              json::parse(R"({"name":"Week check.xlsx","format":"xlsx"})"));
    EXPECT_EQ(host.finish(), 0);
  }
  Host fresh;
  fresh.next();
  fresh.send({{"dialog", (temp.path() / "Week check.xlsx").string()}});
  json after = fresh.command(1, "open_file")["ok"];
  EXPECT_EQ(fresh.finish(), 0);

  ASSERT_TRUE(after.is_object());
  EXPECT_EQ(after["generation"], 1);
  // The same report, under the name of the file opened.
  EXPECT_EQ(after["name"], "Week check.xlsx");
  for (const char* key : {"generation", "name"}) {
    after.erase(key);
    before.erase(key);
  }
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kestrova
