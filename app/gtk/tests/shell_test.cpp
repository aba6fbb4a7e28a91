// The window and its web view under a real display (Xvfb): the page comes from
// our scheme with its policy, commands and events travel, every foreign load is
// refused, the window keeps its minimum size, and nothing of the web view's
// data is left after exit.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "backend/commands.h"
#include "backend/file_commands.h"
#include "backend/model_status.h"
#include "backend/report_json.h"
#include "backend/tests/events_and_log.h"
#include "gtk/desktop.h"
#include "gtk/handles.h"
#include "gtk/native_dialogs.h"
#include "gtk/tasks.h"
#include "gtk/web_shell.h"
#include "page/config.h"
#include "platform/scratch.h"
#include "temp_dir.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

// Waits are generous so a loaded two-core machine passes; nothing here checks
// how long anything took.
constexpr auto kPatience = std::chrono::seconds(90);

// Runs the main loop until `done` holds or patience runs out.
bool run_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void run_for(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs an async function body in the page and returns its result as JSON.
json page_eval(WebKitWebView* view, const std::string& body) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        const GObjectRef<JSCValue> value{webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), res, &error)};
        const Owned<GError, g_error_free> failure{error};
        if (value != nullptr) {
          r->text = GText{jsc_value_to_string(value.get())}.get();
        } else {
          r->text = json{{"script error", failure->message}}.dump();
        }
        r->done = true;
      },
      &result);
  EXPECT_TRUE(run_until([&] { return result.done; }));
  return json::parse(result.text, nullptr, false);
}

// A loopback listener that counts the connections it is offered.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 16);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  int accepted() {
    for (;;) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return count_;
      close(c);
      ++count_;
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  int count_ = 0;
};

// A JSON array of `count` long texts, written one text a piece, and the value
// it writes. The texts carry two-byte characters, so a piece cut inside one
// would not reach the page intact.
JsonPieces long_array(int count) {
  return [count](const std::function<void(std::string_view)>& piece) {
    for (int i = 0; i < count; ++i) {
      std::string text = i == 0 ? "[\"" : ",\"";
      for (int k = 0; k < 40'000; ++k) text += "\xc3\xa9";  // é
      text += std::to_string(i) + "\"";
      piece(text);
    }
    piece("]");
  };
}
json long_array_value(int count) {
  std::string text;
  long_array(count)([&text](std::string_view piece) { text += piece; });
  return json::parse(text);
}

// Records the page's calls and answers a few test commands.
struct Backend {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> calls;

  CommandHandler handler() {
    return [this](CommandCall& call) {
      {
        std::lock_guard lock(mutex);
        calls.emplace_back(call.name, call.args);
      }
      if (call.name == "app_mode") {
        call.reply.resolve(R"~({"selfTest":false,"uiTest":false,"version":"0.1.0"})~");
      } else if (call.name == "echo") {
        call.reply.resolve(call.args);
      } else if (call.name == "fail") {
        call.reply.reject("It broke.");
      } else if (call.name == "worker") {
        // Answered from another thread, as a worker task would.
        std::thread([reply = std::move(call.reply)]() mutable {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          reply.resolve("[1,2,3]");
        }).detach();
      } else if (call.name == "silent") {
        // Handled, but never answered.
      } else if (call.name == "bad_json") {
        call.reply.resolve("{not json");
      } else if (call.name == "pieces") {
        // Written on another thread, as a report is.
        std::thread([reply = std::move(call.reply)]() mutable {
          reply.resolve_written(long_array(4));
        }).detach();
      } else if (call.name == "one_piece") {
        call.reply.resolve_written([](const auto& piece) { piece(R"~({"whole":true})~"); });
      } else if (call.name == "one_long_piece") {
        call.reply.resolve_written([](const auto& piece) { piece(long_array_value(1).dump()); });
      } else if (call.name == "bad_piece") {
        call.reply.resolve_written([](const auto& piece) {
          piece(R"~(["fine",)~");
          piece("\"\xff\"]");
        });
      } else if (call.name == "throws") {
        call.reply.resolve_written([](const auto& piece) {
          long_array(2)(piece);
          throw std::runtime_error("out of memory");
        });
      } else if (call.name == "late") {
        // The pieces come after the reply; the test sends them.
        call.reply.resolve(R"~({"$pieces":"late"})~");
      } else {
        return false;
      }
      return true;
    };
  }

  std::size_t count() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
  std::pair<std::string, std::string> first() {
    std::lock_guard lock(mutex);
    return calls.front();
  }
};

class LoadedPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto toolkit = WebShell::start_toolkit();
    ASSERT_TRUE(toolkit) << toolkit.error();
    temp_ = new TempDir();
    backend_ = new Backend();
    auto scratch = create_scratch_folder(temp_->path(), getpid());
    ASSERT_TRUE(scratch) << scratch.error().detail;
    auto shell = WebShell::open(main_window_spec(*scratch), backend_->handler());
    ASSERT_TRUE(shell) << shell.error();
    shell_ = shell->release();
    // The page's first command tells that the document and its module loaded.
    ASSERT_TRUE(run_until([] { return backend_->count() > 0; }));
  }
  static void TearDownTestSuite() {
    delete shell_;
    delete backend_;
    delete temp_;
  }
  void SetUp() override {
    ASSERT_NE(shell_, nullptr);
    ASSERT_NE(shell_->view(), nullptr);
  }
  static WebKitWebView* view() { return shell_->view(); }
  static json eval(const std::string& body) { return page_eval(view(), body); }

  static TempDir* temp_;
  static Backend* backend_;
  static WebShell* shell_;
};

TempDir* LoadedPage::temp_ = nullptr;
Backend* LoadedPage::backend_ = nullptr;
WebShell* LoadedPage::shell_ = nullptr;

TEST_F(LoadedPage, ComesFromOurSchemeWithItsPolicy) {
  EXPECT_EQ(backend_->first(), std::make_pair(std::string("app_mode"), std::string("{}")));
  EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestrova://app/index.html");
  const json page = eval(R"~(
    const response = await fetch("/assets/style.css");
    return {
      title: document.title,
      brand: document.getElementById("brand-from").textContent,
      secure: window.isSecureContext,
      styled: getComputedStyle(document.body).fontSize,
      policy: response.headers.get("Content-Security-Policy"),
      type: response.headers.get("Content-Type"),
    };)~");
  EXPECT_EQ(page["title"], "Kestrova");
  EXPECT_EQ(page["brand"], "a free tool from Veltrane");
  EXPECT_EQ(page["secure"], true);
  EXPECT_EQ(page["styled"], "16px");
  EXPECT_EQ(page["policy"], std::string(kContentPolicy));
  EXPECT_EQ(page["type"], "text/css; charset=utf-8");
}

TEST_F(LoadedPage, CommandsAndReplies) {
  const struct {
    const char* call;
    const char* outcome;
  } cases[] = {
      {R"~(invoke("echo", {a: [1, "é"], b: null}))~", R"~({"a":[1,"é"],"b":null})~"},
      {R"~(invoke("echo"))~", "{}"},
      {R"~(invoke("worker"))~", "[1,2,3]"},
      {R"~(invoke("fail"))~", "error: It broke."},
      {R"~(invoke("silent"))~", "error: The command ended without an answer."},
      {R"~(invoke("bad_json"))~", "error: The command's answer is not JSON."},
      {R"~(invoke("Echo"))~", "error: Command Echo not found"},
      {R"~(invoke("open-file"))~", "error: Command open-file not found"},
      {R"~(window.webkit.messageHandlers.invoke.postMessage("echo"))~",
       "error: Command  not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const json outcome = eval(std::string(R"~(
      const invoke = (cmd, args = {}) =>
          window.webkit.messageHandlers.invoke.postMessage({cmd, args});
      try { return JSON.stringify(await )~") +
                              c.call + R"~(); }
      catch (e) { return "error: " + e.message; })~");
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST_F(LoadedPage, EventsReachThePage) {
  eval(R"~(
    window.received = [];
    window.addEventListener("kestrova-event", (e) => window.received.push(e.detail));
    return null;)~");
  // From another thread, as a worker would; the name and payload are data,
  // never script. The first name is one the page's script does not handle, so
  // the half report leaves the page as it was for the tests that follow.
  std::thread([] {
    shell_->emit("probe", R"~({"generation":3,"name":"</script><script>x()</script>"})~");
    shell_->emit("not json", "{");  // dropped by the page's JSON reader
    shell_->emit("a\"b'); window.hacked = 1; ('", "true");
    shell_->emit("model", R"~("I'll ask you about any name or site I'm unsure of")~");
  }).join();
  json received;
  ASSERT_TRUE(run_until([&] {
    received = eval("return window.received;");
    return received.size() >= 3;
  }));
  run_for(std::chrono::milliseconds(200));
  received = eval("return {events: window.received, hacked: window.hacked ?? null};");
  const json expected = json::parse(R"~([
    {"name": "probe", "payload": {"generation": 3, "name": "</script><script>x()</script>"}},
    {"name": "a\"b'); window.hacked = 1; ('", "payload": true},
    {"name": "model", "payload": "I'll ask you about any name or site I'm unsure of"}])~");
  EXPECT_EQ(received["events"], expected);
  EXPECT_EQ(received["hacked"], nullptr);
}

TEST_F(LoadedPage, LongTextsComeInPieces) {
  // The page's own invoke() joins a reply's pieces, whichever comes first.
  const json replies = eval(R"~(
    const { invoke } = await import("/assets/app.js");
    const outcome = (p) => p.then((value) => ({ok: value}), (e) => ({error: e.message}));
    const late = outcome(invoke("late"));
    await new Promise((resolve) => setTimeout(resolve, 50));
    window.kestrovaPiece("late", '{"a":[1,', "");
    window.kestrovaPiece("late", '2]}', "last");
    const all = await Promise.all([outcome(invoke("pieces")), outcome(invoke("one_piece")),
                        outcome(invoke("bad_piece")), late, outcome(invoke("throws"))]);
    // A long reply of one piece comes as its text too, a single last piece.
    const ends = [];
    const piece = window.kestrovaPiece;
    window.kestrovaPiece = (key, text, end) => (ends.push(end), piece(key, text, end));
    all.push(await outcome(invoke("one_long_piece")), ends);
    window.kestrovaPiece = piece;
    return all;)~");
  ASSERT_EQ(replies.size(), 7u) << replies.dump().substr(0, 300);
  EXPECT_EQ(replies[0], (json{{"ok", long_array_value(4)}}));
  EXPECT_EQ(replies[1], json::parse(R"~({"ok": {"whole": true}})~"));
  EXPECT_EQ(replies[2], json::parse(R"~({"error": "The command's answer is not JSON."})~"));
  EXPECT_EQ(replies[3], json::parse(R"~({"ok": {"a": [1, 2]}})~"));
  EXPECT_EQ(replies[4], json::parse(R"~({"error": "The command ended without an answer."})~"));
  EXPECT_EQ(replies[5], (json{{"ok", long_array_value(1)}}));
  EXPECT_EQ(replies[6], json::array({"last"}));

  // Events in pieces keep their place among the others; one given up is
  // dropped.
  eval(R"~(
    window.pieced = [];
    window.addEventListener("kestrova-event", (e) => window.pieced.push(e.detail));
    return null;)~");
  std::thread([] {
    shell_->emit("probe-first", "1");
    shell_->emit_written("probe-long", long_array(3));
    shell_->emit_written("probe-bad", [](const auto& piece) {
      piece("[1,");
      piece("\"\xff\"]");
    });
    shell_->emit_written("probe-short", [](const auto& piece) { piece("[2]"); });
    shell_->emit("probe-last", "3");
  }).join();
  json received;
  ASSERT_TRUE(run_until([&] {
    received = eval("return window.pieced;");
    return received.size() >= 4;
  }));
  run_for(std::chrono::milliseconds(200));
  received = eval("return window.pieced;");
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0], json::parse(R"({"name": "probe-first", "payload": 1})"));
  EXPECT_EQ(received[1], (json{{"name", "probe-long"}, {"payload", long_array_value(3)}}));
  EXPECT_EQ(received[2], json::parse(R"({"name": "probe-short", "payload": [2]})"));
  EXPECT_EQ(received[3], json::parse(R"({"name": "probe-last", "payload": 3})"));
}

TEST_F(LoadedPage, EveryForeignLoadIsRefused) {
  Listener listener;
  const std::string port = std::to_string(listener.port());
  const std::string host = "127.0.0.1:" + port;
  eval("window.marker = 42; return null;");
  const std::vector<std::string> targets = {"http://" + host + "/x", "https://" + host + "/x",
                                            "ws://" + host + "/x", "wss://" + host + "/x",
                                            "file:///etc/hostname"};
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const json outcome = eval(R"~(
      const url = )~" + json(target).dump() +
                              R"~(;
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      const result = {};
      try { await fetch(url); result.fetch = "loaded"; } catch (e) { result.fetch = "refused"; }
      result.image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve("loaded");
        img.onerror = () => resolve("refused");
        img.src = url;
        setTimeout(() => resolve("refused"), 5000);
      });
      result.socket = await new Promise((resolve) => {
        try {
          const ws = new WebSocket(url.replace(/^http/, "ws"));
          ws.onopen = () => resolve("loaded");
          ws.onerror = ws.onclose = () => resolve("refused");
          setTimeout(() => resolve("refused"), 5000);
        } catch (e) { resolve("refused"); }
      });
      result.frame = await new Promise((resolve) => {
        const frame = document.createElement("iframe");
        frame.onload = () => {
          let reached = "refused";
          try { if (frame.contentWindow.location.href === url) reached = "loaded"; }
          catch (e) { reached = "loaded"; }  // a foreign document would be cross-origin
          frame.remove();
          resolve(reached);
        };
        frame.src = url;
        document.body.append(frame);
        setTimeout(() => { frame.remove(); resolve("refused"); }, 3000);
      });
      location.href = url;
      await wait(300);
      window.open(url);
      await wait(300);
      return result;)~");
    EXPECT_EQ(outcome, json::parse(
                           R"~({"fetch":"refused","image":"refused","socket":"refused",
                               "frame":"refused"})~"));
    // A navigation asked for by the program itself is refused as well.
    webkit_web_view_load_uri(view(), target.c_str());
    run_for(std::chrono::milliseconds(300));
    // Still the same document: nothing navigated away from it.
    EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestrova://app/index.html");
    EXPECT_EQ(eval("return window.marker ?? null;"), 42);
  }
  EXPECT_EQ(listener.accepted(), 0);

  // What the policy admits: our own files and data images.
  const json own = eval(R"~(
    const ok = (await fetch("/assets/app.js")).ok;
    const image = await new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.width);
      img.onerror = () => resolve("refused");
      img.src = "data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==";
    });
    return {ok, image};)~");
  EXPECT_EQ(own, json::parse(R"~({"ok":true,"image":1})~"));
}

TEST_F(LoadedPage, InlineCodeDoesNotRun) {
  const json outcome = eval(R"~(
    let violations = 0;
    document.addEventListener("securitypolicyviolation", () => ++violations);
    const script = document.createElement("script");
    script.textContent = "window.inlineRan = true;";
    document.body.append(script);
    const button = document.createElement("button");
    button.setAttribute("onclick", "window.handlerRan = true;");
    document.body.append(button);
    button.click();
    button.remove();
    let evalRan = false;
    try { evalRan = eval("true"); } catch (e) {}
    let functionRan = false;
    try { functionRan = new Function("return true")(); } catch (e) {}
    const styled = document.createElement("div");
    styled.setAttribute("style", "color: rgb(1, 2, 3)");
    document.body.append(styled);
    const color = getComputedStyle(styled).color;
    styled.remove();
    const sheet = document.createElement("style");
    sheet.textContent = "body { color: rgb(4, 5, 6) !important; }";
    document.head.append(sheet);
    const bodyColor = getComputedStyle(document.body).color;
    sheet.remove();
    await new Promise((r) => setTimeout(r, 200));
    return {
      inline: window.inlineRan ?? false,
      handler: window.handlerRan ?? false,
      evalRan, functionRan,
      inlineStyle: color === "rgb(1, 2, 3)",
      styleElement: bodyColor === "rgb(4, 5, 6)",
      reported: violations > 0,
    };)~");
  EXPECT_EQ(outcome, json::parse(R"~({"inline":false,"handler":false,"evalRan":false,
      "functionRan":false,"inlineStyle":false,"styleElement":false,"reported":true})~"));
}

TEST_F(LoadedPage, DocumentRegions) {
  const json regions = eval(R"~(
    const text = (el) => el.textContent.replace(/\s+/g, " ").trim();
    const out = {};
    for (const el of document.querySelectorAll("[id]")) {
      out[el.id] = {
        tag: el.tagName.toLowerCase(),
        text: text(el),
        title: el.getAttribute("title"),
        cls: el.getAttribute("class"),
        hidden: el.hidden,
        tabindex: el.getAttribute("tabindex"),
      };
    }
    out.closers = [...document.querySelectorAll("[data-close]")].map(
        (b) => b.closest("dialog").id + ":" + text(b));
    out.legend = [...document.querySelectorAll(".legend-item")].map(text);
    out.legendLabel = document.querySelector(".legend").getAttribute("aria-label");
    out.order = [...document.querySelectorAll("section")].map((s) => s.id);
    out.rows = document.getElementById("paste-text").rows;
    out.workdaysLabel = document.getElementById("workdays").getAttribute("aria-labelledby");
    out.toggleControls = document.getElementById("table-toggle").getAttribute("aria-controls");
    out.live = document.getElementById("findings-body").getAttribute("aria-live");
    out.lang = document.documentElement.lang;
    return out;)~");
  const struct {
    const char* id;
    const char* tag;
    const char* text;
    const char* title;
  } cases[] = {
      {"open", "button", "Open file…", "Open a schedule file (Ctrl+O / ⌘O)"},
      {"paste", "button", "Paste", "Paste cells copied from a spreadsheet (Ctrl+V / ⌘V)"},
      {"save", "button", "Save…", "Save the check as a workbook (Ctrl+S / ⌘S)"},
      {"about", "button", "About", nullptr},
      {"example", "button", "Show the example", nullptr},
      {"grid-h", "h2", "Week", nullptr},
      {"jobs-h", "h2", "Jobs", nullptr},
      {"table-h", "h2", "Your schedule", nullptr},
      {"table-toggle", "button", "Edit the schedule", nullptr},
      {"findings-h", "h2", "Findings", nullptr},
      {"questions-h", "h2", "Questions", nullptr},
      {"read-h", "h2", "What I read", nullptr},
      {"drop-overlay", "div", "Drop the file to check it", nullptr},
      {"paste-dialog", "dialog",
       "Paste a schedule Copy the cells in Excel, Google Sheets or Numbers, then paste them "
       "here. Lines from a text message work too. Cancel Check this schedule",
       nullptr},
      {"paste-go", "button", "Check this schedule", nullptr},
      {"about-h", "h2", "About Kestrova", nullptr},
      {"diag-button", "button", "Save diagnostics…", nullptr},
      {"diag-dialog", "dialog",
       "Diagnostics This is everything the file will contain. Names and jobs are replaced by "
       "placeholders (Person 1, Site 2). Cancel Save…",
       nullptr},
      {"diag-save", "button", "Save…", nullptr},
      {"source-name", "b", "", nullptr},
      {"problem-banner", "div", "", nullptr},
      {"paste-text", "textarea", "", nullptr},
      {"diag-text", "pre", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(regions.contains(c.id));
    const json& r = regions[c.id];
    EXPECT_EQ(r["tag"], c.tag);
    EXPECT_EQ(r["text"], c.text);
    if (c.title) {
      EXPECT_EQ(r["title"], c.title);
    }
  }
  for (const char* id : {"problem-banner", "drop-overlay", "toast"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(regions[id]["hidden"], true);
  }
  for (const char* id : {"grid-h", "jobs-h", "table-h", "findings-h", "questions-h", "read-h"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(regions[id]["tabindex"], "-1");
  }
  const struct {
    const char* id;
    const char* cls;
  } classes[] = {{"about", "quiet"},           {"example", "link"},     {"smart-status", "smart"},
                 {"problem-banner", "banner"}, {"grid-body", "scroll"}, {"jobs-body", "scroll"},
                 {"drop-overlay", "drop"},     {"toast", "toast"},      {"paste-go", "primary"},
                 {"diag-save", "primary"}};
  for (const auto& c : classes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(regions[c.id]["cls"], c.cls);
  }
  EXPECT_EQ(regions["closers"],
            json::parse(R"~(["paste-dialog:Cancel","about-dialog:Close","diag-dialog:Cancel"])~"));
  EXPECT_EQ(regions["legend"], json::parse(R"~(["Double-booked or working while off",
      "Not booked","Job with nobody on it"])~"));
  EXPECT_EQ(regions["legendLabel"], "Colors");
  // Findings and questions come first, ahead of the long tables.
  EXPECT_EQ(regions["order"], json::parse(R"~(["findings-panel","questions-panel","read-panel",
      "grid-panel","jobs-panel","table-panel"])~"));
  EXPECT_EQ(regions["rows"], 12);
  EXPECT_EQ(regions["workdaysLabel"], "workdays-label");
  EXPECT_EQ(regions["toggleControls"], "table-body");
  EXPECT_EQ(regions["live"], "polite");
  EXPECT_EQ(regions["lang"], "en");
}

// Sizes the window's inner area and waits until the page sees the new width.
void resize(GtkWindow* window, WebKitWebView* view, int width, int height) {
  gtk_window_resize(window, width, height);
  run_until([&] { return page_eval(view, "return window.innerWidth;") == width; });
}

TEST_F(LoadedPage, LayoutFollowsTheWindowWidth) {
  const std::string probe = R"~(
    const box = (sel) => document.querySelector(sel).getBoundingClientRect();
    return {
      width: window.innerWidth,
      side: Math.round(box(".side-col").width),
      beside: box(".side-col").top < box(".main-col").bottom &&
        box(".side-col").left >= box(".main-col").right,
      above: box(".side-col").bottom <= box(".main-col").top,
    };)~";
  resize(shell_->window(), view(), 1280, 800);
  EXPECT_EQ(eval(probe), json::parse(R"~({"width":1280,"side":400,"beside":true,"above":false})~"));
  resize(shell_->window(), view(), 1100, 800);
  const json narrow = eval(probe);
  EXPECT_EQ(narrow["width"], 1100);
  // One column, the findings and questions above the week.
  EXPECT_EQ(narrow["beside"], false);
  EXPECT_EQ(narrow["above"], true);
  resize(shell_->window(), view(), 1280, 800);
}

TEST_F(LoadedPage, StyleRules) {
  const json styles = eval(R"~(
    const make = (html) => {
      const holder = document.createElement("div");
      holder.innerHTML = html;
      document.body.append(holder);
      return holder;
    };
    const holder = make(`
      <table class="week"><tbody><tr><th>Ann</th>
        <td class="red">a</td><td class="amber">b</td><td class="unstaffed">c</td>
        <td class="nonworking">d</td><td class="red nonworking">e</td></tr></tbody></table>
      <span class="sr">read out</span>
      <div class="drop" hidden>x</div>
      <ul class="findings"><li class="finding double_booked">1</li>
        <li class="finding not_booked">2</li><li class="finding unstaffed">3</li></ul>
      <button class="primary">p</button><button class="link">l</button>`);
    const cs = (sel) => getComputedStyle(holder.querySelector(sel));
    const toast = document.getElementById("toast");
    const overlay = document.getElementById("drop-overlay");
    toast.hidden = false;
    toast.textContent = "x";
    overlay.hidden = false;
    const t = toast.getBoundingClientRect();
    const onTop = document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2);
    toast.hidden = true;
    overlay.hidden = true;
    const out = {
      body: getComputedStyle(document.body).backgroundColor,
      lineHeight: Math.round(parseFloat(getComputedStyle(document.body).lineHeight) * 100 /
                             parseFloat(getComputedStyle(document.body).fontSize)) / 100,
      toolbar: getComputedStyle(document.querySelector(".toolbar")).position,
      red: [cs(".red").backgroundColor, cs(".red").color, cs(".red").fontWeight,
            cs(".red").boxShadow],
      amber: [cs(".amber").backgroundColor, cs(".amber").fontWeight],
      unstaffed: [cs(".unstaffed").backgroundImage.startsWith("repeating-linear-gradient"),
                  cs(".unstaffed").color],
      nonworking: cs("td.nonworking:not(.red)").backgroundColor,
      redWinsOverNonworking: cs("td.red.nonworking").backgroundColor,
      nameColumn: [cs("th").position, cs("th").minWidth],
      cellWidth: cs(".red").minWidth,
      sr: holder.querySelector(".sr").getBoundingClientRect().width,
      hiddenWins: cs(".drop").display,
      findingEdges: [cs(".double_booked").borderLeftColor, cs(".not_booked").borderLeftColor,
                     cs("li.unstaffed").borderLeftColor],
      unstaffedFindingPlain: cs("li.unstaffed").backgroundImage,
      primary: cs(".primary").backgroundColor,
      link: cs(".link").textDecorationLine,
      toastOnTop: toast.contains(onTop),
    };
    holder.remove();
    return out;)~");
  const json expected = json::parse(R"~({
    "body": "rgb(246, 246, 244)",
    "lineHeight": 1.45,
    "toolbar": "sticky",
    "red": ["rgb(248, 201, 196)", "rgb(122, 18, 9)", "600", "rgb(192, 57, 43) 4px 0px 0px 0px inset"],
    "amber": ["rgb(252, 227, 166)", "400"],
    "unstaffed": [true, "rgb(122, 18, 9)"],
    "nonworking": "rgb(236, 236, 234)",
    "redWinsOverNonworking": "rgb(248, 201, 196)",
    "nameColumn": ["sticky", "150px"],
    "cellWidth": "120px",
    "sr": 1,
    "hiddenWins": "none",
    "findingEdges": ["rgb(192, 57, 43)", "rgb(183, 121, 31)", "rgb(176, 176, 176)"],
    "unstaffedFindingPlain": "none",
    "primary": "rgb(11, 92, 173)",
    "link": "underline",
    "toastOnTop": true
  })~");
  for (const auto& [key, value] : expected.items()) {
    SCOPED_TRACE(key);
    EXPECT_EQ(styles[key], value);
  }
}

TEST_F(LoadedPage, DarkSchemeFollowsTheSystem) {
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  const std::string probe = R"~(
    const holder = document.createElement("div");
    holder.innerHTML = `<table class="week"><tr><td class="red">a</td><td class="amber">b</td>
        <td class="unstaffed">c</td></tr></table>`;
    document.body.append(holder);
    const cs = (sel) => getComputedStyle(holder.querySelector(sel));
    const out = {
      dark: matchMedia("(prefers-color-scheme: dark)").matches,
      body: getComputedStyle(document.body).backgroundColor,
      ink: getComputedStyle(document.body).color,
      red: cs(".red").backgroundColor,
      amber: cs(".amber").backgroundColor,
      unstaffed: cs(".unstaffed").color,
    };
    holder.remove();
    return out;)~";
  json dark;
  run_until([&] {
    dark = eval(probe);
    return dark["dark"] == true;
  });
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  EXPECT_EQ(dark, json::parse(R"~({"dark":true,"body":"rgb(23, 25, 27)",
      "ink":"rgb(236, 238, 239)","red":"rgb(92, 29, 23)","amber":"rgb(87, 65, 20)",
      "unstaffed":"rgb(255, 217, 212)"})~"));
  run_until([&] { return eval(probe)["dark"] == false; });
}

TEST_F(LoadedPage, WindowKeepsItsMinimumSize) {
  GtkWindow* window = shell_->window();
  EXPECT_STREQ(gtk_window_get_title(window), "Kestrova");
  gtk_window_resize(window, 300, 200);
  run_for(std::chrono::milliseconds(500));
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_GE(width, 960);
  EXPECT_GE(height, 640);
  const json inner = eval("return [window.innerWidth, window.innerHeight];");
  EXPECT_GE(inner[0].get<int>(), 960);
  EXPECT_GE(inner[1].get<int>(), 640);
  resize(window, view(), 1280, 800);
}

// ---------------------------------------------------------------------------
// The native dialogs the commands show.

TEST(NativeDialogs, ExtensionPatternsIgnoreLetterCase) {
  EXPECT_EQ(extension_pattern("csv"), "*.[cC][sS][vV]");
  EXPECT_EQ(extension_pattern("7z"), "*.7[zZ]");
  EXPECT_EQ(extension_pattern(""), "*");
}

// The open toplevel window of this type, once the main loop has shown it.
template <class Check>
GtkWidget* shown_window(Check is_kind) {
  GtkWidget* found = nullptr;
  run_until([&] {
    const Owned<GList, g_list_free> windows{gtk_window_list_toplevels()};
    for (GList* w = windows.get(); w != nullptr; w = w->next) {
      if (is_kind(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
        found = GTK_WIDGET(w->data);
      }
    }
    return found != nullptr;
  });
  return found;
}

// The check's save dialog as a save command shows it, and the answer it gives.
struct ShownSaveDialog {
  GtkWidget* dialog = nullptr;  // none if it did not show
  std::optional<DialogAnswer> answer;

  ShownSaveDialog() {
    show_native_file_dialog(nullptr, save_check_dialog("Schedule check - week of 2026-10-12.xlsx"),
                            [this](DialogAnswer a) { answer = std::move(a); });
    dialog = shown_window([](gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
  }
  ShownSaveDialog(const ShownSaveDialog&) = delete;
  ShownSaveDialog& operator=(const ShownSaveDialog&) = delete;

  GtkFileChooser* chooser() const { return GTK_FILE_CHOOSER(dialog); }

  // As the user would: the Save button, which has the chooser check the name,
  // once the chooser has loaded its folder. False if no answer came.
  bool press_save() {
    run_for(std::chrono::milliseconds(300));
    gtk_button_clicked(
        GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)));
    return run_until([&] { return answer.has_value(); });
  }
};

TEST(NativeDialogs, TheSaveDialogOffersItsFiltersAndReturnsThePath) {
  ASSERT_TRUE(WebShell::start_toolkit());
  TempDir temp;
  ShownSaveDialog shown;
  ASSERT_NE(shown.dialog, nullptr);
  GtkFileChooser* chooser = shown.chooser();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shown.dialog)), "Save the schedule check");
  EXPECT_STREQ(GText{gtk_file_chooser_get_current_name(chooser)}.get(),
               "Schedule check - week of 2026-10-12.xlsx");
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));

  // Each filter admits its extension in any case, and nothing else.
  const Owned<GSList, g_slist_free> filters{gtk_file_chooser_list_filters(chooser)};
  ASSERT_EQ(g_slist_length(filters.get()), 2u);
  auto admits = [](GtkFileFilter* filter, const char* file) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = file;
    return gtk_file_filter_filter(filter, &info) != FALSE;
  };
  auto* workbook = GTK_FILE_FILTER(filters->data);
  auto* csv = GTK_FILE_FILTER(filters->next->data);
  EXPECT_STREQ(gtk_file_filter_get_name(workbook), "Excel workbook (reopens with your answers)");
  EXPECT_TRUE(admits(workbook, "week.xlsx") && admits(workbook, "WEEK.XLSX"));
  EXPECT_FALSE(admits(workbook, "week.csv"));
  EXPECT_STREQ(gtk_file_filter_get_name(csv), "CSV, findings only");
  EXPECT_TRUE(admits(csv, "Week.Csv"));

  const fs::path chosen = temp.path() / "Crew week.xlsx";
  gtk_file_chooser_set_current_folder(chooser, temp.path().c_str());
  gtk_file_chooser_set_current_name(chooser, "Crew week.xlsx");
  ASSERT_TRUE(shown.press_save());
  EXPECT_EQ(*shown.answer, DialogAnswer(DialogChoice(chosen, 0)));  // the workbook filter, as shown
}

// A name typed without an extension comes back as typed, with the filter the
// user chose beside it: the save command takes the extension from it.
TEST(NativeDialogs, TheSaveDialogTellsTheChosenFilter) {
  ASSERT_TRUE(WebShell::start_toolkit());
  TempDir temp;
  ShownSaveDialog shown;
  ASSERT_NE(shown.dialog, nullptr);
  GtkFileChooser* chooser = shown.chooser();
  const Owned<GSList, g_slist_free> filters{gtk_file_chooser_list_filters(chooser)};
  ASSERT_EQ(g_slist_length(filters.get()), 2u);
  gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(filters->next->data));
  gtk_file_chooser_set_current_folder(chooser, temp.path().c_str());
  gtk_file_chooser_set_current_name(chooser, "findings2");
  ASSERT_TRUE(shown.press_save());
  EXPECT_EQ(*shown.answer, DialogAnswer(DialogChoice(temp.path() / "findings2", 1)));
}

// Picking the CSV filter changes the proposed name to a CSV name, and back;
// Save then writes the kind of file the filter names.
TEST(NativeDialogs, ThePickedFilterRenamesTheProposedName) {
  ASSERT_TRUE(WebShell::start_toolkit());
  TempDir temp;
  ShownSaveDialog shown;
  ASSERT_NE(shown.dialog, nullptr);
  GtkFileChooser* chooser = shown.chooser();
  const auto shown_name = [&] {
    const GText name{gtk_file_chooser_get_current_name(chooser)};
    return std::string(name != nullptr ? name.get() : "");
  };
  const Owned<GSList, g_slist_free> filters{gtk_file_chooser_list_filters(chooser)};
  ASSERT_EQ(g_slist_length(filters.get()), 2u);
  auto* workbook = GTK_FILE_FILTER(filters->data);
  auto* csv = GTK_FILE_FILTER(filters->next->data);
  gtk_file_chooser_set_current_folder(chooser, temp.path().c_str());
  gtk_file_chooser_set_filter(chooser, csv);
  EXPECT_EQ(shown_name(), "Schedule check - week of 2026-10-12.csv");
  gtk_file_chooser_set_filter(chooser, workbook);
  EXPECT_EQ(shown_name(), "Schedule check - week of 2026-10-12.xlsx");
  gtk_file_chooser_set_filter(chooser, csv);
  ASSERT_TRUE(shown.press_save());
  EXPECT_EQ(*shown.answer,
            DialogAnswer(DialogChoice(temp.path() / "Schedule check - week of 2026-10-12.csv", 1)));
}

TEST(NativeDialogs, TheOpenDialogCancelled) {
  ASSERT_TRUE(WebShell::start_toolkit());
  std::optional<DialogAnswer> answer;
  show_native_file_dialog(nullptr, open_schedule_dialog(),
                          [&](DialogAnswer a) { answer = std::move(a); });
  GtkWidget* dialog = shown_window([](gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Open a schedule");
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_OPEN);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);
}

TEST(NativeDialogs, TheReplaceQuestion) {
  ASSERT_TRUE(WebShell::start_toolkit());
  for (const auto response : {GTK_RESPONSE_ACCEPT, GTK_RESPONSE_CANCEL}) {
    std::optional<bool> replace;
    ask_to_replace(nullptr, "/somewhere/Crew week.xlsx", [&](bool yes) { replace = yes; });
    GtkWidget* dialog = shown_window([](gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); });
    ASSERT_NE(dialog, nullptr);
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    const GText owned{text};
    EXPECT_STREQ(text, "\u201cCrew week.xlsx\u201d already exists. Replace it?");
    gtk_dialog_response(GTK_DIALOG(dialog), response);
    ASSERT_TRUE(run_until([&] { return replace.has_value(); }));
    EXPECT_EQ(*replace, response == GTK_RESPONSE_ACCEPT);
  }
}

// ---------------------------------------------------------------------------
// The real commands behind the window: replies from GLib's thread pool reach
// the page, errors as rejected calls, and a dropped file as events.

TEST(WindowCommands, ThePageReachesTheCommands) {
  ASSERT_TRUE(WebShell::start_toolkit());
  TempDir temp;
  auto scratch = create_scratch_folder(temp.path(), getpid());
  ASSERT_TRUE(scratch) << scratch.error().detail;
  AppState state;
  state.scratch = *scratch;
  Desktop desktop(state);
  Application& app = desktop.app;
  ASSERT_TRUE(setup_main_window(app, state.scratch, false));
  WebKitWebView* view = app.shell->view();
  ASSERT_TRUE(run_until([&] {
    return page_eval(view, "return location.href + ' ' + document.readyState;") ==
           page_uri("index.html") + " complete";
  }));

  const json replies = page_eval(view, R"~(
      const call = (cmd, args) => window.webkit.messageHandlers.invoke.postMessage({cmd, args})
          .then((value) => ({ok: value}), (e) => ({error: e.message}));
      window.received = [];
      window.addEventListener("kestrova-event", (e) => window.received.push(e.detail));
      const [mode, unknown, missing, start, bad] = await Promise.all([
          call("app_mode", {}), call("Save", {}), call("undo_chip", {}),
          call("start", {todayIso: "2026-10-12"}), call("toggle_day_off", {date: "x"})]);
      return [mode, unknown, missing, start.ok.name, bad];)~");
  const json expected = json::parse(R"~([
      {"ok": {"selfTest": false, "uiTest": false, "version": "0.1.0"}},
      {"error": "Command Save not found"},
      {"error": "command undo_chip missing required key index"},
      "Example week",
      {"error": "bad date"}])~");
  EXPECT_EQ(replies, expected);

  // The setup hook announced the model status.
  EXPECT_EQ(current_model_status(), no_model_status());
  EXPECT_EQ(logged_messages(state).front(), "model: Off");

  // Long enough that its report goes to the page in pieces: a report carries
  // one page of the people and of the jobs, but their texts whole.
  {
    std::ofstream dropped(temp.path() / "dropped.csv");
    dropped << "Crew,Mon,Tue,Wed,Thu,Fri,Sat\n";
    const std::string site =
        " Harrington Estate Renovation Phase Two North Wing Building C Unit 14 Old Quarry Road"
        " Past The Mill Pond Turn Left At The Second Gate And Follow The Gravel Lane To The End";
    for (int i = 0; i < 1500; ++i)
      dropped << "Worker " << i << " Montgomery-Fitzgerald-Abernathy,Site " << i % 7 << site
              << ",Site " << (i + 1) % 7 << site << ",,Site " << i % 5 << site << ",Site "
              << (i + 3) % 7 << site << ",Site " << (i + 2) % 7 << site << "\n";
  }
  on_drag_drop(desktop.commands,
               {DragKind::Drop, {temp.path() / "dropped.csv", temp.path() / "other"}});
  json received;
  ASSERT_TRUE(run_until([&] {
    received = page_eval(view, "return window.received;");
    return received.size() >= 2;
  })) << received.dump();
  EXPECT_EQ(received[0], json::parse(R"({"name": "drag", "payload": false})"));
  EXPECT_EQ(received[1]["name"], "report");
  EXPECT_EQ(received[1]["payload"]["name"], "dropped.csv");
  EXPECT_EQ(received[1]["payload"]["week"]["people_total"], 1500u);
  EXPECT_EQ(received[1]["payload"]["week"]["people"].size(), kReportRows);
  EXPECT_GT(received[1]["payload"].dump().size(), kReportPiece);

  app.shell->request_exit(0);
  app.shell->run();
  on_run_event(app);
}

// ---------------------------------------------------------------------------
// Input in the real window: the web view as the window system feeds it, with
// the program's commands behind it. A press is handed to the view as GTK hands
// it a real one; the test holds a command's reply, and the window's drawing,
// where it needs an exact moment.

// The first mouse button pressed and let go at (x, y) of the view.
void click_at(WebKitWebView* view, int x, int y) {
  GtkWidget* widget = GTK_WIDGET(view);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  int root_x = 0;
  int root_y = 0;
  gdk_window_get_root_coords(window, x, y, &root_x, &root_y);
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    const Owned<GdkEvent, gdk_event_free> event{gdk_event_new(type)};
    GdkEventButton& button = event->button;
    button.window = GDK_WINDOW(g_object_ref(window));
    button.time = GDK_CURRENT_TIME;
    button.x = x;
    button.y = y;
    button.x_root = root_x;
    button.y_root = root_y;
    button.button = 1;
    button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    gdk_event_set_device(event.get(), pointer);
    gtk_main_do_event(event.get());
  }
}

// A key pressed and let go on the view.
void press_key(WebKitWebView* view, guint keyval) {
  GtkWidget* widget = GTK_WIDGET(view);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDevice* keyboard =
      gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)),
                                        keyval, &keys, &count) &&
      count > 0) {
    code = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    const Owned<GdkEvent, gdk_event_free> event{gdk_event_new(type)};
    GdkEventKey& key = event->key;
    key.window = GDK_WINDOW(g_object_ref(window));
    key.time = GDK_CURRENT_TIME;
    key.keyval = keyval;
    key.hardware_keycode = code;
    gdk_event_set_device(event.get(), keyboard);
    gtk_main_do_event(event.get());
  }
}

// The program's commands behind a real window. Every call is counted; the
// reply to `held_command` waits until the test lets it go.
class WindowWithCommands {
 public:
  WindowWithCommands() : desktop_(state_) {}
  ~WindowWithCommands() {
    if (desktop_.app.shell) {
      desktop_.app.shell->request_exit(0);
      desktop_.app.shell->run();
      on_run_event(desktop_.app);
    }
  }

  // Opens the window and waits until its page has started.
  bool open(const fs::path& scratch_parent) {
    auto scratch = create_scratch_folder(scratch_parent, getpid());
    if (!scratch) return false;
    state_.scratch = *scratch;
    desktop_.app.dispatch = [this](CommandCall& call) {
      const bool hold = call.name == held_command;
      {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(call.name, json::parse(call.args).dump());
      }
      dispatch_command(desktop_.commands, call.name, call.args,
                       [this, hold, reply = std::move(call.reply)](CommandReplyText text) mutable {
                         std::move_only_function<void()> send = [reply = std::move(reply),
                                                                 text = std::move(text)]() mutable {
                           send_reply(reply, std::move(text));
                         };
                         if (!hold) return send();
                         std::lock_guard lock(mutex_);
                         held_ = std::move(send);
                       });
      return true;
    };
    if (!setup_main_window(desktop_.app, state_.scratch, false)) return false;
    return run_until([&] {
      return eval("return document.getElementById('source-name').textContent;") == "Example week";
    });
  }

  // Opens `file` as a drop on the window does, and waits for its report.
  bool drop(const fs::path& file) {
    on_drag_drop(desktop_.commands, {DragKind::Drop, {file}});
    const std::string shown = file.filename().string();
    return run_until([&] {
      return eval(
                 "return document.body.hasAttribute('data-busy') ? '' : "
                 "document.getElementById('source-name').textContent;") == shown;
    });
  }

  json eval(const std::string& body) { return page_eval(view(), body); }
  WebKitWebView* view() { return desktop_.app.shell->view(); }
  GtkWindow* main_window() { return desktop_.app.shell->window(); }
  GdkWindow* toplevel() { return gtk_widget_get_window(GTK_WIDGET(main_window())); }

  std::size_t count(std::string_view command) { return calls(command).size(); }
  // The arguments of each call of `command`, but the week page the page names.
  std::vector<std::string> calls(std::string_view command) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> args;
    for (const auto& [name, arguments] : calls_) {
      if (name != command) continue;
      json value = json::parse(arguments);
      value.erase("week_id");
      args.push_back(value.dump());
    }
    return args;
  }
  // Waits for the held reply, then sends it.
  bool release_held() {
    std::move_only_function<void()> send;
    if (!run_until([&] {
          std::lock_guard lock(mutex_);
          if (held_) send = std::exchange(held_, nullptr);
          return static_cast<bool>(send);
        }))
      return false;
    held_command.clear();
    send();
    return true;
  }

  std::string held_command;

 private:
  AppState state_;
  Desktop desktop_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> calls_;  // name and arguments
  std::move_only_function<void()> held_;
};

// Where the page shows the element `selector` (scrolled into view first), in
// the view's pixels.
std::pair<int, int> centre_of(WindowWithCommands& window, const std::string& selector) {
  const json point = window.eval("const node = document.querySelector(" + json(selector).dump() +
                                 R"~();
      node.scrollIntoView({block: "center"});
      const box = node.getBoundingClientRect();
      return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];)~");
  return {point[0].get<int>(), point[1].get<int>()};
}

// Waits until the window has shown what the page drew for its last report.
// The page asks the window for that frame in a message task it posts to
// itself once the redraw is laid out; one posted from the next frame's
// animation callback runs after it, and the window answers in the order
// asked, so the page's own wait is over once the window has drawn twice
// after that.
void until_shown(WindowWithCommands& window) {
  window.eval(R"~(
      while (document.body.hasAttribute("data-busy")) await new Promise((r) => setTimeout(r, 5));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      await new Promise((r) => {
        const mark = "until-shown";
        const heard = (event) => {
          if (event.source !== window || event.data !== mark) return;
          window.removeEventListener("message", heard);
          r();
        };
        window.addEventListener("message", heard);
        window.postMessage(mark, "*");
      });
      for (let i = 0; i < 2; ++i) await window.webkit.messageHandlers.frame.postMessage(null);
      await new Promise((r) => setTimeout(r, 0));
      return null;)~");
}

// A week of three people at three sites, with a question on each of the first
// two.
constexpr const char* kThreeSites =
    "Crew,Mon 10/12,Tue 10/13,Wed 10/14\n"
    "Ann Lee,1420 Johnson Street,Johnson job,Shop\n"
    "Bo Diaz,88 Oak Street,Oak job,Shop\n"
    "Cy Park,12 Elm Street,Elm job,Shop\n";

// A double press where the second press comes after the page has drawn the
// first one's result but before the window has shown it: it was aimed at what
// the screen still showed, and is dropped. Once shown, a press counts again.
TEST(RealWindowInput, APressBeforeTheRedrawIsShownIsDropped) {
  ASSERT_TRUE(WebShell::start_toolkit());
  const struct {
    const char* what;
    const char* command;
    const char* target;  // what the first press hits
    const char* after;   // what lies under the pointer once the result is shown
    const char* shown;   // a script that holds once the result is drawn
  } cases[] = {
      {"No twice: the next question moves up under the pointer", "answer",
       R"~([data-key="q-same_site:1420 johnson street|johnson job-No"])~",
       R"~([data-key="q-same_site:88 oak street|oak job-No"])~",
       "return document.querySelectorAll('[data-question]').length === 2;"},
      {"Day off? twice: the same button comes back pressed", "toggle_day_off",
       R"~([data-key="off-2026-10-13"])~", R"~([data-key="off-2026-10-13"])~",
       R"~(return document.querySelector('[data-key="off-2026-10-13"]')
           .getAttribute("aria-pressed") === "true";)~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp;
    const fs::path file = temp.path() / "Three sites.csv";
    std::ofstream(file) << kThreeSites;
    WindowWithCommands window;
    ASSERT_TRUE(window.open(temp.path()));
    ASSERT_TRUE(window.drop(file));
    until_shown(window);
    // Every click as it reaches the page, before the page looks at it.
    window.eval(R"~(
        window.clicks = 0;
        window.addEventListener("click", () => ++window.clicks, true);
        return null;)~");
    const auto [x, y] = centre_of(window, c.target);
    window.held_command = c.command;
    click_at(window.view(), x, y);
    // The result is drawn, but the window shows nothing new until it is let
    // go: the second press reaches the page in between.
    gdk_window_freeze_updates(window.toplevel());
    ASSERT_TRUE(window.release_held());
    ASSERT_TRUE(run_until([&] { return window.eval(c.shown) == true; }));
    click_at(window.view(), x, y);
    ASSERT_TRUE(run_until([&] { return window.eval("return window.clicks;") == 2; }));
    gdk_window_thaw_updates(window.toplevel());
    until_shown(window);
    EXPECT_EQ(window.count(c.command), 1u);
    // The second press did land where the result put `after`.
    EXPECT_EQ(window.eval("return document.elementFromPoint(" + std::to_string(x) + ", " +
                          std::to_string(y) + ")?.closest(" + json(c.after).dump() + ") !== null;"),
              true);
    click_at(window.view(), x, y);
    EXPECT_TRUE(run_until([&] { return window.count(c.command) == 2; }));
  }
}

// The processes this one started whose name holds `part`: the web engine's
// helper processes are its children.
std::vector<pid_t> child_processes(std::string_view part) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    // pid (name) state ppid ...; the name may hold spaces and parentheses.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() &&
        stat.substr(open + 1, close - open - 1).find(part) != std::string::npos)
      found.push_back(std::stoi(pid));
  }
  return found;
}

// Holds processes stopped while in scope.
class Stopped {
 public:
  explicit Stopped(std::vector<pid_t> pids) : pids_(std::move(pids)) {
    for (const pid_t pid : pids_) kill(pid, SIGSTOP);
  }
  ~Stopped() {
    for (const pid_t pid : pids_) kill(pid, SIGCONT);
  }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The page's wait for its redraw to be shown needs only the page and the
// window: with the engine's network process held, as a busy machine may hold
// it, a press made once the dropped file's report is shown still counts.
TEST(RealWindowInput, APressAfterTheRedrawIsShownCountsWhileTheNetworkProcessIsHeld) {
  ASSERT_TRUE(WebShell::start_toolkit());
  TempDir temp;
  const fs::path file = temp.path() / "Three sites.csv";
  std::ofstream(file) << kThreeSites;
  WindowWithCommands window;
  ASSERT_TRUE(window.open(temp.path()));
  std::vector<pid_t> network = child_processes("WebKitNetwork");
  ASSERT_FALSE(network.empty());
  const Stopped held(std::move(network));
  ASSERT_TRUE(window.drop(file));
  until_shown(window);
  const auto [x, y] = centre_of(window, R"~([data-key="off-2026-10-13"])~");
  click_at(window.view(), x, y);
  EXPECT_TRUE(run_until([&] { return window.count("toggle_day_off") == 1; }));
}

// The web engine's own drop-down list of a select, when one is open: a popup
// window of this process.
bool a_list_is_open(GtkWindow* main) {
  const Owned<GList, g_list_free> windows{gtk_window_list_toplevels()};
  for (GList* w = windows.get(); w != nullptr; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    if (window != main && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        gtk_window_get_window_type(window) == GTK_WINDOW_POPUP)
      return true;
  }
  return false;
}

// Enter on a role list whose choice was stepped to with the keys sends that
// choice once and leaves no list open over the panel its reply redraws. Enter
// on a list not stepped through opens it, as the engine does.
TEST(RealWindowInput, EnterOnARoleListSendsItsChoiceAndOpensNoList) {
  ASSERT_TRUE(WebShell::start_toolkit());
  TempDir temp;
  const fs::path file = temp.path() / "Assignments.csv";
  std::ofstream(file) << "Employee,Date,Job\nAnn Lee,10/12/2026,Oak St\nBo Diaz,10/12/2026,Shop\n"
                         "Ann Lee,10/13/2026,Shop\n";
  WindowWithCommands window;
  ASSERT_TRUE(window.open(temp.path()));
  ASSERT_TRUE(window.drop(file));
  until_shown(window);
  GtkWindow* main = window.main_window();
  gtk_widget_grab_focus(GTK_WIDGET(window.view()));
  const std::string focus_list =
      R"~(document.querySelector('[data-key="role-Job"]').focus(); return null;)~";

  // Not stepped through, the list opens and sends nothing; Escape closes it.
  window.eval(focus_list);
  press_key(window.view(), GDK_KEY_Return);
  EXPECT_TRUE(run_until([&] { return a_list_is_open(main); }));
  press_key(window.view(), GDK_KEY_Escape);
  EXPECT_TRUE(run_until([&] { return !a_list_is_open(main); }));

  window.eval(focus_list);
  for (const guint key : {GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Down}) press_key(window.view(), key);
  press_key(window.view(), GDK_KEY_Return);
  ASSERT_TRUE(run_until([&] { return window.count("set_role") == 1; }));
  until_shown(window);
  EXPECT_FALSE(a_list_is_open(main));
  EXPECT_EQ(window.calls("set_role"),
            std::vector<std::string>{R"~({"header":"Job","role":"Time"})~"});
}

// ---------------------------------------------------------------------------
// Tasks for the main thread

// Posted from another thread while no loop runs, tasks wait for the main
// thread, never run on the thread that posted them, and keep their order; on
// the main thread, inside the loop, a task runs at once.
TEST(MainTasks, RunOnTheMainThreadInTheOrderPosted) {
  const std::thread::id main_thread = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<int> ran;
  bool elsewhere = false;
  bool nested_at_once = false;
  std::thread([&] {
    for (int i = 0; i < 100; ++i) {
      run_on_main([&, i] {
        std::lock_guard lock(mutex);
        elsewhere = elsewhere || std::this_thread::get_id() != main_thread;
        ran.push_back(i);
      });
    }
    run_on_main([&] {
      bool done = false;
      run_on_main([&done] { done = true; });
      nested_at_once = done;
    });
  }).join();
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(ran.empty());
  }
  ASSERT_TRUE(run_until([&] { return nested_at_once; }));
  std::vector<int> in_order(100);
  for (int i = 0; i < 100; ++i) in_order[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(ran, in_order);
  EXPECT_FALSE(elsewhere);
}

// ---------------------------------------------------------------------------
// Ending: each way out ends the loop with its code and leaves no web data.

TEST(ShellExit, EveryWayOutLeavesNoWebData) {
  ASSERT_TRUE(WebShell::start_toolkit());
  const struct {
    const char* what;
    std::function<void(WebShell&)> leave;
    int code;
  } cases[] = {
      {"exit requested from a thread",
       [](WebShell& shell) { std::thread([&shell] { shell.request_exit(7); }).join(); }, 7},
      {"window closed", [](WebShell& shell) { gtk_window_close(shell.window()); }, 0},
      {"terminated", [](WebShell&) { kill(getpid(), SIGTERM); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp;
    auto scratch = create_scratch_folder(temp.path(), getpid());
    ASSERT_TRUE(scratch) << scratch.error().detail;
    AppState state;
    state.scratch = *scratch;
    Backend backend;
    Application app{state, backend.handler(), nullptr, nullptr};
    ASSERT_TRUE(setup_main_window(app, state.scratch, false));
    ASSERT_TRUE(run_until([&] { return backend.count() > 0; }));
    // Something for the web view to keep, had it any place to keep it.
    page_eval(app.shell->view(), R"~(
        localStorage.setItem("k", "v");
        await caches.open("c").catch(() => null);
        return null;)~");
    EXPECT_TRUE(fs::exists(*scratch / "webview"));
    c.leave(*app.shell);
    EXPECT_EQ(app.shell->run(), c.code);
    EXPECT_EQ(app.shell->view(), nullptr);
    on_run_event(app);
    EXPECT_FALSE(fs::exists(*scratch));
    // The web view's processes have had time to write anything they kept
    // back: nothing came back.
    run_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(fs::is_empty(temp.path()));
    app.shell.reset();
  }
}

}  // namespace
}  // namespace kestrova
