// The real program, started as a separate process under a real display
// (Xvfb): its modes and exit codes, its fatal start-up errors, the self-test,
// and the life of its scratch folder with two windows open at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "ended_process.h"
#include "temp_dir.h"

extern char** environ;

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Waits are generous so a loaded two-core machine passes; nothing here checks
// how long anything took.
constexpr auto kPatience = std::chrono::seconds(120);

bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private temporary folder, home folder and output files for the program.
class Sandbox {
 public:
  Sandbox() {
    fs::create_directory(runtime());
    fs::create_directory(home());
  }
  fs::path root() const { return dir_.path(); }
  fs::path runtime() const { return root() / "runtime"; }
  fs::path home() const { return root() / "home"; }

  // The program's environment: ours, with its folders in the sandbox.
  std::map<std::string, std::optional<std::string>> env() const {
    return {{"XDG_RUNTIME_DIR", runtime().string()}, {"HOME", home().string()},
            {"XDG_CACHE_HOME", std::nullopt},        {"XDG_DATA_HOME", std::nullopt},
            {"XDG_CONFIG_HOME", std::nullopt},       {"NO_AT_BRIDGE", "1"}};
  }

  // The scratch folders in the runtime folder.
  std::vector<std::string> scratch_folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runtime())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("kestrova-session-")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  testing::TempDir dir_{"program-test"};
};

// A running program with its output going to files.
class Program {
 public:
  Program(const Sandbox& box, const std::vector<std::string>& args,
          std::map<std::string, std::optional<std::string>> env) {
    static int serial = 0;
    const std::string tag = std::to_string(++serial);
    out_ = box.root() / ("out-" + tag);
    err_ = box.root() / ("err-" + tag);
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const auto eq = entry.find('=');
      vars[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
      if (value) {
        vars[name] = *value;
      } else {
        vars.erase(name);
      }
    }
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : vars) env_texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& t : env_texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_texts = {KESTROVA_PROGRAM};
    arg_texts.insert(arg_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : arg_texts) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // Waits for the end; the exit code, or none when it was killed by a signal
  // or did not end within patience.
  std::optional<int> wait() {
    if (code_) return code_;
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return std::nullopt;
    code_ = WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::optional(-1);
    return code_;
  }
  std::string out() const { return read_file(out_); }
  std::string err() const { return read_file(err_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
  fs::path out_;
  fs::path err_;
};

TEST(Program, HelperAndModelInstallModes) {
  Sandbox box;
  const fs::path rt = box.runtime();
  fs::create_directories(rt / "kestrova-session-77" / "webview" / "data");
  const fs::path foreign = box.root() / "kestrova-session-1";
  fs::create_directory(foreign);
  const std::string parent = std::to_string(getpid());  // runs for the whole test

  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {"removes a scratch folder; an id that is no process id is not waited for",
       {"--remove-scratch", (rt / "kestrova-session-77").string(), "4294967295"},
       0,
       ""},
      {"a missing folder is done",
       {"--remove-scratch", (rt / "kestrova-session-78").string(), "not-a-number"},
       0,
       ""},
      {"refuses a folder outside the temporary folder, without waiting for its owner",
       {"--remove-scratch", foreign.string(), parent},
       2,
       ""},
      {"refuses the temporary folder itself", {"--remove-scratch", rt.string(), "0"}, 2, ""},
      {"a model install only says there is none",
       {"--install-model", "model.gguf", "--self-test"},
       0,
       "This build of Kestrova has no model, so there is nothing to install.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program program(box, c.args, box.env());
    EXPECT_EQ(program.wait(), c.code);
    EXPECT_EQ(program.out(), c.out);
    EXPECT_EQ(program.err(), "");
  }
  EXPECT_FALSE(fs::exists(rt / "kestrova-session-77"));
  EXPECT_TRUE(fs::exists(foreign));
  // None of these runs made a scratch folder of its own or swept.
  EXPECT_TRUE(box.scratch_folders().empty());
}

TEST(Program, FatalStartErrors) {
  Sandbox box;
  std::ofstream(box.root() / "file") << "x";
  auto no_temp = box.env();
  no_temp["XDG_RUNTIME_DIR"] = (box.root() / "file" / "sub").string();
  auto no_display = box.env();
  no_display["DISPLAY"] = std::nullopt;
  no_display["WAYLAND_DISPLAY"] = std::nullopt;
  const struct {
    const char* what;
    std::map<std::string, std::optional<std::string>> env;
    std::string err_begins;
  } cases[] = {
      {"no temporary folder", no_temp, "Kestrova needs its temp folder: cannot create "},
      {"no display", no_display, "Kestrova failed to start: cannot open a display\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program program(box, {}, c.env);
    EXPECT_EQ(program.wait(), 101);
    EXPECT_TRUE(program.err().starts_with(c.err_begins)) << program.err();
    EXPECT_EQ(program.out(), "");
  }
}

// AddressSanitizer's shadow memory counts in the process's peak; the Release
// self-test that ends the test run holds the memory limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMemoryIsOurs = false;
#else
constexpr bool kPeakMemoryIsOurs = true;
#endif

TEST(Program, SelfTestPassesWithTheSameVerdictOnItsOutputAndInItsFile) {
  Sandbox box;
  const fs::path verdict_file = box.root() / "verdict.json";
  Program program(box, {"--self-test", "--json-out", verdict_file.string()}, box.env());
  const std::optional<int> code = program.wait();
  const std::string printed = program.out();
  EXPECT_EQ(read_file(verdict_file), printed);
  ASSERT_TRUE(printed.ends_with("}\n")) << printed << program.err();
  const auto verdict = nlohmann::json::parse(printed);
  std::vector<std::string> failures = verdict.at("failures");
  std::erase_if(failures, [](const std::string& f) {
    return !kPeakMemoryIsOurs && f.starts_with("peak RSS ");
  });
  EXPECT_EQ(failures, std::vector<std::string>{}) << printed;
  EXPECT_EQ(code, verdict.at("self_test") == "pass" ? 0 : 1) << printed;
  EXPECT_EQ(verdict.at("flags_rendered"), verdict.at("flags_core"));
  EXPECT_EQ(verdict.at("os"), "linux");
  // The verdict closed the window the usual way: the scratch folder is gone.
  EXPECT_TRUE(box.scratch_folders().empty());
}

// The folders of a running program: its scratch folder with the web view's
// data inside.
bool has_web_data(const Sandbox& box, pid_t pid) {
  return fs::exists(box.runtime() / ("kestrova-session-" + std::to_string(pid)) / "webview");
}

TEST(Program, TwoWindowsKeepTheirOwnScratchAndLeaveNothing) {
  Sandbox box;
  const fs::path rt = box.runtime();
  // Left by a process that has ended: swept at the next start.
  fs::create_directories(rt / "kestrova-session-" / "webview");
  const pid_t ended = testing::ended_process();
  fs::create_directories(rt / ("kestrova-session-" + std::to_string(ended)) / "webview");

  Program first(box, {"some-file.xlsx", "--unknown"}, box.env());
  ASSERT_TRUE(wait_until([&] { return has_web_data(box, first.pid()); })) << first.err();
  const std::vector<std::string> first_only = {"kestrova-session-" + std::to_string(first.pid())};
  EXPECT_EQ(box.scratch_folders(), first_only);
  EXPECT_EQ(fs::status(rt / first_only[0]).permissions(), fs::perms::owner_all);

  // A second window while the first runs: the first's folder is kept.
  Program second(box, {"--linger", "99999999999999999999999"}, box.env());
  ASSERT_TRUE(wait_until([&] { return has_web_data(box, second.pid()); })) << second.err();
  EXPECT_TRUE(has_web_data(box, first.pid()));
  EXPECT_EQ(box.scratch_folders().size(), 2u);

  // Closed the way a session manager or Ctrl+C closes it.
  kill(second.pid(), SIGTERM);
  EXPECT_EQ(second.wait(), 0) << second.err();
  EXPECT_EQ(box.scratch_folders(), first_only);
  kill(first.pid(), SIGINT);
  EXPECT_EQ(first.wait(), 0) << first.err();
  EXPECT_TRUE(box.scratch_folders().empty());
  // The browser engine's processes have ended with the program: nothing of
  // theirs comes back later.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(box.scratch_folders().empty());

  // Nothing of the web view went anywhere else.
  for (const auto& entry : fs::recursive_directory_iterator(box.home())) {
    const std::string path = ascii_lower(entry.path().string());
    EXPECT_EQ(path.find("webkit"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace kestrova
