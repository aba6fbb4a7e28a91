#include "headless/headless_host.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "backend/session_commands.h"
#include "base/utf8.h"
#include "platform/read_file.h"

namespace kestrova {

namespace {

// Lines out keep their keys in the order the protocol gives them. Lines in
// are read into plain JSON values, whose objects are sorted maps: an ordered
// object looks each new key up among all before it, which a line of many
// keys turns into quadratic work.
using json = nlohmann::ordered_json;
using InJson = nlohmann::json;

// The most text one line may carry (its texts as read, escapes decoded):
// a paste at its limit and room for the rest of its line. What a line holds
// beyond it is not kept; the line is refused once it has ended.
constexpr std::size_t kMaxLineText = kOpenFileLimit + (std::size_t{1} << 20);

// The longest id a reply echoes; a line with a longer one is refused.
constexpr std::size_t kMaxIdBytes = 1024;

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

// Follows one input line byte by byte as it streams in, without parsing it:
// how much text it holds, and where its top-level "id", "cmd" and "args"
// values stand, so that a line can be answered to its id when it is too long
// or not JSON, and a command's arguments passed on as they were written. For
// a line that is JSON it finds what a parser finds (the last of repeated
// keys, escaped keys decoded); for one that is not, what stands before the
// fault.
class LineScan {
 public:
  // A top-level value as written, white space around it left out.
  struct Value {
    bool present = false;
    std::size_t begin = 0;  // where it stands in the line, from begin to end
    std::size_t end = 0;
    std::string copy;     // of an id or a cmd: the value, when within kMaxIdBytes
    bool copied = false;  // false for args, and for a longer id or cmd
  };

  void feed(std::string_view bytes) {
    // The next quote and backslash at or after i, each searched for again
    // only once passed, so that the bytes are searched once.
    std::size_t quote = bytes.find('"');
    std::size_t backslash = bytes.find('\\');
    for (std::size_t i = 0; i < bytes.size();) {
      // The plain bytes of a text that nothing keeps (a pasted schedule) are
      // only counted, up to the next quote or backslash in one go.
      if (in_string_ && escape_ == 0 && !in_key_ && !(value_open() && values_[slot_].copied)) {
        if (quote < i) quote = bytes.find('"', i);
        if (backslash < i) backslash = bytes.find('\\', i);
        const std::size_t stop = std::min({quote, backslash, bytes.size()});
        text_ += stop - i;
        at_ += stop - i;
        i = stop;
        if (i == bytes.size()) break;
      }
      step(static_cast<unsigned char>(bytes[i++]));
    }
  }

  // At the end of the line: a value cut short by it ends there.
  void finish() {
    if (depth_ == 1 && role_ == Role::Value) end_value();
  }

  std::size_t text() const { return text_; }
  bool is_object() const { return object_; }
  const Value& id() const { return values_[kId]; }
  const Value& cmd() const { return values_[kCmd]; }
  const Value& args() const { return values_[kArgs]; }
  // A "dialog", "drag" or "drop" key: a line that is no command.
  bool names_a_host_line() const { return host_line_; }

 private:
  enum class Role : std::uint8_t { Key, Colon, Value, Comma };
  static constexpr std::size_t kId = 0, kCmd = 1, kArgs = 2, kOther = 3;
  static constexpr std::size_t kKeyBytes = 8;  // longer keys are none of ours

  static std::size_t utf8_length(unsigned unit) {
    return unit < 0x80 ? 1 : unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF) ? 2 : 3;
  }

  void step(unsigned char c) {
    if (value_open()) capture(c);
    ++at_;
    if (in_string_) return string_byte(c);
    ++text_;
    switch (c) {
      case '"':
        in_string_ = true;
        if (depth_ == 1 && object_ && role_ == Role::Key) {
          in_key_ = true;
          key_.clear();
        }
        return;
      case '{':
      case '[':
        if (depth_ == 0 && !started_) {
          started_ = true;
          object_ = c == '{';
          role_ = Role::Key;
        }
        ++depth_;
        return;
      case '}':
      case ']':
        if (depth_ == 1 && role_ == Role::Value) end_value(1);
        if (depth_ > 0) --depth_;
        return;
      case ',':
        if (depth_ == 1 && object_) {
          if (role_ == Role::Value) end_value(1);
          role_ = Role::Key;
        }
        return;
      case ':':
        if (depth_ == 1 && object_ && role_ == Role::Colon) start_value();
        return;
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        return;
      default:
        if (depth_ == 0) started_ = true;
        return;
    }
  }

  void string_byte(unsigned char c) {
    if (escape_ == 0) {
      if (c == '\\') {
        escape_ = 1;
      } else if (c == '"') {
        in_string_ = false;
        if (in_key_) {
          in_key_ = false;
          role_ = Role::Colon;
        }
      } else {
        ++text_;
        key_byte(static_cast<char>(c));
      }
    } else if (escape_ == 1) {
      if (c == 'u') {
        escape_ = 2;
        unit_ = 0;
      } else {
        escape_ = 0;
        ++text_;
        static constexpr std::string_view kFrom = "bfnrt", kTo = "\b\f\n\r\t";
        const std::size_t k = kFrom.find(static_cast<char>(c));
        key_byte(k == std::string_view::npos ? static_cast<char>(c) : kTo[k]);
      }
    } else {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : 0;
      unit_ = unit_ * 16 + static_cast<unsigned>(digit);
      if (++escape_ == 6) {
        escape_ = 0;
        text_ += utf8_length(unit_);
        if (in_key_) {
          std::string decoded;
          append_utf8(decoded, static_cast<char32_t>(unit_));
          for (const char d : decoded) key_byte(d);
        }
      }
    }
  }

  void key_byte(char c) {
    if (in_key_ && key_.size() <= kKeyBytes) key_ += c;
  }

  bool value_open() const { return depth_ >= 1 && role_ == Role::Value && slot_ != kOther; }

  void start_value() {
    role_ = Role::Value;
    slot_ = key_ == "id" ? kId : key_ == "cmd" ? kCmd : key_ == "args" ? kArgs : kOther;
    if (key_ == "dialog" || key_ == "drag" || key_ == "drop") host_line_ = true;
    if (slot_ == kOther) return;
    Value& value = values_[slot_];
    value = Value{};
    value.present = true;
    value.begin = at_;
    value.end = at_;
    value.copied = slot_ != kArgs;
  }

  void capture(unsigned char c) {
    Value& value = values_[slot_];
    if (!value.copied) return;
    if (value.copy.empty() && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      ++value.begin;
      return;
    }
    if (value.copy.size() < kMaxIdBytes + 1) {
      value.copy += static_cast<char>(c);
    } else {
      value.copied = false;
      value.copy.clear();
    }
  }

  // The value ends before its terminator (`terminator` bytes back) or at
  // the end of the line.
  void end_value(std::size_t terminator = 0) {
    role_ = Role::Comma;
    if (slot_ == kOther) return;
    Value& value = values_[slot_];
    if (value.copied && terminator > 0 && !value.copy.empty()) value.copy.pop_back();
    value.end = at_ - terminator;
    while (!value.copy.empty() && (value.copy.back() == ' ' || value.copy.back() == '\t' ||
                                   value.copy.back() == '\r' || value.copy.back() == '\n')) {
      value.copy.pop_back();
    }
    if (value.copied && value.copy.size() > kMaxIdBytes) {
      value.copied = false;
      value.copy.clear();
    }
    slot_ = kOther;
  }

  std::size_t at_ = 0;    // bytes seen
  std::size_t text_ = 0;  // text the line holds
  std::size_t depth_ = 0;
  bool started_ = false;
  bool object_ = false;
  bool in_string_ = false;
  bool in_key_ = false;
  int escape_ = 0;  // 0 none, 1 after "\\", 2 to 5 within "\\uXXXX"
  unsigned unit_ = 0;
  Role role_ = Role::Key;
  std::size_t slot_ = kOther;
  std::string key_;
  bool host_line_ = false;
  std::array<Value, 3> values_{};
};

// One input line: its bytes (none once it passed kMaxLineText) and its scan.
struct InputLine {
  std::string bytes;
  LineScan scan;
  bool too_long = false;
};

std::string_view trim_json_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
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
  static DialogAnswer file_answer(const InJson& answer, const FileDialog& dialog) {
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
  // A line is followed as it streams in and kept only up to kMaxLineText.
  void read_input() {
    InputLine line;
    const auto take = [&](std::string_view bytes) {
      line.scan.feed(bytes);
      if (line.too_long) return;
      if (line.scan.text() > kMaxLineText) {
        line.too_long = true;
        std::string().swap(line.bytes);
        return;
      }
      line.bytes += bytes;
    };
    const auto post = [&] {
      line.scan.finish();
      run_on_main([this, line = std::move(line)]() mutable { handle_line(std::move(line)); });
      line = InputLine{};
    };
    std::string chunk(std::size_t{1} << 16, '\0');
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::string_view rest(chunk.data(), static_cast<std::size_t>(n));
      for (std::size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n')) {
        take(rest.substr(0, lf));
        post();
        rest.remove_prefix(lf + 1);
      }
      take(rest);
    }
    if (!line.bytes.empty() || line.too_long) post();
    run_on_main([this] {
      ended_ = true;
      answer_dialogs();
      maybe_quit();
    });
  }

  // The line's id, as a reply echoes it: null when it has none, or when it
  // cannot be read on its own.
  static json echoed_id(const LineScan& scan) {
    if (!scan.id().present || !scan.id().copied) return nullptr;
    json id = json::parse(scan.id().copy, nullptr, false);
    return id.is_discarded() ? json() : id;
  }

  void handle_line(InputLine input) {
    const LineScan& scan = input.scan;
    const json id = echoed_id(scan);
    if (input.too_long) {
      // The paste command's own refusal for a text over its limit, which
      // the window gives too.
      if (scan.cmd().copied && InJson::parse(scan.cmd().copy, nullptr, false) == "paste") {
        return write(json_line({{"id", id}, {"error", too_much_to_paste()}}));
      }
      return refuse(id, "it holds more than " + std::to_string(kMaxLineText >> 20) + " MB");
    }
    std::string text = std::move(input.bytes);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    // Measured before parsing: copying or writing out a value nested
    // thousands deep would exhaust the stack.
    if (!json_depth_within(text)) {
      return refuse(id, "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    }
    // Checked whole without building it: a command's arguments are read
    // once, by the command.
    if (!InJson::accept(text)) {
      if (!is_valid_utf8(text)) return refuse(id, "a line must be UTF-8 text");
      // JSON whose only fault is an escaped lone surrogate (which a page's
      // JSON.stringify writes for a broken pair).
      if (InJson::accept(without_lone_surrogates(text))) {
        return refuse(id, "a text holds an unpaired surrogate");
      }
      return refuse(id, "a line must be one JSON object");
    }
    if (!scan.is_object()) return refuse(nullptr, "a line must be one JSON object");
    if (scan.names_a_host_line()) return handle_host_line(InJson::parse(text, nullptr, false));
    if (scan.id().present && !scan.id().copied) {
      return refuse(nullptr, "an id is longer than " + std::to_string(kMaxIdBytes) + " bytes");
    }
    const auto value_text = [&](const LineScan::Value& value) {
      return std::string_view(text).substr(value.begin, value.end - value.begin);
    };
    const InJson name =
        scan.cmd().present ? InJson::parse(value_text(scan.cmd()), nullptr, false) : InJson();
    if (!name.is_string()) return refuse(id, "a command line has \"cmd\"");
    // The arguments as written; none, or null, is no arguments. Only they
    // are kept: a pasted schedule is not held in every form at once.
    const LineScan::Value& args = scan.args();
    if (args.present && trim_json_space(value_text(args)) != "null") {
      text.resize(std::min(args.end, text.size()));
      text.erase(0, args.begin);
    } else {
      text = "{}";
    }
    ++replies_;
    dispatch_command(commands_, name.get_ref<const std::string&>(), text, LineReply(this, id));
  }

  // A dialog answer, a drag or a drop.
  void handle_host_line(const InJson& line) {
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
    const auto drop = line.find("drop");
    DragEvent event{DragKind::Drop, {}};
    if (drop == line.end() || !drop->is_array())
      return refuse(nullptr, "a drop is a list of paths");
    for (const InJson& path : *drop) {
      if (!path.is_string()) return refuse(nullptr, "a drop is a list of paths");
      event.paths.emplace_back(path.get<std::string>());
    }
    return on_drag_drop(commands_, event);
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
      InJson answer;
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
  std::deque<InJson> answers_;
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
