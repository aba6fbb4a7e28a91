#include "headless/headless_host.h"

#include <stdio.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "backend/app_state.h"
#include "backend/commands.h"
#include "backend/file_commands.h"
#include "backend/json_depth.h"
#include "backend/model_status.h"

namespace kestrova {

namespace {

// Lines keep their keys in the order the protocol gives them.
using json = nlohmann::ordered_json;

std::string json_line(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

using Task = std::move_only_function<void()>;

// The host's main thread (the one that built the queue): tasks posted from
// other threads run there one at a time, in the order they were posted; a task
// posted on the main thread itself runs at once. After quit() the tasks
// already posted still run, then run() returns.
class MainQueue {
 public:
  void post(Task task) {
    if (std::this_thread::get_id() == main_thread_) return task();
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
  }

  // Main thread.
  void run() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  // Main thread.
  void quit() {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }

 private:
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
  bool quit_ = false;
};

// The JSON text with each escaped surrogate that is not half of a pair
// ("\\ud800" alone) written as the escape of U+FFFD. Backslashes stand only
// inside strings, so the escapes are found by walking them in order.
std::string without_lone_surrogates(std::string_view text) {
  const auto unit_at = [&](std::size_t at) -> std::optional<unsigned> {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const auto unit = unit_at(i);
    if (!unit) {
      out.append(text, i, 2);  // any other escape, its two characters
      i += 2;
      continue;
    }
    const auto next = unit_at(i + 6);
    if (*unit >= 0xD800 && *unit <= 0xDBFF && next && *next >= 0xDC00 && *next <= 0xDFFF) {
      out.append(text, i, 12);
      i += 12;
    } else if (*unit >= 0xD800 && *unit <= 0xDFFF) {
      out += "\\ufffd";
      i += 6;
    } else {
      out.append(text, i, 6);
      i += 6;
    }
  }
  return out;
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
    // As the window's setup hook does: the model status and its "model" event.
    setup_model_status(state_, commands_.emitter());
    std::thread reader([this] { read_input(); });
    main_.run();
    // The input has ended (the reader is done) and every command and thread
    // has posted its end; what is left of their threads is returning.
    reader.join();
    state_.threads.join_all();
    return 0;
  }

  // Commands run on threads of their own, owned with the state's other
  // threads; each posts its end to the main thread.
  void run_worker(Task task) override { run_thread(std::move(task)); }

  void run_thread(Task task) override {
    ++threads_;
    try {
      state_.threads.start([this, task = std::move(task)]() mutable {
        task();
        run_on_main([this] {
          --threads_;
          maybe_quit();
        });
      });
    } catch (...) {
      --threads_;
      throw;
    }
  }

  // Runs the task on the main thread. Any thread.
  void run_on_main(Task task) { main_.post(std::move(task)); }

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
      dialogs_.push_back({std::move(done), {}, std::move(dialog)});
      answer_dialogs();
    });
  }

  void confirm_replace(std::filesystem::path path,
                       std::move_only_function<void(bool)> done) override {
    run_on_main([this, path = std::move(path), done = std::move(done)]() mutable {
      write(json_line({{"dialog", {{"kind", "replace"}, {"path", path.string()}}}}));
      dialogs_.push_back({{}, std::move(done), {}});
      answer_dialogs();
    });
  }

  void emit(std::string_view name, JsonText payload_json) override {
    run_on_main([this, name = std::string(name), payload = payload_json.whole()] {
      write("{\"event\":" + json_line(name) +
            ",\"payload\":" + (payload.empty() ? "null" : payload) + "}");
    });
  }

  // A reply line; main thread.
  void replied(const json& id, CommandReplyText text) {
    if (text) {
      write("{\"id\":" + json_line(id) + ",\"ok\":" + text->whole() + "}");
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
    FileDialog dialog;  // of a file dialog
  };

  // A file dialog's answer: a path, or {"path": ..., "filter": NAME} with the
  // filter chosen beside it, or {"folder": ..., "filter": NAME}: the proposed
  // name kept, the filter picked (the name follows it, as in the window's
  // dialog) and Save pressed in that folder; anything else cancels.
  static DialogAnswer file_answer(const json& answer, const FileDialog& dialog) {
    if (answer.is_string()) return DialogChoice(answer.get<std::string>());
    if (!answer.is_object()) return std::nullopt;
    std::optional<std::size_t> picked;
    if (const auto filter = answer.find("filter"); filter != answer.end()) {
      for (std::size_t i = 0; i < dialog.filters.size(); ++i) {
        if (filter->is_string() && dialog.filters[i].name == filter->get<std::string>()) picked = i;
      }
    }
    const auto path = answer.find("path");
    const auto folder = answer.find("folder");
    if (path != answer.end() && path->is_string()) {
      return DialogChoice(path->get<std::string>(), picked);
    }
    if (folder == answer.end() || !folder->is_string()) return std::nullopt;
    const std::string name =
        picked ? name_for_filter(dialog.proposed_name, dialog, *picked) : dialog.proposed_name;
    return DialogChoice(std::filesystem::path(folder->get<std::string>()) / name, picked);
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
    if (line.is_discarded()) {
      // JSON whose only fault is an escaped lone surrogate (which a page's
      // JSON.stringify writes for a broken pair) still names its id: the
      // refusal goes to it.
      const json mended = json::parse(without_lone_surrogates(text), nullptr, false);
      if (mended.is_object()) {
        return refuse(mended.value("id", json()), "a text holds an unpaired surrogate");
      }
    }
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
        waiting.file(file_answer(answer, waiting.dialog));
      } else {
        waiting.replace(answer == true);
      }
    }
  }

  void maybe_quit() {
    if (ended_ && replies_ == 0 && threads_ == 0 && dialogs_.empty()) main_.quit();
  }

  // Writes one line; main thread.
  void write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  MainQueue main_;
  AppState state_;
  Commands commands_;
  // Main thread only, except the counter of threads, which any thread raises.
  std::deque<Waiting> dialogs_;
  std::deque<json> answers_;
  bool ended_ = false;
  std::size_t replies_ = 0;
  std::atomic<std::size_t> threads_{0};
};

LineReply::~LineReply() {
  if (host_ != nullptr) (*this)(std::unexpected("The command ended without an answer."));
}

void LineReply::operator()(CommandReplyText text) {
  HeadlessHost* host = std::exchange(host_, nullptr);
  if (host == nullptr) return;
  host->run_on_main([host, id = std::move(id_), text = std::move(text)]() mutable {
    host->replied(id, std::move(text));
  });
}

}  // namespace

int run_headless_host() {
  HeadlessHost host;
  return host.run();
}

}  // namespace kestrova
