#pragma once
// What the page's commands need from the platform they run on: worker
// threads, native file dialogs, a question before replacing a file, threads of
// their own, and the events sent to the page. The desktop window provides them
// with GLib's thread pool and GTK dialogs; the headless host used by tests
// answers the dialogs from the test's script.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

// One filter of a file dialog: its name and the extensions it admits (without
// the dot); no extensions admits every file.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

enum class DialogKind : std::uint8_t { Open = 0, Save = 1 };

struct FileDialog {
  DialogKind kind = DialogKind::Open;
  std::string title;
  std::string proposed_name;  // save dialogs only
  std::vector<FileFilter> filters;
  bool operator==(const FileDialog&) const = default;
};

// The window's drag-and-drop events: files dragged in (with their paths),
// moving over the window, dropped (with their paths), or leaving it.
enum class DragKind : std::uint8_t { Enter = 0, Over = 1, Drop = 2, Leave = 3 };

struct DragEvent {
  DragKind kind = DragKind::Enter;
  std::vector<std::filesystem::path> paths;
  bool operator==(const DragEvent&) const = default;
};

// What the user chose in a file dialog: the path as typed or picked, and the
// filter that was active when the dialog closed (its position in the dialog's
// filters), when the dialog knows it.
struct DialogChoice {
  DialogChoice(std::filesystem::path chosen,  // NOLINT: a path alone is a choice
               std::optional<std::size_t> active_filter = std::nullopt)
      : path(std::move(chosen)), filter(active_filter) {}
  std::filesystem::path path;
  std::optional<std::size_t> filter;
  bool operator==(const DialogChoice&) const = default;
};

// The choice, or nothing when the dialog was cancelled.
using DialogAnswer = std::optional<DialogChoice>;

// A JSON value's text on its way to the page: made whole, or written as it is
// sent, piece by piece. A report of a long schedule runs to megabytes;
// written in pieces, it reaches the page without being held whole.
class JsonText {
 public:
  // Takes one piece of the text. The pieces, in order, are the text; none
  // ends inside a character.
  using Sink = std::function<void(std::string_view piece)>;
  // Hands its text to the sink in pieces; it may be called more than once,
  // and writes the same text each time.
  using Writer = std::function<void(const Sink& sink)>;

  // NOLINTNEXTLINE(google-explicit-constructor): a text made whole is a JSON text
  JsonText(std::string text) : text_(std::move(text)) {}
  // NOLINTNEXTLINE(google-explicit-constructor): as is a literal one
  JsonText(const char* text) : text_(text) {}
  static JsonText written(Writer writer) {
    JsonText text("");
    text.writer_ = std::move(writer);
    return text;
  }

  // The writer of a text written as it is sent; null for a text made whole.
  const Writer& writer() const { return writer_; }
  // The whole text.
  std::string whole() const {
    if (!writer_) return text_;
    std::string text;
    writer_([&text](std::string_view piece) { text += piece; });
    return text;
  }
  // The text made whole; empty for one written as it is sent.
  std::string& text() { return text_; }

  friend bool operator==(const JsonText& a, const JsonText& b) { return a.whole() == b.whole(); }

 private:
  std::string text_;
  Writer writer_;
};

// What goes back to the page for one command call: the reply as JSON text, or
// an error text.
using CommandReplyText = std::expected<JsonText, std::string>;
// A call's reply channel; called exactly once, from any thread.
using ReplyFn = std::move_only_function<void(CommandReplyText)>;

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // Runs the task on a worker thread; returns at once. Any thread.
  virtual void run_worker(std::move_only_function<void()> task) = 0;

  // Starts the task on a thread of its own, which the host joins before the
  // application state goes (AppState::threads). Any thread.
  virtual void run_thread(std::move_only_function<void()> task) = 0;

  // Shows the dialog without holding any thread while it is open, and calls
  // `done` once with the answer (on any thread). Any thread.
  virtual void show_file_dialog(FileDialog dialog,
                                std::move_only_function<void(DialogAnswer)> done) = 0;

  // Asks whether the existing file `path` may be replaced; `done` gets true
  // for yes. As show_file_dialog.
  virtual void confirm_replace(std::filesystem::path path,
                               std::move_only_function<void(bool)> done) = 0;

  // Sends an event to the page with a JSON payload. Any thread; an event that
  // cannot be sent is dropped.
  virtual void emit(std::string_view name, JsonText payload_json) = 0;
};

}  // namespace kestrova
