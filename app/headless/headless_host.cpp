#include "headless/headless_host.h"

#include <glib.h>
#include <stdio.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>

#include "backend/app_state.h"
#include "backend/commands.h"
#include "backend/json_depth.h"
#include "backend/model_status.h"
#include "gtk/tasks.h"

namespace kestrova {

namespace {

// Lines keep their keys in the order the protocol gives them.
using json = nlohmann::ordered_json;

std::string json_line(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

class HeadlessHost;

// A call's reply: writes its line once; one dropped unanswered still answers,
// so a test never waits for ever.
class LineReply {
 public:
  LineReply(HeadlessHost* host, json id) : host_(host), id_(std::move(id)) {}
  LineReply(LineReply&& other) noexcept
      : host_(std::exchange(other.host_, nullptr)), id_(std::move(other.id_)) {}
  LineReply& operator=(LineReply&&) = delete;
  ~LineReply();
  void operator()(CommandReplyText text);

 private:
  HeadlessHost* host_;
  json id_;
};

class HeadlessHost final : public CommandHost {
 public:
  HeadlessHost() : commands_{state_, *this, nullptr} {}

  int run() {
    loop_ = g_main_loop_new(nullptr, FALSE);
    // As the window's setup hook does: the model status and its "model" event.
    setup_model_status(state_, commands_.emitter());
    std::thread reader([this] { read_input(); });
    g_main_loop_run(loop_);
    reader.join();
    g_main_loop_unref(loop_);
    return 0;
  }

  void run_worker(std::move_only_function<void()> task) override {
    ++workers_;
    run_on_worker(std::move(task), [this] {
      --workers_;
      maybe_quit();
    });
  }

  void run_thread(std::move_only_function<void()> task) override {
    ++threads_;
    std::thread([this, task = std::move(task)]() mutable {
      task();
      run_on_main([this] {
        --threads_;
        maybe_quit();
      });
    }).detach();
  }

  void show_file_dialog(FileDialog dialog,
                        std::move_only_function<void(DialogAnswer)> done) override {
    run_on_main([this, dialog = std::move(dialog), done = std::move(done)]() mutable {
      json shown = json::object();
      shown["kind"] = dialog.kind == DialogKind::Save ? "save" : "open";
      shown["title"] = dialog.title;
      shown["name"] = dialog.proposed_name;
      shown["filters"] = json::array();
      for (const FileFilter& filter : dialog.filters) {
        shown["filters"].push_back({{"name", filter.name}, {"extensions", filter.extensions}});
      }
      write(json_line({{"dialog", shown}}));
      dialogs_.push_back({std::move(done), {}, std::move(dialog.filters)});
      answer_dialogs();
    });
  }

  void confirm_replace(std::filesystem::path path,
                       std::move_only_function<void(bool)> done) override {
    run_on_main([this, path = std::move(path), done = std::move(done)]() mutable {
      write(json_line({{"dialog", {{"kind", "replace"}, {"path", path.string()}}}}));
      dialogs_.push_back({{}, std::move(done)});
      answer_dialogs();
    });
  }

  void emit(std::string_view name, std::string payload_json) override {
    run_on_main([this, name = std::string(name), payload = std::move(payload_json)] {
      write("{\"event\":" + json_line(name) +
            ",\"payload\":" + (payload.empty() ? "null" : payload) + "}");
    });
  }

  // A reply line; main thread.
  void replied(const json& id, CommandReplyText text) {
    if (text) {
      write("{\"id\":" + json_line(id) + ",\"ok\":" + *text + "}");
    } else {
      write(json_line({{"id", id}, {"error", text.error()}}));
    }
    --replies_;
    maybe_quit();
  }

 private:
  // A dialog waiting for its answer: a file dialog or the question before a
  // file is replaced.
  struct Waiting {
    std::move_only_function<void(DialogAnswer)> file;
    std::move_only_function<void(bool)> replace;
    std::vector<FileFilter> filters;  // of a file dialog
  };

  // A file dialog's answer: a path, or {"path": ..., "filter": NAME} with the
  // filter chosen beside it; anything else cancels.
  static DialogAnswer file_answer(const json& answer, const std::vector<FileFilter>& filters) {
    if (answer.is_string()) return DialogChoice(answer.get<std::string>());
    if (!answer.is_object()) return std::nullopt;
    const auto path = answer.find("path");
    if (path == answer.end() || !path->is_string()) return std::nullopt;
    DialogChoice choice(path->get<std::string>());
    if (const auto filter = answer.find("filter"); filter != answer.end()) {
      for (std::size_t i = 0; i < filters.size(); ++i) {
        if (filter->is_string() && filters[i].name == filter->get<std::string>()) choice.filter = i;
      }
    }
    return choice;
  }

  // The reader thread: each line is handled on the main context, in order.
  void read_input() {
    char* buffer = nullptr;
    std::size_t size = 0;
    for (;;) {
      const ssize_t n = ::getline(&buffer, &size, stdin);
      if (n < 0) break;
      std::string line(buffer, static_cast<std::size_t>(n));
      run_on_main([this, line = std::move(line)]() mutable { handle_line(std::move(line)); });
    }
    std::free(buffer);
    run_on_main([this] {
      ended_ = true;
      answer_dialogs();
      maybe_quit();
    });
  }

  void handle_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    // Measured before parsing: copying or writing out a value nested
    // thousands deep would exhaust the stack.
    if (!json_depth_within(text)) {
      return refuse(nullptr, "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    }
    json line = json::parse(text, nullptr, false);
    std::string().swap(text);  // a pasted schedule is not held in every form at once
    if (!line.is_object()) return refuse(nullptr, "a line must be one JSON object");
    if (const auto answer = line.find("dialog"); answer != line.end()) {
      answers_.push_back(*answer);
      return answer_dialogs();
    }
    if (const auto drag = line.find("drag"); drag != line.end()) {
      static constexpr std::pair<std::string_view, DragKind> kKinds[] = {
          {"enter", DragKind::Enter}, {"over", DragKind::Over}, {"leave", DragKind::Leave}};
      for (const auto& [word, kind] : kKinds) {
        if (drag->is_string() && drag->get<std::string>() == word) {
          return on_drag_drop(commands_, {kind, {}});
        }
      }
      return refuse(nullptr, "a drag is \"enter\", \"over\" or \"leave\"");
    }
    if (const auto drop = line.find("drop"); drop != line.end()) {
      DragEvent event{DragKind::Drop, {}};
      if (!drop->is_array()) return refuse(nullptr, "a drop is a list of paths");
      for (const json& path : *drop) {
        if (!path.is_string()) return refuse(nullptr, "a drop is a list of paths");
        event.paths.emplace_back(path.get<std::string>());
      }
      return on_drag_drop(commands_, event);
    }
    const json id = line.value("id", json());
    const auto name = line.find("cmd");
    if (name == line.end() || !name->is_string()) return refuse(id, "a command line has \"cmd\"");
    const std::string command = name->get<std::string>();
    const auto args = line.find("args");
    const std::string args_json =
        args == line.end() || args->is_null() ? std::string("{}") : json_line(*args);
    line = json();
    ++replies_;
    dispatch_command(commands_, command, args_json, LineReply(this, id));
  }

  void refuse(const json& id, std::string_view why) {
    write(json_line({{"id", id}, {"error", "not a command line: " + std::string(why)}}));
  }

  // Pairs waiting dialogs with queued answers, oldest first; once the input
  // has ended, a dialog without an answer is cancelled.
  void answer_dialogs() {
    while (!dialogs_.empty() && (!answers_.empty() || ended_)) {
      Waiting waiting = std::move(dialogs_.front());
      dialogs_.pop_front();
      json answer;
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
      if (waiting.file) {
        waiting.file(file_answer(answer, waiting.filters));
      } else {
        waiting.replace(answer == true);
      }
    }
  }

  void maybe_quit() {
    if (ended_ && replies_ == 0 && workers_ == 0 && threads_ == 0 && dialogs_.empty()) {
      g_main_loop_quit(loop_);
    }
  }

  // Writes one line; main thread.
  void write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  AppState state_;
  Commands commands_;
  GMainLoop* loop_ = nullptr;
  // Main thread only, except the counters, which workers and threads change.
  std::deque<Waiting> dialogs_;
  std::deque<json> answers_;
  bool ended_ = false;
  std::size_t replies_ = 0;
  std::atomic<std::size_t> workers_{0};
  std::atomic<std::size_t> threads_{0};
};

LineReply::~LineReply() {
  if (host_ != nullptr) (*this)(std::unexpected("The command ended without an answer."));
}

void LineReply::operator()(CommandReplyText text) {
  HeadlessHost* host = std::exchange(host_, nullptr);
  if (host == nullptr) return;
  run_on_main([host, id = std::move(id_), text = std::move(text)]() mutable {
    host->replied(id, std::move(text));
  });
}

}  // namespace

int run_headless_host() {
  HeadlessHost host;
  return host.run();
}

}  // namespace kestrova
